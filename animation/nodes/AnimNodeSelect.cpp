/*
 * Holds a list of children with a weight factor each and fades those factors when the selection
 * changes. Switch and SetChildWeight only set up a fade or make a jump; the transition pass then
 * advances the factors, and the weight pass multiplies them into the weight handed to each child.
 * The target index is kept apart from the factors and decides which child gets the time, progress
 * and speed calls.
 */
#include "animation/nodes/AnimNodeSelect.h"

#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

#include <algorithm>

CAnimNodeSelect::CAnimNodeSelect(CAnimAnimatedSkeleton& skeleton, const CAnimNodeSelectDefinition* definition)
    : CAnimNode(skeleton, definition)
{
    skeleton.AddTransitionNode(this);
    if (definition != nullptr)
        m_entries.Reserve(definition->GetChildCount());
}

int32_t CAnimNodeSelect::AddChild(CAnimNode* child)
{
    if (child == nullptr)
        return -1;
    // A new entry has factor 0 and t 1, so it adds no weight and the transition pass skips it
    // until Switch or SetChildWeight gives it a goal.
    SEntry& entry = m_entries.PushBack(SEntry());
    entry.child = child;
    return int32_t(m_entries.Count() - 1);
}

void CAnimNodeSelect::Switch(int32_t index, float fade)
{
    if (index < 0 || uint32_t(index) >= m_entries.Count())
        return;
    for (uint32_t i = 0; i < m_entries.Count(); ++i)
    {
        SEntry& entry = m_entries[i];
        const float goal = i == uint32_t(index) ? 1.0f : 0.0f;
        if (fade > 0.0f)
        {
            // Starting from the present factor avoids a jump: an entry at 0.3 that is selected
            // with fade 0.5 runs from 0.3 to 1 at rate 2.
            entry.from = entry.current;
            entry.to = goal;
            entry.t = 0.0f;
            entry.rate = 1.0f / fade;
        }
        else
        {
            entry.from = entry.to = entry.current = goal;
            entry.t = 1.0f;
            entry.rate = 0.0f;
        }
    }
    m_target = uint32_t(index);
}

// Leaves the target index and the other entries alone, so the factors need not add up to 1
// afterwards.
void CAnimNodeSelect::SetChildWeight(int32_t index, float value, float fade)
{
    if (index < 0 || uint32_t(index) >= m_entries.Count())
        return;
    SEntry& entry = m_entries[uint32_t(index)];
    entry.to = value;
    if (fade > 0.0f)
    {
        entry.from = entry.current;
        entry.t = 0.0f;
        entry.rate = 1.0f / fade;
    }
    else
    {
        entry.from = entry.current = value;
        entry.t = 1.0f;
        entry.rate = 0.0f;
    }
}

void CAnimNodeSelect::UpdateTransitions(float dt)
{
    for (SEntry& entry : m_entries)
    {
        // t at exactly 1 marks a settled entry. The min below guarantees that a fade ends on that
        // value, which makes this comparison reliable.
        if (entry.t == 1.0f)
            continue;
        entry.t = std::min(entry.t + dt * entry.rate, 1.0f);
        const float t = entry.t;
        // For a fade from 0 to 1, t 0.25 gives 2.5 x 0.0625 = 0.15625, and t 1 gives the goal.
        entry.current = entry.from + (entry.to - entry.from) * (3.0f - 2.0f * t) * t * t;
    }
}

void CAnimNodeSelect::Deactivate()
{
    for (SEntry& entry : m_entries)
    {
        // Ends a running fade at its goal, so the node does not resume in mid-fade when it is used
        // again.
        entry.current = entry.to;
        entry.t = 1.0f;
        entry.child->Deactivate();
    }
    m_computedWeight = 0.0f;
}

void CAnimNodeSelect::UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale)
{
    if (parentWeight == 0.0f && m_computedWeight == 0.0f)
        return;
    const float weight = GetWeight() * parentWeight;
    m_computedWeight = weight;
    // Only the scalar weight differs between the children; all of them share the parent's bone
    // weights. An entry at factor 0 is still called, which tells its child that its weight is
    // gone.
    for (SEntry& entry : m_entries)
        entry.child->UpdateWeights(entry.current * weight, boneWeights, motionScale);
}

CAnimNode* CAnimNodeSelect::GetChildren(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_entries.Count() ? m_entries[uint32_t(index)].child : nullptr;
}

String CAnimNodeSelect::GetDescription() const
{
    // Searches the goals instead of using the target index, so the two can differ after
    // SetChildWeight.
    uint32_t first = 0;
    while (first < m_entries.Count() && m_entries[first].to != 1.0f)
        ++first;
    return String::Format("Select ( weight: %.2f, target: %d )", m_computedWeight, int32_t(first));
}

void CAnimNodeSelect::RecursiveOverrideSpeed(float speed)
{
    for (SEntry& entry : m_entries)
        entry.child->RecursiveOverrideSpeed(speed);
}

void CAnimNodeSelect::SetLocalTime(float time)
{
    if (CAnimNode* target = Target())
        target->SetLocalTime(time);
}

void CAnimNodeSelect::SetProgress(float fraction)
{
    if (CAnimNode* target = Target())
        target->SetProgress(fraction);
}

void CAnimNodeSelect::SetSpeed(float speed)
{
    if (CAnimNode* target = Target())
        target->SetSpeed(speed);
}

float CAnimNodeSelect::GetLocalTime() const { return Target() != nullptr ? Target()->GetLocalTime() : 0.0f; }
float CAnimNodeSelect::GetProgress() const { return Target() != nullptr ? Target()->GetProgress() : 0.0f; }
float CAnimNodeSelect::GetSpeed() const { return Target() != nullptr ? Target()->GetSpeed() : 0.0f; }

CAnimNodeAnimation* CAnimNodeSelect::AsAnimationNode()
{
    return Target() != nullptr ? Target()->AsAnimationNode() : nullptr;
}
