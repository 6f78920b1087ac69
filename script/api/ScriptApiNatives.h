#pragma once

// The script API's own functions that the binding table names: the value
// classes' constructors and the entity classes' lookups and outlined
// methods. Each runs on the VM's thread, called by its binding.

#include <cstdint>

#include "script/api/ScriptApiClasses.h"
#include "script/ScriptObject.h"
#include "script/binding/ClassType.h"

namespace ScriptApiNatives
{
// CPPVec(): (0, 0, 0); CPPVec(v): v's members X, Y, Z (0 when missing);
// CPPVec(x, y, z). Any other count raises "Invalid Vector Constructor
// arguments".
SQInteger VectorConstructor(HSQUIRRELVM vm);
// CPPQuat(): identity; CPPQuat(q): q's members X, Y, Z, W (0 when
// missing); CPPQuat(w, x, y, z). Any other count raises "Invalid
// Quaternion Constructor arguments".
SQInteger QuaternionConstructor(HSQUIRRELVM vm);

// The script host's world object and templates manager, kept by the host
// that runs the VM (nothing without one).
void RegisterWorld(CScriptObject world);
void RegisterTemplatesManager(CScriptObject manager);

// Outlined methods of the script-owned force and decal records.
float ForceGetRange(CForceInfo* force);
void ForceSetForce(CForceInfo* force, float x, float y, float z);
void ForceMultiplyForce(CForceInfo* force, float factor);
CEntity* ForceGetEntity(CForceInfo* force);
void ForceHitEntity(CForceInfo* force, CEntity* entity);
CScriptObject DecalGetName(CDecalInfo* decal);
void DecalSetName(CDecalInfo* decal, const char* name);
void DecalSetEnvMap(CDecalInfo* decal, const char* name);
void DecalSetDirection(CDecalInfo* decal, float x, float y, float z);

// Class functions of the contact record: the record passed (0, -1 or null
// for no record).
float ContactHitFraction(CPhysicsContactInfo* contact);
uint32_t ContactChildHit(CPhysicsContactInfo* contact);
CScriptObject ContactTraceHitMaterial(CPhysicsContactInfo* contact);

// Outlined methods of the entity kinds taking a vector as three numbers.
void FogSetScale(CEntityFogVolume* fog, float x, float y, float z);
void FogSetColor(CEntityFogVolume* fog, float r, float g, float b);
int32_t OccluderAddVertex(CEntityOccluder* occluder, int32_t polygon, float x, float y, float z);

// Outlined methods of the entity's transform. An entity that is not in the
// world yet (no transform node) answers the zero vector and the identity
// and ignores a new position or rotation.
void EntitySetPosition(CEntity* entity, float x, float y, float z);
// The local rotation from its four components, w first.
void EntitySetOrientation(CEntity* entity, float w, float x, float y, float z);
Vec3 EntityGetPosition(CEntity* entity);
Quaternion EntityGetOrientation(CEntity* entity);
Vec3 EntityGetWorldPosition(CEntity* entity);
Quaternion EntityGetWorldOrientation(CEntity* entity);

// CTriggerZone's class functions, through the zone registry the zone
// wrappers' keys hold (none: null, nothing, -1).
CAreaTrigger* ZoneCreateNew(int32_t type, int32_t scriptId);
void ZoneDestroy(int32_t id);
CAreaTrigger* ZoneGetById(int32_t id);
uint32_t ZoneGetAreaTriggerByScriptId(int32_t scriptId);
// The zone methods the level scripts set a zone up with.
void ZoneComputePoint(CAreaTrigger* zone, Vec3& position, Quaternion& rotation, Vec3& localPoint);
void ZoneSetHeight(CAreaTrigger* zone, float height);
void ZoneSetFlags(CAreaTrigger* zone, int32_t flags);
// The zone's group name (flyer zones; null: the empty name).
void ZoneSetGroupId(CAreaTrigger* zone, const char* name);
void ZonePostConstruction(CAreaTrigger* zone);
uint32_t ZoneGetId(CAreaTrigger* zone);
int32_t ZoneGetAgentId(CAreaTrigger* zone);
int32_t ZoneGetObjectsInsideCount(CAreaTrigger* zone);
}
