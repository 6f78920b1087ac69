#include "agents/AnimationAgentsAdapter.h"

#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"

IAnimationAgent* CAnimationAgentsAdapter::GetAgent(int32_t id)
{
    if (CMoveAgent* agent = dynamic_cast<CMoveAgent*>(m_manager.FindAgent(uint32_t(id))))
        return agent;
    return m_fallback != nullptr ? m_fallback->GetAgent(id) : nullptr;
}
