#include "animation/AnimationAgents.h"

#include "world/AgentEvents.h"

CScriptCall& IAnimationAgents::BeginAgentEvent(int32_t id, CScriptCall& call, int32_t code)
{
    return BeginAgentEventById(call, uint32_t(id), code);
}

CScriptObject IAnimationAgents::GetScriptObject(int32_t id) { return GetScriptAgentById(uint32_t(id)); }
