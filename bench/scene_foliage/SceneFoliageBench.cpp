// Per-area scene data at game sizes: one frame's foliage gathering with
// 50,000 instances in view, sector lookups over 200 sectors, and building a
// storage of 100,000 instances.
#include <benchmark/benchmark.h>

#include "scene/FoliageFixtures.h"

#include "filesystem/FileSystem.h"
#include "render/RenderFrameData.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/foliage/QuadTree.h"
#include "scene/graph/SectorGraph.h"

#include <random>

namespace
{
// count instances spread over a square of side units from the origin.
void Fill(CQuadTree& tree, uint32_t count, float side)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(0.0f, side);
    for (uint32_t i = 0; i < count; ++i)
        tree.m_instances.PushBack(PlacedInstance(along(random), along(random) - side * 0.5f, 0.0f, i % 5 == 0 ? 1 : 0));
}
} // namespace

static void BM_GatherFiftyThousandInView(benchmark::State& state)
{
    CFileSystem files{String("/nonexistent-root")};
    CFakeFoliageResources resources;
    resources.meshes["grass"] = {AABB(Vec3(0, 0, 0), Vec3(0.1f, 0.1f, 0.5f)), 1};
    CFoliageManager manager(files, nullptr, &resources);
    manager.Init();
    auto* element = new CFoliageElement();
    element->m_geometry = String("grass");
    element->m_rangeLOD0 = 60.0f;
    manager.GetGraph()->AddBlock(element);
    manager.GetGraph()->BuildBatches();
    auto* storage = new CQuadTree();
    // 50,000 instances inside the first 48 units ahead of the camera's
    // narrow cone: the whole buffer's worth (8192) is written every frame,
    // after culling the leaves on the way.
    Fill(*storage, 50000, 48.0f);
    storage->Build(AABB(Vec3(0, -24, 0), Vec3(48, 24, 1)), AABB(Vec3(0, 0, 0), Vec3(0.1f, 0.1f, 0.5f)));
    manager.GetGraph()->m_storages.PushBack(storage);
    SRenderFrameData frame;
    const SFoliageCamera camera = LookAlongX(Vec3(-1, 0, 1.5f), 1.6f);
    SFoliageGatherSettings settings;
    settings.rangeZ = 100.0f;
    CFakeInstanceBuffer buffer(50000);
    for (auto _ : state)
    {
        buffer.used = 0;
        frame.Reset();
        CJobGatherFoliage job(manager, buffer, frame, camera, settings, Vec3(0, 0, 0));
        job.Run();
        benchmark::DoNotOptimize(job.GetGathered());
        state.counters["gathered"] = double(job.GetGathered());
    }
}
BENCHMARK(BM_GatherFiftyThousandInView)->Unit(benchmark::kMicrosecond);

static void BM_FindSectorOverTwoHundredSectors(benchmark::State& state)
{
    CSectorGraph graph;
    TDynArray<SSectorDesc> descs;
    // A 20 x 10 grid of rooms, each overlapping its neighbours by a unit.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 20; ++column)
        {
            SSectorDesc desc;
            desc.name = String::Format("room_%d_%d", row, column);
            desc.box = AABB(Vec3(float(column) * 10.0f - 0.5f, float(row) * 10.0f - 0.5f, 0.0f),
                            Vec3(float(column) * 10.0f + 10.5f, float(row) * 10.0f + 10.5f, 5.0f));
            descs.PushBack(desc);
        }
    graph.Rebuild(descs);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> x(0.0f, 199.0f), y(0.0f, 99.0f);
    std::vector<AABB> boxes;
    for (int i = 0; i < 1024; ++i)
    {
        const Vec3 at(x(random), y(random), 1.0f);
        boxes.push_back(AABB(at, at + Vec3(0.5f, 0.5f, 1.0f)));
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(graph.FindSector(boxes[i++ & 1023]));
}
BENCHMARK(BM_FindSectorOverTwoHundredSectors);

static void BM_BuildHundredThousandInstances(benchmark::State& state)
{
    CQuadTree source;
    Fill(source, 100000, 500.0f);
    for (auto _ : state)
    {
        CQuadTree tree;
        tree.m_instances = source.m_instances;
        tree.Build(AABB(Vec3(0, -250, 0), Vec3(500, 250, 1)), AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
        benchmark::DoNotOptimize(tree.m_leaves.Count());
    }
}
BENCHMARK(BM_BuildHundredThousandInstances)->Unit(benchmark::kMillisecond);
