// Visibility at game sizes: one frame's flow (occluder trees for camera and
// sun, the grid queries with their gathering jobs, the render-list jobs)
// over 4,000 renderables, 300 lights and a few hundred occluder faces on the
// job threads; box queries over the same grid; and the occluder set's
// build from a few hundred to a few thousand wall faces.
#include <benchmark/benchmark.h>

#include "scene/VisibilityFakes.h"

#include "app/JobManager.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityScene.h"

#include <random>

namespace
{
struct SBenchScene
{
    SBenchScene()
    {
        jobs.StartWorkers(3);
        world.MakeEntities(4400);
        world.camera = MakeTestCamera(Vec3(0, -150, 2));
        scene = std::make_unique<CVisibilityScene>(jobs, world, &events);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> along(-200.0f, 200.0f);
        std::uniform_real_distribution<float> up(0.0f, 20.0f);
        std::uniform_real_distribution<float> size(0.2f, 3.0f);
        for (uint32_t i = 1; i <= 4000; ++i)
        {
            const Vec3 c(along(random), along(random), up(random));
            const float s = size(random);
            scene->AddObject(TestOwner(i), 0, AABB(c - Vec3(s, s, s), c + Vec3(s, s, s)), i % 4 == 0 ? 80.0f : -2.0f,
                             EAVL_None);
        }
        for (uint32_t i = 4001; i <= 4300; ++i)
            scene->AddLight(TestOwner(i), 0, CubeAt(Vec3(along(random), along(random), up(random)), 6.0f), 60.0f,
                            EAVL_None);
        // Wall segments: 150 rows of two faces (300 faces), some crossing.
        for (int i = 0; i < 150; ++i)
        {
            const float x = along(random), y = along(random), w = size(random) * 4.0f;
            scene->AddOccluderPolygon(SquareAtY(y, x, x + w, 0.0f, 8.0f), String("walls"));
            scene->AddOccluderPolygon(
                MakePolygon({Vec3(x, y, 0), Vec3(x, y + w, 0), Vec3(x, y + w, 8), Vec3(x, y, 8)}), String("walls"));
        }
        scene->RebuildOccluders();
    }
    ~SBenchScene()
    {
        scene.reset();
        jobs.StopThreads();
    }
    CJobManager jobs;
    CFakeVisibilityWorld world;
    CRecordingVisibilityEvents events;
    std::unique_ptr<CVisibilityScene> scene;
};
} // namespace

static void BM_FrameFlowFourThousandObjects(benchmark::State& state)
{
    SBenchScene bench;
    CVisibilityScene& scene = *bench.scene;
    for (auto _ : state)
    {
        scene.StartOccluderJobs();
        scene.CollapseGrids();
        scene.StartVisibilityJobs();
        scene.FinishVisibility();
        scene.BuildRenderLists(false);
        scene.FinishRenderLists();
        scene.SendVisibilityEvents();
        bench.world.submitted.clear();
        bench.world.added.clear();
    }
    state.counters["visible"] = double(scene.GetStats().lastVisible);
    state.counters["occluded"] = double(scene.GetStats().lastOccluded);
    state.counters["faces"] = double(scene.GetOccluders().GetFaceCount());
}
BENCHMARK(BM_FrameFlowFourThousandObjects)->Unit(benchmark::kMicrosecond);

static void BM_QueryBoxFourThousandObjects(benchmark::State& state)
{
    SBenchScene bench;
    CVisibilityScene& scene = *bench.scene;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> along(-200.0f, 200.0f);
    uint64_t found = 0;
    for (auto _ : state)
    {
        TVisHandleList& list = scene.BeginQuery(0);
        const Vec3 c(along(random), along(random), 5.0f);
        scene.QueryRenderables(AABB(c - Vec3(10, 10, 10), c + Vec3(10, 10, 10)), list);
        found += list.Count();
        benchmark::DoNotOptimize(list.Data());
    }
    state.counters["found"] = benchmark::Counter(double(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QueryBoxFourThousandObjects);

// The occluder set compiled from range(0) wall faces in crossing pairs over a
// 400 m square, as the scene rebuilds it when an occluder entity changes.
// Measured on a shared processor: 0.85, 10 and 80 ms for 300, 1000 and 3000
// faces; scoring every face of a list as a splitter took 3.7, 53 and
// 2,700 ms.
static void BM_OccluderBuildWalls(benchmark::State& state)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> along(-200.0f, 200.0f);
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    std::vector<COccluderPolygon> walls;
    for (int64_t i = 0; i < state.range(0) / 2; ++i)
    {
        const float x = along(random), y = along(random), w = size(random) * 4.0f;
        walls.push_back(SquareAtY(y, x, x + w, 0.0f, 8.0f));
        walls.push_back(MakePolygon({Vec3(x, y, 0), Vec3(x, y + w, 0), Vec3(x, y + w, 8), Vec3(x, y, 8)}));
    }
    const String name("walls");
    COccluderBSP bsp;
    for (auto _ : state)
    {
        bsp.Clear();
        for (const COccluderPolygon& wall : walls)
            bsp.AddPolygon(wall, name);
        bsp.Build();
    }
    state.counters["faces"] = double(bsp.GetFaceCount());
    state.counters["nodes"] = double(bsp.GetNodes().Count());
}
BENCHMARK(BM_OccluderBuildWalls)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
