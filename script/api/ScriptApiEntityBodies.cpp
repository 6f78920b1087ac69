// The CEntity natives over static-mesh bodies and skinned-mesh ragdolls.
#include "script/api/ScriptApiEntityBodies.h"

#include "entities/EntitySkinnedMesh.h"
#include "physics/PhysicsConversions.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"
#include "script/api/ScriptApiEntitySkinnedMesh.h"
#include "script/api/ScriptApiNatives.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiStaticMeshFlags.h"
#include "script/api/ScriptApiWorldNatives.h"
#include "world/AnimatedSkeleton.h"
#include "world/Entity.h"
#include "world/TransformManager.h"
#include "world/World.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ScriptApiNatives
{
namespace
{
// Means that no mass could be found. It has to differ from 0, which EntityGetMass returns for a
// fixed body.
constexpr float kNoMass = -1.0f;
// DrawSkeleton's bound and look.
constexpr uint32_t kMaxDrawnBones = 1024;
constexpr uint32_t kSkeletonColour = 0xFFFFFFFFu;
constexpr uint32_t kSkeletonRenderList = 38;

CEntity* EntityById(int32_t id)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state ? state->GetWorld() : nullptr;
    return world && id != 0 ? world->GetEntity(id) : nullptr;
}

// A static mesh's physics object; null for other kinds or a mesh without.
CPhysicsObject* StaticBody(CEntity* entity)
{
    // The entity must carry the full set of kStaticMeshFlags bits; having some of them isn't
    // enough.
    if (!entity || (entity->GetTypeFlags() & kStaticMeshFlags) != kStaticMeshFlags)
        return nullptr;
    auto* mesh = dynamic_cast<IWorldStaticMesh*>(entity);
    return mesh ? dynamic_cast<CPhysicsObject*>(mesh->GetPhysicsObject()) : nullptr;
}

CPhysicsObjectDynamic* DynamicBody(CEntity* entity)
{
    CPhysicsObject* object = StaticBody(entity);
    return object ? object->AsDynamic() : nullptr;
}

CRagdoll* RagdollOfEntity(CEntity* entity)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    return mesh ? mesh->GetRagdoll() : nullptr;
}

// The bone's body in the ragdoll; null for a negative bone, no ragdoll or a
// bone without a body.
kit::RigidBody* RagdollBody(CEntity* entity, int32_t bone)
{
    CRagdoll* ragdoll = RagdollOfEntity(entity);
    return ragdoll && bone >= 0 ? ragdoll->GetBoneRigidBody(bone) : nullptr;
}

// Finds the part of the ragdoll that belongs to this very entity, by its part index. RagdollBody,
// by contrast, asks the ragdoll as a whole.
CRagdollInstance* OwnPartOfEntity(CEntity* entity)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    CRagdoll* ragdoll = mesh ? mesh->GetRagdoll() : nullptr;
    return ragdoll ? ragdoll->FindInstance(mesh->GetPartIndex()) : nullptr;
}

kit::RigidBody* OwnPartBody(CEntity* entity, int32_t bone)
{
    CRagdollInstance* part = OwnPartOfEntity(entity);
    return part && bone >= 0 && part->GetKitRagdoll() ? part->GetKitRagdoll()->GetBoneBody(bone) : nullptr;
}

// The transform node the animation pose of the ragdoll bone reads: the
// last animation bone mapped to it in the part entity that drives it,
// brought up to date; NO_NODE when there is none.
uint32_t AnimNodeOfRagdollBone(CEntity* entity, int32_t bone)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    if (!mesh || !mesh->GetRagdoll() || bone < 0 || bone >= int32_t(mesh->GetRagdoll()->GetNumBones()))
        return CEntity::NO_NODE;
    // Another entity may drive the bone, so the ragdoll and skeleton are checked again on that
    // part instead of on the entity passed in.
    CEntitySkinnedMesh* part = mesh->GetPartForBone(bone);
    if (!part || !part->GetRagdoll() || !part->GetSkeleton())
        return CEntity::NO_NODE;
    std::vector<int32_t> animBones;
    part->GetRagdoll()->GetAnimBonesOfRagdollBone(bone, animBones);
    // The emptiness test has to precede back(), which is undefined on an empty vector. With
    // animation bones 4 and 7 listed in that order, the node of 7 is used.
    if (animBones.empty() || animBones.back() < 0)
        return CEntity::NO_NODE;
    return part->GetSkeleton()->UpdateAttachmentTransform(uint32_t(animBones.back()));
}
}

// ---- Static mesh bodies

bool EntityGetIsPinned(CEntity* entity)
{
    CPhysicsObjectDynamic* body = DynamicBody(entity);
    return body && body->IsPinned();
}

bool EntitySetVelocity(CEntity* entity, float x, float y, float z)
{
    CPhysicsObjectDynamic* body = DynamicBody(entity);
    if (!body)
        return false;
    body->SetVelocity(Vec3(x, y, z));
    return true;
}

Vec3 EntityGetVelocity(CEntity* entity)
{
    CPhysicsObjectDynamic* body = DynamicBody(entity);
    return body ? HkToVec3(body->GetVelocity()) : Vec3();
}

CScriptObject EntityGetPhysicName(CEntity* entity)
{
    CPhysicsObjectDynamic* body = DynamicBody(entity);
    return CScriptObject::CreateString(body ? body->GetBodyName().GetText() : "");
}

void EntityEnableSurfaceVelocity(CEntity* entity, bool on)
{
    // Works from StaticBody, not DynamicBody, so a body needn't be dynamic to qualify.
    if (CPhysicsObject* body = StaticBody(entity))
        body->EnableSurfaceVelocity(on);
}

// ---- Masses

float EntityGetMassTotal(int32_t id)
{
    CEntity* entity = EntityById(id);
    return entity ? entity->GetMass() : kNoMass;
}

// Tries the static mesh body first, where the bone index plays no part, and then the ragdoll. A
// negative bone asks for the sum over the ragdoll: bones of 2, 3 and 5 give 10.
float EntityGetMass(int32_t id, int32_t bone)
{
    CEntity* entity = EntityById(id);
    if (!entity)
        return kNoMass;
    // A fixed body has no mass to speak of.
    if (CPhysicsObject* body = StaticBody(entity))
        return body->IsFixed() ? 0.0f : body->GetMass();
    CRagdoll* ragdoll = RagdollOfEntity(entity);
    if (!ragdoll)
        return kNoMass;
    if (bone >= 0)
        return ragdoll->GetBoneMass(bone);
    float total = 0.0f;
    for (uint32_t b = 0; b < ragdoll->GetNumBones(); ++b)
        total += ragdoll->GetBoneMass(int32_t(b));
    return total;
}

// ---- Ragdoll bones

Vec3 EntityGetMainBonePosition(CEntity* entity)
{
    CRagdoll* ragdoll = RagdollOfEntity(entity);
    if (!ragdoll)
        return Vec3();
    // The main bone is the first one without a parent, marked by -1. A ragdoll with none gives a
    // default Vec3.
    for (uint32_t b = 0; b < ragdoll->GetNumBones(); ++b)
        if (ragdoll->GetBoneParent(int32_t(b)) == -1)
            return ragdoll->GetBonePosition(int32_t(b));
    return Vec3();
}

// Picks the body lying most nearly in the given direction as seen from the point, whatever its
// distance. From the origin along (1, 0, 0), a body at (3, 4, 0) scores 3 / 5 = 0.6 and loses to
// one at (1, 0, 0), which scores 1.
Vec3 EntityGetBonePositionWithMinDeviation(CEntity* entity, float px, float py, float pz, float dx, float dy,
                                           float dz)
{
    CRagdollInstance* part = OwnPartOfEntity(entity);
    if (!part || !part->GetKitRagdoll() || part->GetKitRagdoll()->GetRigidBodies().empty())
        return Vec3();
    const Vec3 from(px, py, pz);
    const Vec3 direction(dx, dy, dz);
    Vec3 best;
    float bestScore = 0.0f;
    bool first = true;
    for (const kit::RigidBody* body : part->GetKitRagdoll()->GetRigidBodies())
    {
        const Vec3 at = HkToVec3(body->GetPosition());
        const Vec3 offset = at - from;
        // The 1e-5 bound below applies to the squared distance, so it means about 0.003 units, and
        // it keeps the division away from zero. The direction isn't normalised, but its length
        // scales the scores alike and leaves the ranking unchanged.
        const float squared = Dot(offset, offset);
        // A body at P has no direction: it scores 0.
        const float score = squared > 1e-5f ? Dot(offset, direction) / std::sqrt(squared) : 0.0f;
        // The first flag lets a negative score win when the bodies all lie behind the point: with
        // -0.8 and -0.2 the second is chosen. Equal scores keep the earlier body.
        if (first || score > bestScore)
        {
            best = at;
            bestScore = score;
            first = false;
        }
    }
    return best;
}

Vec3 EntityGetCenterOfMass4Bone(CEntity* entity, int32_t bone)
{
    // Reads the body in the entity's own part; if there is none, the centre of mass of the whole
    // entity is returned.
    if (kit::RigidBody* body = OwnPartBody(entity, bone))
        return HkToVec3(body->GetPosition());
    return entity ? EntityGetCenterOfMass(entity) : Vec3();
}

Vec3 EntityGetPosition4Bone(CEntity* entity, int32_t bone)
{
    // The body serves as a test here; the position itself comes from the ragdoll. A bone without a
    // body yields the entity's world position.
    if (RagdollBody(entity, bone))
        return RagdollOfEntity(entity)->GetBonePosition(bone);
    return EntityGetWorldPosition(entity);
}

Quaternion EntityGetRotation4Bone(CEntity* entity, int32_t bone)
{
    if (RagdollBody(entity, bone))
        return RagdollOfEntity(entity)->GetBoneRotation(bone);
    return EntityGetWorldOrientation(entity);
}

void EntitySetPosition4Bone(CEntity* entity, int32_t bone, float x, float y, float z)
{
    if (kit::RigidBody* body = RagdollBody(entity, bone))
        body->SetPosition(Vec3ToHk(Vec3(x, y, z)));
}

void EntitySetOrientation4Bone(CEntity* entity, int32_t bone, float qw, float qx, float qy, float qz)
{
    if (kit::RigidBody* body = RagdollBody(entity, bone))
        body->SetRotation(QuaternionToHk(Quaternion(qw, qx, qy, qz)));
}

Vec3 EntityGetAnimPosition4RagdollBone(CEntity* entity, int32_t bone)
{
    const uint32_t node = AnimNodeOfRagdollBone(entity, bone);
    // Past this test the entity is known to be non-null, because AnimNodeOfRagdollBone has to go
    // through its mesh to find a node.
    if (node == CEntity::NO_NODE)
        return EntityGetWorldPosition(entity);
    return entity->GetWorld().GetTransformManager().GetWorldPosition(node);
}

Quaternion EntityGetAnimOrientation4RagdollBone(CEntity* entity, int32_t bone)
{
    const uint32_t node = AnimNodeOfRagdollBone(entity, bone);
    if (node == CEntity::NO_NODE)
        return EntityGetWorldOrientation(entity);
    return entity->GetWorld().GetTransformManager().GetWorldOrientation(node);
}

// Pins or releases the bone, then moves its body to the given position and stops it, in both
// cases. A refused pin returns before the body is touched.
bool EntityPinBone(CEntity* entity, bool pin, int32_t bone, float x, float y, float z)
{
    CRagdollInstance* part = OwnPartOfEntity(entity);
    kit::RigidBody* body = OwnPartBody(entity, bone);
    if (!part || !body || !part->PinBone(bone, pin))
        return false;
    body->SetPosition(Vec3ToHk(Vec3(x, y, z)));
    return part->SetBoneVelocity(bone, Vec3(), Vec3());
}

bool EntityCreateConstrain(CEntity* entity, int32_t bone, CEntity* other, float px, float py, float pz, float ax,
                           float ay, float az, float)
{
    // The other side first: a refusal must leave the bone's body untouched.
    CPhysicsObject* otherObject = StaticBody(other);
    kit::RigidBody* otherBody = otherObject ? otherObject->GetRigidBody() : nullptr;
    CRagdoll* ragdoll = RagdollOfEntity(entity);
    // An entity can't be hinged to itself, and a negative bone is refused before the other
    // entity's transform is updated.
    if (!otherBody || !ragdoll || bone < 0 || other == entity)
        return false;
    // Brought up to date before the hinge is made, so that it isn't built on a stale transform of
    // the other entity.
    if (other->GetTransformNode() != CEntity::NO_NODE)
        other->GetWorld().GetTransformManager().UpdateIfDirty(other->GetTransformNode());
    return ragdoll->CreateBoneHinge(bone, *otherBody, Vec3(px, py, pz), Vec3(ax, ay, az));
}

// Draws a line from each enabled bone to its parent in two passes. Positions are collected first,
// so a parent may have a higher index than its child. A chain of three enabled bones gives two
// lines, as the root has no parent.
void EntityDrawSkeleton(CEntity* entity, float)
{
    CEntitySkinnedMesh* mesh = AsSkinnedMeshEntity(entity);
    CRagdoll* ragdoll = mesh ? mesh->GetRagdoll() : nullptr;
    IWorldDrawing* drawing = ragdoll ? entity->GetWorld().GetServices().drawing : nullptr;
    if (!drawing)
        return;
    // Per call: natives run on one thread today, but nothing here should
    // outlive the call.
    std::array<Vec3, kMaxDrawnBones> positions{};
    // Clamped to the array's size: with 1500 bones the first 1024 are considered, and a bone whose
    // parent lies beyond them gets no line.
    const uint32_t count = std::min(ragdoll->GetNumBones(), kMaxDrawnBones);
    for (uint32_t b = 0; b < count; ++b)
        if (!mesh->IsBoneDisabled(int32_t(b)))
            positions[b] = ragdoll->GetBonePosition(int32_t(b));
    for (uint32_t b = 0; b < count; ++b)
    {
        const int32_t parent = ragdoll->GetBoneParent(int32_t(b));
        // A disabled parent has no position this call: no segment to it.
        if (mesh->IsBoneDisabled(int32_t(b)) || parent < 0 || uint32_t(parent) >= count ||
            mesh->IsBoneDisabled(parent))
            continue;
        drawing->DrawLine3D(kSkeletonColour, positions[b], positions[uint32_t(parent)], kSkeletonRenderList);
    }
    // Counted once per call that gets as far as drawing, even if the bones were all disabled.
    if (CScriptApiState* state = CScriptApiState::GetCurrent())
        ++state->skinnedCounts.skeletonsDrawn;
}
}
