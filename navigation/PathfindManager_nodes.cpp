// Waypoint node searches: the nearest node of a graph's node tree that a
// predicate accepts (the tree's nearest search: 3-D distances, strictly
// closer wins, ties keep the node met first), the hidden-ring box
// collection, and the line bisection that turns a reachable node into the
// farthest reachable point towards a target.

#include "navigation/PathfindManager.h"

#include "navigation/WaypointGraph.h"

#include <cfloat>
#include <cmath>

namespace PathLib
{
    namespace
    {
        // The masks of a request: every include bit, no exclude bit.
        bool Usable(const CPathNode& node, const CPathfindData& data)
        {
            return (node.flags & data.excludeMask) == 0 && (node.flags & data.includeMask) == data.includeMask;
        }

        // The nearest node within radius (FLT_MAX: any distance) that the
        // predicate accepts; null without tree or node.
        template <typename Predicate>
        CPathNode* Nearest(CWaypointGraph* graph, const Vec3& point, float radius, Predicate&& accept)
        {
            if (graph == nullptr || graph->Tree() == nullptr)
                return nullptr;
            CPathNode* const* found =
                graph->Tree()->FindNearest(point, radius, [&](CPathNode* node) { return accept(*node); });
            return found != nullptr ? *found : nullptr;
        }

        // A search radius whose square is at least FLT_MAX: nothing is too far.
        constexpr float kUnlimited = 1.8446744e19f;
    }

    CPathNode* CPathfindManager::FindReachableNode(const Vec3& point, CPathfindData& data, int16_t island)
    {
        CNavmesh& navmesh = *m_navmesh;
        return Nearest(GraphOf(data), point, kNodeSearchRadius, [&](const CPathNode& node) {
            return (island <= 0 || node.island == island) && Usable(node, data) &&
                   navmesh.TestLine(point, node.position, data.radius, data.testFlags);
        });
    }

    CPathNode* CPathfindManager::FindStartNode(const Vec3& point, CPathfindData& data)
    {
        return FindReachableNode(point, data, 0);
    }

    CPathNode* CPathfindManager::FindIslandNode(const Vec3& point, CPathfindData& data, int16_t island, float limit)
    {
        return Nearest(GraphOf(data), point, limit >= 0.0f ? limit : kUnlimited,
                       [island](const CPathNode& node) { return node.island == island; });
    }

    CPathNode* CPathfindManager::FindIslandNodeWithinReach(const Vec3& target, CPathfindData& data, int16_t island,
                                                           float reach)
    {
        CNavmesh& navmesh = *m_navmesh;
        const float reachSquared = reach * reach;
        return Nearest(GraphOf(data), target, reach + 10.0f, [&](const CPathNode& node) {
            if (node.island != island)
                return false;
            const float d2 = (node.position - target).LengthSq();
            if (d2 < reachSquared)
                return true;
            // The point at the reach from the target, towards the node.
            const Vec3 edge = target + (node.position - target) * (reach / std::sqrt(d2));
            return navmesh.TestLine(node.position, edge, data.radius, data.testFlags);
        });
    }

    uint32_t CPathfindManager::CollectHiddenRing(CWaypointGraph& graph, int16_t island, const Vec3& centre,
                                                 const Vec3& agent, float inner, float outer, CPathNode** out)
    {
        if (graph.Tree() == nullptr)
            return 0;
        CNavmesh& navmesh = *m_navmesh;
        const Vec3 mirror = centre * 2.0f - agent;
        const float innerSquared = inner * inner;
        const float outerSquared = outer * outer;
        const Vec3 extent(outer, outer, outer);
        uint32_t count = 0;
        graph.Tree()->VisitBox(centre - extent, centre + extent, [&](CPathNode* node) {
            const float d2 = (node->position - centre).LengthSq();
            if (node->island == island && innerSquared < d2 && d2 < outerSquared &&
                d2 < (node->position - mirror).LengthSq() && !navmesh.TestLine(node->position, centre, 0.0f, 0))
                out[count++] = node;
            // The record's room is the bound.
            return count < kMaxRingNodes;
        });
        return count;
    }

    Vec3 CPathfindManager::LineBisection(CNavmesh& navmesh, Vec3 reachable, Vec3 target, const Vec3& origin,
                                         float radius, uint32_t testFlags, float stopSquared)
    {
        while ((target - reachable).LengthSq() > stopSquared)
        {
            const Vec3 middle = (reachable + target) * 0.5f;
            // Halving stops once the span cannot shrink in floats.
            if (middle == reachable || middle == target)
                break;
            if (navmesh.TestLine(origin, middle, radius, testFlags))
                reachable = middle;
            else
                target = middle;
        }
        return reachable;
    }
}
