// The primitive drawer's vertex throughput on the null device: 2D
// rectangles, long 3D line arrays, wire spheres and text quads, each
// iteration a frame's worth written into the pool (emptied between
// iterations, as the frame submission does).
#include "bench/render_core/BenchRendererHost.h"
#include "render/Renderer.h"
#include "render/draw/LineRender.h"
#include "render/draw/LineTextTarget.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Times CLineRender by writing a fixed batch of primitives per iteration, text going through a
// CLineTextTarget on the same drawer. After each batch NextFrame empties the vertex pool and the
// render list, so every iteration starts alike. The rates rest on vertex counts worked out by
// hand, not read back from the pool, so a change to a loop or to how a shape is built needs the
// matching counter changed too.
struct SBenchDrawer : render_bench::SBenchRenderer
{
    SBenchDrawer() : SBenchRenderer(true)
    {
        drawer = std::make_unique<CLineRender>(*renderer, nullptr);
        drawer->Init(line_render::kProgramVertexBudget);
    }
    ~SBenchDrawer() { drawer.reset(); }
    // What the frame submission does to the drawer's pool and the list.
    void NextFrame()
    {
        // Pool and list are emptied together; whichever was left out would keep growing with each
        // iteration.
        drawer->GetVertexPool()->writeCopy->count = 0;
        renderer->GetMainFrame().GetRenderList(0).Reset();
    }

    std::unique_ptr<CLineRender> drawer;
};

void Rectangles2D(benchmark::State& state)
{
    SBenchDrawer bench;
    for (auto _ : state)
    {
        for (int i = 0; i < 7000; ++i)
        {
            // 40 columns 20 apart and 175 rows 10 apart: rectangle 85 starts at (100, 20). At 18 x
            // 8 they never overlap.
            const float x = float(i % 40) * 20.0f;
            const float y = float(i / 40) * 10.0f;
            bench.drawer->FillRect2D(0xFF204060, Vec2(x, y), Vec2(x + 18.0f, y + 8.0f), 41);
            bench.drawer->DrawRect2D(0xFFFFFFFF, Vec2(x, y), Vec2(x + 18.0f, y + 8.0f), 41);
        }
        bench.NextFrame();
    }
    // The 14 vertices cover one fill and one outline, which fits six for two triangles and eight
    // for four lines: 98,000 per iteration.
    state.counters["vertices/s"] = benchmark::Counter(double(state.iterations()) * 7000 * 14, benchmark::Counter::kIsRate);
}
BENCHMARK(Rectangles2D);

void LongLineArrays3D(benchmark::State& state)
{
    SBenchDrawer bench;
    std::vector<SLineSegment3D> segments(10000);
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i] = {Vec3(float(i), 0.0f, 0.0f), Vec3(float(i), 1.0f, 2.0f)};
    for (auto _ : state)
    {
        for (int i = 0; i < 5; ++i)
            bench.drawer->DrawLines3D(0xFF00FF00, segments.data(), uint32_t(segments.size()), 29);
        bench.NextFrame();
    }
    // Two vertices per segment: 5 * 2 * 10,000 = 100,000 per iteration.
    state.counters["vertices/s"] =
        benchmark::Counter(double(state.iterations()) * 5 * 2 * segments.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(LongLineArrays3D);

void WireSpheres(benchmark::State& state)
{
    SBenchDrawer bench;
    const Matrix44 at;
    for (auto _ : state)
    {
        for (int i = 0; i < 50; ++i)
            bench.drawer->DrawWireSphereAt(0xFFFF0000, Vec3(float(i), 0.0f, 0.0f), 5.0f, 19);
        for (int i = 0; i < 16; ++i)
            bench.drawer->DrawSphere(0xFFFF0000, Vec3(float(i), 0.0f, 0.0f), 0.5f, 3, false, 29);
        bench.NextFrame();
    }
    // The 50 wire spheres count 18 * 54 = 972 vertices each and the 16 others 48 * 64 = 3,072
    // each: 48,600 + 49,152 = 97,752 per iteration.
    state.counters["vertices/s"] = benchmark::Counter(
        double(state.iterations()) * (50 * 18 * 54 + 16 * 48 * 64), benchmark::Counter::kIsRate);
}
BENCHMARK(WireSpheres);

void TextQuads(benchmark::State& state)
{
    SBenchDrawer bench;
    CLineTextTarget target(*bench.drawer);
    STextDrawRecord text;
    text.layer = 41;
    text.stateCode = 8;
    // The record is built once and added 100 times per iteration, so 60,000 vertices are passed on
    // and no text layout is timed.
    text.vertices.resize(600);
    for (size_t i = 0; i < text.vertices.size(); ++i)
        text.vertices[i] = STextVertex{float(i), 10.0f, 0.0f, 0xFFFFFFFF, 0.5f, 0.5f};
    for (auto _ : state)
    {
        for (int i = 0; i < 100; ++i)
            target.AddTextDraw(text);
        bench.NextFrame();
    }
    state.counters["vertices/s"] = benchmark::Counter(double(state.iterations()) * 100 * 600, benchmark::Counter::kIsRate);
}
BENCHMARK(TextQuads);
} // namespace
