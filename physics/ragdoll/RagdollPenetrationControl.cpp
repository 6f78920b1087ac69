/*
 * Rearm selects the bones to test, Check finds the segments that cross geometry, and Apply acts on
 * what Check left behind. Check records one entry per ray hit and derives two masks from the
 * entries: the penetrating bones with everything below them, and the bones that lie below another
 * penetrating one. Apply reads only these results, so it must follow a Check, and the first Check
 * after Rearm has to be forced because Rearm clears the masks. The phantom is rebuilt around the
 * current pose whenever Check casts rays.
 */
#include "physics/ragdoll/RagdollPenetrationControl.h"

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollLayers.h"
#include "physics/ragdoll/ScratchTransforms.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

#include <algorithm>
#include <cfloat>

namespace
{
// The push in CorrectBody aims at this speed out of the surface. The other two constants bound its
// impulse from below and, per unit of mass, from above.
constexpr float kOutSpeed = 1.5f;
constexpr float kMinImpulse = 0.01f;
constexpr float kMaxImpulsePerMass = 0.7f;

bool IsDescendant(const anim::Skeleton& skeleton, int32_t bone, int32_t ancestor)
{
    // The walk starts at the parent, so a bone does not count as its own descendant.
    for (int32_t p = skeleton.parents[size_t(bone)]; p >= 0; p = skeleton.parents[size_t(p)])
        if (p == ancestor)
            return true;
    return false;
}

// The range test comes before the shift, so the parent index -1 of a root bone is simply not in
// the mask.
bool InMask(uint32_t mask, int32_t bone) { return bone >= 0 && bone < 32 && (mask & (1u << bone)) != 0; }
} // namespace

CRagdollPenetrationControl::CRagdollPenetrationControl(CRagdoll& ragdoll, uint8_t instanceIndex)
    : m_ragdoll(ragdoll), m_instanceIndex(instanceIndex)
{
    // Rearm has to come first: it sets the bone count that sizes the scratch pose and the checked
    // bones that ComputeBounds reads.
    Rearm();
    CScratchTransforms pose(m_boneCount);
    Instance().GetPoseWorldSpace(pose.Data());
    kit::Aabb box;
    ComputeBounds(pose.Data(), box);
    PlacePhantom(box);
}

CRagdollPenetrationControl::~CRagdollPenetrationControl()
{
    CRagdollInstance& instance = Instance();
    instance.RestoreCollisionLayers();
    // The stumps are set after the general restore, so the attachment layer is what they end up
    // with.
    for (int32_t bone = 0; bone < 32; ++bone)
        if (kit::RigidBody* stump = instance.AttachmentBody(bone))
            instance.SetBodyLayer(*stump, kAttachmentLayer, false, false);
    if (m_phantom != nullptr)
    {
        if (kit::World* world = m_phantom->GetWorld())
            world->RemovePhantom(*m_phantom);
        m_phantom->RemoveReference();
    }
}

CRagdollInstance& CRagdollPenetrationControl::Instance() const { return m_ragdoll.GetInstance(m_instanceIndex); }

void CRagdollPenetrationControl::Rearm()
{
    CRagdollInstance& instance = Instance();
    // Bones with a stump are added to those with a body in the kit ragdoll, so severed ends are
    // tested too.
    m_checkedBones = m_ragdoll.GetBonesMask(*instance.GetKitRagdoll()) | instance.GetAttachmentBones();
    m_boneCount = std::min(instance.GetKitRagdoll()->GetBoneCount(), CRagdoll::MAX_BONES);
    m_penetratingBones = 0;
    m_descendantBones = 0;
}

void CRagdollPenetrationControl::PlacePhantom(const kit::Aabb& box)
{
    kit::World* world = m_ragdoll.GetPhysics().GetKitWorld();
    if (m_phantom != nullptr)
    {
        // The phantom leaves its world before the control gives up its reference.
        if (kit::World* in = m_phantom->GetWorld())
            in->RemovePhantom(*m_phantom);
        m_phantom->RemoveReference();
        m_phantom = nullptr;
    }
    // ComputeBounds leaves min above max when no segment is checked; the control then has no
    // phantom at all.
    if (!(box.min.x <= box.max.x))
        return;
    m_phantom = kit::Phantom::CreateAabb(box, kPhantomWord);
    if (world != nullptr)
        world->AddPhantom(*m_phantom);
}

void CRagdollPenetrationControl::ComputeBounds(const anim::QsTransform* pose, kit::Aabb& out) const
{
    out.min = kit::Vector4(FLT_MAX, FLT_MAX, FLT_MAX);
    out.max = kit::Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    const anim::Skeleton& skeleton = *Instance().GetKitRagdoll()->GetSkeleton();
    const auto take = [&out](const kit::Vector4& p) {
        out.min = kit::Vector4(std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z));
        out.max = kit::Vector4(std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z));
    };
    for (uint32_t bone = 1; bone < m_boneCount; ++bone)
    {
        const int16_t parent = skeleton.parents[bone];
        // A segment belongs to its parent bone: the child's position counts even when the child
        // itself is not checked.
        if (!InMask(m_checkedBones, parent))
            continue;
        take(pose[parent].translation);
        take(pose[bone].translation);
    }
}

bool CRagdollPenetrationControl::Check(bool force)
{
    // An unforced call after a clear one ends here, before the pose is read or the phantom
    // replaced.
    if (!force && m_penetrations.empty())
    {
        m_penetratingBones = m_descendantBones = 0;
        return false;
    }
    // The old mask is saved because it picks the rays below. It includes descendants, so the
    // segments further down the limb are cast again too.
    const uint32_t previous = m_penetratingBones;
    m_penetrations.clear();
    CScratchTransforms pose(m_boneCount);
    Instance().GetPoseWorldSpace(pose.Data());
    kit::Aabb box;
    ComputeBounds(pose.Data(), box);
    PlacePhantom(box);
    const kit::World* world = m_ragdoll.GetPhysics().GetKitWorld();
    const anim::Skeleton& skeleton = *Instance().GetKitRagdoll()->GetSkeleton();
    for (uint32_t bone = 1; bone < m_boneCount && world != nullptr; ++bone)
    {
        const int16_t parent = skeleton.parents[bone];
        if (!InMask(m_checkedBones, parent) || !(force || InMask(previous, parent)))
            continue;
        kit::RayInput ray;
        ray.from = pose[parent].translation;
        ray.to = pose[bone].translation;
        ray.filterInfo = kRayLayers;
        kit::RayHit hit;
        // The hit point is interpolated along the segment: from x = 1 to x = 3 with fraction 0.25
        // it lies at x = 1.5.
        if (world->CastRay(ray, hit))
            m_penetrations.push_back(
                {parent, int16_t(bone), ray.from + (ray.to - ray.from) * hit.fraction, hit.normal});
    }
    m_penetratingBones = m_descendantBones = 0;
    for (const SRagdollPenetration& p : m_penetrations)
    {
        m_penetratingBones |= 1u << p.parentBone;
        // With hits at bone 2 and at its child 3, bone 3 is marked as a descendant, so Apply
        // pushes only bone 2 while both lose collision.
        for (int32_t bone = 0; uint32_t(bone) < m_boneCount; ++bone)
            if (IsDescendant(skeleton, bone, p.parentBone))
            {
                m_penetratingBones |= 1u << bone;
                m_descendantBones |= 1u << bone;
            }
    }
    return m_penetratingBones != 0;
}

void CRagdollPenetrationControl::Apply()
{
    CRagdollInstance& instance = Instance();
    for (int32_t bone = instance.FirstOwnBone(); uint32_t(bone) < m_boneCount; ++bone)
    {
        // A stump stands in for the kit ragdoll's body of the same bone.
        kit::RigidBody* stump = instance.AttachmentBody(bone);
        kit::RigidBody* body = stump != nullptr ? stump : instance.GetKitRagdoll()->GetBoneBody(bone);
        if (body == nullptr)
            continue;
        const kit::MotionType motion = body->GetMotionType();
        // A keyframed or fixed body takes the restore branch even when its bone penetrates.
        if (InMask(m_penetratingBones, bone) && motion != kit::MOTION_KEYFRAMED && motion != kit::MOTION_FIXED)
            CorrectBody(*body, bone, !InMask(m_descendantBones, bone));
        else
            instance.RestoreBodyLayer(*body, bone, stump != nullptr);
    }
}

void CRagdollPenetrationControl::CorrectBody(kit::RigidBody& body, int32_t bone, bool root)
{
    Instance().SetBodyLayer(body, kNoCollisionLayer, true, false);
    if (!root)
        return;
    kit::Vector4 point;
    kit::Vector4 normal;
    // When several children of the bone were hit, the last entry decides the point and normal.
    for (const SRagdollPenetration& p : m_penetrations)
        if (p.parentBone == bone)
        {
            point = p.point;
            normal = p.normal;
        }
    // The velocity at the hit point includes the part that comes from the body's spin.
    const kit::Vector4 velocity =
        body.GetLinearVelocity() + body.GetAngularVelocity().Cross(point - body.GetPosition());
    const float speed = velocity.Dot3(normal);
    const float mass = body.GetMass();
    const float wanted = (kOutSpeed - speed) * mass;
    // For mass 2, a body at rest wants 3.0 and gets the cap of 1.4; one leaving at 1.2 gets 0.6;
    // one leaving at 2.0 wants -1.0 and still gets the minimum of 0.01.
    const float magnitude = wanted < kMinImpulse ? kMinImpulse : std::min(wanted, kMaxImpulsePerMass * mass);
    // The body is woken before the impulse so that a sleeping one responds to it.
    body.Activate();
    body.ApplyPointImpulse(normal * magnitude, point);
}
