/*
 * Answers questions about a ragdoll's bones and sets a few properties of them. Lookups of a bone's
 * body first follow merges, so bone 0 of a merged child answers with the parent's body. Instances
 * are found through that body, and the lookups by instance build on this. A bone without a body or
 * instance gives a neutral value such as null, -1, zero or an empty box. Collision layers are kept
 * per bone in packed words, apart from the bodies' own filter words.
 */
#include "physics/ragdoll/Ragdoll.h"

#include "core/MathConstants.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/anim/SkeletonMapper.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"

#include <cfloat>

namespace
{
// The limited hinge's friction and damping hold: the hinge stays limited
// (half a turn either way, the range the hinge data starts with) and stiff.
constexpr float kHingeAngularDamping = 10.0f;
constexpr float kHingeFriction = 100.0f;
constexpr uint32_t kHingeLayerMask = 128; // EPL_ProjectileLowRes

// The simple mapping of an animation bone; -1 when it has none.
int32_t SimpleMappingOf(const anim::SkeletonMapper& mapper, int32_t animBone)
{
    for (const anim::SimpleMapping& m : mapper.simpleMappings)
        if (m.boneA == animBone)
            return m.boneB;
    return -1;
}

// Min lies above max, so this box contains nothing and grows correctly when joined with another.
const AABB kEmptyBox(Vec3(FLT_MAX, FLT_MAX, FLT_MAX), Vec3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
} // namespace

uint32_t CRagdoll::GetNumBones() const
{
    return m_ragdollSkeleton != nullptr ? m_ragdollSkeleton->GetBoneCount() : 0;
}

// Climbs from the animation bone to the nearest ancestor that has a mapping: if 12 and 11 have
// none and their ancestor 10 maps to ragdoll bone 4, all three give 4. Without a mapped ancestor,
// or with a negative index, the answer is the root bone 0, so 0 does not prove a mapping.
int32_t CRagdoll::MapAnimBoneToRagdollBone(int32_t animBone) const
{
    if (m_animToRagdoll == nullptr)
        return 0;
    // The mapper's own source skeleton serves when no animation skeleton is set.
    const anim::Skeleton& animSkeleton = m_animSkeleton != nullptr ? *m_animSkeleton : *m_animToRagdoll->skeletonA;
    for (int32_t bone = animBone; bone >= 0 && uint32_t(bone) < animSkeleton.GetBoneCount();
         bone = animSkeleton.parents[size_t(bone)])
    {
        const int32_t mapped = SimpleMappingOf(*m_animToRagdoll, bone);
        if (mapped >= 0)
            return mapped;
    }
    return 0;
}

// The reverse of MapAnimBoneToRagdollBone. Results are appended, so what the caller already has in
// the list stays.
void CRagdoll::GetAnimBonesOfRagdollBone(int32_t bone, std::vector<int32_t>& out) const
{
    if (m_animToRagdoll == nullptr || !IsBone(bone))
        return;
    const anim::Skeleton& animSkeleton = m_animSkeleton != nullptr ? *m_animSkeleton : *m_animToRagdoll->skeletonA;
    for (int32_t animBone = 0; uint32_t(animBone) < animSkeleton.GetBoneCount(); ++animBone)
    {
        const int32_t own = SimpleMappingOf(*m_animToRagdoll, animBone);
        const int16_t parent = animSkeleton.parents[size_t(animBone)];
        // Follows the same rule as the forward mapping, so asking for bone 0 also gives the
        // animation bones that have no mapped ancestor.
        const int32_t mapped = own >= 0 ? own : (parent >= 0 ? MapAnimBoneToRagdollBone(parent) : 0);
        if (mapped == bone)
            out.push_back(animBone);
    }
}

void CRagdoll::GetBoneNeighbours(int32_t bone, std::vector<int32_t>& out) const
{
    if (!IsBone(bone))
        return;
    // Children come first and the parent, if there is one, last.
    for (uint32_t b = 0; b < GetNumBones(); ++b)
        if (m_ragdollSkeleton->parents[b] == bone)
            out.push_back(int32_t(b));
    if (m_ragdollSkeleton->parents[size_t(bone)] >= 0)
        out.push_back(m_ragdollSkeleton->parents[size_t(bone)]);
}

int32_t CRagdoll::GetBoneParent(int32_t bone) const
{
    return IsBone(bone) ? m_ragdollSkeleton->parents[size_t(bone)] : -1;
}

int32_t CRagdoll::GetBoneByName(const String& name) const
{
    return m_ragdollSkeleton != nullptr ? m_ragdollSkeleton->FindBone(name.GetText()) : -1;
}

void CRagdoll::MergeWalk(const CRagdoll*& ragdoll, int32_t& bone) const
{
    // Only a root bone is shared by a merge, so the walk stops at the first bone that is not 0. If
    // A sits on bone 0 of B and B on bone 3 of C, then A's bone 0 ends at bone 3 of C; had A been
    // on bone 4 of B, it would end there.
    while (bone == 0 && ragdoll->m_mergeType != 0 && ragdoll->m_parent != nullptr)
    {
        bone = ragdoll->m_parentBone;
        ragdoll = ragdoll->m_parent;
    }
}

kit::RigidBody* CRagdoll::GetBoneRigidBody(int32_t bone) const
{
    const CRagdoll* ragdoll = this;
    MergeWalk(ragdoll, bone);
    return ragdoll->m_ragdoll != nullptr ? ragdoll->m_ragdoll->GetBoneBody(bone) : nullptr;
}

// For the root bone of a merged child this is the joint of the parent ragdoll's bone, not one of
// the child's.
kit::Constraint* CRagdoll::GetBoneConstraint(int32_t bone) const
{
    const CRagdoll* ragdoll = this;
    MergeWalk(ragdoll, bone);
    return ragdoll->m_ragdoll != nullptr ? ragdoll->m_ragdoll->GetBoneConstraint(bone) : nullptr;
}

uint8_t CRagdoll::FindInstanceOfBody(const kit::RigidBody* body) const
{
    if (body == nullptr)
        return NO_INSTANCE;
    // The bound keeps a real index from equalling NO_INSTANCE in the returned byte.
    for (uint32_t i = 0; i < m_instances.size() && i < NO_INSTANCE; ++i)
    {
        const CRagdollInstance& instance = *m_instances[i];
        // Inactive instances are passed over, so a body found only in one of them has no instance.
        if (instance.GetDriveMode() != RDM_INACTIVE && instance.GetKitRagdoll()->GetBoneOfBody(body) >= 0)
            return uint8_t(i);
    }
    return NO_INSTANCE;
}

uint8_t CRagdoll::FindInstanceOfBone(int32_t bone) const
{
    if (!IsBone(bone))
        return NO_INSTANCE;
    // This also works for a merged child's bone 0: Merge put the parent's body into the child's
    // first kit ragdoll, where the search by body can find it.
    return FindInstanceOfBody(GetBoneRigidBody(bone));
}

anim::RagdollInstance* CRagdoll::GetInstanceKitRagdoll(int32_t bone) const
{
    const uint8_t index = FindInstanceOfBone(bone);
    return index != NO_INSTANCE ? m_instances[index]->GetKitRagdoll() : nullptr;
}

int32_t CRagdoll::GetInstanceRootBone(int32_t bone) const
{
    const anim::RagdollInstance* kitRagdoll = GetInstanceKitRagdoll(bone);
    if (kitRagdoll == nullptr || kitRagdoll->GetRigidBodies().empty())
        return -1;
    // The first body in the instance's list stands for its root.
    return kitRagdoll->GetBoneOfBody(kitRagdoll->GetRigidBodies()[0]);
}

uint32_t CRagdoll::GetBonesMask(const anim::RagdollInstance& kitRagdoll) const
{
    uint32_t mask = 0;
    // One bit per bone that has a body: bones 0, 1 and 4 give 1 + 2 + 16 = 19. Bones from
    // MAX_BONES on are left out.
    for (uint32_t bone = 0; bone < kitRagdoll.GetBoneCount() && bone < MAX_BONES; ++bone)
        if (kitRagdoll.GetBoneBody(int32_t(bone)) != nullptr)
            mask |= 1u << bone;
    return mask;
}

Vec3 CRagdoll::GetBonePosition(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneRigidBody(bone);
    // A missing body gives the origin, which a caller cannot tell from a bone that is really
    // there.
    return body != nullptr ? HkToVec3(body->GetPosition()) : Vec3(0.0f, 0.0f, 0.0f);
}

Quaternion CRagdoll::GetBoneRotation(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneRigidBody(bone);
    return body != nullptr ? HkToQuaternion(body->GetRotation()) : Quaternion();
}

float CRagdoll::GetBoneMass(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneRigidBody(bone);
    return body != nullptr ? body->GetMass() : 0.0f;
}

CPhysicsEntityInfo* CRagdoll::GetBoneUserData(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneRigidBody(bone);
    return body != nullptr ? GetEntityInfo(body->GetUserData()) : nullptr;
}

String CRagdoll::GetBoneName(int32_t bone) const
{
    const kit::RigidBody* body = GetBoneRigidBody(bone);
    // The name comes from the body, so a merged child's root reports the name of the parent's
    // body.
    return body != nullptr ? String(body->GetName().c_str()) : String();
}

// The box covers all bodies of the instance that holds the bone, not the bone alone.
AABB CRagdoll::GetBoneBounds(int32_t bone) const
{
    const anim::RagdollInstance* kitRagdoll = GetInstanceKitRagdoll(bone);
    if (kitRagdoll == nullptr)
        return kEmptyBox;
    kit::Aabb box;
    box.min = kit::Vector4(FLT_MAX, FLT_MAX, FLT_MAX);
    box.max = kit::Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const kit::RigidBody* body : kitRagdoll->GetRigidBodies())
    {
        const kit::Aabb bodyBox = body->GetShape().GetAabb(body->GetTransform());
        box.min = kit::Vector4(std::min(box.min.x, bodyBox.min.x), std::min(box.min.y, bodyBox.min.y),
                               std::min(box.min.z, bodyBox.min.z));
        box.max = kit::Vector4(std::max(box.max.x, bodyBox.max.x), std::max(box.max.y, bodyBox.max.y),
                               std::max(box.max.z, bodyBox.max.z));
    }
    return HkToAABB(box);
}

float CRagdoll::GetRootBoneSpeed() const
{
    const CRagdollInstance* first = FindInstance(0);
    if (first == nullptr || first->GetKitRagdoll()->GetRigidBodies().empty())
        return 0.0f;
    // The speed is that of the first body of instance 0; other instances do not count.
    const kit::Vector4 v = first->GetKitRagdoll()->GetRigidBodies()[0]->GetLinearVelocity();
    const float squared = v.Dot3(v);
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

void CRagdoll::GetBodySettings(const kit::RigidBody& body, SBodyMotionSettings& out)
{
    out.mass = body.GetMass();
    out.linearDamping = body.GetLinearDamping();
    out.angularDamping = body.GetAngularDamping();
    out.gravityFactor = body.GetGravityFactor();
    out.maxLinearVelocity = body.GetMaxLinearVelocity();
    out.maxAngularVelocity = body.GetMaxAngularVelocity();
    body.GetInertiaLocal(out.inertia);
}

// Each bone's word packs one five-bit layer per drive mode, mode 0 lowest. Layer 9 for mode 1 is
// stored as 9 << 5 = 288 and read back by shifting right 5 and masking with 31. A merged child's
// root reads the parent's table.
uint32_t CRagdoll::GetBoneLayer(int32_t bone, uint8_t mode) const
{
    const CRagdoll* ragdoll = this;
    MergeWalk(ragdoll, bone);
    if (mode > RDM_POWERED || bone < 0 || size_t(bone) >= ragdoll->m_boneLayers.size())
        return 0;
    return (ragdoll->m_boneLayers[size_t(bone)] >> (5 * mode)) & 31u;
}

// Unlike GetBoneLayer this does not follow merges: it writes this ragdoll's own table. Bodies keep
// their current layer, as only the table changes.
void CRagdoll::SetBoneLayer(int32_t bone, uint8_t mode, uint32_t layer)
{
    if (mode > RDM_POWERED || bone < 0 || size_t(bone) >= m_boneLayers.size())
        return;
    const uint32_t shift = 5u * mode;
    uint16_t& word = m_boneLayers[size_t(bone)];
    // Clears the mode's five bits, keeps the other modes within 15 bits and inserts the new layer.
    // With layer 9 in all three modes the word is 9513; setting mode 1 to 23 makes it 9961. A
    // layer above 31 loses its upper bits.
    word = uint16_t((word & ~(31u << shift) & 0x7FFFu) | ((layer & 31u) << shift));
}

void CRagdoll::SetInstanceSystemGroup(uint8_t instance, uint16_t group)
{
    CRagdollInstance* record = FindInstance(instance);
    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    if (record == nullptr || filter == nullptr)
        return;
    // Only the system group is replaced; each body keeps the other fields of its filter word.
    for (kit::RigidBody* body : record->GetKitRagdoll()->GetRigidBodies())
        filter->SetBodyFilterWord(*body, SetFilterSystemGroup(body->GetCollisionFilterInfo(), group), false);
}

bool CRagdoll::CreateBoneHinge(int32_t bone, kit::RigidBody& other, const Vec3& pivot, const Vec3& axis)
{
    kit::RigidBody* body = GetBoneRigidBody(bone);
    if (body == nullptr)
        return false;
    body->SetAngularDamping(kHingeAngularDamping);
    Vec3 direction = axis;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // The axis is scaled to unit length, (0, 0, 2) becoming (0, 0, 1). One too short to divide by
    // is passed on unchanged.
    if (length > 1e-7f)
        direction = Vec3(axis.x / length, axis.y / length, axis.z / length);
    kit::Constraint* hinge = kit::Constraint::CreateLimitedHinge(*body, &other, Vec3ToHk(pivot), Vec3ToHk(direction),
                                                                 -kPi, kPi, kHingeFriction);
    hinge->SetEnabled(true);
    m_physics.QueueAddConstraint(*hinge);
    // The ragdoll keeps no pointer to the hinge, so it gives up the creation reference once the
    // hinge is queued.
    hinge->RemoveReference();
    const uint8_t instance = FindInstanceOfBone(bone);
    // The layer override is applied to the whole instance in its current drive mode, not just to
    // the hinged bone.
    if (instance != NO_INSTANCE)
        m_instances[instance]->OverrideCollisionLayer(kHingeLayerMask, m_instances[instance]->GetDriveMode());
    return true;
}
