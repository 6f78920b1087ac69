#pragma once

// The natives of the script class CEntitySkinnedMesh: making a skinned mesh
// from its skeleton, mesh, ragdoll and material set; reading its skeleton
// and ragdoll (bone names and indices, root bones, the animation-to-ragdoll
// mapping, the bone masks); driving the ragdoll (impulses, roll events,
// mass); its ragdoll state table; and the methods that forward to the
// entity's own members. CFlamethrower's class functions act on the
// program's one flamethrower (the scene entities' kinds own it).
//
// Entity arguments: a null, foreign or stale entity arrives as null. A
// native given no skinned mesh, or one without the part it reads
// (skeleton, mesh resource, ragdoll, own ragdoll instance), does nothing
// and answers its neutral result: "" for names, -1 for bone indices, 0 for
// counts and masks, 255 for instance indices, false, null. Main thread.

#include <cstdint>

#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/api/ScriptApiClasses.h"

class CEntity;
class CEntitySkinnedMesh;
class CScriptSkinnedBoneMapObject;
class CPhysicsContactInfo;
class CEntityParticleEmitter;
class CCollisionPhantom;
class CPhysicsSystemController;
struct CForceInfo;

namespace ScriptApiNatives
{
// The skinned mesh behind an entity (type flags mesh and skinned mesh);
// null for any other entity.
CEntitySkinnedMesh* AsSkinnedMeshEntity(CEntity* entity);

// ---- Creation

// A new skinned mesh of the current world made by CEntitySkinnedMesh::Init
// (its skeleton from the world's animation part) and attached. Null when
// Init refuses (more bones than the skinning buffer holds, a ragdoll asset
// without an instance) or no world or kind exists; the refused entity
// leaves the world again, so no id reaches a half-built mesh.
CEntitySkinnedMesh* SkinnedMeshCreateMesh(const char* skeleton, const char* mesh, const char* ragdoll,
                                          const char* materialSet);
// The entity itself when it is a skinned mesh; null otherwise.
CEntitySkinnedMesh* EntityAsSkinnedMesh(CEntity* entity);
// Marks every chunk of a skinned mesh as drawn in its outline; other kinds
// and no entity: nothing.
void EntitySetOutlineAllChunksRendered(CEntity* entity, bool on);

// ---- Queries

CScriptObject SkinnedMeshGetResourceName(CEntitySkinnedMesh* mesh);
CScriptObject SkinnedMeshGetRagdollResourceName(CEntitySkinnedMesh* mesh);
// Skinned meshes only (any entity class may be passed).
void SkinnedMeshPauseAnim(CEntity* entity, bool paused);
int32_t SkinnedMeshGetSkeletonNumBones(CEntitySkinnedMesh* mesh);
int32_t SkinnedMeshGetAnimBoneByName(CEntitySkinnedMesh* mesh, const char* name);
int32_t SkinnedMeshGetAttachmentBoneIndex(CEntitySkinnedMesh* mesh, const char* name);
int32_t SkinnedMeshGetRagdollNumBones(CEntitySkinnedMesh* mesh);
CScriptObject SkinnedMeshGetBoneNameById(CEntitySkinnedMesh* mesh, int32_t bone);
int32_t SkinnedMeshGetBoneByName(CEntitySkinnedMesh* mesh, const char* name);
int32_t SkinnedMeshGetRootBone(CEntitySkinnedMesh* mesh, int32_t bone);
uint32_t SkinnedMeshGetRagdollBoneForAnimBone(CEntitySkinnedMesh* mesh, int32_t animBone);
// Bit (bone & 31) of the ragdoll's disabled-bone mask: bone 33 reads bone
// 1's bit, bone -1 bit 31.
bool SkinnedMeshIsBoneDisabled(CEntitySkinnedMesh* mesh, int32_t bone);
int32_t SkinnedMeshGetRagdollId(CEntitySkinnedMesh* mesh);
uint32_t SkinnedMeshGetRagdollIdByBoneId(CEntitySkinnedMesh* mesh, int32_t bone);
int32_t SkinnedMeshGetRagdollBonesMask(CEntitySkinnedMesh* mesh);
int32_t SkinnedMeshGetPhantomBonesMask(CEntitySkinnedMesh* mesh);
int32_t SkinnedMeshGetAttachmentBonesMask(CEntitySkinnedMesh* mesh);

// ---- Ragdoll controls

void SkinnedMeshSetRagdollMassMultiplier(CEntitySkinnedMesh* mesh, float multiplier);
// The hit bone's dynamic body in the mesh's own part gets the force times
// a third of its mass at the hit position; fixed and keyframed bodies and
// bones without a body get nothing.
void SkinnedMeshApplyImpulseToRagdollBone(CEntitySkinnedMesh* mesh, CForceInfo* force);
// The ragdoll state table; null for any other entity.
CScriptObject SkinnedMeshSerializeRagdollState(CEntity* entity);
// False for any other entity or a table the mesh refuses.
bool SkinnedMeshUnserializeRagdollState(CEntity* entity, CScriptObject table);
// Axis by the first letter ('x' 1, 'y' 2, 'z' 3, anything else 0). The
// contact listener refuses a body whose entity has no agent id and one
// subscribed already; scripts get nothing back either way.
void SkinnedMeshEnableRollEvents(CEntitySkinnedMesh* mesh, int32_t bone, float minDistance, float secondThreshold,
                                 float minAngularSpeed, const char* axis);
void SkinnedMeshDisableRollEvents(CEntitySkinnedMesh* mesh, int32_t bone);

// ---- Methods forwarding to the entity (outlined: their script types
// differ from the members')

void SkinnedMeshMergeRagdolls(CEntitySkinnedMesh* mesh, CEntitySkinnedMesh* other, const char* bone, int32_t type);
void SkinnedMeshCreateRagdollChain(CEntitySkinnedMesh* mesh, const char* start, const char* end);
void SkinnedMeshCreateSkeletonMapping(CEntitySkinnedMesh* mesh, CEntitySkinnedMesh* source);
// Pins (keyframes) the bone in the mesh's own part or releases it.
void SkinnedMeshPinRagdollBone(CEntitySkinnedMesh* mesh, int32_t bone, bool pinned);
bool SkinnedMeshDetachDisjoinedPart(CEntitySkinnedMesh* mesh, int32_t worldIndex);
void SkinnedMeshRagdollImpulse(CEntitySkinnedMesh* mesh, Vec3& impulse);
void SkinnedMeshRagdollImpulseToBone(CEntitySkinnedMesh* mesh, int32_t bone, Vec3& impulse, float spread);
// The new part's index; 255 when nothing was split.
int32_t SkinnedMeshSplitRagdollAtMiddle(CEntitySkinnedMesh* mesh, int32_t first, int32_t second);
int32_t SkinnedMeshSplitRagdollAtBone(CEntitySkinnedMesh* mesh, int32_t bone, bool reattach);
int32_t SkinnedMeshGetNumBones(CEntitySkinnedMesh* mesh);
void SkinnedMeshSetChunkVisible(CEntitySkinnedMesh* mesh, bool visible, const char* name);
// The part split off at that position of the mesh's list; null past it.
CEntitySkinnedMesh* SkinnedMeshGetDisjoinedPart(CEntitySkinnedMesh* mesh, int32_t index);
CEntitySkinnedMesh* SkinnedMeshGetPart(CEntitySkinnedMesh* mesh, int32_t worldIndex);
// Collision layers (the lowest set bit of the mask) of the mesh's parts:
// in their current drive mode, in every mode, or in one mode (0 to 2;
// other modes change nothing); for every bone or one bone.
void SkinnedMeshOverrideCollisionGroup(CEntitySkinnedMesh* mesh, int32_t mask);
void SkinnedMeshOverrideCollisionGroupAtAllStates(CEntitySkinnedMesh* mesh, int32_t mask);
void SkinnedMeshOverrideCollisionGroupAtState(CEntitySkinnedMesh* mesh, int32_t mask, int32_t mode);
// The bone of this part only, in its current mode.
void SkinnedMeshOverrideCollisionGroupOfBone(CEntitySkinnedMesh* mesh, int32_t mask, int32_t bone);
void SkinnedMeshOverrideCollisionGroupOfBoneAtAllStates(CEntitySkinnedMesh* mesh, int32_t mask, int32_t bone);
void SkinnedMeshOverrideCollisionGroupOfBoneAtState(CEntitySkinnedMesh* mesh, int32_t mask, int32_t mode,
                                                    int32_t bone);
// The skeleton's procedural bone transforms (nothing without a skeleton).
void SkinnedMeshProceduralCreateRotation(CEntitySkinnedMesh* mesh, int32_t bone, Vec3& axis, float angle,
                                         float speed);
void SkinnedMeshProceduralCreateLookAt(CEntitySkinnedMesh* mesh, int32_t bone, int32_t target,
                                       const char* attachment, Vec3& up, int32_t aimAxis, int32_t upAxis,
                                       float speed);
void SkinnedMeshProceduralCreateLocalSpace(CEntitySkinnedMesh* mesh, int32_t bone);
bool SkinnedMeshProceduralSetFloat(CEntitySkinnedMesh* mesh, int32_t bone, const char* name, float value);
bool SkinnedMeshProceduralSetVec4(CEntitySkinnedMesh* mesh, int32_t bone, const char* name, float x, float y,
                                  float z, float w);
bool SkinnedMeshProceduralClear(CEntitySkinnedMesh* mesh, int32_t bone);

// The skeleton's leg IK (nothing, false, without a skeleton or before a
// set-up call made its IK state).
void SkinnedMeshIKEnable(CEntitySkinnedMesh* mesh, bool enable);
bool SkinnedMeshIsIKEnable(CEntitySkinnedMesh* mesh);
void SkinnedMeshIKSetFilterParams(CEntitySkinnedMesh* mesh, float rate, float limit);
void SkinnedMeshIKCreateFootPlacementSolver(CEntitySkinnedMesh* mesh, CScriptObject table);
void SkinnedMeshIKCreateThreeJointsSolver(CEntitySkinnedMesh* mesh, CScriptObject table);

// The first chunk of the mesh with that name; -1 when none.
uint32_t SkinnedMeshGetChunkByName(CEntitySkinnedMesh* mesh, const char* name);

// ---- CFlamethrower (the program's one flamethrower; nothing, (0, 0, 0),
// 0 or a record without hit when no scene kinds serve the world)

void FlamethrowerInitialize(CEntitySkinnedMesh* mesh, CEntityParticleEmitter* emitter, int32_t count, float length,
                            float falloff, float exponent);
void FlamethrowerShutdown();
Vec3 FlamethrowerStartPos();
// The chain's point count.
int32_t FlamethrowerGetSize();
Vec3 FlamethrowerGetPositionGlobal(int32_t index);
CPhysicsContactInfo FlamethrowerTrace(Vec3& position, Vec3& direction);

// ---- CSkinnedBoneMapObject

// CSkinnedBoneMapObject(mesh, bone): the bone's map object, owned by the
// instance; a missing mesh (or no script API state) gives an object of no
// mesh. Arguments are not checked (scripts pass what they like).
SQInteger SkinnedBoneMapObjectConstructor(HSQUIRRELVM vm);
void SkinnedBoneMapObjectRegister(CScriptSkinnedBoneMapObject* object);
void SkinnedBoneMapObjectUnregister(CScriptSkinnedBoneMapObject* object);
void SkinnedBoneMapObjectUpdate(CScriptSkinnedBoneMapObject* object);
uint32_t SkinnedBoneMapObjectGetBoneId(CScriptSkinnedBoneMapObject* object);

// ---- Physics over skinned meshes (ScriptApiCollisionPhantomBones.cpp)

// A phantom of the bone's body shape at the bone (ids as the other phantom
// creators take them, agent first here); null without a skinned mesh with
// a ragdoll, a bone with a body or a physics world.
CCollisionPhantom* PhantomCreateFromBone(CEntity* entity, int32_t bone, int32_t agentId, int32_t ignoredId,
                                         bool staticOnly, bool skipAttachmentCheck);
// A phantom of the mesh's named shape (the first body of that name, exact
// case, in the systems of the physics asset it was made with) at the world
// pose of its named attachment (ignored entity id first); null for a null
// mesh, a name no body has, an attachment the mesh lacks or no physics
// world.
CCollisionPhantom* PhantomCreateFromAttachment(CEntitySkinnedMesh* mesh, const char* shapeName,
                                               const char* attachment, int32_t ignoredId, int32_t agentId);
// Moved to the bone and its contacts counted; 0 for the cases above.
int32_t PhantomUpdateAndCheckCollisionFromBone(CCollisionPhantom* phantom, CEntity* entity, int32_t bone);
// Moved to the mesh's named attachment and up to maximum contacts
// reported; false when none (or no such attachment).
bool PhantomUpdateAndCheckCollision(CCollisionPhantom* phantom, CEntitySkinnedMesh* mesh, const char* attachment,
                                    int32_t maximum);
// The named bone's joint tracked by the physics world's constraint
// listener; false for an unknown name or a bone without a joint.
bool PhysicTrackConstraintsOfBone(CEntitySkinnedMesh* mesh, const char* bone, float minInterval, float threshold,
                                  bool compareDirections, bool useAngularVelocity);
// The controller's piece made from the mesh's attachment; null when
// refused.
CEntity* ControllerCreatePhysicMeshFromAttachment(CPhysicsSystemController* controller, CEntitySkinnedMesh* mesh,
                                                  int32_t attachment, bool randomDelay);
}
