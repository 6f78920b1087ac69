// The A* searcher on a waypoint graph over the benchmark level's grid: a
// node at each triangle's centroid, links across shared edges, for the
// triangles of the level's lower-left 128 x 128 quads (a graph record holds
// at most 65,535 links; the whole level has about 96,000 edges).
//
// The goal: over 1,000 seeded start-goal pairs, the median FindPath time at
// most half the median time of a plain Dijkstra (binary heap, lazy deletion,
// the same admission rule and costs). BM_AStarFindPath reports the ratio of
// the two medians as the counter "median_ratio", measured once per pair
// outside the timed loop, after checking that both find equal costs.

#include "NavigationBenchLevel.h"

#include "navigation/WaypointGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <vector>

namespace
{
    using namespace navbench;
    using PathLib::CPathLink;
    using PathLib::CPathNode;
    using PathLib::CWaypointGraph;

    // The bound applies to a triangle's centroid, x and y alike. 128 x 128 quads give at most
    // 32,768 triangles, and with three edges per triangle, most of them shared by two, that makes
    // about 49,000 links, which fits the 65,535 limit.
    constexpr float kGraphRegion = 128.0f;
    constexpr uint32_t kInclude = PathLib::GraphFlags::WIDE;
    constexpr uint32_t kExclude = PathLib::GraphFlags::ISLAND_EXCLUDE;

    // The reference: Dijkstra with per-node stamps (no clearing per search).
    class CDijkstra
    {
    public:
        // Stamps start at 0 and the first Search raises the generation to 1, so no node counts as
        // reached before a search has set it.
        explicit CDijkstra(uint32_t nodeCount) : m_cost(nodeCount), m_stamp(nodeCount, 0) {}

        // Returns the least cost from start to goal, or -1 when the queue runs empty first. A node
        // may sit in the queue several times, because a cheaper route pushes a new entry instead
        // of changing the old one. With start equal to goal, the first pop returns 0.
        float Search(CPathNode* start, CPathNode* goal)
        {
            // Raising the generation outdates the stamps of earlier searches in one step, so the
            // cost array needs no clearing.
            ++m_generation;
            using Entry = std::pair<float, CPathNode*>;
            // std::greater turns the queue into a min-heap. Pairs compare by cost first and by
            // node pointer on a tie.
            std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
            Set(start, 0.0f);
            open.push({0.0f, start});
            while (!open.empty())
            {
                const auto [cost, node] = open.top();
                open.pop();
                // Skips an outdated entry: a node pushed at 5 and later at 3 is expanded when the
                // 3 is popped, and the 5 is dropped because 5 > 3.
                if (cost > m_cost[node->id])
                    continue;
                // The goal is tested when popped, not when pushed: a pushed cost may still be
                // beaten by another route, while with non-negative link costs the first popped one
                // is final.
                if (node == goal)
                    return cost;
                for (const CPathLink* link : node->links)
                {
                    if (!link->Admits(kInclude, kExclude))
                        continue;
                    CPathNode* next = link->Other(node);
                    const float nextCost = (link->extraCost + link->cost) + cost;
                    // The stamp must be tested first. Without a current stamp, m_cost still holds
                    // a value from an earlier search, and a low one would wrongly reject this
                    // route.
                    if (m_stamp[next->id] != m_generation || nextCost < m_cost[next->id])
                    {
                        Set(next, nextCost);
                        open.push({nextCost, next});
                    }
                }
            }
            return -1.0f;
        }

    private:
        void Set(CPathNode* node, float cost)
        {
            m_stamp[node->id] = m_generation;
            m_cost[node->id] = cost;
        }

        // Indexed by node id. An entry has meaning only while the node's stamp equals
        // m_generation, which is why Set writes both.
        std::vector<float> m_cost;
        std::vector<uint32_t> m_stamp;
        uint32_t m_generation = 0;
    };

    struct SGraphLevel
    {
        SLevel level;
        // Built from the address of level.mesh, so level has to be declared before graph: members
        // are initialized in declaration order.
        CWaypointGraph graph{&level.mesh, 0, 1, 0.5f};
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        std::vector<std::vector<uint32_t>> goalSets;

        // The steps depend on each other: links need their nodes, islands need the links, and the
        // pairs are filtered by island number.
        SGraphLevel()
        {
            const CNavmesh& mesh = level.mesh;
            const uint16_t triangles = mesh.GetTriangleCount();
            // Maps a triangle to its node index; UINT32_MAX marks a triangle outside the region.
            std::vector<uint32_t> nodeOf(triangles, UINT32_MAX);
            std::vector<Vec3> centroids;
            for (uint16_t t = 0; t < triangles; ++t)
            {
                const auto& corners = mesh.GetTriangles()[t].index;
                const Vec3 c = (mesh.GetVertices()[corners[0]] + mesh.GetVertices()[corners[1]] +
                                mesh.GetVertices()[corners[2]]) *
                               (1.0f / 3.0f);
                if (c.x < kGraphRegion && c.y < kGraphRegion)
                {
                    // The position in centroids doubles as the node index, because the nodes are
                    // added below in this same order.
                    nodeOf[t] = uint32_t(centroids.size());
                    centroids.push_back(c);
                }
            }
            graph.ReserveNodes(uint32_t(centroids.size()));
            graph.ReserveLinks(CWaypointGraph::kMaxStaticElements);
            graph.RebuildTree();
            for (const Vec3& c : centroids)
                graph.AddStaticNode(c, PathLib::GraphFlags::WIDE);
            for (uint16_t t = 0; t < triangles; ++t)
                for (int e = 0; e < 3; ++e)
                {
                    const uint16_t other = mesh.GetNeighbours()[t].index[e];
                    // Neighbouring triangles list each other, so other > t adds a shared edge
                    // once: the edge between 7 and 9 is linked at t = 7 and passed over at t = 9.
                    // The kNoTriangle test has to come before other is used as an index into
                    // nodeOf.
                    if (other != CNavmesh::kNoTriangle && other > t && nodeOf[t] != UINT32_MAX &&
                        nodeOf[other] != UINT32_MAX)
                        graph.AddStaticLink(&graph.Node(nodeOf[t]), &graph.Node(nodeOf[other]),
                                            PathLib::GraphFlags::WIDE);
                }
            graph.ComputeIslands();
            std::mt19937 random(53);
            std::uniform_int_distribution<uint32_t> pick(0, graph.NodeCount() - 1);
            while (pairs.size() < 1000)
            {
                const uint32_t a = pick(random), b = pick(random);
                // Keeps pairs on one island, so that a route can exist between them. The two picks
                // may be equal, which gives a pair of cost 0.
                if (graph.Node(a).island == graph.Node(b).island)
                    pairs.push_back({a, b});
            }
            for (int k = 0; k < 64; ++k)
            {
                std::vector<uint32_t> goals;
                // These goals are not filtered, so a set may repeat a node or span several
                // islands.
                for (int g = 0; g < 10; ++g)
                    goals.push_back(pick(random));
                goalSets.push_back(goals);
            }
        }

        // Returns the cost stored on the path's last node, or -1 on failure, the same value
        // CDijkstra::Search uses, so the two results can be compared directly. The caller's
        // request is reused and only its end nodes are replaced.
        float AStar(uint32_t a, uint32_t b, PathLib::SPathRequest& request)
        {
            request.start = &graph.Node(a);
            request.goal = &graph.Node(b);
            if (!graph.Searcher().FindPath(request))
                return -1.0f;
            return request.path.Back()->costSoFar;
        }
    };

    SGraphLevel& GraphLevel()
    {
        // Built on the first call and shared by the benchmarks here. They call this before their
        // timed loops, so the construction is not timed.
        static SGraphLevel level;
        return level;
    }
}

static void BM_AStarFindPath(benchmark::State& state)
{
    SGraphLevel& level = GraphLevel();
    PathLib::SPathRequest request{nullptr, kInclude, kExclude, nullptr, {}};
    CDijkstra dijkstra(level.graph.NodeCount());
    for (const auto& [a, b] : level.pairs)
    {
        const float astar = level.AStar(a, b, request);
        const float reference = dijkstra.Search(&level.graph.Node(a), &level.graph.Node(b));
        // The tolerance grows with the cost: at a reference of 99 it is 0.1. If both searches
        // fail, the test is 0 > 0 and passes; if one alone fails, the difference is at least 1 and
        // is reported.
        if (std::abs(astar - reference) > 1e-3f * (1.0f + reference))
        {
            state.SkipWithError("A* and Dijkstra costs differ");
            return;
        }
    }
    const double astarMedian =
        MedianSeconds(level.pairs, [&](const auto& pair) { return level.AStar(pair.first, pair.second, request); });
    const double dijkstraMedian = MedianSeconds(level.pairs, [&](const auto& pair) {
        return dijkstra.Search(&level.graph.Node(pair.first), &level.graph.Node(pair.second));
    });
    size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(level.AStar(level.pairs[k].first, level.pairs[k].second, request));
        k = (k + 1) % level.pairs.size();
    }
    state.counters["median_ratio"] = astarMedian / dijkstraMedian;
    state.counters["nodes"] = level.graph.NodeCount();
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AStarFindPath);

static void BM_DijkstraReference(benchmark::State& state)
{
    SGraphLevel& level = GraphLevel();
    CDijkstra dijkstra(level.graph.NodeCount());
    size_t k = 0;
    for (auto _ : state)
    {
        const auto& [a, b] = level.pairs[k];
        benchmark::DoNotOptimize(dijkstra.Search(&level.graph.Node(a), &level.graph.Node(b)));
        k = (k + 1) % level.pairs.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_DijkstraReference);

// The whole graph flooded with a fresh island number each time.
static void BM_FloodIsland(benchmark::State& state)
{
    SGraphLevel& level = GraphLevel();
    CPathNode* start = &level.graph.Node(0);
    int16_t island = start->island;
    for (auto _ : state)
    {
        // Takes a number the start node does not have now: 100 becomes 101, anything else becomes
        // 100. As the number is read back from the node, this also holds when the benchmark
        // function is entered again.
        island = island == 100 ? 101 : 100;
        start->island = island;
        level.graph.Searcher().FloodFill({start, kInclude, kExclude});
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FloodIsland);

static void BM_FindPathToAllTenGoals(benchmark::State& state)
{
    SGraphLevel& level = GraphLevel();
    size_t k = 0;
    std::vector<CPathNode*> goals;
    for (auto _ : state)
    {
        goals.clear();
        for (uint32_t id : level.goalSets[k])
            goals.push_back(&level.graph.Node(id));
        // The request is given a pointer to the goals' storage, so the vector must stay unchanged
        // until FindTargets returns. Building the list and the request is part of the timed work.
        PathLib::SMultiGoalRequest request(goals.data(), uint32_t(goals.size()));
        benchmark::DoNotOptimize(level.graph.Searcher().FindTargets(request));
        k = (k + 1) % level.goalSets.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FindPathToAllTenGoals);
