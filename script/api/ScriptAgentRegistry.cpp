/*
 * Holds the script-made agents in order of adoption and translates between agents and keys.
 * Destroy, Clear and ClearLevel all go through DestroyAt and differ in what they count. Resolve
 * and KeyOf mirror each other: both let ownership here win over the world's listing, so an agent
 * has one valid key at a time.
 */
#include "script/api/ScriptAgentRegistry.h"

#include "agents/MoveAgent.h"
#include "world/World.h"

CScriptAgentRegistry::~CScriptAgentRegistry() { Clear(); }

CMoveAgent* CScriptAgentRegistry::Adopt(std::unique_ptr<CMoveAgent> agent)
{
    CMoveAgent* raw = agent.get();
    if (raw != nullptr)
    {
        // Serials start at 1, so key 0 names no agent; a null agent uses up no serial.
        m_agents.push_back(SEntry{m_nextSerial++, std::move(agent)});
        ++m_made;
    }
    return raw;
}

void CScriptAgentRegistry::DestroyAt(size_t index)
{
    // Out of the list first: the agent's leaving may run scripts that look
    // agents up again.
    std::unique_ptr<CMoveAgent> doomed = std::move(m_agents[index].agent);
    m_agents.erase(m_agents.begin() + ptrdiff_t(index));
    doomed.reset();
}

bool CScriptAgentRegistry::Destroy(const CMoveAgent* agent)
{
    for (size_t i = 0; i < m_agents.size(); ++i)
        if (m_agents[i].agent.get() == agent)
        {
            // Erasing shifts the later entries, so the loop must not go on after this.
            DestroyAt(i);
            ++m_deleted;
            return true;
        }
    return false;
}

void CScriptAgentRegistry::Clear()
{
    // The list is looked at afresh on each pass, since scripts run by an agent's leaving may
    // change it.
    while (!m_agents.empty())
        DestroyAt(m_agents.size() - 1);
}

void CScriptAgentRegistry::ClearLevel()
{
    while (!m_agents.empty())
    {
        DestroyAt(m_agents.size() - 1);
        ++m_levelCleared;
    }
}

bool CScriptAgentRegistry::Owns(const CMoveAgent* agent) const
{
    for (const SEntry& entry : m_agents)
        if (entry.agent.get() == agent)
            return true;
    return false;
}

CMoveAgent* CScriptAgentRegistry::FindInWorld(CWorld* world, int32_t id)
{
    return world != nullptr ? dynamic_cast<CMoveAgent*>(world->GetAgent(id)) : nullptr;
}

CMoveAgent* CScriptAgentRegistry::Resolve(uint64_t key, CWorld* world) const
{
    if ((key & kWorldKey) != 0)
    {
        CMoveAgent* agent = FindInWorld(world, int32_t(uint32_t(key)));
        // An agent the scripts made has its own key; this one names only
        // agents made elsewhere.
        return agent != nullptr && !Owns(agent) ? agent : nullptr;
    }
    for (const SEntry& entry : m_agents)
        if (entry.serial == key)
            return entry.agent.get();
    return nullptr;
}

bool CScriptAgentRegistry::KeyOf(const CMoveAgent* agent, CWorld* world, uint64_t& key) const
{
    for (const SEntry& entry : m_agents)
        if (entry.agent.get() == agent)
        {
            key = entry.serial;
            return true;
        }
    // Compared by address, so an agent that merely shares its id with a listed one gets no key.
    if (agent != nullptr && FindInWorld(world, agent->GetId()) == agent)
    {
        // The cast to uint32_t keeps a negative id from spreading into the upper half: id 5 gives
        // 0x8000000000000005, id -1 gives 0x80000000FFFFFFFF, and Resolve's casts turn the latter
        // back into -1.
        key = kWorldKey | uint32_t(agent->GetId());
        return true;
    }
    return false;
}
