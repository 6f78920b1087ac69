/*
 * Shares the weight a parent passes down between two inputs, bone by bone. The transition pass
 * moves the balance toward its target; the weight pass multiplies that balance by the mask and
 * fills two arrays, which go down to the inputs as their bone weights. A change of mask or balance
 * therefore reaches the inputs only with the next weight pass that is not skipped.
 */
#include "animation/nodes/AnimNodeOverride.h"

#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "platform/anim/Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// mask must hold one float per bone of skeleton, as nothing here checks its size. With parents
// {-1, 0, 1, 0} and bone 1 named, bone 2 is marked through its parent 1, while bone 3, whose
// parent is 0, keeps its value.
void SetBoneMaskHierarchy(const CAnimAnimatedSkeleton& skeleton, const char* boneName, float value, float* mask)
{
    const int32_t top = skeleton.GetBoneIndex(boneName);
    if (top < 0)
        return;
    const uint32_t bones = skeleton.GetBoneCount();
    // Parents come before their children: one walk marks whole subtrees.
    std::vector<bool> inside(bones, false);
    inside[uint32_t(top)] = true;
    mask[top] = value;
    for (uint32_t b = uint32_t(top) + 1; b < bones; ++b)
    {
        const int32_t parent = skeleton.GetBoneParentIndex(int32_t(b));
        if (parent >= 0 && inside[uint32_t(parent)])
        {
            inside[b] = true;
            mask[b] = value;
        }
    }
}

// Both ways of making a node end here. Balance and target start equal, so no fade runs, and the
// zero mask leaves every bone wholly to the base input until a mask is set.
CAnimNodeOverride::CAnimNodeOverride(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition,
                                     CAnimNode* baseInput, CAnimNode* overrideInput, float balance)
    : CAnimNode(skeleton, definition), m_base(baseInput), m_override(overrideInput), m_targetBalance(balance),
      m_balance(balance)
{
    skeleton.AddTransitionNode(this);
    const uint32_t bones = skeleton.GetBoneCount();
    m_mask.Resize(bones);
    m_baseWeights.Resize(bones);
    m_overrideWeights.Resize(bones);
    for (uint32_t b = 0; b < bones; ++b)
        m_mask[b] = m_baseWeights[b] = m_overrideWeights[b] = 0.0f;
}

CAnimNodeOverride::CAnimNodeOverride(CAnimAnimatedSkeleton& skeleton, const CAnimNodeOverrideDefinition& definition,
                                     CAnimNode* baseInput, CAnimNode* overrideInput)
    : CAnimNodeOverride(skeleton, &definition, baseInput, overrideInput, definition.balance)
{
    // The definition's mask was sized for the skeleton it was read with. Should the counts differ,
    // only the common bones are copied and the rest keep mask 0.
    const uint32_t count = std::min(m_mask.Count(), definition.GetMask().Count());
    for (uint32_t b = 0; b < count; ++b)
        m_mask[b] = definition.GetMask()[b];
}

CAnimNodeOverride* CAnimNodeOverride::Create(CAnimAnimatedSkeleton& skeleton, CAnimNode* baseInput,
                                             CAnimNode* overrideInput)
{
    if (baseInput == nullptr || overrideInput == nullptr)
        return nullptr;
    return new CAnimNodeOverride(skeleton, nullptr, baseInput, overrideInput, 1.0f);
}

bool CAnimNodeOverride::SetInput(CAnimNode* baseInput)
{
    if (baseInput == nullptr)
        return false;
    m_base = baseInput;
    return true;
}

void CAnimNodeOverride::SetBalance(float target, float time)
{
    m_targetBalance = target;
    // The rate does not depend on the distance: time is what a change of 1 takes. Going from 1 to
    // 0.5 with time 2 gives rate 0.5 and arrives after one second.
    if (time != 0.0f)
        m_rate = 1.0f / time;
    else
        m_balance = target;
}

int32_t CAnimNodeOverride::FindBoneIndex(const char* boneName) const { return m_skeleton.GetBoneIndex(boneName); }

void CAnimNodeOverride::OverrideBone(const char* boneName, float value)
{
    const int32_t bone = FindBoneIndex(boneName);
    if (bone >= 0 && uint32_t(bone) < m_mask.Count())
        m_mask[uint32_t(bone)] = value;
}

void CAnimNodeOverride::OverrideBoneHierarchy(const char* boneName, float value)
{
    SetBoneMaskHierarchy(m_skeleton, boneName, value, m_mask.Data());
}

void CAnimNodeOverride::UpdateTransitions(float dt)
{
    if (m_balance == m_targetBalance)
        return;
    const float step = dt * m_rate;
    // With balance 0.2, target 1, rate 0.5 and dt 0.1 the step is 0.05, giving 0.25. A remainder
    // no larger than the step is closed by assignment, so the balance cannot overshoot and the
    // equality test above ends the fade exactly.
    if (std::fabs(m_targetBalance - m_balance) > step)
        m_balance += m_balance >= m_targetBalance ? -step : step;
    else
        m_balance = m_targetBalance;
}

void CAnimNodeOverride::Deactivate()
{
    m_balance = m_targetBalance;
    if (m_base != nullptr)
        m_base->Deactivate();
    if (m_override != nullptr)
        m_override->Deactivate();
    m_computedWeight = 0.0f;
}

void CAnimNodeOverride::UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale)
{
    // A parent weight of 0 is still passed on once after a pass with weight, so that the inputs
    // learn of it; from then on the computed weight is 0 too and the subtree is skipped.
    if (parentWeight == 0.0f && m_computedWeight == 0.0f)
        return;
    const float weight = GetWeight() * parentWeight;
    m_computedWeight = weight;
    const float b = m_balance;
    const uint32_t bones = m_mask.Count();
    const float* mask = m_mask.Data();
    float* base = m_baseWeights.Data();
    float* over = m_overrideWeights.Data();
    // Four bones a step on lanes, each lane the scalar arithmetic below.
    // Written out because the vectoriser, unsure that the parent's weights
    // are not these arrays, tested their overlap on every pass.
    const anim::TLanes bLanes = {b, b, b, b};
    uint32_t i = 0;
    for (; i + 4 <= bones; i += 4)
    {
        // memcpy moves the floats in and out of the lanes, so none of the arrays has to be aligned
        // for them.
        anim::TLanes m, in;
        std::memcpy(&m, mask + i, sizeof m);
        std::memcpy(&in, boneWeights + i, sizeof in);
        // Mask 0.5 and balance 0.5 make a share of 0.25: an incoming weight of 0.8 splits into 0.6
        // for the base and 0.2 for the override.
        const anim::TLanes share = m * bLanes;
        const anim::TLanes baseLanes = (1.0f - share) * in;
        const anim::TLanes overLanes = share * in;
        std::memcpy(base + i, &baseLanes, sizeof baseLanes);
        std::memcpy(over + i, &overLanes, sizeof overLanes);
    }
    // Takes the bones left over from the groups of four: of 10 bones, the last 2.
    for (; i < bones; ++i)
    {
        const float share = mask[i] * b;
        base[i] = (1.0f - share) * boneWeights[i];
        over[i] = share * boneWeights[i];
    }
    if (m_base != nullptr)
        m_base->UpdateWeights(weight, m_baseWeights.Data(), motionScale);
    if (m_override != nullptr)
        m_override->UpdateWeights(b != 0.0f ? weight : 0.0f, m_overrideWeights.Data(), motionScale);
    if (bones > 0)
        motionScale += m_baseWeights[0] * weight;
}

String CAnimNodeOverride::GetDescription() const
{
    return String::Format("Override ( balance: %.2f, weight: %.2f )", m_balance, m_computedWeight);
}

void CAnimNodeOverride::RecursiveOverrideSpeed(float speed)
{
    if (m_base != nullptr)
        m_base->RecursiveOverrideSpeed(speed);
    if (m_override != nullptr)
        m_override->RecursiveOverrideSpeed(speed);
}
