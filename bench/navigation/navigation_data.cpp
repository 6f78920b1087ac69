// Waypoints of the benchmark level's grid: generating them from the mesh
// against reading the ".waypoints" file written from them. The mesh is the
// triangles of the level's lower-left 128 x 128 quads (a graph record holds
// at most 65,535 links; the whole level has about 96,000 edges).
//
// The goal: reading at least 10 times faster than generating.
// BM_ReadWaypoints reports the ratio as the counter "generate_over_read"
// (one generation against the fastest of five reads, measured outside the
// timed loop); both report the graph's nodes and links.
//
// Measured (2 pinned cores of a busy shared machine, medians of 5, the old
// and new programs run by turns): reading took 12.9 to 14.2 ms against
// 94 to 113 ms of generation, generate_over_read 6.8 to 7.1. The profile
// of a read: about 70% rebuilding the node tree (a read rebuilds it as
// generation does), most of that the median selections, whose float-by-
// float comparisons branched on every tie of the grid's equal coordinates;
// most of the rest one reader call per value. Now the selection compares
// one 128-bit integer key per entry without branching on the outcome, and
// a graph record is parsed from a 16 KiB buffer: reading 8.8 to 9.3 ms,
// generate_over_read 10.6 to 11.8.
//
// Measured again (2 pinned cores, other work on the other cores, medians
// of 7, old and new by turns): reading 13.6 to 14.4 ms against 126 to
// 135 ms of generation, generate_over_read 9.5 to 10.1. The profile of a
// read: the tree rebuild about 80%, half of it the selections (median of
// three, about 2.6 entries visited per entry and level), the other half
// cache misses reading each median's position back from its scattered node
// and an allocation per tree node; the rest parsing (a buffer test per
// value) and the checks' second walk over every node's links. Now the
// build (KdMedianOrder) takes a long range's pivot from a sample (about
// 1.7 entries visited there), keeps each split with the order it finds,
// and the tree takes its nodes in one block; a record is taken whole, and
// a link is checked against the nodes that listed it as its own record is
// read: reading 7.6 to 8.1 ms, generate_over_read 14.0 to 16.4, the same
// tree, nodes and links (in a busier hour 5.0 to 7.3 ms and 14.0 to 15.8,
// the old program's ratio 9.5 to 9.9). Left: the selections, about 40% of
// a read, and one allocation per node's link list.
//
// On a quiet machine (2 pinned cores, nothing else running, medians of 7, two
// runs): generating 87.9 and 81.9 ms, reading 6.62 and 6.20 ms,
// generate_over_read 12.0 and 14.4 (goal 10: met).

#include "NavigationBenchLevel.h"

#include "navigation/WaypointGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
    using namespace navbench;
    using PathLib::SWaypointBuildParams;

    constexpr float kDataRegion = 128.0f;

    struct SDataLevel
    {
        SGrid grid;
        CQuiet quiet;
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("corv-bench-waypoints-" + std::to_string(getpid()));
        CFileSystem fileSystem{(std::filesystem::create_directories(folder), folder.string().c_str())};
        CNavmesh mesh{&fileSystem, &quiet};
        SWaypointBuildParams params;

        SDataLevel()
        {
            const std::vector<CNavmesh::CTriangleVertexes> region = RegionTriangles(grid, kDataRegion);
            mesh.Create(grid.vertices.data(), uint16_t(grid.vertices.size()), region.data(), uint16_t(region.size()));
            params.radii.PushBack(0.5f);
        }
        ~SDataLevel() { std::filesystem::remove_all(folder); }

        void Report(benchmark::State& state, const CNavmesh& from)
        {
            state.counters["nodes"] = double(from.GetGraphAt(0)->NodeCount());
            state.counters["links"] = double(from.GetGraphAt(0)->LinkCount());
        }
    };

    SDataLevel& DataLevel()
    {
        static SDataLevel level;
        return level;
    }

    void BM_GenerateWaypoints(benchmark::State& state)
    {
        SDataLevel& level = DataLevel();
        for (auto _ : state)
            benchmark::DoNotOptimize(level.mesh.GenerateWaypoints(level.params));
        level.Report(state, level.mesh);
    }
    BENCHMARK(BM_GenerateWaypoints)->Unit(benchmark::kMillisecond)->Iterations(3);

    void BM_ReadWaypoints(benchmark::State& state)
    {
        SDataLevel& level = DataLevel();
        using Clock = std::chrono::steady_clock;
        const auto generateStart = Clock::now();
        level.mesh.GenerateWaypoints(level.params);
        const double generate = std::chrono::duration<double>(Clock::now() - generateStart).count();
        if (!level.mesh.WriteWaypoints("grid.waypoints"))
        {
            state.SkipWithError("the waypoints cannot be written");
            return;
        }
        CNavmesh reader(&level.fileSystem, &level.quiet);
        double fastest = 1e9;
        for (int k = 0; k < 5; ++k)
        {
            reader.DestroyGraphs();
            const auto start = Clock::now();
            reader.ReadWaypoints("grid");
            fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
        }
        for (auto _ : state)
        {
            // Freeing the graphs read before is not reading.
            state.PauseTiming();
            reader.DestroyGraphs();
            state.ResumeTiming();
            benchmark::DoNotOptimize(reader.ReadWaypoints("grid"));
        }
        level.Report(state, reader);
        state.counters["generate_over_read"] = generate / fastest;
        state.counters["generate_ms"] = generate * 1000.0;
        state.counters["read_ms"] = fastest * 1000.0;
    }
    BENCHMARK(BM_ReadWaypoints)->Unit(benchmark::kMillisecond);
}
