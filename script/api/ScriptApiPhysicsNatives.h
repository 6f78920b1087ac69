#pragma once

// The natives through which scripts use the physics world: the force and
// decal descriptions, the physics-system controllers, ray traces and the
// hit record, water volumes. Each runs on the thread that runs scripts
// and reaches the world and the physics world through the script API's
// state (CScriptApiState::GetCurrent); without them they do nothing and
// answer neutrally (null, 0, false, the zero vector, a record without hit).
//
// Instance arguments: a null, foreign or stale instance arrives as null;
// the native then does nothing and answers its neutral result.

#include <cstdint>

#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"
#include "script/api/ScriptApiClasses.h"
#include "script/binding/ClassType.h"

class CEntity;
class CPhysicsContactInfo;
class CPhysicsWaterPhantom;
struct CDecalInfo;
struct CForceInfo;

namespace ScriptApiNatives
{
// ---- CForceInfo and CDecalInfo

// CForceInfo(): type 2, range -1, no entity, indices -1, zero vectors.
// CForceInfo(type, fx, fy, fz [, px, py, pz [, entity [, bone [, child [,
// range]]]]]): 4, 7, 8, 9, 10 or 11 arguments; any other count raises
// "Invalid CForceInfo Constructor arguments". Argument 8 counts only as a
// live entity (of any entity class); anything else leaves no entity.
SQInteger ForceConstructor(HSQUIRRELVM vm);
// CDecalInfo(): the defaults; any argument raises "Invalid CDecalInfo
// Constructor arguments".
SQInteger DecalConstructor(HSQUIRRELVM vm);
// The ten keys in the order m_fRange, m_childIndex, m_boneHit, m_type,
// m_posX..Z, m_dirX..Z (the hit entity is not stored).
CScriptObject ForceSerialize(CForceInfo* force);
// Back to the constructor's defaults; a table holding "m_fRange" then gives
// every key (a missing one reads 0). Always true.
bool ForceDeserialize(CForceInfo* force, CScriptObject table);
int32_t ForceGetBoneHit(CForceInfo* force);
float ForceGetForceValue(CForceInfo* force);
// GetForce and GetHitPos of the CForceInfo instance at 1: a "CPPVec" that
// refers to the record's own vector (writing it changes the record) and
// keeps the record alive; the instance-type error for anything else.
SQInteger ForceGetForceView(HSQUIRRELVM vm);
SQInteger ForceGetHitPosView(HSQUIRRELVM vm);

// ---- CPhysicsSystemController

// CPhysicsSystemController(id): a controller of the current world owned by
// the instance (its release detaches it and deletes it with its pieces);
// without a world the instance holds nothing.
SQInteger ControllerConstructor(HSQUIRRELVM vm);
bool ControllerInitializePhysicSystem(CPhysicsSystemController* controller, const char* asset, const char* mesh,
                                      Vec3& position, Quaternion& rotation, int32_t groupHigh, int32_t groupLow,
                                      float massScale, int32_t quality, int32_t renderLayer, const char* materialSet,
                                      bool unread, bool createEntities);
void ControllerApplyForce(CPhysicsSystemController* controller, CForceInfo* force);
CPhysicsSystemController::CBreakInfo ControllerBreak(CPhysicsSystemController* controller, CForceInfo* force,
                                                     bool askScript, bool randomDelay);
int32_t ControllerGetEntityIndexByName(CPhysicsSystemController* controller, const char* name);
// The pieces' count as the signed number scripts get.
int32_t ControllerGetEntitiesCount(CPhysicsSystemController* controller);
CScriptObject ControllerGetEntityNameById(CPhysicsSystemController* controller, int32_t worldIndex);
// "" for an index outside the entities.
CScriptObject ControllerGetEntityNameByIndex(CPhysicsSystemController* controller, int32_t index);
void ControllerSetVelocity(CPhysicsSystemController* controller, float x, float y, float z);
void ControllerSetAngularVelocity(CPhysicsSystemController* controller, float x, float y, float z);
void ControllerPin(CPhysicsSystemController* controller, bool pinned);
// The collision groups into and out of "Phys_CollisionGroupHi" / "...Lo".
bool ControllerSerialize(CPhysicsSystemController* controller, CScriptObject table);
bool ControllerDeserialize(CPhysicsSystemController* controller, CScriptObject table);
// { Mapping = [bone per part], Pinned = [bool per body] } out of and into
// the animated skeleton's state; restoring answers false outside a save
// load (or without a skeleton).
CScriptObject ControllerSerializeAnimationState(CPhysicsSystemController* controller);
// The controller's system as a table: per top-level part, keyed by body
// name, its "State", "Type", "Animated" and its "Children" the same way.
CScriptObject ControllerGetSystemInfo(CPhysicsSystemController* controller);
bool ControllerDeserializeAnimationState(CPhysicsSystemController* controller, CScriptObject table);
// The animated skeleton (a null name counts as ""): the definition table
// gives the blend tree; false when the skeleton, its proxy or its blend
// tree cannot be made (a skeleton and proxy made stay). The skeleton's
// handle, null without one.
bool ControllerCreateSkeleton(CPhysicsSystemController* controller, CScriptObject definition, const char* skeleton,
                              Vec3& position, Quaternion& rotation, bool raiseMaxVelocity, bool dynamicAnimation);
API_CLASS(CAnimAnimatedSkeleton)* ControllerGetSkeleton(CPhysicsSystemController* controller);
// The animations by name (a null name counts as "").
bool ControllerPlayAnimation(CPhysicsSystemController* controller, const char* name);
bool ControllerPlayCustomAnimationFile(CPhysicsSystemController* controller, const char* file, float value, bool flag);
bool ControllerIsAnimationPlaying(CPhysicsSystemController* controller, const char* name);
bool ControllerSetAnimationSpeed(CPhysicsSystemController* controller, const char* name, float speed);
float ControllerGetAnimationLength(CPhysicsSystemController* controller, const char* name);
float ControllerGetAnimationProgress(CPhysicsSystemController* controller, const char* name);
Vec3 ControllerGetAttachmentPosition(CPhysicsSystemController* controller, const char* attachment);
Quaternion ControllerGetAttachmentOrientation(CPhysicsSystemController* controller, const char* attachment);
// Box picking from a point (the line-of-sight corner test ignores the
// agent ignoredId's bodies); bodyNames an array of body names, else every
// part.
bool ControllerIsBoundingBoxCornerVisible(CPhysicsSystemController* controller, float x, float y, float z,
                                          int32_t ignoredId, int32_t corner, float margin);
float ControllerNearestBoundingBoxBorder(CPhysicsSystemController* controller, float x, float y, float z,
                                         float margin);
// An array of body names picks those parts' box; anything else the whole
// system's.
float ControllerBoundingBoxSelected(CPhysicsSystemController* controller, CScriptObject bodyNames, float margin);
Vec3 ControllerGetCenterOfBoundingBox(CPhysicsSystemController* controller, CScriptObject bodyNames);

// Class functions (a null controller or entity: nothing, false).
void ControllerAttachToWorld(CPhysicsSystemController* controller);
void ControllerDetachFromWorld(CPhysicsSystemController* controller);
bool ControllerTrackConstraints(CPhysicsSystemController* controller, const char* bodyName, float a, float b, bool c,
                                int32_t agentId, bool e);
// A static mesh's body subscribes to roll reports: a minimum distance, a
// kept second threshold b, the minimum spin speed, the axis by its first
// letter ('x', 'y', 'z'; anything else any). The controller is not used.
bool ControllerTrackRotation(CPhysicsSystemController* controller, CEntity* entity, float minDistance, float b,
                             int32_t unused, float minAngularSpeed, float unusedFloat, const char* axis);
// A static mesh holding a body: its gravity factor; true. Else false.
bool ControllerSetGravity(CEntity* entity, float factor);
// The entity's collision reports (mask, least interval, least speed, the
// last report time -1): a static mesh's body, every ragdoll bone body of a
// skinned mesh heavier than 2.5, a particle emitter's particle bodies; true
// when something was set. While the debug collision display runs it keeps
// the settings instead (given to static meshes when it goes) and the answer
// is false. No entity, or another kind: false.
bool ControllerSetCollisionInfo(CEntity* entity, int32_t mask, float minInterval, float minSpeed);
// A static mesh holding a body: each value >= 0 applied, mass last; true.
bool ControllerSetPhysProperties(CEntity* entity, float mass, float linearDamping, float angularDamping,
                                 float friction, float restitution);
// A static mesh's body's surface velocity (conveyor parts); false, zero
// for any other entity.
bool ControllerHasSurfaceVelocity(CEntity* entity);
Vec3 ControllerGetSurfaceVelocity(CEntity* entity);
void ControllerDissolveSubMeshes(CPhysicsSystemController* controller);
void ControllerScheduleForDeletion(CPhysicsSystemController* controller, bool random);
bool ControllerIsEntityDeletionDelayed(CEntity* entity);

// ---- QPhysic: traces and world controls

// The closest hit (filter | 0x10000); a record with hit false on a miss.
CPhysicsContactInfo PhysicTrace(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter,
                                bool materials);
// The closest water volume on the ray (its id in the child field); the flag
// has no effect.
CPhysicsContactInfo PhysicTraceWater(float x1, float y1, float z1, float x2, float y2, float z2, bool flag);
// Every hit into the state's multi-trace list (reset first); their count.
int32_t PhysicTraceMulti(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter, bool materials);
// The same, nearest first.
int32_t PhysicTraceMultiSorted(float x1, float y1, float z1, float x2, float y2, float z2, int32_t filter,
                               bool materials);
// A copy of the list's hit; a record without hit, entity or names outside
// the list.
CPhysicsContactInfo PhysicGetTraceMultiContactInfo(int32_t index);
void PhysicSetGravity(float g);
void PhysicMarkFor(bool flag);
// A static mesh: its body's centre of mass (its world position without a
// body); another entity: its world position; null: (0, 0, 0).
Vec3 PhysicGetPhysicObjectPos(CEntity* entity);
float PhysicGetPhysicsDelta();
float PhysicGetCorrectedPhysicsDelta();
// The player's movement input as (x, -y, z): y positive while moving
// forward; zero without an input.
Vec3 PhysicGetPlayerControlState();
// The view input in degrees: (turn about the vertical, up or down, roll).
Vec3 PhysicGetPlayerViewState();
Vec3 PhysicGetWorldPosition(int32_t node);
// The current camera's shake (strength times the camera shake multiplier,
// a negative index read as 0) and roll, through the animation interface.
void PhysicShake(float strength, float radius, float x, float y, float z, int32_t index);
void PhysicRoll(float value);
Quaternion PhysicGetWorldRotation(int32_t node);

// ---- CPhysicsContactInfo accessors (null record: neutral answers)

// HitPos of the record at 2: a "CPPVec" that refers to the record's own
// position (as GetForce does); a zero vector of its own for no record.
SQInteger ContactHitPosView(HSQUIRRELVM vm);
Quaternion ContactHitNormal(CPhysicsContactInfo* contact);
void ContactReverseNormal(CPhysicsContactInfo* contact);
Vec3 ContactHitNormalVector(CPhysicsContactInfo* contact);
// The hit entity's agent id; -1 without one.
int32_t ContactOIDHit(CPhysicsContactInfo* contact);
// The hit entity's world id; 0 without one.
int32_t ContactEntityIdHit(CPhysicsContactInfo* contact);
CEntity* ContactEntityHit(CPhysicsContactInfo* contact);
int32_t ContactBoneHit(CPhysicsContactInfo* contact);

// ---- CPhysicsWater (ids from 1; an unknown id: nothing, a null instance)

CPhysicsWaterPhantom* WaterCreatePhantom(Vec3& position, Quaternion& rotation, Vec3& halfExtents, Vec3& flow,
                                         bool surface, float density, float linearDrag, float angularDrag,
                                         int32_t owner);
void WaterDestroyPhantom(int32_t id);
CPhysicsWaterPhantom* WaterGetPhantom(int32_t id);
void WaterSetTransform(int32_t id, float x, float y, float z, float r0, float r1, float r2, float r3);
int32_t WaterGetId(CPhysicsWaterPhantom* water);
}

class CAreaTrigger;
class CCollisionPhantom;

namespace ScriptApiNatives
{
// ---- Spatial queries with script callbacks (QPhysic, CTriggerZone)
//
// Each collects its hits first (agents from the agents' x-sorted moving
// list, map objects from the grid, walked column by column and each object
// once) and then calls the callback, root table as 'this', once per hit in
// that order: a callback may delete agents, entities or objects without
// disturbing the walk. Only numbers are passed back, so a later hit whose
// entity an earlier callback deleted still names its ids. A failing call is
// reported by the VM and the query goes on.

// Agents (0, agentId, -1, -1) whose behaviour type has bit 1, whose x, y
// and bottom lie in the box centre +/- maxDistance and whose centre lies
// between the distances (both included); objects (1, entityId, worldIndex,
// bone) whose entity's physics position does. excludeId -1 excludes none.
void PhysicFindObjectsInRange(CScriptObject callback, float x, float y, float z, float minDistance,
                              float maxDistance, int32_t excludeId);
// The same inside the truncated cone from (x, y, z) along the direction for
// length, radius nearRadius at the start and farRadius at the end; equal
// radii give the cylinder of that radius around the segment.
void PhysicFindObjectsInCone(CScriptObject callback, float x, float y, float z, float length, float dirX,
                             float dirY, float dirZ, float nearRadius, float farRadius, int32_t excludeId);
// Agents within radius: flags bit 1 the upright-cylinder test, else the
// flat test; bit 2 adds the distance as a second argument.
void PhysicEffectActors(CScriptObject callback, int32_t flags, float x, float y, float z, float radius);
// The same for agents whose collision flags hold every bit of mask.
void PhysicEffectActorsByFlags(CScriptObject callback, int32_t flags, float x, float y, float z, float radius,
                               int32_t mask);
// Every creature whose collision flags hold every bit of mask, in list order.
void PhysicEffectAllCreaturesByFlags(CScriptObject callback, int32_t mask);
// Pickable agents (flag 0x80) within 1 of the segment from the point up 1.
void PhysicCheckPickup(CScriptObject callback, float x, float y, float z);
// Objects whose box lies within radius (at most 256):
// (worldIndex, entityId, bone, distance).
void PhysicEffectPhysicsObjects(CScriptObject callback, float x, float y, float z, float radius);
// Whole-entity objects standing in the zone (at most 512):
// (worldIndex, entityId).
void ZoneEffectPhysicsObjects(CScriptObject callback, CAreaTrigger* zone);

// The blast at (x, y, z): first the listed agents (a table's or an array's
// values, ids; their template's "DamageReceivedRadius" and "...Height"
// decide the damage, "OnExplosionDamage" is told), then the map objects in
// the radius (at most 256: objectCallback may handle each; else falloff,
// push unless "IgnoreExplosionForce", "ApplyDamage"), then the moving agents
// with flag 0x100 within the radius of their cylinder; each agent's damage
// goes to agentCallback or the agent's "ApplyDamage" and "AddExplosionBurn".
// Objects and agents are looked up again by id before each step, so a
// callback may delete them. A radius not above 0 does nothing.
void PhysicDoExplosion(float x, float y, float z, float damage, float radius, float force, int32_t kind,
                       CScriptObject agentCallback, CScriptObject objectCallback, int32_t source, CScriptObject agents,
                       CScriptObject burn, float extra);

// ---- CCollisionPhantom (the layers 0x400000ac; i1 the ignored entity id,
// i2 the agent whose "DirectAgentEvent" gets the contacts; no physics
// world: a null instance)

CCollisionPhantom* PhantomCreateDisc(float x, float y, float z, float radius, int32_t ignoredId, int32_t agentId);
CCollisionPhantom* PhantomCreateBox(float x, float y, float z, float r0, float r1, float r2, float r3, float hx,
                                    float hy, float hz, int32_t ignoredId, int32_t agentId);
// Moves the phantom (when it moved by more than 0.001) and reports up to 64
// contacts; their number (0 for a null phantom).
int32_t PhantomUpdateAndCheckCollisionsAt(CCollisionPhantom* phantom, float x, float y, float z, float r0, float r1,
                                          float r2, float r3);
// Out of the physics world and deleted; nothing for a null phantom.
void PhantomRemove(CCollisionPhantom* phantom);

// ---- CTriggerZone's point queries

float ZoneGetMinZ(CAreaTrigger* zone);
float ZoneGetMaxZ(CAreaTrigger* zone);
// In the box (down to 0.5 below its floor) and the polygon.
bool ZoneIsInside(CAreaTrigger* zone, float x, float y, float z);
// 0 inside the prism or polygon.
float ZonePointDistance(CAreaTrigger* zone, float x, float y, float z);
float ZonePointDistance2D(CAreaTrigger* zone, float x, float y);
// The outline's point nearest to (x, y), at z 0.
Vec3 ZoneCalculateNearestPoint(CAreaTrigger* zone, float x, float y);

// ---- QIKBlockersManager and QPhysicsTrigger

// Through the animation interface of the state (none: nothing); the width
// and length count by their size.
void IKAddBlocker(int32_t id, Vec3& position, Quaternion& rotation, float width, float length);
// False when no blocker had the id.
bool IKRemoveBlocker(int32_t id);
// Through the agents interface: the new trigger's id, -1 when none is made.
int32_t PhysicsTriggerCreate(int32_t owner, Vec3& position, Quaternion& rotation, Vec3& size);
void PhysicsTriggerDestroy(int32_t id);
}
