/*
 * Passes a prop's animation requests on to the one blend tree controller it owns. Until
 * SpawnBlendTreeController has made a controller, m_blendTree is null and the calls fall through
 * to false, null or nothing, so callers need no check of their own. Once it exists, the agent's
 * frame update reaches it through IsUpdateable and Update, and the play, stop and query calls go
 * to it by animation name.
 */
#include "agents/StaticAnimableBehavior.h"

#include "agents/ControllerForEntity.h"
#include "agents/MoveAgent.h"

void CStaticAnimableBehavior::Update()
{
    if (m_blendTree != nullptr)
        m_blendTree->Update();
}

bool CStaticAnimableBehavior::IsUpdateable() { return m_blendTree != nullptr && m_blendTree->NeedsUpdate(); }

bool CStaticAnimableBehavior::SpawnBlendTreeController(const CScriptObject& table)
{
    std::unique_ptr<IWorldAgentBlendTree> tree = CreateControllerForEntity(*m_agent, m_agent->GetEntity(), table);
    // A failed creation leaves before m_blendTree is touched, so the old controller keeps running.
    if (tree == nullptr)
        return false;
    // The old controller goes before the new one drives the same skeleton.
    m_blendTree.reset();
    m_blendTree = std::move(tree);
    // IsUpdateable reads m_blendTree, so the agent may ask again only after the new controller is
    // in place; asked earlier, it would get the answer for no controller.
    m_agent->RefreshUpdateable();
    return true;
}

void CStaticAnimableBehavior::SetBlendTreeActive(bool active)
{
    if (m_blendTree != nullptr)
        m_blendTree->SetBlendTreeActive(active);
}

bool CStaticAnimableBehavior::PlayAnimation(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalPlay, name);
}

bool CStaticAnimableBehavior::SetAnimationSet(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->SetAnimationSet(name);
}

bool CStaticAnimableBehavior::StopAnimation(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->RaiseSignal(IWorldAgentBlendTree::kSignalStop, name);
}

bool CStaticAnimableBehavior::IsAnimationPlaying(const String& name)
{
    return m_blendTree != nullptr && m_blendTree->IsAnimationPlaying(name);
}

bool CStaticAnimableBehavior::SetAnimationSpeed(const String& name, float speed)
{
    return m_blendTree != nullptr && m_blendTree->SetAnimationSpeed(name, speed);
}

bool CStaticAnimableBehavior::GetAnimationLength(const String& name, float& out)
{
    return m_blendTree != nullptr && m_blendTree->GetAnimationLength(name, out);
}

bool CStaticAnimableBehavior::GetAnimationProgress(const String& name, float& out)
{
    return m_blendTree != nullptr && m_blendTree->GetAnimationProgress(name, out);
}

bool CStaticAnimableBehavior::PlayCustomAnimationFile(const String& fileName, float speed, bool flag)
{
    return m_blendTree != nullptr && m_blendTree->PlayCustomAnimationFile(fileName, speed, flag, false);
}

CBlendTreeController* CStaticAnimableBehavior::GetBlendTreeController()
{
    return m_blendTree != nullptr ? m_blendTree->GetController() : nullptr;
}
