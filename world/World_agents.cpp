// The world's agent list (sorted by id) and its moving agents.
#include "world/World.h"
#include "world/WorldAgent.h"

#include <algorithm>
#include <cassert>

// Entries stay sorted by id, which both binary searches depend on. Each entry holds the id read
// here, so the order rests on that copy.
void CWorld::AddAgent(IWorldAgent* agent)
{
    const int32_t id = agent->GetId();
    // After every entry with the same id.
    const SAgentEntry* at = std::upper_bound(m_agents.begin(), m_agents.end(), id,
                                             [](int32_t key, const SAgentEntry& entry) { return key < entry.id; });
    m_agents.Insert(uint32_t(at - m_agents.begin()), SAgentEntry{id, agent});
    if (agent->IsMoving())
        SetAgentMoving(agent, true);
}

void CWorld::RemoveAgent(IWorldAgent* agent)
{
    // Matched by pointer, not by id, because several agents may share one id.
    for (uint32_t i = 0; i < m_agents.Count(); ++i)
        if (m_agents[i].agent == agent)
        {
            m_agents.RemoveAt(i);
            break;
        }
    if (!agent->IsMoving())
        return;
    auto found = std::find(m_movingAgents.begin(), m_movingAgents.end(), agent);
    // The last moving agent fills the gap, so this removal can reorder the list, while
    // SetAgentMoving closes the gap in order.
    if (found != m_movingAgents.end())
    {
        *found = m_movingAgents.Back();
        m_movingAgents.PopBack();
    }
}

// Turning moving on expects an agent not yet listed; turning it off for an unlisted one does
// nothing.
void CWorld::SetAgentMoving(IWorldAgent* agent, bool moving)
{
    auto found = std::find(m_movingAgents.begin(), m_movingAgents.end(), agent);
    if (moving)
    {
        assert(found == m_movingAgents.end() && "the agent is listed as moving already");
        m_movingAgents.PushBack(agent);
    }
    else if (found != m_movingAgents.end())
        m_movingAgents.RemoveAt(uint32_t(found - m_movingAgents.begin()));
}

IWorldAgent* CWorld::GetAgent(int32_t id) const
{
    const SAgentEntry* at = std::lower_bound(m_agents.begin(), m_agents.end(), id,
                                             [](const SAgentEntry& entry, int32_t key) { return entry.id < key; });
    // The search stops at the first id not below the key, so equality must be checked. With ids 3,
    // 7, 7, asking for 7 gives the agent added first, and 5 gives null.
    return at != m_agents.end() && at->id == id ? at->agent : nullptr;
}
