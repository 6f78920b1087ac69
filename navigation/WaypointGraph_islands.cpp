// Islands (connected components for the graph's agent size) and the
// run-time re-tests of links' wide marks as occluders and meta connections
// come and go.

#include "core/Geometry2D.h"
#include "navigation/Navmesh.h"
#include "navigation/WaypointGraph.h"

#include <cstdint>

namespace PathLib
{
    namespace
    {
        // Lies below zero on purpose: the tests for "island <= 0" then treat a node that is no
        // longer excluded as unnumbered and give it a fresh number.
        constexpr int16_t kExcludedIsland = -1;
        constexpr int16_t kMaxIsland = INT16_MAX;
    }

    // The request carries the node but no number, so callers must set node->island before the
    // flood.
    void CWaypointGraph::FloodFrom(CPathNode* node)
    {
        m_searcher->FloodFill({node, GraphFlags::ISLAND_INCLUDE, GraphFlags::ISLAND_EXCLUDE});
    }

    int16_t CWaypointGraph::NextIsland()
    {
        // Only a whole numbering can get here at the limit (UpdateIslands
        // renumbers from scratch before it could): the remaining components
        // then share the last number, and a search between them fails
        // instead of being refused up front.
        if (m_lastIsland < kMaxIsland)
            ++m_lastIsland;
        return m_lastIsland;
    }

    // Does its work once and then returns at once while tracking is on. Nodes that already hold a
    // positive number keep it.
    void CWaypointGraph::ComputeIslands()
    {
        if (m_islandTracking)
            return;
        for (CPathNode& node : m_nodes)
        {
            if (node.IsIslandExcluded())
                node.island = kExcludedIsland;
            else if (node.island <= 0)
            {
                // The flood gives the number to the nodes it reaches, so the loop passes over them
                // later and a component takes one number, not one per node.
                node.island = NextIsland();
                FloodFrom(&node);
            }
        }
        m_islandTracking = true;
    }

    // All numbers are zeroed in a pass of their own first: a node with an old positive number
    // would otherwise look done and be skipped. Counting restarts at 1, so the first number given
    // out is 2.
    void CWaypointGraph::RenumberAllIslands()
    {
        ForEachNode([](CPathNode& node) { node.island = 0; });
        m_lastIsland = 1;
        ForEachNode([&](CPathNode& node) {
            if (node.IsIslandExcluded())
                node.island = kExcludedIsland;
            else if (node.island <= 0)
            {
                node.island = NextIsland();
                FloodFrom(&node);
            }
        });
        // Every node has just been numbered afresh, so no pending change is left to handle.
        m_dirty.Clear();
    }

    // Repairs the numbering around the dirty nodes only. Each round searches from one dirty node
    // to the others, joins those it reaches under one number, and gives a new number to those that
    // share it without being reached. For example, A and B hold 5, C holds 7, and 7 is the last
    // number. If the search from A reaches only C, C takes 5; then A's component is renumbered 8
    // and B's 9.
    void CWaypointGraph::UpdateIslands()
    {
        if (m_dirty.Empty())
            return;
        for (uint32_t i = 0; i < m_dirty.Count();)
        {
            if (m_dirty[i]->IsIslandExcluded())
            {
                m_dirty[i]->island = kExcludedIsland;
                // i stays put, because another node now fills this place.
                m_dirty.RemoveAt(i);
            }
            else
                ++i;
        }
        // An update takes at most one new number per dirty node and one for
        // the start: renumber everything when that could pass the i16 limit
        // (numbers are only ever compared, never stored).
        if (int32_t(m_lastIsland) + int32_t(m_dirty.Count()) + 1 > kMaxIsland)
        {
            RenumberAllIslands();
            return;
        }
        while (!m_dirty.Empty())
        {
            // A lone node has no other dirty node to be compared with, so a positive number is
            // kept and only an unnumbered node is flooded.
            if (m_dirty.Count() == 1)
            {
                CPathNode* node = m_dirty[0];
                if (node->island <= 0)
                {
                    node->island = NextIsland();
                    FloodFrom(node);
                }
                m_dirty.Clear();
                break;
            }
            SMultiGoalRequest request(m_dirty.Data(), m_dirty.Count());
            m_searcher->FindTargets(request);
            // The first entry is read without looking at the count, so the search must list at
            // least its start.
            CPathNode* start = request.reached[0];
            if (start->island <= 0)
                start->island = NextIsland();
            const int16_t b = start->island;
            // Begins at 1 because the start already holds b. The start is not unmarked here; if
            // still listed, it is handled by the loop below.
            for (uint32_t r = 1; r < request.reached.Count(); ++r)
            {
                CPathNode* node = request.reached[r];
                if (node->island != b)
                {
                    // The number is set before the flood, which spreads it over the region that
                    // was joined.
                    node->island = b;
                    FloodFrom(node);
                }
                UnmarkDirty(node);
            }
            for (uint32_t i = 0; i < m_dirty.Count();)
            {
                CPathNode* node = m_dirty[i];
                // A node with another number has no clash with this component and waits for a
                // later round.
                if (node->island != b)
                {
                    ++i;
                    continue;
                }
                // A listed node that holds b without having been reached is cut off from the
                // start's component, and two separate components must not share a number.
                const int16_t c = NextIsland();
                node->island = c;
                FloodFrom(node);
                m_dirty.RemoveAt(i);
                for (uint32_t later = i; later < m_dirty.Count();)
                {
                    // The flood has just reached these nodes, so they belong to the same
                    // component; left in the list, they would cost more searches.
                    if (m_dirty[later]->island == c)
                        m_dirty.RemoveAt(later);
                    else
                        ++later;
                }
            }
        }
    }

    // Sets or clears the wide mark from a line test at the agent's radius and reports whether the
    // mark changed. Both ends must be set, as they are read unchecked.
    bool CWaypointGraph::RetestLink(CPathLink* link)
    {
        const uint32_t before = link->flags;
        const bool clear = m_navmesh->TestLine(link->a->position, link->b->position, m_agentRadius,
                                               LayerFlag() | CNavmesh::NO_ENDPOINT);
        if (clear)
            link->flags |= GraphFlags::WIDE;
        else
            link->flags &= ~GraphFlags::WIDE;
        return link->flags != before;
    }

    // Marks both ends dirty even when the mark stays as it was, unlike UpdateLinksInBox, which
    // does so only on a change.
    void CWaypointGraph::UpdateLink(CPathLink* link)
    {
        RetestLink(link);
        MarkDirty(link->a);
        MarkDirty(link->b);
    }

    void CWaypointGraph::UpdateNodeLinks(CPathNode* node)
    {
        uint32_t wide = 0;
        for (CPathLink* link : node->links)
        {
            if ((link->flags & GraphFlags::NOT_RETESTED) == 0)
                UpdateLink(link);
            // Links that are not re-tested still count here: the node ends up wide if at least one
            // of its links is, and a node without links loses the mark.
            wide |= link->flags & GraphFlags::WIDE;
        }
        node->flags = (node->flags & ~GraphFlags::WIDE) | wide;
    }

    // Re-tests the links that pass through a changed box. The caller's box is altered: it comes
    // back grown by the agent's radius sideways and lowered by 2.
    void CWaypointGraph::UpdateLinksInBox(Vec3& boxMin, Vec3& boxMax)
    {
        SNodeBoxQuery query;
        // Taken from the box before it grows, and much wider, because a link can cross the box
        // while both its ends lie outside.
        query.boxMin = boxMin - Vec3{10.0f, 10.0f, 2.0f};
        query.boxMax = boxMax + Vec3{10.0f, 10.0f, 2.0f};
        boxMin.x -= m_agentRadius;
        boxMin.y -= m_agentRadius;
        boxMin.z -= 2.0f;
        boxMax.x += m_agentRadius;
        boxMax.y += m_agentRadius;
        if (m_tree)
            m_tree->QueryBox(query.boxMin, query.boxMax, query.result);
        const Vec2 rectMin{boxMin.x, boxMin.y};
        const Vec2 rectMax{boxMax.x, boxMax.y};
        TGraphArray<CPathLink*> links;
        for (CPathNode* s : query.result)
        {
            // A copy: the re-tests must not see the list change under them.
            links = s->links;
            bool changed = false;
            for (CPathLink* link : links)
            {
                if (link->flags & GraphFlags::NOT_RETESTED)
                    continue;
                CPathNode* o = link->Other(s);
                if (o == nullptr)
                    continue;
                const float low = s->position.z < o->position.z ? s->position.z : o->position.z;
                const float high = s->position.z < o->position.z ? o->position.z : s->position.z;
                // With a lowered bottom of -2, a link from -5 to -3.5 counts, since -3.5 + 2
                // reaches -1.5, but one from -5 to -4.5 only reaches -2.5 and is skipped. A link
                // wholly above the top is skipped too.
                const bool inHeight =
                    (low >= boxMin.z && low <= boxMax.z) || (low < boxMin.z && high + 2.0f >= boxMin.z);
                if (!inHeight || !SegmentIntersectsRect2D({s->position.x, s->position.y},
                                                          {o->position.x, o->position.y}, rectMin, rectMax))
                    continue;
                if (RetestLink(link))
                {
                    changed = true;
                    // The far end must be marked now: when its own turn comes, the re-test finds
                    // the mark already right and reports no change.
                    MarkDirty(o);
                }
            }
            if (changed)
            {
                uint32_t wide = 0;
                for (const CPathLink* link : s->links)
                    wide |= link->flags & GraphFlags::WIDE;
                s->flags = (s->flags & ~GraphFlags::WIDE) | wide;
                MarkDirty(s);
            }
        }
        // Rises on each call, even when no link changed.
        ++m_changeStamp;
    }

    // Links the node to nodes of other sets within reach and returns how many links were made, at
    // most limit. Candidates are taken in the tree's order, not nearest first.
    uint32_t CMetalinkNodeSet::ConnectNode(CNavmesh& navmesh, CWaypointGraph& graph, CPathNode* node, uint32_t limit)
    {
        uint32_t made = 0;
        if (graph.Tree() == nullptr || limit == 0)
            return 0;
        // A local list: the search may run for several graphs at once.
        TGraphArray<CPathNode*> candidates;
        const Vec3 reach{kConnectReach, kConnectReach, kConnectReach};
        graph.Tree()->QueryBox(node->position - reach, node->position + reach, candidates);
        for (CPathNode* candidate : candidates)
        {
            // The whole 16-bit set id: a mask of 0x7FFF would miss this
            // set's own nodes once ids pass 0x7FFF.
            if ((candidate->id >> 16) == SetId())
                continue;
            // Tested at the agent's radius, which is why the new link can be marked wide straight
            // away.
            if (!navmesh.TestLine(node->position, candidate->position, graph.AgentRadius(), 0))
                continue;
            CreateLink(graph, node, candidate, GraphFlags::WIDE, -1.0f);
            if (++made == limit)
                break;
        }
        return made;
    }
}
