// QPhysic's point queries for an agent: the navigation manager's
// accessibility queries with the NPC's path-finding data and position.
#include "script/api/ScriptApiAgentNatives.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/SteeringAgent.h"
#include "core/Vec2.h"
#include "navigation/PathfindManager.h"
#include "script/api/ScriptAgentRegistry.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiFiniteCheck.h"
#include "script/api/ScriptApiState.h"
#include "world/Trigger.h"

#include <cmath>
#include <cstdio>

namespace
{
// Shared answer of the queries that return a point, whether Begin refused the call or the search
// found nothing, so a script has one value to test for both.
const Vec3 kFailurePoint(0.0f, 0.0f, 0.0f);

// The navigation manager and the NPC's path-finding data, or false (no
// manager, no NPC, or a refused point).
struct SQuery
{
    // Both pointers may be used only after Begin has returned true; they are borrowed from the
    // manager and the agent for the length of one query.
    PathLib::CPathfindManager* pathfinder = nullptr;
    CSteeringAgent* data = nullptr;
    Vec3 position;
};
// Common gate of the queries below. It only tests x, y and z and does not store them, so a caller
// without a point passes zeros, and one with plain settings can send those through the same test.
bool Begin(const char* native, CMoveAgent* agent, float x, float y, float z, SQuery& out)
{
    CAgentsManager* manager = CurrentAgentsManager();
    // The manager is tested before the point because the warning below is reported through its
    // environment. A missing manager or agent is refused silently.
    if (manager == nullptr || agent == nullptr)
        return false;
    if (!AreFinite(x, y, z))
    {
        // The longest native name passed in this file has 38 characters, which gives 85 with the
        // fixed text, so 112 leaves room. A longer name would be cut off by snprintf, not overrun
        // the buffer.
        char text[112];
        std::snprintf(text, sizeof(text), "QPhysic.%s: the point is not finite; nothing done", native);
        manager->GetEnvironment().Warning(text);
        return false;
    }
    // An agent without a steering agent has no path-finding data to search with, so it ends here
    // without a warning.
    out.data = SteeringAgentOf(agent);
    if (out.data == nullptr)
        return false;
    out.pathfinder = &manager->GetPathfinder();
    // The position is read once, when the query begins, and serves as the agent's place for the
    // whole search.
    out.position = agent->GetPosition();
    return true;
}

// Filter for a vertical cylinder around (x, y): height is ignored, so a point on another floor
// passes when it is horizontally close enough.
class CRangeAcceptor final : public PathLib::CPathfindManager::CNodeAcceptor
{
public:
    // Keeping the squared radius spares Accept a square root per candidate. With radius 5 it holds
    // 25, and a point 3 and 4 away also gives 25, which the strict comparison refuses.
    CRangeAcceptor(float x, float y, float radius) : m_x(x), m_y(y), m_radiusSq(radius * radius) {}
    bool Accept(const Vec3& p) override
    {
        const float dx = p.x - m_x;
        const float dy = p.y - m_y;
        return dx * dx + dy * dy < m_radiusSq;
    }

private:
    float m_x, m_y, m_radiusSq;
};

// Filter for the inside of a zone. It holds a reference, so the zone must outlive the acceptor;
// here both last for a single search call.
class CZoneAcceptor final : public PathLib::CPathfindManager::CNodeAcceptor
{
public:
    explicit CZoneAcceptor(const CAreaTrigger& zone) : m_zone(zone) {}
    bool Accept(const Vec3& p) override
    {
        const AABB& box = m_zone.GetBounds();
        // The box is tested first, edges included, and is the only limit on height, since the
        // polygon test sees just x and y. It also spares the polygon test for points outside the
        // box.
        return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z &&
               p.z <= box.max.z && m_zone.ContainsPoint2D(Vec2(p.x, p.y));
    }

private:
    const CAreaTrigger& m_zone;
};
} // namespace

bool PhysicIsOnNavgraph(CMoveAgent* agent)
{
    SQuery q;
    // There is no script point here, so zeros pass the finite check and the agent's own position
    // is what gets tested.
    return Begin("IsOnNavgraph", agent, 0.0f, 0.0f, 0.0f, q) && q.pathfinder->IsOnNavgraph(*q.data, q.position);
}

Vec3 PhysicGetClosestPathPoint(CMoveAgent* agent, float distance)
{
    SQuery q;
    Vec3 out;
    // The distance travels in the x slot of the finite check, so a NaN or infinite distance is
    // refused before the search.
    if (Begin("GetClosestPathPoint", agent, distance, 0.0f, 0.0f, q) &&
        q.pathfinder->GetClosestPathPoint(*q.data, q.position, distance, out))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetClosestAccessiblePosition(CMoveAgent* agent, float x, float y, float z, float limit)
{
    SQuery q;
    Vec3 out;
    if (Begin("GetClosestAccessiblePosition", agent, x, y, z, q) &&
        q.pathfinder->GetClosestAccessiblePosition(*q.data, q.position, Vec3(x, y, z), limit, out, false))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetClosestAccessibleRandomizedPosition(CMoveAgent* agent, float x, float y, float z, float limit,
                                                  float scatter, float step)
{
    SQuery q;
    Vec3 out;
    if (Begin("GetClosestAccessibleRandomizedPosition", agent, x, y, z, q) &&
        q.pathfinder->GetClosestAccessibleRandomizedPosition(*q.data, q.position, Vec3(x, y, z), limit, scatter, step,
                                                             out))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetRandomAccessiblePointInRange(CMoveAgent* agent, float x, float y, float z, float radius,
                                           float searchRadius)
{
    SQuery q;
    Vec3 out;
    if (!Begin("GetRandomAccessiblePointInRange", agent, x, y, z, q))
        return kFailurePoint;
    // The acceptor is built in every case but handed over only for a positive radius. With zero, a
    // negative value or NaN the candidates are bounded by searchRadius alone.
    CRangeAcceptor acceptor(x, y, radius);
    if (q.pathfinder->GetRandomAccessiblePoint(*q.data, q.position, Vec3(x, y, z), searchRadius, out,
                                               radius > 0.0f ? &acceptor : nullptr))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetRandomAccessiblePointNotVisibleFrom(CMoveAgent* agent, float x, float y, float z, float minDistance,
                                                  float maxDistance)
{
    SQuery q;
    Vec3 out;
    if (Begin("GetRandomAccessiblePointNotVisibleFrom", agent, x, y, z, q) &&
        q.pathfinder->GetRandomPointNotVisibleFrom(*q.data, q.position, Vec3(x, y, z), minDistance, maxDistance, out))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetRandomAccessiblePointInTrigger(CMoveAgent* agent, CAreaTrigger* zone)
{
    SQuery q;
    Vec3 out;
    // The zone is tested before Begin because its bounds are read right after it.
    if (zone == nullptr || !Begin("GetRandomAccessiblePointInTrigger", agent, 0.0f, 0.0f, 0.0f, q))
        return kFailurePoint;
    const AABB& box = zone->GetBounds();
    const Vec3 centre((box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f, (box.min.z + box.max.z) * 0.5f);
    const float dx = box.max.x - box.min.x;
    const float dy = box.max.y - box.min.y;
    CZoneAcceptor acceptor(*zone);
    // Half the horizontal diagonal makes the search circle reach the corners of the box: a box of
    // 6 by 8 has a diagonal of 10 and is searched with radius 5. The circle also covers ground
    // outside the zone, which the acceptor removes.
    if (q.pathfinder->GetRandomAccessiblePoint(*q.data, q.position, centre, 0.5f * std::sqrt(dx * dx + dy * dy), out,
                                               &acceptor))
        return out;
    return kFailurePoint;
}

Vec3 PhysicGetAccessiblePointAroundPeremiter(CMoveAgent* agent, int32_t targetId, float radius, float chord, float c)
{
    SQuery q;
    Vec3 out;
    // Three plain settings go through the finite check in place of a point, so its warning speaks
    // of a point when one of them is not finite.
    if (!Begin("GetAccessiblePointAroundPeremiter", agent, radius, chord, c, q))
        return kFailurePoint;
    CAgentsManager* manager = CurrentAgentsManager();
    // The target only has to be listed in the world; unlike the asking agent it needs no steering
    // agent, since just its position is used.
    const CMoveAgent* target = CScriptAgentRegistry::FindInWorld(manager->GetEnvironment().GetWorld(), targetId);
    if (target == nullptr)
        return kFailurePoint;
    // The order differs from the script's: chord goes before the target's position and radius
    // after it. Swapping them would still compile, as both are floats.
    if (q.pathfinder->GetPointAroundPerimeter(*q.data, q.position, chord, target->GetPosition(), radius, out, c))
        return out;
    return kFailurePoint;
}
