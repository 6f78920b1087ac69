#pragma once

// The natives through which scripts reach the world: vector and quaternion
// class functions, random numbers, the CEntity natives, the area loader,
// the entity lookups by id and kind. Each runs on the thread that runs
// scripts and reaches the world through the script API's state
// (CScriptApiState::GetCurrent); without a state or a world they do
// nothing and answer neutrally (null, 0, false, the zero vector).
//
// Entity arguments: a null, foreign or stale entity arrives as null; the
// native then does nothing and answers its neutral result.

#include <cstdint>

#include "core/AABB.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "script/ScriptObject.h"

struct CDecalInfo;
class CEntity;
class CPhysicsContactInfo;

namespace ScriptApiNatives
{
// ---- Vectors and quaternions

// The rotation taking z to the normal (x to W, y to N x W); the zero vector
// prints the script call stack and counts as (0, 0, 1).
Quaternion QuaternionFromNormal(float x, float y, float z);
// The rotation taking y (forward) to the vector, which is not normalised
// (callers pass unit vectors); the zero vector counts as (0, 0, 1).
Quaternion VectorToOrientation(float x, float y, float z);
// The yaw-only rotation taking y to the vector's horizontal direction; the
// identity for a vertical or zero vector.
Quaternion VectorToZOrientation(float x, float y, float z);
// (yaw, pitch, 0) in degrees.
Vec3 GetRotationTo(float x, float y, float z);

// The coordinate axis least aligned with n: x when |x| is below both
// others, else z when |y| >= |z|, else y.
Vec3 ReferenceAxis(const Vec3& n);
// The box grown by margin: margin >= 0 moves every face out by it; a
// negative margin grows each axis by -margin times its half extent on both
// sides.
AABB GrowBox(const AABB& box, float margin);

// ---- QRandom (the shared generator; DiceVecFromNormal the C runtime's)

int32_t RandomHash();
bool RandomCoin();
int32_t RandomDice(int32_t min, int32_t max);
float RandomFloat();
float RandomDiceFloat(float a, float b);
Vec3 RandomDiceVecFromNormal(float nx, float ny, float nz, float tiltMin, float tiltMax, float spinMin,
                             float spinMax);

// ---- QDecal

// A world decal on a static-geometry hit: its id, 0 when the size, the hit
// material or the build refuses (a refused decal leaves the world again);
// 0 for any other hit.
uint32_t DecalSpawn(CDecalInfo* info, CPhysicsContactInfo* hit);
int32_t DecalSpawnFromPosForSkinnedMesh(CEntity* entity, CDecalInfo* info, Vec3& position, Vec3& normal,
                                        int32_t bone);
// fadeTime > 0 fades the decal out (it leaves the world when faded); else
// it is detached and removed at once. Nothing for an id naming no decal.
void DecalDestroy(int32_t id, float fadeTime);
// The skinned-decal manager's command answer; -1 for key -1, an entity
// that is not a skinned mesh, or no manager.
float DecalCommand1F(CEntity* entity, int32_t key, const char* command, float value);

// ---- Entity lookups by id and kind flags (all of Flags set; 0 any entity)

CEntity* FindEntityWithFlags(int32_t id, uint32_t flags);
// The type flags a script class's lookup needs (ScriptApiTable.cpp).
template <class K>
struct SKindFlags;
template <class K>
K* GetEntityOfKind(int32_t id)
{
    // Every entity kind's object is its CEntity at the same address (the
    // entity wrappers rely on it too).
    return reinterpret_cast<K*>(FindEntityWithFlags(id, SKindFlags<K>::value));
}

// ---- CEntity creation and removal

CEntity* EntityCreateMesh(const char* meshPath, bool withPhysics, int32_t renderLayer, const char* materialSet,
                          CScriptObject attachments);
CEntity* EntityCreateMeshWithHKX(const char* meshPath, const char* physicsPath, int32_t renderLayer,
                                 const char* materialSet, CScriptObject attachments);
// A mesh like CreateMesh without a body, showing only the sub-meshes named
// like the bodies of the physics system of that file (every sub-mesh when
// the system cannot be built); the system itself is dropped at once.
CEntity* EntityCreateEditorMesh(const char* meshPath, const char* physicsSystemPath, bool unused,
                                int32_t renderLayer, const char* materialSet, CScriptObject attachments);
void EntityCreateStaticAttachments(CEntity* entity, CScriptObject attachments);
CEntity* EntityCreateBlocker(float sizeX, float sizeY, float sizeZ, int32_t layerMask, int32_t agentId);
// Nothing unless the entity is a static mesh holding a body.
void EntityUpdateBlocker(CEntity* entity, float sizeX, float sizeY, float sizeZ);
CEntity* EntityCreateDummy();
// Unparents and detaches an attached entity, then removes it: the world
// deletes it at the end of the tick and its wrappers are null from now on.
void EntityDelete(CEntity* entity);
void EntityDeleteById(int32_t id);

// ---- Transform and hierarchy

CEntity* EntityGetCamera();
uint32_t EntityGetParentEntityId(CEntity* entity);
void EntitySetPositionAndOrientation(int32_t id, float x, float y, float z, float qw, float qx, float qy, float qz);
void EntitySetParent(CEntity* entity, CEntity* parent);
// Parents to the parent's attachment (or bone) node: the entity's node, -1
// when the parent lacks it or either entity is null.
uint32_t EntitySetParentAttachment(CEntity* entity, CEntity* parent, const char* attachment);
uint32_t EntitySetParentAttachmentForBone(CEntity* entity, CEntity* parent, int32_t bone);
// The attachment's transform node, -1 when the entity has none of that name.
uint32_t EntityGetAttachmentTransformId(CEntity* entity, const char* attachment);
// The entity's centres of mass (zero for an entity not in the world).
Vec3 EntityGetCenterOfMass(CEntity* entity);
Vec3 EntityGetLocalCenterOfMass(CEntity* entity);
void EntityUpdateTransformation(CEntity* entity);
void EntityForceUpdateWithAllDescendants(CEntity* entity);
void EntityParentSkyboxToCamera(CEntity* entity, bool flat);
void EntityUnparentSkyboxFromCamera(CEntity* entity);
void EntitySetAlwaysVisible(CEntity* entity, int32_t renderLayer);
// Turns the entity's visibility events on or off in the visibility scene;
// whether it is visible now (false for a null entity).
bool EntitySetVisibilityEvents(CEntity* entity, bool on);
void EntitySetScale(CEntity* entity, float s);
void EntitySetScaleXYZ(CEntity* entity, float x, float y, float z);
void EntitySetMeshVisible(CEntity* entity, const char* subMesh, bool visible);

// ---- Attachments (an unknown name prints the call stack and answers the
// fallback: the entity's world position or orientation, zero, identity)

Vec3 EntityGetAttachmentGlobalPosition(CEntity* entity, const char* name);
Quaternion EntityGetAttachmentGlobalOrientation(CEntity* entity, const char* name);
Vec3 EntityGetAttachmentLocalPosition(CEntity* entity, const char* name);
Quaternion EntityGetAttachmentLocalOrientation(CEntity* entity, const char* name);

// ---- Boxes, screen and picking

CScriptObject EntityGetBoundingBox(CEntity* entity);
Vec3 EntityGetCenterOfBoundingBox(CEntity* entity);
CScriptObject EntityGetBoundingBox2D(CEntity* entity);
// Meshes only: the named chunk's box (the empty box for a name no chunk
// has); null for another entity.
CScriptObject EntityGetChunkBoundingBox(CEntity* entity, const char* chunk);
// Cables take no template: nothing.
void CableSetTemplate(CEntity* cable, CScriptObject settings);
Vec3 EntityClosestPointOnSegment3D(float px, float py, float pz, float ax, float ay, float az, float bx, float by,
                                   float bz);
float EntityBoundingBoxSelected(CEntity* entity, float margin);
float EntityNearestBoundingBoxBorder(float x, float y, float z, CEntity* entity, float margin);
Vec3 EntityLastHit();
// The unit view direction through a pixel (top-left origin), in camera
// axes (x right, y forward, z up); (1, 0, 0) without a camera or screen.
Vec3 EntityGetPositionFromScreen(float x, float y);
// The point at distance along the ray through a pixel whose y counts up
// from the bottom edge.
Vec3 EntityScreenToSpace(float x, float y, float distance);
// The world box's twelve edges into the line drawer's list 38.
void EntityDrawBoundingBox(CEntity* entity, int32_t colour);
// Line of sight from the point to a corner of the entity's box (negative
// corner: its centre; above 7: the corner of the box grown by margin, which
// must itself be seen from the ungrown corner); a hit on a body of the
// agent agentId does not block.
bool EntityIsBoundingBoxCornerVisible(float x, float y, float z, CEntity* entity, int32_t agentId, int32_t corner,
                                      float margin);
int32_t EntityGetPolyCount(int32_t id);
int32_t EntityGetPolyCountShadows(int32_t id);

// ---- QAreaLoader

// The first area entity's id; -1 when the area yields none.
uint32_t AreaLoadAreaGeometry(const char* name);
void AreaLoadAreaGeometryDelayed(CScriptObject areas, CScriptObject layers, const char* state, const char* sectors,
                                 const char* foliage);
int32_t AreaChangeMapStateRequest(const char* name, bool flag, int32_t value);
CScriptObject AreaGetCurrentMapStateName();
int32_t AreaCacheMap(CScriptObject names);
int32_t AreaUncacheMap(CScriptObject names);
void AreaCleanMapCache();
void AreaNothing();
void AreaLoadNavigation(const char* name);
void AreaUnloadAreaGeometry();
void AreaUnloadNavigation();
void AreaBeginAreaLoad();
void AreaFinalizeMapLoad();
void AreaBeginShutdown();
void AreaCreateEmptyNavigationData();
void AreaLoadTransformableNavmesh(const char* name);
void AreaSetTransformableNavmesh(float x, float y, float z, float r0, float r1, float r2, float r3);
void AreaDisableTransformableNavmesh();
void AreaAddAnimationEventsSkipFlag(int32_t bits);
// Carries out the world's queued animation events now (nothing without a
// world, or from a script those events called).
void AreaProcessEvents();
void AreaRemoveAnimationEventsSkipFlag(int32_t bits);
}
