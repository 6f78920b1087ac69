// QPhysic's navigation queries over the script API state's navigation.
#include "core/Geometry3D.h"
#include "core/MessageSink.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptApi.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiFiniteCheck.h"
#include "script/api/ScriptApiNavigationNatives.h"
#include "script/api/ScriptApiState.h"

#include <cfloat>
#include <cmath>

namespace ScriptApiNatives
{
namespace
{
// The state's counts (a throwaway record without a state).
CScriptApiState::SNavigationCounts& NavigationCounts()
{
    static CScriptApiState::SNavigationCounts none;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->navigationCounts : none;
}

// Counts and warns of a position that is not finite; false.
[[gnu::noinline]] bool Refused(const char* query, const Vec3& p)
{
    ++NavigationCounts().refused;
    ReportMessage("QPhysic.%s: position (%g, %g, %g) is not a finite number; refused", query, double(p.x),
                  double(p.y), double(p.z));
    return false;
}

// False, with the warning, for a position that is not finite (the check
// inline in the queries, the warning out of their way).
inline bool AcceptedPosition(const char* query, const Vec3& p) { return AreFinite(p.x, p.y, p.z) || Refused(query, p); }

// A negative radius (or none at all) names the agent's own.
float RadiusFor(float radius, int32_t agentId)
{
    if (!(radius < 0.0f || std::isnan(radius)) || agentId == -1)
        return radius;
    SScriptAgentView agent;
    IScriptAgents* agents = ScriptApiAgents();
    return agents != nullptr && agentId >= 0 && agents->GetAgent(uint32_t(agentId), agent) ? agent.radius : 0.0f;
}

// The lowest finite float: the mesh height searches from there up.
constexpr float kLowest = -FLT_MAX;

// Safe for the radius: on the mesh clear of occluders and of creatures.
bool Safe(IScriptNavigation& navigation, const Vec3& point, float radius)
{
    return navigation.TestLocation(point, radius, 0, -1) && navigation.TestCreaturePoint(point, radius, -1);
}

// The search pattern: four axis offsets of length 1 and four diagonals of
// length 2, scaled by the ring number.
constexpr float kDiagonal = 1.4142135f;
constexpr float kPattern[8][2] = {{1, 0},  {-1, 0}, {0, 1}, {0, -1}, {kDiagonal, kDiagonal}, {kDiagonal, -kDiagonal},
                                  {-kDiagonal, kDiagonal}, {-kDiagonal, -kDiagonal}};
constexpr int kRings = 4;
}

bool PhysicTestLine(float x1, float y1, float z1, float x2, float y2, float z2, float radius, int32_t flags,
                    int32_t agentId)
{
    Vec3 start(x1, y1, z1);
    const Vec3 end(x2, y2, z2);
    if (!AcceptedPosition("TestLine", start) || !AcceptedPosition("TestLine", end))
        return false;
    ++NavigationCounts().lineTests;
    IScriptNavigation& navigation = CurrentNavigation();
    const uint32_t bits = uint32_t(flags);
    radius = RadiusFor(radius, agentId);
    if ((bits & LINETEST_NO_STARTPOINT_Z) != 0 && !navigation.GetHeightAt(start, kLowest, start.z + 1.0f, start.z))
        return false;
    if ((bits & LINETEST_NO_GEOMETRY) == 0 && !navigation.TestLine(start, end, radius, bits, -1))
        return false;
    if ((bits & LINETEST_CREATURES) != 0 && !navigation.TestCreatureLine(start, end, radius, agentId))
        return false;
    return true;
}

bool PhysicTestLocation(float x, float y, float z, float radius, int32_t flags, int32_t agentId)
{
    const Vec3 point(x, y, z);
    if (!AcceptedPosition("TestLocation", point))
        return false;
    ++NavigationCounts().locationTests;
    IScriptNavigation& navigation = CurrentNavigation();
    const uint32_t bits = uint32_t(flags);
    radius = RadiusFor(radius, agentId);
    if ((bits & LINETEST_NO_GEOMETRY) == 0 && !navigation.TestLocation(point, radius, bits, -1))
        return false;
    if ((bits & LINETEST_CREATURES) != 0 && !navigation.TestCreaturePoint(point, radius, agentId))
        return false;
    return true;
}

Vec3 PhysicGetSafePosition(float x, float y, float z, float radius)
{
    Vec3 point(x, y, z);
    if (!AcceptedPosition("GetSafePosition", point))
        return Vec3();
    ++NavigationCounts().safePositions;
    IScriptNavigation& navigation = CurrentNavigation();
    // 1. Onto the triangle under the point within a unit of its height, else
    // onto the highest mesh below it; without either it has no ground.
    bool ground = navigation.GetHeightAt(point, point.z - 1.0f, point.z + 1.0f, point.z) ||
                  navigation.GetHeightAt(point, kLowest, point.z + 1.0f, point.z);
    // 2.
    if (Safe(navigation, point, radius))
        return point;
    // 3. The rings around it, in the pattern's order.
    for (int ring = 0; ring < kRings; ++ring)
        for (const auto& offset : kPattern)
        {
            Vec3 candidate(point.x + float(ring) * offset[0], point.y + float(ring) * offset[1], point.z);
            float height = 0.0f;
            if (!navigation.GetHeight(candidate, height))
            {
                if (!ground)
                {
                    if (!navigation.GetHeightAt(candidate, kLowest, candidate.z + 1.0f, candidate.z))
                        continue;
                }
                else if (navigation.GetHeightAlong(candidate, point, height))
                    candidate.z = height;
                else
                    continue;
            }
            if (Safe(navigation, candidate, radius))
                return candidate;
        }
    // 4.
    ++NavigationCounts().safeFailed;
    return Vec3();
}

bool PhysicGetSafePositionFailed(Vec3& point) { return point.x == 0.0f && point.y == 0.0f && point.z == 0.0f; }

int32_t PhysicSpawnMetaConnection(float x1, float y1, float z1, float x2, float y2, float z2, int32_t a, int32_t b,
                                  int32_t sizes, float cost, int32_t e)
{
    const Vec3 from(x1, y1, z1);
    const Vec3 to(x2, y2, z2);
    if (!AcceptedPosition("SpawnMetaConnection", from) || !AcceptedPosition("SpawnMetaConnection", to))
        return -1;
    const int32_t id = CurrentNavigation().SpawnMetaConnection(from, to, a, int16_t(b), uint32_t(sizes), cost, e);
    if (id != -1)
        ++NavigationCounts().metaConnections;
    return id;
}

void PhysicDestroyMetaConnection(int32_t id)
{
    if (id != -1)
        CurrentNavigation().DestroyMetaConnection(id);
}

float PhysicDistanceFromAgentCapsule(int32_t agentId, float x, float y, float z)
{
    const Vec3 point(x, y, z);
    SScriptAgentView agent;
    IScriptAgents* agents = ScriptApiAgents();
    if (!AcceptedPosition("DistanceFromAgentCapsule", point) || agents == nullptr || agentId < 0 ||
        !agents->GetAgent(uint32_t(agentId), agent))
        return -1.0f;
    return DistancePointToCylinder(point, agent.position, agent.position.z + agent.height, agent.radius);
}
}
