/*
 * Keeps one creature's list of seen agents in step with the world and tells the scripts about each
 * difference. Update gathers candidates from a slab of the x-sorted agents, filters them through
 * Sees and merges the sorted result with the previous list. Spot, Forget and PurgeMissing edit the
 * same list one id at a time, so it must stay sorted for their lookups.
 */
#include "world/AgentVisibility.h"

#include "core/Geometry3D.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/SortedIds.h"
#include "world/WorldAgent.h"

#include <algorithm>
#include <utility>

void CAgentVisibility::SendEvent(EVisibilityEvent event, uint32_t agentId) const
{
    CScriptCall call;
    BeginAgentEventById(call, uint32_t(m_owner.GetId()), event).PushUInt(agentId);
    call.Call();
}

bool CAgentVisibility::TakeUpdateDue(float gameTime)
{
    if (gameTime < m_nextUpdateTime)
        return false;
    // Counted from gameTime, not from the missed due time, so a long frame causes one refresh and
    // no backlog: due at 10.0 but asked at 10.3 with interval 1, the next is 11.3.
    m_nextUpdateTime = gameTime + m_updateInterval;
    return true;
}

// The cheap tests on flags, masks and slab come first; the owner's visibility test runs last, only
// for agents beyond the near range. With range 20 and near range 5, an agent at 4 is seen outright
// and one at 12 needs that test.
bool CAgentVisibility::Sees(IWorldAgent& agent, const Vec3& p)
{
    const float r = m_range;
    if ((agent.GetCollisionFlags() & COLLISION_IS_VISIBLE) == 0 || agent.GetId() == m_owner.GetId())
        return false;
    CAgentVisibility* other = agent.GetVisibility();
    if (other == nullptr || (other->m_visibilityMask & m_observeMask) == 0)
        return false;
    const Vec3 q = agent.GetPosition();
    if (q.y < p.y - r - kSlabMargin || q.y > p.y + r + kSlabMargin)
        return false;
    const float bottom = q.z + agent.GetVerticalOffset();
    const float top = bottom + agent.GetHeight();
    if (p.z + r < bottom || p.z - r > top)
        return false;
    const float d = DistancePointToCylinder(p, Vec3(q.x, q.y, bottom), top, agent.GetRadius());
    if (d > r)
        return false;
    if (m_nearRange >= m_range || d <= m_nearRange)
        return true;
    return m_owner.TestVisibility(agent);
}

void CAgentVisibility::Update()
{
    // The collection array is taken for this refresh, so a script that
    // refreshes this tracker from an event handler gets one of its own.
    TDynArray<uint32_t> found = std::move(m_scratch);
    found.Clear();
    const Vec3 p = m_owner.GetPosition();
    const float high = p.x + m_range + kSlabMargin;
    const uint32_t count = m_agents.GetSortedMovingAgentCount();
    // Positions are centres while Sees measures to the cylinder's surface, hence the margin: at x
    // 100 with range 20 the scan covers 75 to 125.
    for (uint32_t i = m_agents.FindFirstMovingAgentAtX(p.x - m_range - kSlabMargin); i < count; ++i)
    {
        IWorldAgent* agent = m_agents.GetSortedMovingAgent(i);
        if (agent->GetPosition().x > high)
            break;
        if (Sees(*agent, p))
            found.PushBack(uint32_t(agent->GetId()));
    }
    std::sort(found.begin(), found.end());

    TDynArray<uint32_t> before = std::move(m_visibleIds);
    // Stored before any event goes out, so handlers already find the new list; the merge walks
    // local arrays that handlers cannot change.
    m_visibleIds = found;
    MergeSortedIds(
        before, found, [this](uint32_t id) { SendEvent(AGENT_VANISHED, id); },
        [this](uint32_t id) { SendEvent(AGENT_SPOTTED, id); });
    m_scratch = std::move(found);
}

void CAgentVisibility::Spot(CAgentVisibility& other)
{
    if ((other.m_visibilityMask & m_observeMask) == 0)
        return;
    const uint32_t id = uint32_t(other.m_owner.GetId());
    if (ContainsSortedId(m_visibleIds, id))
        return;
    SendEvent(AGENT_SPOTTED, id);
    InsertSortedId(m_visibleIds, id);
}

void CAgentVisibility::Forget(IWorldAgent& other)
{
    const uint32_t id = uint32_t(other.GetId());
    if (RemoveSortedId(m_visibleIds, id))
        SendEvent(AGENT_VANISHED, id);
}

void CAgentVisibility::PurgeMissing()
{
    // Iterates over a copy because handlers may edit the list; the removal test skips ids a
    // handler has already dropped.
    const TDynArray<uint32_t> seen = m_visibleIds;
    for (uint32_t id : seen)
        if (m_agents.FindAgent(id) == nullptr && RemoveSortedId(m_visibleIds, id))
            SendEvent(AGENT_VANISHED, id);
}
