// The A* searcher: paths on small graphs as tables, costs against a
// Dijkstra reference on random graphs, multi-goal sweeps, stale stamps and
// long paths.

#include "WaypointFixtures.h"
#include "navigation/AStarPathfinder.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace
{
    using namespace navtest;
    using PathLib::SMultiGoalRequest;
    using PathLib::SPathRequest;

    std::vector<uint32_t> Ids(const PathLib::TGraphArray<CPathNode*>& nodes)
    {
        std::vector<uint32_t> ids;
        for (const CPathNode* n : nodes)
            ids.push_back(n->id);
        return ids;
    }

    float PathCost(const PathLib::TGraphArray<CPathNode*>& path, uint32_t include, uint32_t exclude)
    {
        float total = 0.0f;
        for (uint32_t i = 0; i + 1 < path.Count(); ++i)
        {
            float best = std::numeric_limits<float>::max();
            for (const CPathLink* l : path[i]->links)
                if (l->Other(path[i]) == path[i + 1] && l->Admits(include, exclude))
                    best = std::min(best, l->extraCost + l->cost);
            total += best;
        }
        return total;
    }

    // Plain Dijkstra over the same admission rule and costs.
    float Dijkstra(CWaypointGraph& graph, CPathNode* start, CPathNode* goal, uint32_t include, uint32_t exclude)
    {
        std::vector<float> dist(graph.NodeCount(), std::numeric_limits<float>::infinity());
        using Entry = std::pair<float, CPathNode*>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        dist[start->id] = 0.0f;
        open.push({0.0f, start});
        while (!open.empty())
        {
            auto [d, n] = open.top();
            open.pop();
            if (d > dist[n->id])
                continue;
            if (n == goal)
                return d;
            for (const CPathLink* l : n->links)
            {
                if (!l->Admits(include, exclude))
                    continue;
                CPathNode* o = l->Other(n);
                const float nd = (l->extraCost + l->cost) + d;
                if (nd < dist[o->id])
                {
                    dist[o->id] = nd;
                    open.push({nd, o});
                }
            }
        }
        return -1.0f;
    }

    // Small graphs: a square 0-1-2-3 around, a diagonal 0-2, and a far node 4.
    // Around the square both ways cost 2: node 3, pushed after node 1 with
    // the same f, passes it and is expanded first.
    //   3 --- 2
    //   |   / |
    //   0 --- 1      4
    TEST(AStarPathfinderTest, SmallGraphs)
    {
        struct SCase
        {
            const char* name;
            uint32_t start;
            uint32_t goal;
            uint32_t include;
            uint32_t exclude;
            void (*adjust)(CWaypointGraph&);
            std::vector<uint32_t> path; // empty: not found
        };
        auto none = [](CWaypointGraph&) {};
        const SCase cases[] = {
            {"start is goal", 1, 1, 4, 0x89, none, {1}},
            {"diagonal", 0, 2, 4, 0x89, none, {0, 2}},
            {"unreachable", 0, 4, 4, 0x89, none, {}},
            {"excluded diagonal", 0, 2, 4, 0x89, [](CWaypointGraph& g) { g.Link(4).flags |= 0x80; }, {0, 3, 2}},
            {"include bit lacking", 0, 2, 4 | 0x20, 0, [](CWaypointGraph& g) { g.Link(1).flags |= 0x20; }, {}},
            {"include bit present", 0, 2, 4 | 0x20, 0,
             [](CWaypointGraph& g) {
                 for (uint32_t j = 0; j < g.LinkCount(); ++j)
                     g.Link(j).flags |= 0x20;
             },
             {0, 2}},
            {"extra cost avoided", 0, 2, 4, 0, [](CWaypointGraph& g) { g.Link(4).extraCost = 1.0f; }, {0, 3, 2}},
            {"extra cost below the detour", 0, 2, 4, 0, [](CWaypointGraph& g) { g.Link(4).extraCost = 0.5f; }, {0, 2}},
        };
        for (const SCase& c : cases)
        {
            CGraphFixture f;
            FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {8, 0, 0}},
                      {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}});
            c.adjust(f.graph);
            SPathRequest request{&f.graph.Node(c.start), c.include, c.exclude, &f.graph.Node(c.goal), {}};
            request.path.PushBack(&f.graph.Node(4)); // untouched on failure
            const bool found = f.graph.Searcher().FindPath(request);
            EXPECT_EQ(found, !c.path.empty()) << c.name;
            EXPECT_EQ(Ids(request.path), c.path.empty() ? std::vector<uint32_t>{4} : c.path) << c.name;
            EXPECT_EQ(f.graph.Searcher().OpenCount(), 0u) << c.name;
        }
    }

    // Reached over an expensive route first and expanded, then improved:
    // the node is opened again and the cheaper route wins.
    TEST(AStarPathfinderTest, ReopensAnExpandedNode)
    {
        CGraphFixture f;
        // 0 -> 2 costs 1 directly, but 0 -> 1 -> 2 costs 0.2 + 0.2; node 2's
        // heuristic is small, node 1 sits far from the goal (heuristic high
        // but not admissible with the stored costs).
        FillGraph(f.graph, {{0, 0, 0}, {0, 5, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 2}, {0, 1}, {1, 2}, {2, 3}});
        f.graph.Link(0).cost = 1.0f;
        f.graph.Link(1).cost = 0.2f;
        f.graph.Link(2).cost = 0.2f;
        f.graph.Link(3).cost = 5.0f;
        SPathRequest request{&f.graph.Node(0), 4, 0, &f.graph.Node(3), {}};
        ASSERT_TRUE(f.graph.Searcher().FindPath(request));
        EXPECT_EQ(Ids(request.path), (std::vector<uint32_t>{0, 1, 2, 3}));
        EXPECT_FLOAT_EQ(f.graph.Node(3).costSoFar, 5.4f);
    }

    // Equal f: a pushed node passes an ancestor of equal key, so of two
    // routes of equal cost the later-pushed neighbour is expanded first.
    TEST(AStarPathfinderTest, HeapTiesOnEqualF)
    {
        CGraphFixture f;
        // Two routes 0-1-3 and 0-2-3 of equal length, mirrored about y = 0.
        FillGraph(f.graph, {{0, 0, 0}, {1, 1, 0}, {1, -1, 0}, {2, 0, 0}}, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
        SPathRequest request{&f.graph.Node(0), 4, 0, &f.graph.Node(3), {}};
        ASSERT_TRUE(f.graph.Searcher().FindPath(request));
        EXPECT_EQ(Ids(request.path), (std::vector<uint32_t>{0, 2, 3}));
    }

    TEST(AStarPathfinderTest, CostsEqualDijkstraOnRandomGraphs)
    {
        for (uint32_t seed : {11u, 12u, 13u, 14u})
        {
            std::mt19937 random(seed);
            CGraphFixture f;
            FillRandomGraph(f.graph, random, 300, 900, 0.1f);
            for (uint32_t j = 0; j < f.graph.LinkCount(); ++j)
                if (random() % 7 == 0)
                    f.graph.Link(j).extraCost = float(random() % 3);
            for (int k = 0; k < 200; ++k)
            {
                CPathNode* s = &f.graph.Node(random() % 300);
                CPathNode* g = &f.graph.Node(random() % 300);
                SPathRequest request{s, 4, 0x89, g, {}};
                const bool found = f.graph.Searcher().FindPath(request);
                const float expected = Dijkstra(f.graph, s, g, 4, 0x89);
                ASSERT_EQ(found, expected >= 0.0f) << "seed " << seed << " pair " << k;
                if (found)
                {
                    EXPECT_EQ(request.path[0], s);
                    EXPECT_EQ(request.path.Back(), g);
                    EXPECT_NEAR(PathCost(request.path, 4, 0x89), expected, 1e-3f * (1 + expected));
                }
            }
            // Each search took a new stamp; the stale fields never leaked.
            EXPECT_EQ(f.graph.Searcher().Generation(), 200u);
        }
    }

    TEST(AStarPathfinderTest, FindPathToAllAcrossTwoIslands)
    {
        CGraphFixture f;
        // Island A: 0-1-2-3 chain; island B: 4-5.
        FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 5, 0}, {1, 5, 0}},
                  {{0, 1}, {1, 2}, {2, 3}, {4, 5}});
        CPathNode* goals[] = {&f.graph.Node(5), &f.graph.Node(3), &f.graph.Node(1), &f.graph.Node(0)};
        SMultiGoalRequest request(goals, 4);
        EXPECT_EQ(request.include, 4u);
        EXPECT_EQ(request.exclude, 0x89u);
        EXPECT_FALSE(f.graph.Searcher().FindTargets(request));
        EXPECT_EQ(Ids(request.reached), (std::vector<uint32_t>{0, 1, 3}));
        EXPECT_EQ(Ids(request.goals), (std::vector<uint32_t>{5}));
        EXPECT_EQ(f.graph.Node(1).goalGeneration, -1);
        EXPECT_EQ(f.graph.Searcher().OpenCount(), 0u);

        // All in one island: true, goals in the order reached.
        CPathNode* same[] = {&f.graph.Node(3), &f.graph.Node(2), &f.graph.Node(0)};
        SMultiGoalRequest all(same, 3);
        EXPECT_TRUE(f.graph.Searcher().FindTargets(all));
        EXPECT_EQ(Ids(all.reached), (std::vector<uint32_t>{0, 2, 3}));
        EXPECT_TRUE(all.goals.Empty());

        // A single node: it is the start, no goal left, false after the sweep.
        CPathNode* single[] = {&f.graph.Node(4)};
        SMultiGoalRequest one(single, 1);
        EXPECT_FALSE(f.graph.Searcher().FindTargets(one));
        EXPECT_EQ(Ids(one.reached), (std::vector<uint32_t>{4}));
    }

    // A path far longer than the old fixed buffer of 4098 entries.
    TEST(AStarPathfinderTest, LongChain)
    {
        CNavFixture nav;
        nav.mesh.CreateDefault();
        CWaypointGraph graph(&nav.mesh, 0, 1, 0.5f);
        FillChain(graph, 5000, 0.003f);
        SPathRequest request{&graph.Node(0), 4, 0, &graph.Node(4999), {}};
        ASSERT_TRUE(graph.Searcher().FindPath(request));
        ASSERT_EQ(request.path.Count(), 5000u);
        EXPECT_EQ(request.path[0], &graph.Node(0));
        EXPECT_EQ(request.path[4999], &graph.Node(4999));
        // And back, with the buffer kept.
        SPathRequest back{&graph.Node(4999), 4, 0, &graph.Node(0), {}};
        ASSERT_TRUE(graph.Searcher().FindPath(back));
        EXPECT_EQ(back.path.Count(), 5000u);
    }

    TEST(AStarPathfinderTest, FloodFill)
    {
        CGraphFixture f;
        FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 1}, {1, 2, 0}, {2, 3}});
        f.graph.Node(0).island = 9;
        f.graph.Node(1).island = 9;
        f.graph.Searcher().FloodFill({&f.graph.Node(0), 4, 0x89});
        EXPECT_EQ(f.graph.Node(1).island, 9);
        EXPECT_EQ(f.graph.Node(2).island, 0); // over a link without WIDE
        EXPECT_EQ(f.graph.Searcher().OpenCount(), 0u);
    }
}
