#pragma once

// The navigation benchmarks' level: a 180 x 180-quad grid (64,800 triangles)
// with a gentle wave in z and twenty 4 x 4 holes, and 4096 query pairs of
// points 1 to 10 units apart over it.

#include "filesystem/FileSystem.h"
#include "navigation/Navmesh.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace navbench
{
    using PathLib::CNavmesh;

    constexpr int kQuads = 180;

    class CQuiet : public PathLib::INavmeshWarningSink
    {
    public:
        void ShowWarning(const char*) override {}
    };

    struct SGrid
    {
        std::vector<Vec3> vertices;
        std::vector<CNavmesh::CTriangleVertexes> triangles;

        SGrid()
        {
            std::mt19937 random(180);
            std::uniform_real_distribution<float> wave(0.0f, 0.3f);
            for (int j = 0; j <= kQuads; ++j)
            {
                for (int i = 0; i <= kQuads; ++i)
                    vertices.push_back({float(i), float(j), wave(random)});
            }
            // Twenty 4 x 4 holes spread over the grid.
            std::vector<bool> hole(kQuads * kQuads, false);
            for (int h = 0; h < 20; ++h)
            {
                const int x = int(random() % (kQuads - 4)), y = int(random() % (kQuads - 4));
                for (int j = y; j < y + 4; ++j)
                    for (int i = x; i < x + 4; ++i)
                        hole[size_t(j * kQuads + i)] = true;
            }
            auto at = [](int i, int j) { return uint16_t(j * (kQuads + 1) + i); };
            for (int j = 0; j < kQuads; ++j)
            {
                for (int i = 0; i < kQuads; ++i)
                {
                    if (hole[size_t(j * kQuads + i)])
                        continue;
                    triangles.push_back({{at(i, j), at(i + 1, j), at(i + 1, j + 1)}});
                    triangles.push_back({{at(i, j), at(i + 1, j + 1), at(i, j + 1)}});
                }
            }
        }
    };

    // The grid's triangles whose corners all lie within extent of the
    // origin in x and y (a graph record holds at most 65,535 links: the
    // waypoint benchmarks take a corner of the level).
    inline std::vector<CNavmesh::CTriangleVertexes> RegionTriangles(const SGrid& grid, float extent)
    {
        std::vector<CNavmesh::CTriangleVertexes> region;
        for (const auto& t : grid.triangles)
        {
            bool inside = true;
            for (uint16_t corner : t.index)
                inside = inside && grid.vertices[corner].x <= extent && grid.vertices[corner].y <= extent;
            if (inside)
                region.push_back(t);
        }
        return region;
    }

    // The median time in seconds of run(item) over the items, each run once.
    template <typename Items, typename Run>
    double MedianSeconds(const Items& items, Run&& run)
    {
        std::vector<double> times;
        for (const auto& item : items)
        {
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(run(item));
            times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        }
        std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
        return times[times.size() / 2];
    }

    // The grid built into a mesh, with the query pairs.
    struct SLevel
    {
        SGrid grid;
        CQuiet quiet;
        CFileSystem fileSystem{"/nonexistent/corv-bench"};
        CNavmesh mesh{&fileSystem, &quiet};
        std::vector<Vec3> points;
        // Pairs of points 1 to 10 units apart.
        std::vector<Vec3> ends;

        SLevel()
        {
            mesh.Create(grid.vertices.data(), uint16_t(grid.vertices.size()), grid.triangles.data(),
                        uint16_t(grid.triangles.size()));
            std::mt19937 random(18);
            std::uniform_real_distribution<float> coordinate(5.0f, kQuads - 5.0f);
            std::uniform_real_distribution<float> length(1.0f, 10.0f);
            std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
            for (int k = 0; k < 4096; ++k)
            {
                const Vec3 p(coordinate(random), coordinate(random), 0.15f);
                const float l = length(random), a = angle(random);
                points.push_back(p);
                ends.push_back({p.x + l * std::cos(a), p.y + l * std::sin(a), 0.15f});
            }
        }
    };

    // Runs query(point, end) over the level's 4096 pairs in turn; reports
    // queries per second.
    template <typename Query>
    void OverPairs(benchmark::State& state, const SLevel& level, Query query)
    {
        size_t k = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(query(level.points[k], level.ends[k]));
            k = (k + 1) & 4095;
        }
        state.SetItemsProcessed(int64_t(state.iterations()));
    }
}
