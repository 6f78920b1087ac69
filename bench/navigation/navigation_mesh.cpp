// Navigation mesh queries on a 180 x 180-quad grid (64,800 triangles) with a
// few holes, and the build of that mesh. The goal: FindTriangle through the
// bin tree at least 100 times faster than a linear scan with the same leaf
// rule (compare BM_FindTriangle with BM_FindTriangleLinearScan).

#include "NavigationBenchLevel.h"

#include "navigation/BinTree.h"

#include <benchmark/benchmark.h>

namespace
{
    using namespace navbench;
    using SFixture = SLevel;

    // Built on the first call. BM_Build calls this before its loop, but the query benchmarks first
    // reach it through OverMeshPairs.
    SFixture& Fixture()
    {
        static SFixture fixture;
        return fixture;
    }

    template <typename Query>
    void OverMeshPairs(benchmark::State& state, Query query)
    {
        navbench::OverPairs(state, Fixture(), query);
    }
}

static void BM_FindTriangle(benchmark::State& state)
{
    OverMeshPairs(state, [](const Vec3& p, const Vec3&) { return Fixture().mesh.FindTriangle(p); });
}
BENCHMARK(BM_FindTriangle);

static void BM_FindTriangleLinearScan(benchmark::State& state)
{
    OverMeshPairs(state, [](const Vec3& p, const Vec3&) {
        const CNavmesh& mesh = Fixture().mesh;
        // Stops at the first triangle in index order that holds the point, so the cost depends on
        // where that triangle lies in the list; a point outside the mesh costs a full pass.
        for (uint16_t t = 0; t < mesh.GetTriangleCount(); ++t)
        {
            // The height window reaches 1 unit to either side: a point at z = 0.15 is tested with
            // -0.85 to 1.15.
            if (PathLib::CBinTreeLeafNode::TriangleHolds(mesh, t, {p.x, p.y}, p.z - 1.0f, p.z + 1.0f))
                return t;
        }
        return CNavmesh::kNoTriangle;
    });
}
BENCHMARK(BM_FindTriangleLinearScan);

static void BM_TestMeshLocation(benchmark::State& state)
{
    OverMeshPairs(state, [](const Vec3& p, const Vec3&) { return Fixture().mesh.TestMeshLocation(p, 1.0f); });
}
BENCHMARK(BM_TestMeshLocation);

static void BM_TestMeshLine(benchmark::State& state)
{
    OverMeshPairs(state, [](const Vec3& p, const Vec3& e) { return Fixture().mesh.TestMeshLine(p, e, 0); });
}
BENCHMARK(BM_TestMeshLine);

static void BM_TestMeshLineSwept(benchmark::State& state)
{
    OverMeshPairs(state, [](const Vec3& p, const Vec3& e) { return Fixture().mesh.TestMeshLineSwept(p, e, 0.5f, 0); });
}
BENCHMARK(BM_TestMeshLineSwept);

static void BM_GetNearestBorder(benchmark::State& state)
{
    Vec3 out;
    OverMeshPairs(state, [&out](const Vec3& p, const Vec3&) { return Fixture().mesh.GetNearestBorder(p, 3.0f, out); });
}
BENCHMARK(BM_GetNearestBorder);

static void BM_Build(benchmark::State& state)
{
    SFixture& f = Fixture();
    // A mesh of its own, so that rebuilding it leaves the shared fixture's mesh as the queries
    // expect it.
    CNavmesh mesh(&f.fileSystem, &f.quiet);
    for (auto _ : state)
    {
        // Counts are passed as 16-bit values: the 64,800 triangles fit below 65,535, but a larger
        // grid would wrap. Later iterations call Create on a mesh that is already built.
        mesh.Create(f.grid.vertices.data(), uint16_t(f.grid.vertices.size()), f.grid.triangles.data(),
                    uint16_t(f.grid.triangles.size()));
    }
    state.counters["triangles"] = double(mesh.GetTriangleCount());
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);
