/*
 * Answers the animation system's questions about an id by first looking for a move agent in the
 * agents manager. A move agent's answer is final, even when it has no behaviour and the answer is
 * null, -1 or an empty list. The fallback is asked only when the id has no move agent, and without
 * a fallback the result is empty or the interface's own default.
 */
#include "agents/AnimationAgentsAdapter.h"

#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"

CMoveAgent* CAnimationAgentsAdapter::MoveAgent(int32_t id) const
{
    // The cast gives null both for an unknown id and for an agent of another class, so both go to
    // the fallback.
    return dynamic_cast<CMoveAgent*>(m_manager.FindAgent(uint32_t(id)));
}

IAnimationAgent* CAnimationAgentsAdapter::GetAgent(int32_t id)
{
    if (CMoveAgent* agent = MoveAgent(id))
        return agent;
    return m_fallback != nullptr ? m_fallback->GetAgent(id) : nullptr;
}

CBlendTreeController* CAnimationAgentsAdapter::GetBlendTreeController(int32_t id)
{
    if (CMoveAgent* agent = MoveAgent(id))
        return agent->GetBehavior() != nullptr ? agent->GetBehavior()->GetBlendTreeController() : nullptr;
    return m_fallback != nullptr ? m_fallback->GetBlendTreeController(id) : nullptr;
}

int32_t CAnimationAgentsAdapter::GetAttachmentId(int32_t owner, const String& name)
{
    if (CMoveAgent* agent = MoveAgent(owner))
        return agent->GetBehavior() != nullptr ? agent->GetBehavior()->GetAttachmentId(name) : -1;
    return m_fallback != nullptr ? m_fallback->GetAttachmentId(owner, name) : -1;
}

void CAnimationAgentsAdapter::GetAttachments(int32_t owner, std::vector<SAnimationAttachment>& out)
{
    // Cleared up front so that entries from an earlier call do not survive when nobody answers for
    // the owner.
    out.clear();
    if (CMoveAgent* agent = MoveAgent(owner))
    {
        if (agent->GetBehavior() != nullptr)
            for (const CMovementBehavior::SAttachment& attachment : agent->GetBehavior()->GetAttachments())
                out.push_back(SAnimationAttachment{attachment.name, attachment.agentId});
        return;
    }
    if (m_fallback != nullptr)
        m_fallback->GetAttachments(owner, out);
}

CScriptCall& CAnimationAgentsAdapter::BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code)
{
    if (CMoveAgent* agent = MoveAgent(id))
        return agent->BeginAgentEvent(call, code);
    // A reference must be returned even with no source at all, so the base class version supplies
    // it.
    return m_fallback != nullptr ? m_fallback->BeginAgentEvent(id, call, code)
                                 : IAnimationAgents::BeginAgentEvent(id, call, code);
}

CScriptObject CAnimationAgentsAdapter::GetScriptObject(int32_t id)
{
    if (CMoveAgent* agent = MoveAgent(id))
        return agent->GetScriptObject();
    return m_fallback != nullptr ? m_fallback->GetScriptObject(id) : IAnimationAgents::GetScriptObject(id);
}
