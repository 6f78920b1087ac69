/*
 * Saves and loads blend-tree states by agent id: the id is resolved to a skeleton through the
 * function given at construction, and the animation store then keeps or restores that skeleton's
 * state.
 */
#include "program/SaveStateStore.h"

#include "agents/MoveAgent.h"
#include "agents/NPCMoveBehavior.h"
#include "animation/blendtree/BlendTreeController.h"
#include "script/api/ScriptAgentRegistry.h"

CAnimAnimatedSkeleton* FindAgentSkeleton(CWorld* world, int32_t agentId)
{
    // Each link from world to skeleton may be absent, and the first missing one makes the result
    // null.
    CMoveAgent* agent = world != nullptr ? CScriptAgentRegistry::FindInWorld(world, agentId) : nullptr;
    CBlendTreeController* controller =
        agent != nullptr && agent->GetBehavior() != nullptr ? agent->GetBehavior()->GetBlendTreeController() : nullptr;
    return controller != nullptr ? controller->GetSkeleton() : nullptr;
}

bool CAgentStateStore::SaveAgent(int32_t agentId)
{
    CAnimAnimatedSkeleton* skeleton = agentId >= 0 && m_skeletons ? m_skeletons(agentId) : nullptr;
    return skeleton != nullptr && SaveSkeleton(agentId, *skeleton);
}

bool CAgentStateStore::LoadAgent(int32_t agentId)
{
    CAnimAnimatedSkeleton* skeleton = agentId >= 0 && m_skeletons ? m_skeletons(agentId) : nullptr;
    return skeleton != nullptr && LoadSkeleton(agentId, *skeleton);
}

bool CAgentStateStore::SaveSkeleton(int32_t id, const CAnimAnimatedSkeleton& skeleton)
{
    // The store's keys are unsigned, so a negative id has to be refused before the cast: -1 would
    // become 4294967295.
    if (id < 0)
        return false;
    m_store.Save(uint32_t(id), skeleton);
    return true;
}

bool CAgentStateStore::LoadSkeleton(int32_t id, CAnimAnimatedSkeleton& skeleton)
{
    return id >= 0 && m_store.Load(uint32_t(id), skeleton);
}
