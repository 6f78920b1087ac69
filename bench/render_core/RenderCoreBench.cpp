// The renderer core's per-frame costs on the null device (call log off):
// writing and playing 1,000 commands, appending 10,000 draw records, and
// one submit-flip-job round trip with the render job on a worker.
#include "bench/render_core/BenchRendererHost.h"
#include "app/JobManager.h"
#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "platform/gpu/null/NullBackend.h"
#include "platform/win/ScriptedBackend.h"
#include "render/RenderCommands.h"
#include "render/Renderer.h"

#include <benchmark/benchmark.h>

namespace
{
using render_bench::SBenchRenderer;

// Each pass queues 500 pairs of commands and submits once, so the 1,000 items counted at the end
// are 500 x 2 per iteration. The renderer is built without Init and without a job manager.
void WriteAndPlay1000Commands(benchmark::State& state)
{
    SBenchRenderer bench(false);
    CRenderer& renderer = *bench.renderer;
    const uint16_t remap[2] = {5, 6};
    for (auto _ : state)
    {
        for (int i = 0; i < 500; ++i)
        {
            renderer.QueueGammaChange(1.0f);
            renderer.SendCommand(RC_TEXTURE_REMAP, remap, sizeof(remap));
        }
        renderer.SubmitFrame(false);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(WriteAndPlay1000Commands);

void Append10000DrawRecords(benchmark::State& state)
{
    CRenderList list;
    for (auto _ : state)
    {
        for (int i = 0; i < 10000; ++i)
        {
            SDrawRecord* record = list.AddItem();
            // Neighbouring records get different buckets, cycling through 0 to 48; record 9999
            // gets 9999 % 49 = 3.
            record->bucket = uint32_t(i % 49);
            record->geometry = 1;
        }
        // Reading a record back keeps the compiler from dropping the writes; it must come before
        // Reset, while index 9999 is still filled.
        benchmark::DoNotOptimize(list.GetRecord(9999).bucket);
        list.Reset();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(Append10000DrawRecords);

void SubmitFlipJobRoundTrip(benchmark::State& state)
{
    CJobManager jobs;
    // The worker is started before the renderer that receives the manager's pointer is built.
    jobs.StartWorkers(1);
    {
        // The inner scope destroys the renderer before StopThreads runs and before jobs goes away.
        SBenchRenderer bench(true, &jobs);
        for (auto _ : state)
            bench.renderer->SubmitFrame(false);
        // Flush and shutdown follow the loop, so their time is not measured.
        bench.renderer->FlushFrame(true);
        bench.renderer->Shutdown();
    }
    jobs.StopThreads();
}
BENCHMARK(SubmitFlipJobRoundTrip);
} // namespace
