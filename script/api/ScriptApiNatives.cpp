/*
 * Implements natives of several script classes: constructors for vectors and quaternions,
 * registration of the scripts' world and templates manager, and thin accessors for forces, decals,
 * contacts, fog, occluders, entities and zones. The constructors read the VM's stack themselves
 * and give the script instance a new object, while the others receive converted arguments. Entity
 * accessors first check for a transform node. Zones are created and found through the agents
 * interface, which may be absent, and the zone methods then work on the pointer.
 */
#include "script/api/ScriptApiNatives.h"

#include "script/ScriptSystem.h"
#include "script/api/ScriptAgents.h"
#include "script/api/ScriptApi.h"
#include "script/binding/ClassBinder.h"

namespace ScriptApiNatives
{
namespace
{
// A number argument (integer or float) as a float; 0 for anything else.
float NumberAt(HSQUIRRELVM vm, SQInteger idx)
{
    SQFloat value = 0.0f;
    sq_getfloat(vm, idx, &value);
    return value;
}

// Member key of a table or instance as a float; 0 when missing.
float MemberAt(HSQUIRRELVM vm, SQInteger idx, const char* key)
{
    // idx must count from the bottom of the stack: the key pushed next would shift a negative
    // index by one.
    float value = 0.0f;
    sq_pushstring(vm, key, -1);
    if (SQ_SUCCEEDED(sq_get(vm, idx)))
    {
        value = NumberAt(vm, -1);
        // Only a successful sq_get leaves a value to remove. On failure it has already taken the
        // key off, so popping there would eat the caller's slot.
        sq_poptop(vm);
    }
    return value;
}
}

// Takes no argument, three numbers, or one table or instance with X, Y and Z. Missing members read
// as 0, so a table with only X = 5 gives (5, 0, 0). Two arguments are an error.
SQInteger VectorConstructor(HSQUIRRELVM vm)
{
    const SQInteger arguments = sq_gettop(vm) - 1;
    Vec3* vector = nullptr;
    if (arguments == 0)
        vector = new Vec3(0.0f, 0.0f, 0.0f);
    else if (arguments == 1)
        vector = new Vec3(MemberAt(vm, 2, "X"), MemberAt(vm, 2, "Y"), MemberAt(vm, 2, "Z"));
    else if (arguments == 3)
        vector = new Vec3(NumberAt(vm, 2), NumberAt(vm, 3), NumberAt(vm, 4));
    else
        return sq_throwerror(vm, "Invalid Vector Constructor arguments");
    // The rejected counts returned before anything was allocated, so vector is never null here.
    SqPlus::OwnInstance(vm, vector);
    return 0;
}

SQInteger QuaternionConstructor(HSQUIRRELVM vm)
{
    const SQInteger arguments = sq_gettop(vm) - 1;
    auto* quaternion = new Quaternion();
    if (arguments == 1)
    {
        quaternion->x = MemberAt(vm, 2, "X");
        quaternion->y = MemberAt(vm, 2, "Y");
        quaternion->z = MemberAt(vm, 2, "Z");
        quaternion->w = MemberAt(vm, 2, "W");
    }
    else if (arguments == 4)
    {
        // The number form takes w first, so the arguments 1, 0, 0, 0 set w to 1 and the rest to 0.
        quaternion->w = NumberAt(vm, 2);
        quaternion->x = NumberAt(vm, 3);
        quaternion->y = NumberAt(vm, 4);
        quaternion->z = NumberAt(vm, 5);
    }
    else if (arguments != 0)
    {
        // The object is made before the count is checked and no script instance owns it yet, so it
        // has to be freed before the error is raised.
        delete quaternion;
        return sq_throwerror(vm, "Invalid Quaternion Constructor arguments");
    }
    SqPlus::OwnInstance(vm, quaternion);
    return 0;
}

void RegisterWorld(CScriptObject world)
{
    // Without a current script system the registration is dropped silently.
    if (CScriptSystem* host = CScriptSystem::GetCurrent())
        host->RegisterWorld(world);
}

void RegisterTemplatesManager(CScriptObject manager)
{
    if (CScriptSystem* host = CScriptSystem::GetCurrent())
        host->RegisterTemplatesManager(manager);
}

float ForceGetRange(CForceInfo* force) { return force->m_range; }
void ForceSetForce(CForceInfo* force, float x, float y, float z) { force->m_force = Vec3(x, y, z); }
void ForceMultiplyForce(CForceInfo* force, float factor)
{
    force->m_force = Vec3(force->m_force.x * factor, force->m_force.y * factor, force->m_force.z * factor);
}
// The wrapper made from it keeps the entity's id, so it turns null when the
// entity leaves the world later.
CEntity* ForceGetEntity(CForceInfo* force) { return force->m_hitEntity; }
void ForceHitEntity(CForceInfo* force, CEntity* entity) { force->m_hitEntity = entity; }

CScriptObject DecalGetName(CDecalInfo* decal) { return CScriptObject::CreateString(decal->name.GetText()); }
void DecalSetName(CDecalInfo* decal, const char* name) { decal->name = String(name); }
void DecalSetEnvMap(CDecalInfo* decal, const char* name) { decal->envMapName = String(name); }
void DecalSetDirection(CDecalInfo* decal, float x, float y, float z) { decal->SetDirection(Vec3(x, y, z)); }

float ContactHitFraction(CPhysicsContactInfo* contact) { return contact ? contact->hitFraction : 0.0f; }
// The -1 becomes 0xFFFFFFFF in the unsigned result, which keeps a missing contact apart from child
// 0.
uint32_t ContactChildHit(CPhysicsContactInfo* contact) { return contact ? contact->childIndex : -1; }
CScriptObject ContactTraceHitMaterial(CPhysicsContactInfo* contact)
{
    // A missing contact gives an empty script object rather than an empty string, so the two cases
    // stay distinct.
    return contact ? CScriptObject::CreateString(contact->TraceHitMaterial().GetText()) : CScriptObject();
}

void FogSetScale(CEntityFogVolume* fog, float x, float y, float z) { fog->SetScale(Vec3(x, y, z)); }
void FogSetColor(CEntityFogVolume* fog, float r, float g, float b) { fog->SetColor(Vec3(r, g, b)); }
int32_t OccluderAddVertex(CEntityOccluder* occluder, int32_t polygon, float x, float y, float z)
{
    return occluder->AddVertex(polygon, Vec3(x, y, z));
}

namespace
{
// An entity may exist without a node in the transform hierarchy. The position and orientation
// natives below ask this first, so that setters do nothing and getters return a default for such
// an entity.
bool HasTransform(const CEntity* entity) { return entity->GetTransformNode() != CEntity::NO_NODE; }
}

void EntitySetPosition(CEntity* entity, float x, float y, float z)
{
    if (HasTransform(entity))
        entity->SetLocalPosition(Vec3(x, y, z));
}

void EntitySetOrientation(CEntity* entity, float w, float x, float y, float z)
{
    // The order is w, x, y, z, the same as in the number form of the quaternion constructor.
    if (HasTransform(entity))
        entity->SetLocalRotation(Quaternion(w, x, y, z));
}

Vec3 EntityGetPosition(CEntity* entity) { return HasTransform(entity) ? entity->GetPosition() : Vec3(); }
Quaternion EntityGetOrientation(CEntity* entity)
{
    // The fallback is the identity, so code that goes on to rotate by the result leaves its
    // vectors unchanged.
    return HasTransform(entity) ? entity->GetOrientation() : Quaternion::Identity();
}
Vec3 EntityGetWorldPosition(CEntity* entity) { return HasTransform(entity) ? entity->GetWorldPosition() : Vec3(); }
Quaternion EntityGetWorldOrientation(CEntity* entity)
{
    return HasTransform(entity) ? entity->GetWorldOrientation() : Quaternion::Identity();
}

// ---- Zones

CAreaTrigger* ZoneCreateNew(int32_t type, int32_t scriptId)
{
    IScriptAgents* agents = ScriptApiAgents();
    // Null without agents, so a caller has to test the result before using any zone method on it.
    return agents != nullptr ? agents->CreateZone(type, scriptId) : nullptr;
}

void ZoneDestroy(int32_t id)
{
    // Scripts hold ids as signed integers. The cast restores the unsigned value that ZoneGetId
    // returned, and ZoneGetById does the same.
    if (IScriptAgents* agents = ScriptApiAgents())
        agents->DestroyZone(uint32_t(id));
}

CAreaTrigger* ZoneGetById(int32_t id)
{
    IScriptAgents* agents = ScriptApiAgents();
    return agents != nullptr ? agents->GetZoneById(uint32_t(id)) : nullptr;
}

// Goes from the script id, as given to ZoneCreateNew, to the zone's own id, not to a pointer. The
// result is what ZoneGetById and ZoneDestroy take; without agents it is 0xFFFFFFFF.
uint32_t ZoneGetAreaTriggerByScriptId(int32_t scriptId)
{
    IScriptAgents* agents = ScriptApiAgents();
    return agents != nullptr ? agents->GetZoneIdByScriptId(scriptId) : 0xFFFFFFFFu;
}

void ZoneComputePoint(CAreaTrigger* zone, Vec3& position, Quaternion& rotation, Vec3& localPoint)
{
    zone->ComputePoint(position, rotation, localPoint);
}
void ZoneSetHeight(CAreaTrigger* zone, float height) { zone->SetHeight(height); }
void ZoneSetFlags(CAreaTrigger* zone, int32_t flags) { zone->SetFlags(uint32_t(flags)); }
void ZoneSetGroupId(CAreaTrigger* zone, const char* name) { zone->SetGroupId(String(name)); }
void ZonePostConstruction(CAreaTrigger* zone) { zone->PostConstruction(); }
uint32_t ZoneGetId(CAreaTrigger* zone) { return uint32_t(zone->GetId()); }
// Answers with the script id, which is a different number from the one ZoneGetId returns and must
// not be passed to ZoneGetById or ZoneDestroy.
int32_t ZoneGetAgentId(CAreaTrigger* zone) { return zone->GetScriptId(); }
int32_t ZoneGetObjectsInsideCount(CAreaTrigger* zone) { return int32_t(zone->GetObjectsInsideCount()); }
}
