// Path requests on generated navigation: the benchmark level's grid (its
// lower-left 64 x 64 quads) with waypoints generated for radius 0.5, and
// seeded start-goal pairs whose straight line is blocked (a hole lies
// between them), so every request searches.
//
// The goal: a request (FindPath, then ShortenPath) takes at most 3 times
// the bare A* search between the same start and goal nodes.
// BM_PathRequest reports the ratio of the two medians (one run per pair,
// outside the timed loop) as the counter "median_ratio".

#include "NavigationBenchLevel.h"

#include "navigation/PathfindManager.h"
#include "navigation/WaypointGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
    using namespace navbench;
    using PathLib::CPathfindData;
    using PathLib::CPathfindManager;
    using PathLib::CPathNode;

    constexpr float kPathsRegion = 64.0f;

    // The node pointers refer to the manager's graph and do not own the nodes. Generating the
    // waypoints again would leave them pointing at the former graph's nodes.
    struct SPair
    {
        Vec3 start;
        Vec3 goal;
        CPathNode* startNode;
        CPathNode* goalNode;
    };

    struct SPathsLevel
    {
        SGrid grid;
        CQuiet quiet;
        CFileSystem fileSystem{"/nonexistent/corv-bench"};
        // Takes the addresses of fileSystem and quiet, so both are declared before it and outlive
        // it.
        CPathfindManager manager{&fileSystem, &quiet};
        CPathfindData data;
        std::vector<SPair> pairs;

        // The mesh is created first, then the waypoints on it, and data is bound after that. The
        // pairs are chosen last, with the same data that Request uses later.
        SPathsLevel()
        {
            const std::vector<CNavmesh::CTriangleVertexes> region = RegionTriangles(grid, kPathsRegion);
            manager.GetNavmesh().Create(grid.vertices.data(), uint16_t(grid.vertices.size()), region.data(),
                                        uint16_t(region.size()));
            PathLib::SWaypointBuildParams params;
            params.radii.PushBack(0.5f);
            manager.GenerateWaypoints(params);
            data.Bind(manager);
            data.SetGraphIndex(1);
            // Smaller than the 0.5 the waypoints were generated for, so requests ask for less room
            // than the graph was built with.
            data.radius = 0.4f;

            std::mt19937 random(59);
            std::uniform_real_distribution<float> coordinate(1.0f, kPathsRegion - 1.0f);
            CNavmesh& mesh = manager.GetNavmesh();
            // The attempt limit ends the loop even if few pairs qualify, so there may be fewer
            // than 300 pairs, or none.
            for (int attempt = 0; attempt < 200000 && pairs.size() < 300; ++attempt)
            {
                const Vec3 a(coordinate(random), coordinate(random), 0.15f);
                const Vec3 b(coordinate(random), coordinate(random), 0.15f);
                // Keeps ends at least 10 apart that are both free at this radius. TestLine
                // returning true means a clear straight line, and such a pair is dropped because
                // it would need no search.
                if ((a - b).Length() < 10.0f || !mesh.TestPoint(a, data.radius, data.testFlags) ||
                    !mesh.TestPoint(b, data.radius, data.testFlags) ||
                    mesh.TestLine(a, b, data.radius, data.testFlags))
                    continue;
                CPathNode* startNode = manager.FindReachableNode(a, data, 0);
                // The goal's node is asked for with the start node's island number, so that the
                // bare search between the two nodes can succeed.
                CPathNode* goalNode = startNode != nullptr ? manager.FindReachableNode(b, data, startNode->island)
                                                           : nullptr;
                if (goalNode == nullptr)
                    continue;
                data.start = a;
                data.goal = b;
                // A trial request: the pair is kept only if a path is found and has at least three
                // entries.
                if (manager.FindPath(data) && data.path.Count() > 2)
                    pairs.push_back({a, b, startNode, goalNode});
                // Runs after a failed or rejected trial too, before the next attempt reuses data.
                data.ReleasePathLinks();
            }
        }

        // Runs the full request and returns the number of path entries after shortening, or 0 if
        // no path was found. The flags are cleared first, so nothing set during an earlier request
        // carries over.
        size_t Request(const SPair& pair)
        {
            data.start = pair.start;
            data.goal = pair.goal;
            data.flags = 0;
            if (!manager.FindPath(data))
                return 0;
            manager.ShortenPath(data);
            return data.path.Count();
        }

        // A bare search with the request's masks.
        PathLib::SPathRequest SearchRequest() const
        {
            PathLib::SPathRequest request;
            request.include = data.includeMask;
            request.exclude = data.excludeMask;
            return request;
        }

        // The end nodes were found when the pairs were chosen, so this measures the search without
        // the node lookup that a request from plain positions needs.
        size_t AStar(const SPair& pair, PathLib::SPathRequest& request)
        {
            request.start = pair.startNode;
            request.goal = pair.goalNode;
            return manager.GetNavmesh().GetGraphAt(0)->Searcher().FindPath(request) ? request.path.Count() : 0;
        }
    };

    SPathsLevel& PathsLevel()
    {
        // Choosing the pairs can take up to 200,000 attempts; as a static this happens once,
        // before either benchmark starts its timed loop.
        static SPathsLevel level;
        return level;
    }
}

static void BM_PathRequest(benchmark::State& state)
{
    SPathsLevel& level = PathsLevel();
    // Without pairs, the loop below would index an empty vector and take k modulo 0.
    if (level.pairs.empty())
    {
        state.SkipWithError("no blocked pairs");
        return;
    }
    PathLib::SPathRequest request = level.SearchRequest();
    // Both medians run over the same pairs, so their ratio compares like with like: 30
    // microseconds against 12 would give 2.5, within the goal of 3.
    const double requestMedian = MedianSeconds(level.pairs, [&](const SPair& pair) { return level.Request(pair); });
    const double astarMedian = MedianSeconds(level.pairs, [&](const SPair& pair) { return level.AStar(pair, request); });
    size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(level.Request(level.pairs[k]));
        k = (k + 1) % level.pairs.size();
    }
    state.counters["median_ratio"] = requestMedian / astarMedian;
    state.counters["pairs"] = double(level.pairs.size());
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PathRequest);

static void BM_PathRequestBareAStar(benchmark::State& state)
{
    SPathsLevel& level = PathsLevel();
    if (level.pairs.empty())
    {
        state.SkipWithError("no blocked pairs");
        return;
    }
    // Made once and reused; AStar replaces the end nodes on each call while the masks stay as
    // copied from data.
    PathLib::SPathRequest request = level.SearchRequest();
    size_t k = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(level.AStar(level.pairs[k], request));
        k = (k + 1) % level.pairs.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PathRequestBareAStar);
