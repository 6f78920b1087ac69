/*
 * Searches a graph of nodes and links with one binary heap shared by all three searches. FindPath
 * and FindTargets take a new generation number, seed the heap through Open, then pop the cheapest
 * node and let Expand update its neighbours. FloodFill uses neither costs nor generations and
 * marks its progress with the island number itself. Each search pushes onto the heap without
 * clearing it first, so each must leave it empty on return.
 */
#include "navigation/AStarPathfinder.h"

#include <cmath>

namespace PathLib
{
    SMultiGoalRequest::SMultiGoalRequest(CPathNode* const* nodes, uint32_t count)
        : include(GraphFlags::ISLAND_INCLUDE), exclude(GraphFlags::ISLAND_EXCLUDE)
    {
        goals.Reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            goals.PushBack(nodes[i]);
    }

    void SMultiGoalRequest::TakeStart()
    {
        start = goals.Back();
        goals.PopBack();
        reached.PushBack(start);
    }

    // ---- The open list: a min-heap on the estimated total. Ties: a pushed
    // node passes ancestors of equal key; a sinking node moves only below a
    // strictly smaller child, the left one of two equal children.

    void CAStarPathfinder::SiftUp(uint32_t index)
    {
        // The node is held aside while larger ancestors move down into the gap, and is written
        // once at the end. From index 5 the parents tried are 2 and then 0.
        CPathNode* node = m_open[index];
        while (index > 0)
        {
            const uint32_t parent = (index - 1) / 2;
            if (node->estimatedTotal > m_open[parent]->estimatedTotal)
                break;
            m_open[index] = m_open[parent];
            index = parent;
        }
        m_open[index] = node;
    }

    // Mirror of SiftUp: the gap moves down as smaller children move up. Index 2 has children 5 and
    // 6; with a count of 6 only the left one exists, which is why the right one is tested against
    // the count first.
    void CAStarPathfinder::SiftDown(uint32_t index)
    {
        const uint32_t count = m_open.Count();
        CPathNode* node = m_open[index];
        for (;;)
        {
            const uint32_t left = index * 2 + 1;
            if (left >= count)
                break;
            uint32_t child = left;
            if (left + 1 < count && m_open[left + 1]->estimatedTotal < m_open[left]->estimatedTotal)
                child = left + 1;
            if (!(m_open[child]->estimatedTotal < node->estimatedTotal))
                break;
            m_open[index] = m_open[child];
            index = child;
        }
        m_open[index] = node;
    }

    void CAStarPathfinder::Push(CPathNode* node)
    {
        m_open.PushBack(node);
        SiftUp(m_open.Count() - 1);
    }

    CPathNode* CAStarPathfinder::Pop()
    {
        CPathNode* top = m_open[0];
        // The last element fills the root and sinks to its place. With a single element this
        // copies it onto itself, and the heap is then empty, so there is nothing to sink. The heap
        // must not be empty on entry.
        m_open[0] = m_open.Back();
        m_open.PopBack();
        if (!m_open.Empty())
            SiftDown(0);
        return top;
    }

    void CAStarPathfinder::Improve(CPathNode* node)
    {
        // Nodes do not record their place in the heap, so it is found by a linear scan, whose cost
        // grows with the open list.
        for (uint32_t i = 0; i < m_open.Count(); ++i)
        {
            if (m_open[i] != node)
                continue;
            if (i > 0 && m_open[(i - 1) / 2]->estimatedTotal > node->estimatedTotal)
            {
                // Up while the parent is strictly greater.
                while (i > 0 && m_open[(i - 1) / 2]->estimatedTotal > node->estimatedTotal)
                {
                    m_open[i] = m_open[(i - 1) / 2];
                    i = (i - 1) / 2;
                }
                m_open[i] = node;
            }
            else
                SiftDown(i);
            return;
        }
        // Expanded already: open it again.
        Push(node);
    }

    void CAStarPathfinder::Open(CPathNode* start, uint32_t g)
    {
        // The null predecessor ends the chain that FindPath walks back. The estimate can be 0
        // rather than the real distance because the start is alone in the heap and is popped first
        // whatever its key.
        start->predecessor = nullptr;
        start->costSoFar = 0.0f;
        start->estimatedTotal = 0.0f;
        start->searchGeneration = g;
        Push(start);
    }

    template <typename Heuristic>
    void CAStarPathfinder::Expand(CPathNode* node, uint32_t include, uint32_t exclude, uint32_t g, Heuristic&& h)
    {
        for (CPathLink* link : node->links)
        {
            if (!link->Admits(include, exclude))
                continue;
            CPathNode* next = link->Other(node);
            // The cost of reaching the neighbour through this node: with 4 so far, a link cost of
            // 2 and an extra cost of 1 it is 7.
            const float cost = (link->extraCost + link->cost) + node->costSoFar;
            if (next->searchGeneration == g)
            {
                // An equal cost does not replace the known route, so the first route found at a
                // given cost is kept.
                if (cost >= next->costSoFar)
                    continue;
                next->costSoFar = cost;
                next->predecessor = node;
                // The new total must be stored before Improve, which compares the node's key with
                // its neighbours in the heap.
                next->estimatedTotal = h(next) + cost;
                Improve(next);
            }
            else
            {
                // First touch in this search: whatever the node holds is left from an earlier one
                // and is overwritten, which spares a reset of the whole graph.
                next->searchGeneration = g;
                next->costSoFar = cost;
                next->predecessor = node;
                next->estimatedTotal = h(next) + cost;
                Push(next);
            }
        }
    }

    bool CAStarPathfinder::FindPath(SPathRequest& request)
    {
        const uint32_t g = ++m_generation;
        CPathNode* goal = request.goal;
        goal->goalGeneration = int32_t(g);
        Open(request.start, g);
        const Vec3 goalPosition = goal->position;
        auto h = [&](const CPathNode* n) { return (n->position - goalPosition).Length(); };
        while (!m_open.Empty())
        {
            CPathNode* node = Pop();
            // The goal is tested when popped, not when first touched, so a cheaper route found in
            // between can still replace its predecessor. When start and goal are the same node,
            // the path is that one node.
            if (uint32_t(node->goalGeneration) == g)
            {
                m_chain.Clear();
                for (CPathNode* at = node; at != nullptr; at = at->predecessor)
                    m_chain.PushBack(at);
                const uint32_t n = m_chain.Count();
                request.path.Resize(n);
                // The chain runs from goal to start, so it is copied backwards: with three nodes,
                // path[0] takes m_chain[2].
                for (uint32_t i = 0; i < n; ++i)
                    request.path[i] = m_chain[n - 1 - i];
                // Nodes still waiting are dropped, or the next search would pop them as its own.
                m_open.Clear();
                return true;
            }
            Expand(node, request.include, request.exclude, g, h);
        }
        return false;
    }

    void CAStarPathfinder::FloodFill(const SFloodRequest& request)
    {
        // The island number doubles as the visited mark. It is set before a node is pushed, so no
        // node enters the heap twice, and the flood does not pass through nodes that already carry
        // it. The heap still orders by totals left from earlier searches, which affects the
        // visiting order but not the result.
        const int16_t island = request.start->island;
        Push(request.start);
        while (!m_open.Empty())
        {
            CPathNode* node = Pop();
            for (CPathLink* link : node->links)
            {
                if (!link->Admits(request.include, request.exclude))
                    continue;
                CPathNode* next = link->Other(node);
                if (next->island != island)
                {
                    next->island = island;
                    Push(next);
                }
            }
        }
        m_open.Clear();
    }

    bool CAStarPathfinder::FindTargets(SMultiGoalRequest& request)
    {
        // The start leaves the goals before the rest are stamped, so popping it first does not
        // count as reaching a goal.
        request.TakeStart();
        const uint32_t g = ++m_generation;
        for (CPathNode* goal : request.goals)
            goal->goalGeneration = int32_t(g);
        Open(request.start, g);
        const bool planar = request.hasTarget;
        const Vec2 target = request.target;
        auto h = [&](const CPathNode* n) {
            if (!planar)
                return 0.0f;
            const float dx = n->position.x - target.x;
            const float dy = n->position.y - target.y;
            return std::sqrt(dx * dx + dy * dy);
        };
        while (!m_open.Empty())
        {
            CPathNode* node = Pop();
            if (uint32_t(node->goalGeneration) == g)
            {
                request.reached.PushBack(node);
                TGraphArray<CPathNode*>& goals = request.goals;
                // The last goal can be dropped without a search or moving others, so it is tried
                // before the scan.
                if (goals.Back() == node)
                    goals.PopBack();
                else
                    for (uint32_t i = 0; i < goals.Count(); ++i)
                        if (goals[i] == node)
                        {
                            goals.RemoveAt(i);
                            break;
                        }
                // A cheaper route may push this node again later; with the stamp gone it is then
                // expanded without being collected twice.
                node->goalGeneration = -1;
                if (goals.Empty())
                {
                    m_open.Clear();
                    return true;
                }
            }
            // A reached goal is expanded like other nodes, because further goals may be reachable
            // only through it.
            Expand(node, request.include, request.exclude, g, h);
        }
        return false;
    }
}
