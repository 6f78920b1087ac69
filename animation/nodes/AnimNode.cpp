/*
 * Holds the fallback behaviour of blend tree nodes and the root that starts a weight pass. The
 * root hands its single child a parent weight of 1 and an array with a weight of 1 for each bone,
 * and the child passes weights on down. Node constructors register with the skeleton, which owns
 * the nodes.
 */
#include "animation/nodes/AnimNode.h"

#include "animation/nodes/AnimNodeDefinition.h"
#include "animation/nodes/AnimNodeRoot.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"

CAnimNode::CAnimNode(CAnimAnimatedSkeleton& skeleton, const CAnimNodeDefinition* definition)
    : m_skeleton(skeleton), m_definition(definition)
{
    if (definition != nullptr)
        m_weight = definition->GetWeightSource();
    skeleton.AddNode(this);
}

String CAnimNode::GetDescription() const
{
    static const String text("plz redefine CAnimNode::GetDescription()");
    return text;
}

String CAnimNode::GetName() const
{
    static const String text("<plz redefine CAnimNode::GetName()");
    return text;
}

float* CAnimNode::GetSpeedPointer()
{
    static float shared = 0.0f;
    return &shared;
}

// Evaluated afresh on each call, so a changed master weight takes effect at the next weight pass.
float CAnimNode::GetMasterWeight() const
{
    return m_weight.Evaluate(m_skeleton.GetBlendTreeMasterWeights(), m_skeleton.GetBlendTreeMasterWeightsCount());
}

// ---- Root

CAnimNodeRoot::CAnimNodeRoot(CAnimAnimatedSkeleton& skeleton) : CAnimNode(skeleton, nullptr)
{
    m_boneWeights.Resize(skeleton.GetBoneCount());
    for (float& w : m_boneWeights)
        w = 1.0f;
}

CAnimNodeRoot* CAnimNodeRoot::CreateFromDefinition(const CAnimNodeDefinition& definition,
                                                   CAnimNodeBuildContext& context)
{
    // The constructor passes a null definition to the base, so the definition and weight source
    // are filled in here. The root registers with the skeleton before its child is created.
    auto* root = new CAnimNodeRoot(context.GetSkeleton());
    root->m_definition = &definition;
    root->m_weight = definition.GetWeightSource();
    root->m_child = definition.CreateNode(context);
    return root;
}

void CAnimNodeRoot::RecursiveOverrideSpeed(float speed)
{
    if (m_child != nullptr)
        m_child->RecursiveOverrideSpeed(speed);
}

void CAnimNodeRoot::PropagateWeights(float& motionScale)
{
    // Reset even without a child, so the caller does not keep the last pass's value.
    motionScale = 1.0f;
    if (m_child != nullptr)
        m_child->UpdateWeights(1.0f, m_boneWeights.Data(), motionScale);
}

void CAnimNodeRoot::DeactivateTree()
{
    if (m_child != nullptr)
        m_child->Deactivate();
    m_active = false;
}
