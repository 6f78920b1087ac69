#pragma once

// The CEntity natives that reach an entity's physics: the rigid body of a
// static mesh (velocity, pinned state, mass, body name, surface velocity)
// and the ragdoll of a skinned mesh (bone positions, rotations and masses,
// moving and pinning single bones, hinging a bone to a static mesh's body,
// drawing the ragdoll skeleton).
//
// Each checks the entity's kind by its type flags (static mesh: mesh and
// static mesh; skinned mesh: mesh and skinned mesh). A native that does
// not apply to the entity, or gets no entity, changes nothing, prints
// nothing and answers its neutral result: false, "", (0, 0, 0), the
// identity, -1.0 for masses. Main thread.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

class CEntity;

namespace ScriptApiNatives
{
// ---- Static mesh bodies (a dynamic body: one of a physics system)

bool EntityGetIsPinned(CEntity* entity);
bool EntitySetVelocity(CEntity* entity, float x, float y, float z);
Vec3 EntityGetVelocity(CEntity* entity);
CScriptObject EntityGetPhysicName(CEntity* entity);
// Any static mesh with a body (fixed bodies too).
void EntityEnableSurfaceVelocity(CEntity* entity, bool on);

// ---- Masses by id

// -1.0 for id 0 or no entity; else the entity's own mass (0 without
// physics).
float EntityGetMassTotal(int32_t id);
// A static mesh with a body: its body's mass (the bone ignored). A skinned
// mesh with a ragdoll: bone >= 0 that bone's body's mass (0 without one),
// bone < 0 the sum over every ragdoll bone. -1.0 for anything else.
float EntityGetMass(int32_t id, int32_t bone);

// ---- Ragdoll bones of a skinned mesh

// The first ragdoll bone without a parent.
Vec3 EntityGetMainBonePosition(CEntity* entity);
// The body of the mesh's own ragdoll part whose direction from P scores
// highest against D (the first on ties; a body within 1e-5 squared of P
// scores 0).
Vec3 EntityGetBonePositionWithMinDeviation(CEntity* entity, float px, float py, float pz, float dx, float dy,
                                           float dz);
// The bone's body in the mesh's own part (centre of mass), in the ragdoll
// (position, rotation); a negative bone, a bone without a body or another
// kind fall back to the entity's centre of mass, world position or world
// orientation.
Vec3 EntityGetCenterOfMass4Bone(CEntity* entity, int32_t bone);
Vec3 EntityGetPosition4Bone(CEntity* entity, int32_t bone);
Quaternion EntityGetRotation4Bone(CEntity* entity, int32_t bone);
// Moves or turns the bone's body; a bone without one changes nothing.
void EntitySetPosition4Bone(CEntity* entity, int32_t bone, float x, float y, float z);
void EntitySetOrientation4Bone(CEntity* entity, int32_t bone, float qw, float qx, float qy, float qz);
// The animation pose of the last animation bone that maps to the ragdoll
// bone, in the part entity that drives the bone; the entity's own world
// transform when the entity has no ragdoll, no part drives the bone or no
// animation bone maps to it.
Vec3 EntityGetAnimPosition4RagdollBone(CEntity* entity, int32_t bone);
Quaternion EntityGetAnimOrientation4RagdollBone(CEntity* entity, int32_t bone);
// Pins (keyframes) or releases the bone in the mesh's own part, then
// places its body at (x, y, z) at rest; true only when both succeed.
bool EntityPinBone(CEntity* entity, bool pin, int32_t bone, float x, float y, float z);
// Hinges the bone's body to the other entity's body at the world pivot
// about the axis (its angular damping becomes 10). The other entity is
// tested first: unless it is a static mesh with a rigid body the answer is
// false and the bone's body is left as it was.
bool EntityCreateConstrain(CEntity* entity, int32_t bone, CEntity* other, float px, float py, float pz, float ax,
                           float ay, float az, float unused);
// White segments from every bone that is not disabled to its parent (when
// that is not disabled either: it has no position this call), in
// render list 38 through the world's line drawer; at most the first 1,024
// bones. Bone positions are kept per call.
void EntityDrawSkeleton(CEntity* entity, float unused);
}
