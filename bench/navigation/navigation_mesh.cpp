// Navigation mesh queries on a 180 x 180-quad grid (64,800 triangles) with a
// few holes, and the build of that mesh. The goal: FindTriangle through the
// bin tree at least 100 times faster than a linear scan with the same leaf
// rule (compare BM_FindTriangle with BM_FindTriangleLinearScan).

#include "filesystem/FileSystem.h"
#include "navigation/BinTree.h"
#include "navigation/Navmesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

using PathLib::CNavmesh;

namespace
{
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

    struct SFixture
    {
        SGrid grid;
        CQuiet quiet;
        CFileSystem fileSystem{"/nonexistent/corv-bench"};
        CNavmesh mesh{&fileSystem, &quiet};
        std::vector<Vec3> points;
        // Pairs of points 1 to 10 units apart.
        std::vector<Vec3> ends;

        SFixture()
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

    SFixture& Fixture()
    {
        static SFixture fixture;
        return fixture;
    }

    // Runs query(point, end) over the fixture's 4096 pairs in turn.
    template <typename Query>
    void OverPairs(benchmark::State& state, Query query)
    {
        SFixture& f = Fixture();
        size_t k = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(query(f.points[k], f.ends[k]));
            k = (k + 1) & 4095;
        }
    }
}

static void BM_FindTriangle(benchmark::State& state)
{
    OverPairs(state, [](const Vec3& p, const Vec3&) { return Fixture().mesh.FindTriangle(p); });
}
BENCHMARK(BM_FindTriangle);

static void BM_FindTriangleLinearScan(benchmark::State& state)
{
    OverPairs(state, [](const Vec3& p, const Vec3&) {
        const CNavmesh& mesh = Fixture().mesh;
        for (uint16_t t = 0; t < mesh.GetTriangleCount(); ++t)
        {
            if (PathLib::CBinTreeLeafNode::TriangleHolds(mesh, t, {p.x, p.y}, p.z - 1.0f, p.z + 1.0f))
                return t;
        }
        return CNavmesh::kNoTriangle;
    });
}
BENCHMARK(BM_FindTriangleLinearScan);

static void BM_TestMeshLocation(benchmark::State& state)
{
    OverPairs(state, [](const Vec3& p, const Vec3&) { return Fixture().mesh.TestMeshLocation(p, 1.0f); });
}
BENCHMARK(BM_TestMeshLocation);

static void BM_TestMeshLine(benchmark::State& state)
{
    OverPairs(state, [](const Vec3& p, const Vec3& e) { return Fixture().mesh.TestMeshLine(p, e, 0); });
}
BENCHMARK(BM_TestMeshLine);

static void BM_TestMeshLineSwept(benchmark::State& state)
{
    OverPairs(state, [](const Vec3& p, const Vec3& e) { return Fixture().mesh.TestMeshLineSwept(p, e, 0.5f, 0); });
}
BENCHMARK(BM_TestMeshLineSwept);

static void BM_GetNearestBorder(benchmark::State& state)
{
    Vec3 out;
    OverPairs(state, [&out](const Vec3& p, const Vec3&) { return Fixture().mesh.GetNearestBorder(p, 3.0f, out); });
}
BENCHMARK(BM_GetNearestBorder);

static void BM_Build(benchmark::State& state)
{
    SFixture& f = Fixture();
    CNavmesh mesh(&f.fileSystem, &f.quiet);
    for (auto _ : state)
    {
        mesh.Create(f.grid.vertices.data(), uint16_t(f.grid.vertices.size()), f.grid.triangles.data(),
                    uint16_t(f.grid.triangles.size()));
    }
    state.counters["triangles"] = double(mesh.GetTriangleCount());
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
