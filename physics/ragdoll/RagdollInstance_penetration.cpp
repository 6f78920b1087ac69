// A ragdoll instance's side of the penetration control.

#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/RigidBody.h"

namespace
{
// Forced steps that follow arming: StepPenetrationControl forces its check while the countdown is
// above zero and takes one off each time, so 2 gives two forced steps.
constexpr uint8_t kForcedChecks = 2;
constexpr uint32_t kKeyframedLayer = 2;
} // namespace

// Returns true only when this call creates the control. False can mean refusal (no kit ragdoll,
// neither joints nor attachment bones, not in a slot of the owner) or that a control already
// exists.
bool CRagdollInstance::EnablePenetrationControl()
{
    if (m_kitRagdoll == nullptr)
        return false;
    const bool jointed = m_kitRagdoll->GetBoneCount() > 1 && !m_kitRagdoll->GetConstraints().empty();
    if (!jointed && m_attachmentBones == 0)
        return false;
    // Set before the test for an existing control, so calling this again renews the forced checks
    // even though it returns false.
    m_checkCountdown = kForcedChecks;
    if (m_penetrationControl != nullptr)
        return false;
    const uint8_t index = m_owner.GetInstanceIndex(*this);
    if (index == CRagdoll::NO_INSTANCE)
        return false;
    m_penetrationControl = std::make_unique<CRagdollPenetrationControl>(m_owner, index);
    // A child hung on a checked bone would otherwise keep a limb through the
    // wall its parent is being pulled back from; a stump's bone has no child
    // joint to correct.
    const uint32_t checked = m_penetrationControl->GetCheckedBones();
    for (CRagdoll* child : m_owner.GetChildren())
    {
        const int32_t bone = child->GetParentBone();
        if (bone < 0 || bone >= int32_t(CRagdoll::MAX_BONES))
            continue;
        // The range test above must come first, since shifting by a negative bone is undefined.
        const uint32_t bit = 1u << bone;
        if ((checked & bit) == 0 || (m_attachmentBones & bit) != 0)
            continue;
        // This recurses down the tree of children, but a child that already has a control only
        // gets its countdown renewed and passes nothing further down.
        if (CRagdollInstance* first = child->FindInstance(0))
            first->EnablePenetrationControl();
    }
    return true;
}

bool CRagdollInstance::DisablePenetrationControl()
{
    const bool had = m_penetrationControl != nullptr;
    m_penetrationControl.reset();
    return had;
}

// With a control present this reports the result it already holds. Without one it creates a
// control and checks at once, and that control stays until StepPenetrationControl or a disable
// drops it.
bool CRagdollInstance::IsPenetrating()
{
    if (m_penetrationControl != nullptr)
        return m_penetrationControl->GetPenetratingBones() != 0;
    if (EnablePenetrationControl())
        return m_penetrationControl->Check(true);
    return false;
}

// Outside keyframed mode the instance must hold a kit ragdoll. One qualifying bone is enough to
// answer true.
bool CRagdollInstance::NeedsPenetrationCheck() const
{
    if (m_driveMode == RDM_KEYFRAMED)
        return true;
    const CPhysicsCollisionFilter* filter = m_owner.GetPhysics().GetFilter();
    for (int32_t bone = FirstOwnBone(); uint32_t(bone) < m_kitRagdoll->GetBoneCount(); ++bone)
    {
        const kit::RigidBody* body = m_kitRagdoll->GetBoneBody(bone);
        if (body == nullptr)
            continue;
        const kit::MotionType motion = body->GetMotionType();
        const kit::Vector4 v = body->GetLinearVelocity();
        // Dot3 of the velocity with itself is its squared length, so a pinned body standing still
        // does not count, nor does one that only turns.
        if ((motion == kit::MOTION_KEYFRAMED || motion == kit::MOTION_FIXED) && v.Dot3(v) != 0.0f)
            return true;
        // Asks about the layer in the ragdoll's mode-0 table, which powered mode shares, not the
        // layer the body has at this moment.
        if (filter != nullptr &&
            filter->IsCollisionEnabledLayers(kKeyframedLayer, m_owner.GetBoneLayer(bone, RDM_DYNAMIC)))
            return true;
    }
    return false;
}

void CRagdollInstance::StepPenetrationControl()
{
    // Returning here leaves the countdown untouched, so an instance outside the world keeps its
    // forced checks for later.
    if (m_penetrationControl == nullptr || !m_poseValid || !IsInWorld())
        return;
    bool force = m_checkCountdown > 0 || NeedsPenetrationCheck();
    // Bone 0 of a merged ragdoll may be a body of the parent, so the parent instance holding that
    // body is looked up, and its penetration at the parent bone forces the check here too.
    if (!force && m_owner.IsMerged() && m_kitRagdoll->GetBoneBody(0) != nullptr)
    {
        const CRagdoll* parent = m_owner.GetParent();
        const uint8_t owner = parent->FindInstanceOfBody(m_kitRagdoll->GetBoneBody(0));
        const CRagdollInstance* holder = owner != CRagdoll::NO_INSTANCE ? &parent->GetInstance(owner) : nullptr;
        const int32_t bone = m_owner.GetParentBone();
        force = holder != nullptr && holder->m_penetrationControl != nullptr && bone >= 0 && bone < 32 &&
                (holder->m_penetrationControl->GetPenetratingBones() & (1u << bone)) != 0;
    }
    // Lowered only after force has been read; lowering it first would lose one of the two forced
    // steps.
    if (m_checkCountdown > 0)
        --m_checkCountdown;
    m_penetrationControl->Check(force);
    m_penetrationControl->Apply();
    // A forced step never drops the control, even with no bone penetrating. After arming with 2,
    // the third step is the earliest that can release it.
    if (!force && m_penetrationControl->GetPenetratingBones() == 0)
        m_penetrationControl.reset();
}
