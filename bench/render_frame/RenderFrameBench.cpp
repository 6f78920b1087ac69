// The frame's per-frame costs on the null device (call log off): filling,
// sorting and playing 10,000 draw records spread over the 49 buckets, and
// one frame's preparation (view state, camera sets, buckets) with 1,000.
#include "bench/render_core/BenchRendererHost.h"
#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "platform/gpu/null/NullBackend.h"
#include "platform/win/ScriptedBackend.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using render_bench::SBenchRenderer;
using render_bench::CBenchShader;

// A renderer whose render block holds count records over the 49 buckets,
// at depths and with states that make the sorts work.
struct SBenchFrame : SBenchRenderer
{
    explicit SBenchFrame(uint32_t count) : SBenchRenderer(true)
    {
        const auto [program, geometry] = SetUpDrawing(shader);
        SRenderFrameData& frame = renderer->GetMainFrame();
        CRenderList& list = frame.GetRenderList(0);
        for (uint32_t i = 0; i < count; ++i)
        {
            SDrawRecord& record = *list.AddItem();
            record.bucket = i % kDrawBucketCount;
            record.geometry = geometry;
            record.shaderProgram = program;
            record.constantBuffer = uint16_t(i % 7);
            record.count = 3;
            const float z = float((i * 7919u) % 1000u) + 2.0f;
            record.boundsMin[2] = z;
            record.boundsMax[2] = z + 1.0f;
            record.flags = 1;
        }
        renderer->SubmitFrame(false);
    }
    ~SBenchFrame() { renderer->Shutdown(); }

    CBenchShader shader;
};

void FillSortAndPlay10000Records(benchmark::State& state)
{
    SBenchFrame bench(10000);
    CRenderer& renderer = *bench.renderer;
    for (auto _ : state)
    {
        renderer.PrepareDrawBuckets();
        for (uint32_t bucket = 0; bucket < kDrawBucketCount; ++bucket)
            renderer.DrawRenderList(bucket, 0, renderer.GetDrawBucket(bucket).Count(), 0, -1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(FillSortAndPlay10000Records);

void PrepareFrameWith1000Records(benchmark::State& state)
{
    SBenchFrame bench(1000);
    CRenderer& renderer = *bench.renderer;
    for (auto _ : state)
    {
        renderer.PrepareFrame();
        renderer.PrepareDrawBuckets();
        benchmark::DoNotOptimize(renderer.GetDrawBucket(29).Count());
    }
}
BENCHMARK(PrepareFrameWith1000Records);
} // namespace
