// The Animatix renderer's cost on the null device: 1,000 sprites (2,000
// triangles) from one atlas, written into the vertex pool as one atlas
// batch, against the primitive drawer's DrawTexturedRect2D of the same
// 1,000 quads. Goal: within 1.3 times the drawer, with one draw record per
// atlas batch (the "records" counter: 1).
#include "animatix/AnimatixAtlas.h"
#include "animatix/AnimatixRenderer.h"
#include "bench/render_core/BenchRendererHost.h"
#include "render/draw/LineRender.h"
#include "resources/TextureRes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Each benchmark builds its own SBenchAnimatix and submits one full grid of sprites per iteration.
// The Animatix side hands over triangles prepared in the constructor, while the drawer side works
// out the same corners as it goes. Both end an iteration with NextFrame, which rewinds the vertex
// pools and the render list; without it they would keep filling from one iteration to the next.
constexpr int kSprites = 1000;

struct SBenchAnimatix : render_bench::SBenchRenderer
{
    SBenchAnimatix() : SBenchRenderer(true)
    {
        animatix = std::make_unique<CAnimatixRenderer>(*renderer, nullptr);
        animatix->Init(CAnimatixRenderer::kDefaultVertexCapacity);
        drawer = std::make_unique<CLineRender>(*renderer, nullptr);
        drawer->Init(line_render::kProgramVertexBudget);
        tree = CAnimatixObject::Handle(new CAnimatixObject(String("bench")));
        atlas = Ptr<CAnimatixAtlas>(new CAnimatixAtlas());
        atlas->m_texture = &texture;
        tree->atlasObject = atlas;
        for (int i = 0; i < kSprites; ++i)
        {
            // Forty sprites to a row, 20 by 10 apart and 18 by 8 in size, so neighbours never
            // overlap: sprite 85 is column 5, row 2, at (100, 20).
            const float x = float(i % 40) * 20.0f, y = float(i / 40) * 10.0f;
            const CAnimatixObject::SVertex a{x, y, 0, 1, 0, 1}, b{x + 18, y, 1, 1, 1, 1}, c{x + 18, y + 8, 1, 0, 1, 0},
                d{x, y + 8, 0, 0, 0, 0};
            SAnimatixTriangle item;
            item.texture = &texture;
            item.color = 0xFFFFFFFFu;
            // Both triangles share the diagonal from a to c. The item is reused, so texture and
            // colour carry over and only the corners change.
            item.vertices[0] = a, item.vertices[1] = b, item.vertices[2] = c;
            items.push_back(item);
            item.vertices[0] = a, item.vertices[1] = c, item.vertices[2] = d;
            items.push_back(item);
        }
    }
    ~SBenchAnimatix()
    {
        // Runs while the base class's renderer still exists, as both drawing objects were created
        // on it.
        tree->Clear();
        drawer.reset();
        animatix.reset();
    }
    void NextFrame()
    {
        // Both pools are rewound whichever drawer was used, so this overhead is the same in the
        // two timings.
        renderer->FindGeometry(animatix->GetVertexPool())->writeCopy->count = 0;
        drawer->GetVertexPool()->writeCopy->count = 0;
        renderer->GetMainFrame().GetRenderList(0).Reset();
    }

    CTextureRes texture{CPath(String("bench_atlas"))};
    std::unique_ptr<CAnimatixRenderer> animatix;
    std::unique_ptr<CLineRender> drawer;
    CAnimatixObject::Handle tree;
    Ptr<CAnimatixAtlas> atlas;
    std::vector<SAnimatixTriangle> items;
};

void AnimatixAtlasSprites(benchmark::State& state)
{
    SBenchAnimatix bench;
    SAnimatixDrawTree call;
    call.tree = bench.tree.Get();
    const SAnimatixTriangle* layers[1] = {bench.items.data()};
    const uint32_t counts[1] = {uint32_t(bench.items.size())};
    uint32_t records = 0;
    for (auto _ : state)
    {
        bench.animatix->DrawGathered(call, layers, counts, 1);
        // Has to be read before NextFrame resets the list. The counter ends up showing the last
        // iteration's value.
        records = bench.renderer->GetMainFrame().GetRenderList(0).GetCount();
        bench.NextFrame();
    }
    state.counters["records"] = double(records);
    state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()) * kSprites, benchmark::Counter::kIsRate);
}
BENCHMARK(AnimatixAtlasSprites);

void LineDrawerTexturedQuads(benchmark::State& state)
{
    SBenchAnimatix bench;
    for (auto _ : state)
    {
        for (int i = 0; i < kSprites; ++i)
        {
            // Must stay in step with the grid in the constructor, or the two benchmarks no longer
            // draw the same quads.
            const float x = float(i % 40) * 20.0f, y = float(i / 40) * 10.0f;
            bench.drawer->DrawTexturedRect2D(&bench.texture, 0xFFFFFFFFu, Vec2(x, y), Vec2(x + 18, y + 8), 41);
        }
        bench.NextFrame();
    }
    state.counters["sprites/s"] = benchmark::Counter(double(state.iterations()) * kSprites, benchmark::Counter::kIsRate);
}
BENCHMARK(LineDrawerTexturedQuads);
} // namespace
