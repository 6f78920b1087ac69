// The physics natives over skinned meshes: phantoms of a ragdoll bone's
// body shape or of a named shape of the mesh placed at one of its
// attachments, moved to the bone or to an attachment and asked for contacts
// (without a skinned mesh with a ragdoll, or for a bone without a rigid
// body, no phantom is made and nothing is counted); tracking a bone's
// joint; a controller's piece made from a mesh's attachment.
#include <memory>

#include "entities/EntitySkinnedMesh.h"
#include "physics/CollisionPhantom.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/controller/PhysicsSystemController.h"
#include "physics/PhysicsWorld.h"
#include "physics/ragdoll/Ragdoll.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RigidBody.h"
#include "script/api/ScriptApiEntitySkinnedMesh.h"
#include "script/api/ScriptApiPhysicsNatives.h"
#include "script/api/ScriptApiState.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// The bone's body in the entity's ragdoll; null for anything else.
kit::RigidBody* BoneBody(CEntity* entity, int32_t bone, CRagdoll*& ragdoll)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    ragdoll = mesh ? mesh->GetRagdoll() : nullptr;
    return ragdoll && bone >= 0 ? ragdoll->GetBoneRigidBody(bone) : nullptr;
}

// The mesh's named shape: the first body of that name (exact case) among
// the systems of the physics asset it was made with; null without one.
const kit::Shape* FindAttachmentShape(CEntitySkinnedMesh& mesh, const char* name)
{
    CRagdoll* ragdoll = mesh.GetRagdoll();
    const kit::PhysicsData* data = ragdoll ? ragdoll->GetHavokRes().GetPhysicsData() : nullptr;
    if (!data || !name)
        return nullptr;
    for (const kit::PhysicsSystem* system : data->GetPhysicsSystems())
        for (const kit::RigidBody* body : system->GetRigidBodies())
            if (body->GetName() == name)
                return &body->GetShape();
    return nullptr;
}

// The attachment's pose in the world, updated now; false when the mesh has
// no such attachment (no pose to place or move a phantom at).
bool AttachmentPose(CEntitySkinnedMesh& mesh, const char* attachment, Vec3& position, Quaternion& rotation)
{
    const uint32_t node = mesh.GetUpdatedAttachmentNode(String(attachment ? attachment : ""));
    if (node == CEntity::NO_NODE)
        return false;
    mesh.GetWorld().GetTransformManager().GetWorldPositionRotation(node, position, rotation);
    return true;
}
}

CCollisionPhantom* PhantomCreateFromAttachment(CEntitySkinnedMesh* mesh, const char* shapeName,
                                               const char* attachment, int32_t ignoredId, int32_t agentId)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state ? state->GetPhysics() : nullptr;
    const kit::Shape* shape = mesh ? FindAttachmentShape(*mesh, shapeName) : nullptr;
    if (!shape || !physics || !physics->GetKitWorld())
        return nullptr;
    Vec3 position;
    Quaternion rotation;
    if (!AttachmentPose(*mesh, attachment, position, rotation))
        return nullptr;
    return state->AddPhantom(std::make_unique<CCollisionPhantom>(*physics->GetKitWorld(), *shape,
                                                                 QuaternionToHk(rotation), Vec3ToHk(position),
                                                                 ignoredId, agentId,
                                                                 CCollisionPhantom::NativeLayerBits));
}

CCollisionPhantom* PhantomCreateFromBone(CEntity* entity, int32_t bone, int32_t agentId, int32_t ignoredId,
                                         bool staticOnly, bool skipAttachmentCheck)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CPhysicsWorld* physics = state ? state->GetPhysics() : nullptr;
    CRagdoll* ragdoll = nullptr;
    kit::RigidBody* body = BoneBody(entity, bone, ragdoll);
    if (!body || !physics || !physics->GetKitWorld())
        return nullptr;
    CCollisionPhantom* made = state->AddPhantom(std::make_unique<CCollisionPhantom>(
        *physics->GetKitWorld(), body->GetShape(), QuaternionToHk(ragdoll->GetBoneRotation(bone)),
        body->GetPosition(), ignoredId, agentId, CCollisionPhantom::NativeLayerBits));
    made->SetCountOnly(staticOnly);
    made->SetSkipAttachmentCheck(skipAttachmentCheck);
    return made;
}

int32_t PhantomUpdateAndCheckCollisionFromBone(CCollisionPhantom* phantom, CEntity* entity, int32_t bone)
{
    CRagdoll* ragdoll = nullptr;
    kit::RigidBody* body = BoneBody(entity, bone, ragdoll);
    if (!phantom || !body)
        return 0;
    return int32_t(phantom->UpdateAndCount(QuaternionToHk(ragdoll->GetBoneRotation(bone)), body->GetPosition()));
}

bool PhantomUpdateAndCheckCollision(CCollisionPhantom* phantom, CEntitySkinnedMesh* mesh, const char* attachment,
                                    int32_t maximum)
{
    if (!phantom || !mesh || maximum <= 0)
        return false;
    Vec3 position;
    Quaternion rotation;
    if (!AttachmentPose(*mesh, attachment, position, rotation))
        return false;
    return phantom->UpdateAndReport(QuaternionToHk(rotation), Vec3ToHk(position), uint32_t(maximum)) > 0;
}

bool PhysicTrackConstraintsOfBone(CEntitySkinnedMesh* mesh, const char* bone, float minInterval, float threshold,
                                  bool compareDirections, bool useAngularVelocity)
{
    CRagdoll* ragdoll = mesh ? mesh->GetRagdoll() : nullptr;
    const int32_t index = ragdoll ? ragdoll->GetBoneByName(String(bone ? bone : "")) : -1;
    kit::Constraint* joint = index >= 0 ? ragdoll->GetBoneConstraint(index) : nullptr;
    CPhysicsConstraintListener* listener = joint ? ragdoll->GetPhysics().GetConstraintListener() : nullptr;
    if (!listener)
        return false;
    listener->TrackConstraint(*joint, minInterval, threshold, compareDirections, useAngularVelocity);
    return true;
}

CEntity* ControllerCreatePhysicMeshFromAttachment(CPhysicsSystemController* controller, CEntitySkinnedMesh* mesh,
                                                  int32_t attachment, bool randomDelay)
{
    return controller && mesh ? controller->CreatePhysicMeshFromAttachment(mesh, attachment, randomDelay) : nullptr;
}
}
