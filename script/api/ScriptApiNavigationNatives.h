#pragma once

// The navigation queries of QPhysic: line and location tests on the
// navigation mesh and against the creatures, the search for a safe
// position near a point, meta connections and the distance to an agent's
// capsule. They reach the navigation manager through the script API
// state's navigation (IScriptNavigation) and the agents through the zone
// registry's agents interface (ScriptApiAgents); without them every test
// fails and every search finds nothing.
//
// A position that is not a finite number is refused with a warning: the
// query does nothing and answers its failure result (false, -1, -1.0 or
// the failure point). The failure point is (0, 0, 0): a real answer there
// cannot be told from a failure.

#include <cstdint>

#include "core/Vec3.h"

namespace ScriptApiNatives
{
// The script enumeration ELinetestFlags.
enum ELinetestFlags : uint32_t
{
    LINETEST_DEFAULT = 0,
    LINETEST_NO_ENDPOINT = 1,
    LINETEST_COLLISION_GROUPS = 128,
    LINETEST_CREATURES = 0x10000,
    LINETEST_NO_GEOMETRY = 0x20000,
    LINETEST_NO_STARTPOINT_Z = 0x40000,
};

// A negative (or not-a-number) radius with an agent id other than -1 is
// that agent's radius (0 for no such agent).
bool PhysicTestLine(float x1, float y1, float z1, float x2, float y2, float z2, float radius, int32_t flags,
                    int32_t agentId);
bool PhysicTestLocation(float x, float y, float z, float radius, int32_t flags, int32_t agentId);
// The point put on the mesh when it is safe for the radius, else the first
// safe point of four rings of eight candidates around it; the failure point
// when none is.
Vec3 PhysicGetSafePosition(float x, float y, float z, float radius);
bool PhysicGetSafePositionFailed(Vec3& point);
// sizes: the node sets (bit i: set i) the connection joins; -1 when none
// fits.
int32_t PhysicSpawnMetaConnection(float x1, float y1, float z1, float x2, float y2, float z2, int32_t a, int32_t b,
                                  int32_t sizes, float cost, int32_t e);
void PhysicDestroyMetaConnection(int32_t id);
// -1.0 for an unknown agent; 0 inside its upright cylinder.
float PhysicDistanceFromAgentCapsule(int32_t agentId, float x, float y, float z);
}
