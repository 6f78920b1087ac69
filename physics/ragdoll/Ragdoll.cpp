/*
 * Turns the ragdoll of a physics asset into motor-powered bodies and keeps them in numbered
 * instances that exchange poses with an animation. Build checks the asset, clones its ragdoll,
 * fits the motors and hands the bodies to a first instance. The other methods reach an instance by
 * its index in m_instances, where an inactive drive mode means there is none, and m_freeSlots
 * marks the slots below 32 that can be used again. DriveInstance passes the animation pose to an
 * instance, and ReadBackInstance brings the pose of the bodies back. Before an instance leaves the
 * world or is destroyed, it is detached from its chains and merged children.
 */
#include "physics/ragdoll/Ragdoll.h"

#include "console/definitions/PhysicsVars.h"
#include "core/MessageSink.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/anim/PoseMapping.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/anim/SkeletonMapper.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/ConstraintMotor.h"
#include "platform/physics/RagdollUtilities.h"
#include "platform/physics/RigidBody.h"
#include "world/WorldSkinnedMesh.h"

namespace
{
// The build's motor settings (the rest are the kit's defaults).
constexpr float kMotorMaxForce = 100.0f;
constexpr float kMotorTau = 0.2f;
constexpr float kMotorProportionalRecovery = 3.5f;
constexpr float kMotorConstantRecovery = 0.2f;
// Layers of the table at build: mode 0 and 2 ragdolls, mode 1 keyframed.
constexpr uint16_t kInitialBoneLayers = 1 | (2 << 5) | (1 << 10);

// Whether the skeleton, the map and the constraints of the asset's ragdoll
// fit each other; why not in reason.
bool RagdollFits(const anim::RagdollInstance& ragdoll, const char*& reason)
{
    const anim::Skeleton& skeleton = *ragdoll.GetSkeleton();
    if (!skeleton.IsWellFormed())
    {
        reason = "its skeleton is not well formed";
        return false;
    }
    if (ragdoll.GetBoneToBodyMap().size() != skeleton.GetBoneCount())
    {
        reason = "its bone-to-body map does not match its skeleton";
        return false;
    }
    // An entry of -1 is accepted as a bone without a body; other values must index the body list.
    for (int16_t body : ragdoll.GetBoneToBodyMap())
        if (body < -1 || (body >= 0 && size_t(body) >= ragdoll.GetRigidBodies().size()))
        {
            reason = "its bone-to-body map names a body outside it";
            return false;
        }
    // The second body may be null, for a joint that ties a body to the world; the first must
    // belong to the ragdoll.
    for (kit::Constraint* constraint : ragdoll.GetConstraints())
        if (ragdoll.GetBodyIndex(&constraint->GetBodyA()) < 0 ||
            (constraint->GetBodyB() != nullptr && ragdoll.GetBodyIndex(constraint->GetBodyB()) < 0))
        {
            reason = "a joint of it names a body outside it";
            return false;
        }
    return true;
}
} // namespace

// The result of Build is not passed on. After a refusal the object exists without a ragdoll or an
// instance, and the methods that look an instance up with FindInstance do nothing.
CRagdoll::CRagdoll(CPhysicsWorld& physics, CHavokRes& res, const anim::Skeleton* animSkeleton,
                   IWorldSkinnedMesh* owner)
    : m_physics(physics), m_havokRes(res), m_owner(owner)
{
    m_animSkeleton = animSkeleton;
    Build(animSkeleton);
}

// Every refusal comes before the first member is changed or a reference is taken, so a failed
// build has nothing to undo. New checks belong above the clone for the same reason.
bool CRagdoll::Build(const anim::Skeleton* animSkeleton)
{
    const String path = m_havokRes.GetPathText();
    anim::RagdollInstance* source = m_havokRes.GetRagdollInstance();
    if (source == nullptr || source->GetSkeleton() == nullptr)
    {
        ReportMessage("Ragdoll: %s has no ragdoll", path.GetText());
        return false;
    }
    const anim::Skeleton& skeleton = *source->GetSkeleton();
    // Bone indices are used as shift counts in 32-bit masks, as in the destructor, so the number
    // of bones has to be limited before anything is built.
    if (skeleton.GetBoneCount() > MAX_BONES)
    {
        ReportMessage("Ragdoll: %s has %u ragdoll bones, more than the %u a ragdoll can have; no ragdoll is built",
                      path.GetText(), skeleton.GetBoneCount(), MAX_BONES);
        return false;
    }
    const char* reason = "";
    if (!RagdollFits(*source, reason))
    {
        ReportMessage("Ragdoll: the ragdoll of %s is refused: %s", path.GetText(), reason);
        return false;
    }
    const anim::SkeletonMapper* toRagdoll = nullptr;
    const anim::SkeletonMapper* fromRagdoll = nullptr;
    m_havokRes.FindSkeletonMappers(&skeleton, toRagdoll, fromRagdoll);
    const uint32_t animBones = animSkeleton != nullptr ? animSkeleton->GetBoneCount() : 0;
    // A missing mapper is accepted. The mapper toward the ragdoll has the animation skeleton as A,
    // the one from it has that skeleton as B, so the two bone counts change places. Without an
    // animation skeleton the mapper's own count is used for that side, which leaves the ragdoll
    // side as the one measured against the asset.
    const auto fits = [&](const anim::SkeletonMapper* mapper, bool toward) {
        if (mapper == nullptr)
            return true;
        const uint32_t other = animSkeleton != nullptr ? animBones
                               : toward             ? mapper->skeletonA->GetBoneCount()
                                                    : mapper->skeletonB->GetBoneCount();
        return toward ? anim::MapperFits(*mapper, other, skeleton.GetBoneCount())
                      : anim::MapperFits(*mapper, skeleton.GetBoneCount(), other);
    };
    if (!fits(toRagdoll, true) || !fits(fromRagdoll, false))
    {
        ReportMessage("Ragdoll: the ragdoll of %s is refused: its skeleton mappers do not fit its skeletons",
                      path.GetText());
        return false;
    }

    // The motors, the system group and the damping below are applied to this clone, not to the
    // ragdoll the resource hands out.
    m_ragdoll = source->Clone();
    m_ragdollSkeleton = m_ragdoll->GetSkeleton().get();
    m_mergeType = 0;
    m_havokRes.AddRef(true);
    // Tells the destructor that there is a resource reference to give back; after a refused build
    // there is none.
    m_holdsRes = true;

    auto* motor = new kit::PositionMotor();
    motor->maxForce = kMotorMaxForce;
    motor->tau = kMotorTau;
    motor->proportionalRecoveryVelocity = kMotorProportionalRecovery;
    motor->constantRecoveryVelocity = kMotorConstantRecovery;
    // Each joint is replaced by a powered one made from it, with the same motor settings for all.
    // The local reference is dropped once the joint has been stored in the ragdoll, and the
    // motor's after the last joint.
    for (uint32_t i = 0; i < m_ragdoll->GetConstraints().size(); ++i)
    {
        kit::Constraint* powered = kit::Constraint::CreatePowered(*m_ragdoll->GetConstraints()[i], *motor);
        m_ragdoll->SetConstraint(i, powered);
        powered->RemoveReference();
    }
    motor->RemoveReference();

    // The second ragdoll is made from the same body and constraint lists, so the first instance
    // works on the very bodies that m_ragdoll holds and that are set up below. It comes after the
    // joint replacement so that it receives the powered joints.
    auto* first = new anim::RagdollInstance(m_ragdoll->GetRigidBodies(), m_ragdoll->GetConstraints(),
                                            m_ragdoll->GetSkeleton(), m_ragdoll->GetBoneToBodyMap());
    // Adjusts the inertias along the joint tree, starting at the body of bone 0, which makes a
    // chain of bodies steadier to solve.
    kit::OptimizeInertiasOfConstraintTree(first->GetConstraints(), first->GetBoneBody(0), kInertiaHint);

    m_animToRagdoll = toRagdoll;
    m_ragdollToAnim = fromRagdoll;

    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    m_systemGroup = TakeSystemGroup();
    const std::vector<kit::RigidBody*>& bodies = m_ragdoll->GetRigidBodies();
    // The bodies' user data will point into this vector. It gets its full size before the loop and
    // must not be resized while the bodies refer to it, or those pointers would dangle.
    m_bodyInfos.assign(bodies.size(), CPhysicsEntityInfo());
    for (uint32_t i = 0; i < bodies.size(); ++i)
    {
        CPhysicsEntityInfo& info = m_bodyInfos[i];
        info.owner = m_owner != nullptr ? &m_owner->GetEntity() : nullptr;
        info.ownerKind = POK_RAGDOLL_BONE;
        info.bone = int16_t(m_ragdoll->GetBoneOfBody(bodies[i]));
        info.category = PRC_SYSTEM_PART;
        kit::RigidBody& body = *bodies[i];
        body.SetUserData(&info);
        // One group is written into the filter words of all the bodies, so that the filter can
        // recognize them as parts of the same ragdoll.
        const uint32_t word = SetFilterSystemGroup(body.GetCollisionFilterInfo(), m_systemGroup);
        if (filter != nullptr)
            filter->SetBodyFilterWord(body, word, false);
        else
            body.SetCollisionFilterInfo(word);
        // The console factors are multiplied onto the damping the clone came with, once per build;
        // a factor of 1 leaves the asset's value.
        body.SetLinearDamping(body.GetLinearDamping() * p_ragdoll_linear_damping_scale.GetFloat());
        body.SetAngularDamping(body.GetAngularDamping() * p_ragdoll_angular_damping_scale.GetFloat());
    }
    m_attachments.resize(skeleton.GetBoneCount());
    m_boneLayers.assign(skeleton.GetBoneCount(), kInitialBoneLayers);

    const uint8_t slot = AllocateInstanceSlot();
    SRagdollInstanceDesc desc;
    desc.kitRagdoll = first;
    desc.entity = m_owner;
    m_instances[slot]->Init(desc, RDM_KEYFRAMED);
    ++m_liveInstances;
    // The description handed over the ragdoll by plain pointer; Build gives up its own reference
    // only after Init has run.
    first->RemoveReference();
    return true;
}

// Returns 0 only without a filter or if the filter gives 0 twice running; a single 0 is skipped by
// taking the next group.
uint16_t CRagdoll::TakeSystemGroup()
{
    CPhysicsCollisionFilter* filter = m_physics.GetFilter();
    if (filter == nullptr)
        return 0;
    // Group 0 is no group: the ragdoll's own bodies would collide.
    const uint16_t group = filter->TakeSystemGroup();
    return group != 0 ? group : filter->TakeSystemGroup();
}

CRagdoll::~CRagdoll()
{
    if (m_ragdoll != nullptr)
        for (kit::RigidBody* body : m_ragdoll->GetRigidBodies())
            body->SetUserData(nullptr);
    for (CPhysicsEntityInfo& info : m_bodyInfos)
        info.owner = nullptr;
    // Instances go while m_chains is still filled, because DestroyInstance walks the chains to
    // take their constraints out of the world. Inactive records have nothing left to destroy.
    for (uint32_t i = 0; i < m_instances.size(); ++i)
        if (m_instances[i]->GetDriveMode() != RDM_INACTIVE)
            DestroyInstance(uint8_t(i));
    m_instances.clear();
    // Each constraint leaves the world before the chain's reference to it is dropped.
    for (SRagdollChain& chain : m_chains)
    {
        m_physics.TryRemoveConstraint(*chain.constraint);
        chain.constraint->RemoveReference();
    }
    m_chains.clear();
    // Stumps that stand in for a bone of an instance (a cut in the middle)
    // are not in the mask.
    for (uint32_t bone = 0; bone < m_attachments.size(); ++bone)
        if (m_attachments[bone].body != nullptr)
        {
            m_attachmentMask |= 1u << bone;
            RemoveAttachments(1u << bone);
        }
    if (m_ragdoll != nullptr)
        m_ragdoll->RemoveReference();
    if (m_holdsRes)
        m_havokRes.Release();
}

anim::RagdollInstance* CRagdoll::GetResourceRagdoll() const { return m_havokRes.GetRagdollInstance(); }

CRagdollInstance* CRagdoll::FindInstance(uint32_t index) const
{
    if (index >= m_instances.size() || m_instances[index]->GetDriveMode() == RDM_INACTIVE)
        return nullptr;
    return m_instances[index].get();
}

uint8_t CRagdoll::GetInstanceIndex(const CRagdollInstance& instance) const
{
    for (uint32_t i = 0; i < m_instances.size(); ++i)
        if (m_instances[i].get() == &instance)
            return uint8_t(i);
    return NO_INSTANCE;
}

// Prefers the lowest free slot over a longer table. With free bits 0110, slot 1 is returned and
// 0100 remains. The record in a reused slot is the old object, so the caller must run Init on it.
uint8_t CRagdoll::AllocateInstanceSlot()
{
    if (m_freeSlots != 0)
    {
        const uint32_t slot = LowestSetBitIndex(m_freeSlots);
        m_freeSlots &= ~(1u << slot);
        return uint8_t(slot);
    }
    m_instances.push_back(std::make_unique<CRagdollInstance>(*this));
    return uint8_t(m_instances.size() - 1);
}

void CRagdoll::AddInstanceToWorld(uint8_t instance)
{
    CRagdollInstance* record = FindInstance(instance);
    if (record == nullptr)
        return;
    record->AddToWorld(m_physics);
    // Only chains that lie wholly in this instance are added, and a constraint already in the
    // world is not queued a second time.
    for (const SRagdollChain& chain : m_chains)
        if (ChainLiesIn(chain, *record) && !m_physics.IsConstraintAdded(*chain.constraint))
            m_physics.QueueAddConstraint(*chain.constraint);
}

// All the chain's bones must be in the instance's ragdoll and none of them may be an attachment
// there. Chain bones 0110 fit an instance with 1110, but no longer once bone 2 is among its
// attachments.
bool CRagdoll::ChainLiesIn(const SRagdollChain& chain, const CRagdollInstance& instance) const
{
    return (GetBonesMask(*instance.GetKitRagdoll()) & chain.bones) == chain.bones &&
           (instance.GetAttachmentBones() & chain.bones) == 0;
}

// Breaks the ties to other ragdolls and to chains while the instance is still there to be asked
// about its bones. This ragdoll's own merge is undone only with instance 0.
void CRagdoll::DetachFromInstance(uint8_t instance)
{
    if (instance == 0 && IsMerged())
        Unmerge();
    CRagdollInstance* record = FindInstance(instance);
    if (record == nullptr)
        return;
    for (const SRagdollChain& chain : m_chains)
        if (ChainLiesIn(chain, *record))
            m_physics.TryRemoveConstraint(*chain.constraint);
    // Unmerge may take entries out of m_children, so the loop runs from the end and tests the
    // index again before each use.
    for (size_t i = m_children.size(); i-- > 0;)
        if (i < m_children.size() && FindInstanceOfBone(m_children[i]->m_parentBone) == instance)
            m_children[i]->Unmerge();
}

// The record keeps its slot and its ragdoll, unlike in DestroyInstance, so AddInstanceToWorld can
// be called for it again.
void CRagdoll::RemoveInstanceFromWorld(uint8_t instance)
{
    DetachFromInstance(instance);
    if (CRagdollInstance* record = FindInstance(instance))
        record->RemoveFromWorld(m_physics);
}

void CRagdoll::DestroyInstance(uint8_t instance)
{
    if (FindInstance(instance) == nullptr)
        return;
    DetachFromInstance(instance);
    CRagdollInstance* record = FindInstance(instance);
    CPhysicsContactListener* contacts = m_physics.GetContactListener();
    for (kit::RigidBody* body : record->GetKitRagdoll()->GetRigidBodies())
    {
        // The subscription is found through the body's user data, so it has to be ended before
        // that pointer is cleared.
        CPhysicsEntityInfo* info = GetEntityInfo(body->GetUserData());
        if (info != nullptr && info->contactSubscription != nullptr && contacts != nullptr)
            contacts->UnregisterEntity(*body);
        body->SetUserData(nullptr);
    }
    // The record must still be intact here, because it supplies the mask of attachments to remove.
    RemoveAttachments(record->GetAttachmentBones());
    record->Destroy();
    --m_liveInstances;
    // The mask has 32 bits. Higher slots are recognized as free by their inactive drive mode
    // instead, as IsInstanceSlotFree does.
    if (instance < 32)
        m_freeSlots |= 1u << instance;
}

// An index past the end of the table counts as free, which matches MoveInstance, where the table
// grows to reach its target.
bool CRagdoll::IsInstanceSlotFree(uint32_t index) const
{
    if (index >= m_instances.size())
        return true;
    if (index < 32)
        return (m_freeSlots & (1u << index)) != 0;
    return FindInstance(index) == nullptr;
}

// Swaps two records, so an instance already at the target ends up at from. With two slots and a
// target of 4, slots 2, 3 and 4 are created and marked free, then the swap takes place and slot 4
// is marked used.
bool CRagdoll::MoveInstance(uint8_t from, uint32_t to)
{
    if (from >= m_instances.size() || to >= NO_INSTANCE)
        return false;
    if (from == to)
        return true;
    while (to >= m_instances.size())
    {
        m_instances.push_back(std::make_unique<CRagdollInstance>(*this));
        if (m_instances.size() - 1 < 32)
            m_freeSlots |= 1u << (m_instances.size() - 1);
    }
    const auto isFree = [this](uint32_t slot) { return slot < 32 && (m_freeSlots & (1u << slot)) != 0; };
    // The controls find their instance by index: they go and come back.
    const bool fromControl = m_instances[from]->DisablePenetrationControl();
    const bool toControl = !isFree(to) && m_instances[to]->DisablePenetrationControl();
    std::swap(m_instances[from], m_instances[to]);
    // The swap does not touch the mask, so this still tells whether the target was free
    // beforehand. If it was, the free mark passes to the slot the instance came from.
    if (isFree(to))
    {
        m_freeSlots &= ~(1u << to);
        if (from < 32)
            m_freeSlots |= 1u << from;
    }
    // The flags belong to the records, which have changed places: the control taken from the old
    // from slot is enabled again at to.
    if (fromControl)
        m_instances[to]->EnablePenetrationControl();
    if (toControl)
        m_instances[from]->EnablePenetrationControl();
    return true;
}

void CRagdoll::SnapInstanceToAnimation(uint8_t instance)
{
    if (CRagdollInstance* record = FindInstance(instance))
        record->SnapToAnimation();
}

void CRagdoll::DriveInstance(float dt, float blendWeight, anim::Pose* animPose, const Matrix44& world,
                             uint8_t instance)
{
    CRagdollInstance* record = FindInstance(instance);
    // Written as a negated comparison so that a NaN time step is refused along with zero and
    // negative ones.
    if (record == nullptr || !(dt > 0.0f))
        return;
    record->Update(animPose, MatrixToHkQsTransform(world), dt, blendWeight);
}

void CRagdoll::ReadBackInstance(anim::Pose* animPose, const Matrix44& world, uint8_t instance)
{
    CRagdollInstance* record = FindInstance(instance);
    if (record == nullptr)
        return;
    // The bodies are read only in a frame in which the physics has stepped. In other frames the
    // pose the record already holds is written to the animation again.
    if (m_physics.SteppedThisFrame())
        record->ReadPoseFromBodies(MatrixToHkQsTransform(world));
    if (animPose != nullptr)
        record->WritePoseToAnimation(*animPose, instance != 0);
}

void CRagdoll::FollowAnimation(anim::Pose* animPose, const Matrix44& world, uint8_t instance)
{
    CRagdollInstance* record = FindInstance(instance);
    if (record == nullptr)
        return;
    const anim::QsTransform transform = MatrixToHkQsTransform(world);
    // Once the record has a valid pose, it follows the bodies. Before that the animation supplies
    // the starting pose and the attachment bones are read over it, so the order of these two calls
    // matters. With neither a valid pose nor an animation pose nothing is done.
    if (record->IsPoseValid())
        record->ReadPoseFromBodies(transform);
    else if (animPose != nullptr)
    {
        record->SetPoseFromAnimation(*animPose, transform, true);
        record->ReadAttachmentBones(transform);
    }
    // Only the attachment bones are written back, so the rest of the animation pose stays as the
    // caller gave it.
    if (animPose != nullptr)
        record->WriteAttachmentBonesToAnimation(*animPose);
}
