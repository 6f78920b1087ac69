// Accessibility queries: where an NPC could go. Each takes the NPC's path
// data (radius, masks, test flags, graph) and position, starts from the
// NPC's start node (the reachable node within 20 units) where it needs an
// island, and draws from the global random generator in a fixed order.

#include "navigation/PathfindManager.h"

#include "core/Random.h"
#include "navigation/WaypointGraph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace PathLib
{
    namespace
    {
        constexpr float kTwoPi = 6.2831853f;
        // Each component of a diagonal nudge: 0.7071 squared twice adds up to 1, so diagonal steps
        // are one unit long like the axis steps.
        constexpr float kNudgeDiagonal = 0.70710677f;
        // The nudge step's eight directions.
        const Vec2 kNudges[8] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1},
                                 {kNudgeDiagonal, kNudgeDiagonal},  {-kNudgeDiagonal, kNudgeDiagonal},
                                 {kNudgeDiagonal, -kNudgeDiagonal}, {-kNudgeDiagonal, -kNudgeDiagonal}};
    }

    // Null when the position itself fails the location test; the node search runs only after that
    // test passes. Callers read the island from the returned node.
    CPathNode* CPathfindManager::FindStandingStartNode(CPathfindData& data, const Vec3& position)
    {
        return TestDataLocation(data, position, -1) ? FindStartNode(position, data) : nullptr;
    }

    bool CPathfindManager::IsOnNavgraph(CPathfindData& data, const Vec3& position)
    {
        if (!TestDataLocation(data, position, data.ownerId))
            return false;
        return FindStartNode(position, data) != nullptr;
    }

    // Any node of the graph qualifies, whatever its island, flags or line of sight, so the result
    // is near but not necessarily reachable. The negated comparison turns away zero, negative and
    // NaN distances alike, and out is written only on success.
    bool CPathfindManager::GetClosestPathPoint(CPathfindData& data, const Vec3& position, float distance, Vec3& out)
    {
        CWaypointGraph* graph = GraphOf(data);
        if (graph == nullptr || graph->Tree() == nullptr || !(distance > 0.0f))
            return false;
        CPathNode* const* found = graph->Tree()->FindNearest(position, distance, [](CPathNode*) { return true; });
        if (found == nullptr)
            return false;
        out = (*found)->position;
        return true;
    }

    // Works in two stages: the node nearest the target on the NPC's own island, then, unless
    // nodeOnly is set, a bisection from that node towards the target. A negative limit lifts the
    // distance bound of the node search.
    bool CPathfindManager::GetClosestAccessiblePosition(CPathfindData& data, const Vec3& position,
                                                        const Vec3& target, float limit, Vec3& out, bool nodeOnly)
    {
        CPathNode* start = FindStartNode(position, data);
        if (start == nullptr)
            return false;
        // The search is centred on the target, not on the NPC; sharing the start node's island is
        // what ties the result to the NPC.
        CPathNode* node = FindIslandNode(target, data, start->island, limit);
        if (node == nullptr)
            return false;
        if (nodeOnly)
            out = node->position;
        else
            out = LineBisection(*m_navmesh, node->position, target, node->position, data.radius, data.testFlags, 0.25f);
        return true;
    }

    // Target is taken by value because jitter moves it before the search. The number of random
    // draws depends on the arguments: two for jitter, then one more for the nudge, and that last
    // one only once a node has been found.
    bool CPathfindManager::GetClosestAccessibleRandomizedPosition(CPathfindData& data, const Vec3& position,
                                                                  Vec3 target, float limit, float jitter, float nudge,
                                                                  Vec3& out)
    {
        CMersenneTwister& random = GetGlobalRandom();
        if (jitter > 0.0f)
        {
            // Jitter is a fraction of the horizontal distance from NPC to target: at 400 units and
            // a jitter of 0.1 the target shifts by up to 40 units. Height stays as it was. The
            // radius is drawn before the angle, and swapping them would change the results for a
            // given generator state.
            const float dx = target.x - position.x, dy = target.y - position.y;
            const float r = random.RandomFloat() * std::sqrt(dx * dx + dy * dy) * jitter;
            const float angle = random.RandomFloat() * kTwoPi;
            target.x += -std::sin(angle) * r;
            target.y += std::cos(angle) * r;
        }
        // The size of nudge is not used, only whether it is above zero. Without it the bisected
        // point is the answer; with it the search asks for the bare node position, which the step
        // below then moves.
        if (!(nudge > 0.0f))
            return GetClosestAccessiblePosition(data, position, target, limit, out, false);
        if (!GetClosestAccessiblePosition(data, position, target, limit, out, true))
            return false;
        // A random first direction, then the rest of the table in order with wrap-around: a start
        // of 6 tries 6, 7, 0, 1 and on to 5. Each direction is tried at most once, and if all are
        // blocked out keeps the node's position and the call still succeeds.
        const int32_t first = random.RandomRange(0, 7);
        for (int32_t step = 0; step < 8; ++step)
        {
            const Vec2& d = kNudges[(first + step) % 8];
            const Vec3 candidate(out.x + d.x, out.y + d.y, out.z);
            if ((data.testFlags & CREATURE_TESTS) != 0 && m_creatureCollisions != nullptr)
                m_creatureCollisions->TestLine(out, candidate, data.radius, data.ownerId);
            if (m_navmesh->TestLine(out, candidate, data.radius, data.testFlags))
            {
                out = candidate;
                break;
            }
        }
        return true;
    }

    // Picks a random spot in the disc around centre and returns the nearest fitting node to it, so
    // the result is always a node position. The acceptor, when given, is asked last, after the
    // island and disc checks.
    bool CPathfindManager::GetRandomAccessiblePoint(CPathfindData& data, const Vec3& position, const Vec3& centre,
                                                    float range, Vec3& out, CNodeAcceptor* acceptor)
    {
        CPathNode* start = FindStandingStartNode(data, position);
        if (start == nullptr)
            return false;
        const int16_t island = start->island;
        CMersenneTwister& random = GetGlobalRandom();
        const float angle = random.RandomFloat() * kTwoPi;
        // The radius is drawn evenly rather than by area, so query spots crowd towards the centre.
        const float r = random.RandomFloat() * range;
        const Vec3 query(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle), centre.z);
        // The graph cannot be null here, since the start node was found through the same graph.
        CWaypointGraph* graph = GraphOf(data);
        if (graph->Tree() == nullptr)
            return false;
        // The search circle is centred on the query spot and can stick out of the disc, hence the
        // second check against centre. With a range of 100 and a query 80 units out, a node 90
        // units further on would be 170 from the centre.
        const float discSquared = range * range;
        CPathNode* const* found = graph->Tree()->FindNearest(query, range, [&](CPathNode* node) {
            const float dx = node->position.x - centre.x, dy = node->position.y - centre.y;
            if (node->island != island || dx * dx + dy * dy > discSquared)
                return false;
            return acceptor == nullptr || acceptor->Accept(node->position);
        });
        if (found == nullptr)
            return false;
        out = (*found)->position;
        return true;
    }

    // Chooses among nodes between inner and outer from the point to hide from and without a clear
    // line to it. The island is the one at that point, not one looked up for the NPC.
    bool CPathfindManager::GetRandomPointNotVisibleFrom(CPathfindData& data, const Vec3& position, const Vec3& from,
                                                        float inner, float outer, Vec3& out)
    {
        if (!TestDataLocation(data, position, -1))
            return false;
        CPathNode* near = FindStartNode(from, data);
        if (near == nullptr)
            return false;
        CPathNode* collected[kMaxRingNodes];
        // The ring also drops nodes nearer to the NPC's mirror image than to the hiding centre.
        // With the centre at x 0 and the NPC at x 100, the mirror is at -100, so only nodes with x
        // above -50 remain.
        const uint32_t count = CollectHiddenRing(*GraphOf(data), near->island, from, position, inner, outer, collected);
        if (count == 0)
            return false;
        out = collected[GetGlobalRandom().RandomRange(0, int32_t(count) - 1)]->position;
        return true;
    }

    // Accepts a candidate only if a usable node of the island has a clear line to it. Out is left
    // alone on failure, so the caller can try its second point with the same variable.
    bool CPathfindManager::PlaceOnPerimeter(CPathfindData& data, const Vec3& candidate, int16_t island, Vec3& out)
    {
        CPathNode* node = FindReachableNode(candidate, data, island);
        if (node == nullptr)
            return false;
        float height = candidate.z;
        // Where the walk from the node fails, the target's height stands.
        m_navmesh->GetHeightAlong(candidate, node->position, height);
        out = Vec3(candidate.x, candidate.y, height);
        return true;
    }

    // Returns the squared gap left between the point and the closest spot reached, or FLT_MAX when
    // no island node lies within the limit; reached is not set in that case. The bisection is
    // coarser here, stopping within 4 units.
    float CPathfindManager::ReachTowards(CPathfindData& data, const Vec3& point, int16_t island, float limit,
                                         Vec3& reached)
    {
        CPathNode* node = FindIslandNode(point, data, island, limit);
        if (node == nullptr)
            return FLT_MAX;
        reached = LineBisection(*m_navmesh, node->position, point, node->position, data.radius, data.testFlags, 16.0f);
        return (reached - point).LengthSq();
    }

    bool CPathfindManager::GetPointAroundPerimeter(CPathfindData& data, const Vec3& position, float spacing,
                                                   const Vec3& target, float radius, Vec3& out, float limit)
    {
        CPathNode* start = FindStandingStartNode(data, position);
        if (start == nullptr)
            return false;
        const int16_t island = start->island;
        // The chord of length spacing on a circle of the radius, as an angle;
        // s past 1 (spacing below half the radius) would take the root of a
        // negative number.
        float s = spacing != 0.0f ? radius / (2.0f * spacing) : 1.0f;
        s = std::clamp(std::isnan(s) ? 1.0f : s, 0.0f, 1.0f);
        // Double-angle formulas: s is the sine of half the turn, so cosine and sine of the full
        // turn follow without trigonometric calls. An s of 0.5 gives 0.5 and 0.866, a turn of 60
        // degrees.
        const float cosine = 1.0f - 2.0f * s * s;
        const float sine = 2.0f * s * std::sqrt(1.0f - s * s);
        const Vec3 away = position - target;
        const float length = away.Length();
        // The direction from target to NPC, with +y standing in when both are at the same spot and
        // there is nothing to divide by.
        Vec2 u(0.0f, radius);
        if (length > 0.0f)
            u = Vec2(away.x * radius / length, away.y * radius / length);
        // The same turn applied both ways, so the two candidates lie on either side of the line
        // from target to NPC.
        const Vec3 k1(target.x + (u.x * cosine - u.y * sine), target.y + (u.x * sine + u.y * cosine), target.z);
        const Vec3 k2(target.x + (u.x * cosine + u.y * sine), target.y + (u.y * cosine - u.x * sine), target.z);

        // One random bit decides which side is tried first; the other is tested only if that one
        // fails.
        const bool k1First = (GetGlobalRandom().RandomU32() & 1u) != 0;
        const Vec3& first = k1First ? k1 : k2;
        const Vec3& second = k1First ? k2 : k1;
        if (PlaceOnPerimeter(data, first, island, out) || PlaceOnPerimeter(data, second, island, out))
            return true;

        // Neither point can be stood on directly, so both sides are approached as far as possible
        // and the smaller gap wins. A side without a node holds FLT_MAX and loses to any real gap;
        // equal gaps go to the second candidate.
        Vec3 reached1, reached2;
        const float left1 = ReachTowards(data, k1, island, limit, reached1);
        const float left2 = ReachTowards(data, k2, island, limit, reached2);
        if (left1 == FLT_MAX && left2 == FLT_MAX)
            return false;
        out = left1 < left2 ? reached1 : reached2;
        return true;
    }
}
