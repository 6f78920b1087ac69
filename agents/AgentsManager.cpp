/*
 * Keeps the shared lists of moving agents, creatures, zones and physics objects up to date and
 * answers questions about them. An agent's move comes in through UpdateAgentPosition, which works
 * out the zones it now stands in or has crossed, re-files it in the x-sorted list, and only then
 * sends the zone events to the scripts. The range tests and lookups rest on that order, so an
 * agent's sort key may change only through Resort while it is listed. Much of the code calls
 * scripts that can change these same lists, which is why loops run by index and ids are copied
 * early.
 */
#include "agents/AgentsManager.h"

#include "agents/AgentsEnvironment.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"
#include "navigation/PathfindData.h"
#include "physics/PhysicsWorld.h"
#include "platform/physics/World.h"
#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/AgentVisibility.h"
#include "world/World.h"

#include <algorithm>

namespace
{
// Range tests look this far beyond the radius, across and up.
constexpr float kHorizontalMargin = 5.0f;
constexpr float kVerticalMargin = 2.0f;

// The moving list's order: sort key x, then address.
bool OrdersBefore(const CMoveAgent* a, const CMoveAgent* b)
{
    // The address breaks ties so that no two agents compare equal, which lets a binary search land
    // on one exact agent among several at the same x. std::less is used because a plain < on
    // unrelated pointers has no guaranteed order.
    const float ax = a->GetSortedPosition().x;
    const float bx = b->GetSortedPosition().x;
    if (ax != bx)
        return ax < bx;
    return std::less<const CMoveAgent*>()(a, b);
}

// Within radius of the 2D segment a-b (equality counts); a segment of zero
// length measures to a.
bool IsPointNearSegment2D(const Vec3& p, const Vec3& a, const Vec3& b, float radius)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float lengthSq = dx * dx + dy * dy;
    // t is the place of p's projection along the segment, 0 at a and 1 at b; the -1 for zero
    // length falls through both branches and keeps a. With a = (0, 0), b = (10, 0) and p = (4, 3),
    // t is 40 / 100 = 0.4, the nearest point is (4, 0) and the squared distance 9, so a radius of
    // 3 still counts as near.
    float t = lengthSq > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSq : -1.0f;
    float qx = a.x;
    float qy = a.y;
    if (t > 1.0f)
    {
        qx = b.x;
        qy = b.y;
    }
    else if (t >= 0.0f)
    {
        qx = a.x + t * dx;
        qy = a.y + t * dy;
    }
    const float ex = p.x - qx;
    const float ey = p.y - qy;
    return ex * ex + ey * ey <= radius * radius;
}

// Calls qm_User.function(id) on the scripts' world object, when there is one.
void NoticeUser(EScriptSymbol function, uint32_t agentId)
{
    // The notice is optional: without a script host, a world object, a qm_User or the function on
    // it, nothing is called.
    CScriptSystem* host = CScriptSystem::GetCurrent();
    if (host == nullptr || host->GetWorld().IsNull())
        return;
    const CScriptObject user = host->GetWorld().GetValue(GetScriptSymbol(EScriptSymbol::qm_User));
    if (user.IsNull() || !user.Exists(GetScriptSymbol(function)))
        return;
    CScriptCall call;
    CScriptCall::Begin(user, call, GetScriptSymbol(function));
    call.PushUInt(agentId);
    call.Call();
}
}

CAgentsManager::CAgentsManager(IAgentsEnvironment& environment, PathLib::CPathfindManager& pathfinder)
    : CCreatureCollisions(pathfinder), m_environment(environment), m_pathfinder(pathfinder)
{
}

CAgentsManager::~CAgentsManager()
{
    // Unlinked first, so the flyer zones leave the graph without relinking.
    m_flyerGraph.Clear();
    // Zones tell the agents still inside them on destruction; agents are gone.
    for (const SZoneEntry& entry : m_activeZones)
        delete entry.zone;
    // Passive zones go the same way as the active ones; the manager owns both lists.
    for (const SZoneEntry& entry : m_passiveZones)
        delete entry.zone;
    m_physicsTriggers.Clear();
}

// ---- Creature collisions

bool CAgentsManager::TestPoint(const Vec3& point, float radius, int32_t excludeId)
{
    // Only agents whose x lies in the slice are looked at: for radius 0.5 at x = 10, from 4.5 to
    // 15.5. The margin stands in for the other agent's radius, so an agent wider than 5 could
    // touch the point and still lie outside the slice.
    const float reach = radius + kHorizontalMargin;
    for (uint32_t i = LowerBoundX(point.x - reach); i < m_movingAgents.Count(); ++i)
    {
        const CMoveAgent* agent = m_movingAgents[i];
        const Vec3 p = agent->GetPosition();
        // The list is sorted by x, so no later agent can be in reach either. This counts on an
        // agent's position and its sort key having the same x, which SortKeyOf keeps by changing
        // only z.
        if (p.x > point.x + reach)
            break;
        if (agent->GetId() == excludeId || p.y < point.y - reach || p.y > point.y + reach ||
            p.z < point.z - kVerticalMargin || p.z > point.z + kVerticalMargin)
            continue;
        // Height has been settled by the vertical margin above; the distance itself is measured
        // flat. Touching exactly counts as blocked, and false means blocked.
        const float dx = p.x - point.x;
        const float dy = p.y - point.y;
        const float touch = radius + agent->GetRadius();
        if (dx * dx + dy * dy <= touch * touch)
            return false;
    }
    return true;
}

bool CAgentsManager::TestLine(const Vec3& a, const Vec3& b, float radius, int32_t excludeId)
{
    // The same slice scan as TestPoint, with the box stretched around both ends of the line. The
    // box only rejects cheaply; the segment distance decides.
    const float reach = radius + kHorizontalMargin;
    const float maxX = std::max(a.x, b.x) + reach;
    const float minY = std::min(a.y, b.y) - reach;
    const float maxY = std::max(a.y, b.y) + reach;
    const float minZ = std::min(a.z, b.z) - kVerticalMargin;
    const float maxZ = std::max(a.z, b.z) + kVerticalMargin;
    for (uint32_t i = LowerBoundX(std::min(a.x, b.x) - reach); i < m_movingAgents.Count(); ++i)
    {
        const CMoveAgent* agent = m_movingAgents[i];
        const Vec3 p = agent->GetPosition();
        if (p.x > maxX)
            break;
        if (agent->GetId() == excludeId || p.y < minY || p.y > maxY || p.z < minZ || p.z > maxZ)
            continue;
        if (IsPointNearSegment2D(p, a, b, radius + agent->GetRadius()))
            return false;
    }
    return true;
}

void CAgentsManager::ReleaseCreatureReservations()
{
    for (uint32_t i = 0; i < m_creatures.Count(); ++i)
    {
        // The behaviour is used without a null check, so a registered creature must have one for
        // as long as it is listed. Other creatures than NPCs are passed over.
        CMovementBehavior* behavior = m_creatures[i]->GetBehavior();
        if (!behavior->IsKind(KIND_NPC))
            continue;
        if (PathLib::CPathfindData* data = behavior->GetPathfindData())
            data->ReleasePathLinks();
    }
}

// ---- Moving agents

uint32_t CAgentsManager::LowerBoundX(float x) const
{
    // Compares x alone, without the address, so among agents at the same x it gives the first.
    // When all lie below x the result is the count, which ends a caller's loop at once.
    CMoveAgent* const* at =
        std::lower_bound(m_movingAgents.begin(), m_movingAgents.end(), x,
                         [](const CMoveAgent* agent, float key) { return agent->GetSortedPosition().x < key; });
    return uint32_t(at - m_movingAgents.begin());
}

uint32_t CAgentsManager::FindMovingAgent(const CMoveAgent& agent) const
{
    // Searches by the key stored in the agent, so it works only while that key is the one the
    // agent was filed under.
    CMoveAgent* const* at = std::lower_bound(m_movingAgents.begin(), m_movingAgents.end(), &agent, OrdersBefore);
    return at != m_movingAgents.end() && *at == &agent ? uint32_t(at - m_movingAgents.begin()) : m_movingAgents.Count();
}

void CAgentsManager::InsertMovingAgent(CMoveAgent& agent)
{
    CMoveAgent* const* at = std::lower_bound(m_movingAgents.begin(), m_movingAgents.end(), &agent, OrdersBefore);
    m_movingAgents.Insert(uint32_t(at - m_movingAgents.begin()), &agent);
}

void CAgentsManager::RemoveMovingAgent(CMoveAgent& agent)
{
    const uint32_t at = FindMovingAgent(agent);
    if (at < m_movingAgents.Count())
        m_movingAgents.RemoveAt(at);
}

void CAgentsManager::Resort(CMoveAgent& agent, const Vec3& key)
{
    // The search must come before SetSortedPosition, since it needs the old key to find the entry.
    // An agent that is not listed still gets the new key, ready for a later insertion.
    uint32_t at = FindMovingAgent(agent);
    agent.SetSortedPosition(key);
    if (at == m_movingAgents.Count())
        return;
    // Agents move little between frames: one entry walks to its place.
    while (at > 0 && OrdersBefore(&agent, m_movingAgents[at - 1]))
    {
        m_movingAgents[at] = m_movingAgents[at - 1];
        m_movingAgents[--at] = &agent;
    }
    // For keys 1, 3, 5, when the first agent moves to 4 it changes places with 3 and stops before
    // 5, giving 3, 4, 5. If the entry already moved left, this loop ends at once.
    while (at + 1 < m_movingAgents.Count() && OrdersBefore(m_movingAgents[at + 1], &agent))
    {
        m_movingAgents[at] = m_movingAgents[at + 1];
        m_movingAgents[++at] = &agent;
    }
}

IWorldAgent* CAgentsManager::GetSortedMovingAgent(uint32_t index) const
{
    // A null past the end lets a caller walk on from FindFirstMovingAgentAtX without knowing the
    // count.
    return index < m_movingAgents.Count() ? m_movingAgents[index] : nullptr;
}

IWorldAgent* CAgentsManager::FindAgent(uint32_t id) const
{
    // Asks the world and not the lists here, so the agent need not be a moving one or a creature.
    CWorld* world = m_environment.GetWorld();
    return world != nullptr ? world->GetAgent(int32_t(id)) : nullptr;
}

void CAgentsManager::UpdateAgentPosition(CMoveAgent& agent, const Vec3& position, bool fromSimulation)
{
    const Vec3 p = SortKeyOf(position);
    const uint32_t flags = agent.GetCollisionFlags();
    const bool filed = (flags & COLLISION_FILED) != 0;
    TDynArray<uint32_t>* zones = agent.GetZoneIds();
    // Only creatures with a zone list take part in zone membership; for other agents the move ends
    // with the re-filing.
    if ((flags & COLLISION_IS_CREATURE) == 0 || zones == nullptr)
    {
        if (filed)
            Resort(agent, p);
        return;
    }

    // The zones holding the agent now, in id order (any number of them).
    TDynArray<uint32_t> collected;
    // Has to be read before Resort, which overwrites the sort key with the new point.
    const Vec3 previous = agent.GetSortedPosition();
    // A simulated step tests the whole way from the previous point, so a fast creature does not
    // skip a thin zone. A placed or discontinuous one is tested at its new point alone, so a jump
    // does not enter the zones in between.
    const bool atPoint = (flags & COLLISION_DISCONTINUOUS) != 0 || !fromSimulation;
    for (const SZoneEntry& entry : m_activeZones)
    {
        const CTriggerZone* zone = static_cast<const CTriggerZone*>(entry.zone);
        // A zone takes notice only of agents that share at least one flag with it; a zone without
        // flags holds nobody.
        if ((zone->GetFlags() & flags) == 0)
            continue;
        const bool holds = atPoint ? zone->ContainsPoint(p, 0.0f) : zone->TouchesSegment(p, previous);
        if (holds)
            collected.PushBack(entry.key);
    }
    if (filed)
        Resort(agent, p);

    // Copied now because a handler may delete the agent while the queue is being delivered.
    const uint32_t agentId = agent.GetUnsignedId();
    TDynArray<SQueuedEvent> queue;
    auto leave = [&](uint32_t id) {
        if (CTriggerZone* zone = FindActiveZone(id))
        {
            zone->RemoveObjectInside(agentId);
            queue.PushBack(SQueuedEvent{id, ZE_LEFT});
        }
    };
    auto enter = [&](uint32_t id) {
        if (CTriggerZone* zone = FindActiveZone(id))
        {
            zone->AddObjectInside(agentId);
            queue.PushBack(SQueuedEvent{id, ZE_ENTERED});
        }
    };
    // Merges two id-sorted lists: an id only in collected is an entry, one only in old a
    // departure, one in both no event. With collected = {2, 5} and old = {2, 3}, zone 2 is kept, 3
    // is left and 5 entered, in that order. Both lists must be in ascending order, or a zone could
    // be left and entered again without cause.
    uint32_t i = 0;
    uint32_t j = 0;
    const TDynArray<uint32_t>& old = *zones;
    while (i < collected.Count() && j < old.Count())
    {
        if (collected[i] == old[j])
        {
            ++i;
            ++j;
        }
        else if (collected[i] < old[j])
            enter(collected[i++]);
        else
            leave(old[j++]);
    }
    while (i < collected.Count())
        enter(collected[i++]);
    while (j < old.Count())
        leave(old[j++]);
    *zones = collected;

    // The scripts run once every list is up to date; a handler may move
    // agents, create or destroy zones, or delete this agent.
    for (const SQueuedEvent& queued : queue)
        if (const CTriggerZone* zone = FindActiveZone(queued.zoneId))
        {
            // Counts only events that are really sent; those of a zone destroyed in the meantime
            // are dropped.
            ++m_zoneEvents;
            zone->SendZoneEvent(queued.event, agentId);
        }
}

// ---- Creatures

void CAgentsManager::RegisterCreature(CMoveAgent& agent)
{
    const uint32_t agentId = agent.GetUnsignedId();
    // By index over the live array: Spot runs scripts that may create or
    // delete creatures.
    for (uint32_t i = 0; i < m_creatures.Count(); ++i)
    {
        CMoveAgent* observer = m_creatures[i];
        // Works in one direction: observers that see everything spot the newcomer. What the
        // newcomer itself sees is the business of RevealAllCreaturesTo.
        if (!observer->GetBehavior()->HasUnlimitedVisibility())
            continue;
        CAgentVisibility* sight = observer->GetVisibility();
        CAgentVisibility* seen = agent.GetVisibility();
        if (sight != nullptr && seen != nullptr)
            sight->Spot(*seen);
    }
    // Joins the list after the loop, so the newcomer is never its own observer, and before the
    // notice, so the script finds it registered.
    m_creatures.PushBack(&agent);
    NoticeUser(EScriptSymbol::NoticeNewCreature, agentId);
}

void CAgentsManager::UnregisterCreature(CMoveAgent& agent)
{
    const uint32_t agentId = agent.GetUnsignedId();
    // The last creature takes the freed place, so removal is cheap but the list keeps no order. An
    // agent that is not listed returns early and causes no notice.
    CMoveAgent** at = std::find(m_creatures.begin(), m_creatures.end(), &agent);
    if (at == m_creatures.end())
        return;
    *at = m_creatures.Back();
    m_creatures.PopBack();
    // The agent has already left the list, so it is not asked to forget itself. The scripts hear
    // of it last, when no listed observer with unlimited visibility still has it in sight.
    for (uint32_t i = 0; i < m_creatures.Count(); ++i)
    {
        CMoveAgent* observer = m_creatures[i];
        if (!observer->GetBehavior()->HasUnlimitedVisibility())
            continue;
        if (CAgentVisibility* sight = observer->GetVisibility())
            sight->Forget(agent);
    }
    NoticeUser(EScriptSymbol::NoticeCreatureDeleted, agentId);
}

void CAgentsManager::RevealAllCreaturesTo(CMoveAgent& agent)
{
    for (uint32_t i = 0; i < m_creatures.Count(); ++i)
    {
        // Both visibilities are fetched anew on each pass, because Spot runs scripts that may
        // change the creatures.
        CAgentVisibility* sight = agent.GetVisibility();
        CAgentVisibility* seen = m_creatures[i]->GetVisibility();
        if (sight != nullptr && seen != nullptr)
            sight->Spot(*seen);
    }
}

// ---- Physics triggers and controllers

int32_t CAgentsManager::CreatePhysicsTrigger(int32_t owner, const Vec3& position, const Quaternion& rotation,
                                             const Vec3& size)
{
    kit::World* world = m_environment.GetPhysicsWorld();
    if (world == nullptr)
        return -1;
    return int32_t(m_physicsTriggers.Create(*world, uint32_t(owner), kit::Vector4(position.x, position.y, position.z),
                                            kit::Quaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                                            kit::Vector4(size.x, size.y, size.z)));
}

void CAgentsManager::DestroyPhysicsTrigger(int32_t id)
{
    // Ids of 0 and below are ignored, so the -1 of a failed CreatePhysicsTrigger can be passed
    // back here without a check.
    if (id > 0)
        m_physicsTriggers.Destroy(uint32_t(id));
}

bool CAgentsManager::PinPhysicsSystem(int32_t id, bool pin)
{
    // A false answer can mean either an unknown id or a controller that was not pinned; callers
    // cannot tell the two apart.
    const auto* item = m_physicsSystems.Find(id);
    return item != nullptr && item->value->Pin(pin);
}

void CAgentsManager::TickBeforePhysics()
{
    m_physicsTriggers.DispatchAll();
    // By index: a step may change the registry.
    for (uint32_t i = 0; i < m_physicsSystems.Count(); ++i)
        m_physicsSystems[i].value->StepSkeletonBinding();
}

void CAgentsManager::TickAfterPhysics()
{
    // The count is read again on each pass, so the loop stays within the list if an expiry
    // shortens it.
    for (uint32_t i = 0; i < m_physicsSystems.Count(); ++i)
        m_physicsSystems[i].value->ProcessExpiredEntities();
    m_mapObjectGrid.UpdateObjects(m_environment.GetGameTime());
}
