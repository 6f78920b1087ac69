// CPhysicsSystemController: the controllers scripts construct and own, and
// the class functions acting on a controller or on a static mesh's body.
#include <vector>

#include "physics/controller/PhysicsSystemController.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "platform/physics/RigidBody.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiStaticMeshBody.h"
#include "world/Entity.h"
#include "world/AnimPathManager.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"

namespace ScriptApiNatives
{
namespace
{
// The release hook of a script-constructed controller: the VM passes the pointer stored in the
// instance when it frees it. Every raw pointer to the controller is dropped before the delete, and
// without a current state only the delete is left to do.
SQInteger ReleaseController(SQUserPointer pointer, SQInteger)
{
    auto* controller = static_cast<CPhysicsSystemController*>(pointer);
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
    {
        std::erase(state->scriptControllers, controller);
        // Path movers hold the controllers scripts gave them unowned.
        if (CWorld* world = state->GetWorld())
            world->GetAnimPaths().ForgetController(controller);
    }
    // The destructor detaches a controller still attached, so neither the
    // registry nor the grid keeps its records.
    delete controller;
    return 0;
}
}

SQInteger ControllerConstructor(HSQUIRRELVM vm)
{
    // Stays 0 when the argument is not a number, because sq_getinteger then leaves it unwritten.
    SQInteger id = 0;
    sq_getinteger(vm, 2, &id);
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state != nullptr ? state->GetWorld() : nullptr;
    // Without a world no controller is made: the instance keeps no pointer from here and gets no
    // release hook, so there is nothing to free later.
    if (world == nullptr)
        return 0;
    auto* controller = new CPhysicsSystemController(*world, state->GetPhysicsResources(), int32_t(id));
    sq_setinstanceup(vm, 1, controller);
    // The hook makes the script instance the owner: the controller lives until the VM releases
    // that instance. It is set only together with the pointer it will be handed.
    sq_setreleasehook(vm, 1, &ReleaseController);
    ++state->physicsCounts.controllers;
    // A plain pointer that does not own; ReleaseController erases it before deleting the
    // controller.
    state->scriptControllers.push_back(controller);
    return 0;
}

bool ControllerInitializePhysicSystem(CPhysicsSystemController* controller, const char* asset, const char* mesh,
                                      Vec3& position, Quaternion& rotation, int32_t groupHigh, int32_t groupLow,
                                      float massScale, int32_t quality, int32_t renderLayer, const char* materialSet,
                                      bool unread, bool createEntities)
{
    // Null names become empty strings here, since a String is built from each of the three; the
    // other arguments pass through unchanged.
    return controller->InitializePhysicSystem(String(asset ? asset : ""), String(mesh ? mesh : ""), position,
                                              rotation, groupHigh, groupLow, massScale, quality, renderLayer,
                                              String(materialSet ? materialSet : ""), unread, createEntities);
}

void ControllerApplyForce(CPhysicsSystemController* controller, CForceInfo* force)
{
    if (force != nullptr)
        controller->ApplyForce(*force);
}

CPhysicsSystemController::CBreakInfo ControllerBreak(CPhysicsSystemController* controller, CForceInfo* force,
                                                     bool askScript, bool randomDelay)
{
    // Without a force nothing is broken and the script gets a default break info.
    if (force == nullptr)
        return {};
    const CPhysicsSystemController::CBreakInfo info = controller->Break(*force, askScript, randomDelay);
    // Only successful breaks are counted; the info goes back to the script either way.
    if (CScriptApiState* state = CScriptApiState::GetCurrent(); state != nullptr && info.IsSuccess())
        ++state->physicsCounts.breaks;
    return info;
}

int32_t ControllerGetEntitiesCount(CPhysicsSystemController* controller)
{
    return int32_t(controller->GetEntitiesCount());
}

int32_t ControllerGetEntityIndexByName(CPhysicsSystemController* controller, const char* name)
{
    return controller->GetEntityIndexByName(String(name ? name : ""));
}

// Takes the entity's world index, unlike ControllerGetEntityNameByIndex, which takes its position
// among the controller's entities. The number is passed on without a range check here.
CScriptObject ControllerGetEntityNameById(CPhysicsSystemController* controller, int32_t worldIndex)
{
    return CScriptObject::CreateString(controller->GetEntityNameById(worldIndex).GetText());
}

CScriptObject ControllerGetEntityNameByIndex(CPhysicsSystemController* controller, int32_t index)
{
    // Positions run from 0 to the entity count - 1, and the negative test must come before the
    // cast. Outside that range the answer is an empty string, not null.
    if (index < 0 || uint32_t(index) >= controller->GetEntitiesCount())
        return CScriptObject::CreateString("");
    return CScriptObject::CreateString(controller->GetEntityNameByIndex(index).GetText());
}

void ControllerSetVelocity(CPhysicsSystemController* controller, float x, float y, float z)
{
    controller->SetVelocity(Vec3(x, y, z));
}

void ControllerSetAngularVelocity(CPhysicsSystemController* controller, float x, float y, float z)
{
    controller->SetAngularVelocity(Vec3(x, y, z));
}

void ControllerPin(CPhysicsSystemController* controller, bool pinned) { controller->Pin(pinned); }

// Stores the two collision group words under the keys that ControllerDeserialize reads back, so
// the key names must stay the same in both. A value that is not a table is refused before anything
// is serialized.
bool ControllerSerialize(CPhysicsSystemController* controller, CScriptObject table)
{
    if (!table.IsTable())
        return false;
    const SCollisionGroups groups = controller->Serialize();
    table.SetValue("Phys_CollisionGroupHi", int64_t(groups.high));
    table.SetValue("Phys_CollisionGroupLo", int64_t(groups.low));
    return true;
}

bool ControllerDeserialize(CPhysicsSystemController* controller, CScriptObject table)
{
    std::optional<SCollisionGroups> groups;
    // Both words or neither: a table holding only one key counts as having no saved groups, so a
    // stored half is never paired with a made-up one.
    if (table.IsTable() && table.Exists("Phys_CollisionGroupHi") && table.Exists("Phys_CollisionGroupLo"))
        groups = SCollisionGroups{int32_t(table.GetInt("Phys_CollisionGroupHi")),
                                  int32_t(table.GetInt("Phys_CollisionGroupLo"))};
    // Called even without saved groups, with an empty optional, so the controller's own restore
    // step still runs. The result tells the script whether groups were found, not whether the
    // restore worked.
    controller->Deserialize(groups);
    return groups.has_value();
}

void ControllerAttachToWorld(CPhysicsSystemController* controller)
{
    if (controller != nullptr)
        controller->AttachToWorld();
}

void ControllerDetachFromWorld(CPhysicsSystemController* controller)
{
    if (controller != nullptr)
        controller->DetachFromWorld();
}

// A missing controller answers false; a null body name is passed on as an empty one, and the two
// switches become 1 or 0.
bool ControllerTrackConstraints(CPhysicsSystemController* controller, const char* bodyName, float a, float b, bool c,
                                int32_t agentId, bool e)
{
    return controller != nullptr &&
           controller->TrackConstraints(String(bodyName ? bodyName : ""), a, b, c ? 1 : 0, agentId, e ? 1 : 0);
}

bool ControllerTrackRotation(CPhysicsSystemController*, CEntity* entity, float a, float b, int32_t,
                             float minAngularSpeed, float, const char* axis)
{
    // The subscription is the body's own, so no controller is needed.
    CPhysicsObject* object = StaticMeshBody(entity);
    kit::RigidBody* body = object != nullptr ? object->GetRigidBody() : nullptr;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state != nullptr ? state->GetPhysics() : nullptr;
    CPhysicsContactListener* contacts = physics != nullptr ? physics->GetContactListener() : nullptr;
    if (body == nullptr || contacts == nullptr)
        return false;
    const char first = axis != nullptr ? axis[0] : '\0';
    // Only the first character counts, and only in lower case: "y" and "yaw" both give 2, while
    // "Y", an empty string or null give 0.
    const uint8_t code = first == 'x' ? 1 : first == 'y' ? 2 : first == 'z' ? 3 : 0;
    constexpr uint8_t kRollReports = 1;
    // Subscribes the rigid body with the world's contact listener, so the reports depend on that
    // listener and not on the controller argument, which may be null.
    return contacts->RegisterEntity(*body, a, b, kRollReports, minAngularSpeed, code);
}

bool ControllerSetGravity(CEntity* entity, float factor)
{
    CPhysicsObject* body = StaticMeshBody(entity);
    if (body == nullptr)
        return false;
    body->GetRigidBody()->SetGravityFactor(factor);
    return true;
}

// A negative value means "leave as it is", and a not-a-number value fails the same tests. With
// mass -1, linear damping 0.1, angular damping -1, friction 0.5 and restitution -1, only linear
// damping and friction change. The result is true whenever the entity has a body, even if nothing
// was set.
bool ControllerSetPhysProperties(CEntity* entity, float mass, float linearDamping, float angularDamping,
                                 float friction, float restitution)
{
    CPhysicsObject* body = StaticMeshBody(entity);
    if (body == nullptr)
        return false;
    if (linearDamping >= 0.0f)
        body->SetLinearDamping(linearDamping);
    if (angularDamping >= 0.0f)
        body->SetAngularDampingKit(angularDamping);
    if (friction >= 0.0f)
        body->SetFriction(friction);
    if (restitution >= 0.0f)
        body->SetRestitution(restitution);
    // Mass last: the others do not depend on it, it may re-derive inertia.
    if (mass >= 0.0f)
        body->SetMass(mass);
    return true;
}

void ControllerDissolveSubMeshes(CPhysicsSystemController* controller)
{
    if (controller != nullptr)
        controller->DissolveSubMeshes();
}

void ControllerScheduleForDeletion(CPhysicsSystemController* controller, bool random)
{
    if (controller != nullptr)
        controller->ScheduleForDeletion(random);
}

bool ControllerHasSurfaceVelocity(CEntity* entity)
{
    CPhysicsObject* body = StaticMeshBody(entity);
    return body != nullptr && body->HasSurfaceVelocity();
}

Vec3 ControllerGetSurfaceVelocity(CEntity* entity)
{
    CPhysicsObject* body = StaticMeshBody(entity);
    // A zero vector can mean no body, no surface velocity or a velocity of zero;
    // ControllerHasSurfaceVelocity tells the last case from the others.
    return body != nullptr && body->HasSurfaceVelocity() ? HkToVec3(body->GetSurfaceVelocity()) : Vec3();
}

bool ControllerIsEntityDeletionDelayed(CEntity* entity)
{
    if (entity == nullptr || entity->GetWorld().GetServices().entityKinds == nullptr)
        return false;
    IWorldStaticMesh* mesh = entity->GetWorld().GetServices().entityKinds->AsStaticMesh(*entity);
    // A countdown of 0 or more means a deletion is pending, so one that has just reached 0 still
    // counts; a negative value means none is set.
    return mesh != nullptr && mesh->GetAutoDeleteCountdown() >= 0.0f;
}
}
