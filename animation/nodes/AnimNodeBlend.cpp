/*
 * Passes weights and playback settings from a blend node down to its children. The weight pass
 * stores the blend's own product in m_computedWeight and hands that same value to each child,
 * while the setters simply walk the list. The order of AddChild calls matters, because the first
 * child answers the getters.
 */
#include "animation/nodes/AnimNodeBlend.h"

#include "animation/nodes/AnimNodeDefinition.h"

CAnimNodeBlend::CAnimNodeBlend(CAnimAnimatedSkeleton& skeleton, const CAnimNodeBlendDefinition* definition)
    : CAnimNode(skeleton, definition)
{
}

bool CAnimNodeBlend::AddChild(CAnimNode* child)
{
    if (child == nullptr)
        return false;
    m_children.PushBack(child);
    return true;
}

CAnimNode* CAnimNodeBlend::GetChildren(int32_t index) const
{
    return index >= 0 && uint32_t(index) < m_children.Count() ? m_children[uint32_t(index)] : nullptr;
}

void CAnimNodeBlend::Deactivate()
{
    for (CAnimNode* child : m_children)
        child->Deactivate();
    // Cleared so that a following pass with parent weight 0 stops at the early return in
    // UpdateWeights.
    m_computedWeight = 0.0f;
}

void CAnimNodeBlend::UpdateWeights(float parentWeight, const float* boneWeights, float& motionScale)
{
    // When the parent weight falls from 1 to 0, the old computed weight still lets one pass
    // through, which tells the children about the 0. Later passes at 0 skip the subtree.
    if (parentWeight == 0.0f && m_computedWeight == 0.0f)
        return;
    // Not divided among the children: weight 0.5 under parent weight 0.5 gives each child 0.25,
    // however many there are.
    m_computedWeight = GetWeight() * parentWeight;
    for (CAnimNode* child : m_children)
        child->UpdateWeights(m_computedWeight, boneWeights, motionScale);
}

String CAnimNodeBlend::GetDescription() const { return String::Format("Blend ( weight: %.2f )", m_computedWeight); }

void CAnimNodeBlend::RecursiveOverrideSpeed(float speed)
{
    for (CAnimNode* child : m_children)
        child->RecursiveOverrideSpeed(speed);
}

void CAnimNodeBlend::SetLocalTime(float time)
{
    for (CAnimNode* child : m_children)
        child->SetLocalTime(time);
}

void CAnimNodeBlend::SetProgress(float fraction)
{
    for (CAnimNode* child : m_children)
        child->SetProgress(fraction);
}

void CAnimNodeBlend::SetSpeed(float speed)
{
    for (CAnimNode* child : m_children)
        child->SetSpeed(speed);
}

float CAnimNodeBlend::GetLocalTime() const { return m_children.Count() > 0 ? m_children[0]->GetLocalTime() : 0.0f; }
float CAnimNodeBlend::GetProgress() const { return m_children.Count() > 0 ? m_children[0]->GetProgress() : 0.0f; }
float CAnimNodeBlend::GetSpeed() const { return m_children.Count() > 0 ? m_children[0]->GetSpeed() : 0.0f; }

CAnimNodeAnimation* CAnimNodeBlend::AsAnimationNode()
{
    // Asks the first child in turn, so nested blends are followed down their first children.
    return m_children.Count() > 0 ? m_children[0]->AsAnimationNode() : nullptr;
}
