// The deferred passes on the null device (call log off): light lists and
// lighting for 500 lights, shadow maps for 2,000 casters, the mirror's
// reflection of 2,000 records, and the post-processing chain with every
// effect on.
#include "bench/render_core/BenchRendererHost.h"
#include "console/CVarRegistry.h"
#include "console/definitions/PostProcessVars.h"
#include "console/definitions/RendererVars.h"
#include "platform/gpu/null/NullBackend.h"
#include "platform/win/ScriptedBackend.h"
#include "render/Renderer.h"
#include "resources/RenderingRes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace
{
using render_bench::SBenchRenderer;
using render_bench::CBenchShader;

// A renderer whose render block holds the given lights (every kind, a
// fifth of them shadowed) and casters in the shadow buckets, or, with
// mirrored set, the casters in the mirror's buckets (meshes and sky) and
// the frame's mirror on.
struct SBenchPasses : SBenchRenderer
{
    SBenchPasses(uint32_t lights, uint32_t casters, bool mirrored = false) : SBenchRenderer(false)
    {
        // The null device keeps every texel: a small shadow target keeps
        // its clears from measuring memset.
        r_shadows_res.SetInt(256);
        renderer->Init();
        const auto [program, geometry] = SetUpDrawing(shader);
        SRenderFrameData& frame = renderer->GetMainFrame();
        frame.scene.directionalLight = 1;
        frame.scene.sunShadows = 1;
        for (int j = 0; j < 3; ++j)
        {
            const float s = 10.0f * float(1 << j);
            frame.sunCascades[j] = Matrix44(1 / s, 0, 0, 0, 0, 1 / s, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1);
            frame.cascadeExtents[j] = s;
        }
        for (uint32_t i = 0; i < lights; ++i)
        {
            SRenderLight& light = frame.AddLightRecord();
            light.kind = int32_t(i % 4);
            light.position[0] = float(i % 20) - 10.0f;
            light.position[2] = float(i % 50) + 5.0f;
            light.range = 4.0f;
            light.attenuationStart = 1.0f;
            light.intensity = 1.0f;
            light.outerAngle = 0.6f;
            light.innerAngle = 0.3f;
            light.halfLength = 1.0f;
            const float axes[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
            std::memcpy(light.orientation, axes, sizeof(axes));
            light.shadows = light.kind < 2 && i % 5 == 0;
            light.shadowTileWidth = light.shadowTileHeight = 64;
            light.casterCount = casters / 100;
            light.clipBox = i % 7 == 0;
        }
        CRenderList& list = frame.GetRenderList(0);
        for (uint32_t i = 0; i < casters; ++i)
        {
            SDrawRecord& record = *list.AddItem();
            record.bucket = mirrored ? uint32_t(i % 50 == 0 ? BUCKET_MIRROR_SKY : BUCKET_MIRROR) : (i % 2 == 0 ? 45u : 46u);
            record.geometry = geometry;
            record.shaderProgram = program;
            record.count = 3;
            const float x = float(i % 80) - 40.0f;
            record.boundsMin[0] = x;
            record.boundsMax[0] = x + 1.0f;
            record.boundsMin[2] = 5.0f;
            record.boundsMax[2] = 6.0f;
        }
        frame.mirrorMode = mirrored ? 2 : 0;
        frame.mirrorBlend = mirrored ? 1.0f : 0.0f;
        renderer->SubmitFrame(false);
        renderer->PrepareFrame();
        renderer->PrepareDrawBuckets();
    }
    ~SBenchPasses() { renderer->Shutdown(); }

    CBenchShader shader;
};

void LightListsAndLightingFor500Lights(benchmark::State& state)
{
    SBenchPasses bench(500, 0);
    CRenderer& renderer = *bench.renderer;
    for (auto _ : state)
    {
        renderer.BuildLightLists();
        renderer.RenderDeferredLighting();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 500);
}
BENCHMARK(LightListsAndLightingFor500Lights);

void ShadowMapsFor2000Casters(benchmark::State& state)
{
    SBenchPasses bench(8, 2000);
    CRenderer& renderer = *bench.renderer;
    const SRenderLight& spot = renderer.GetRenderFrame().lights[1];
    const SRenderLight& point = renderer.GetRenderFrame().lights[0];
    for (auto _ : state)
    {
        float cascades[9];
        renderer.RenderSunShadowCascades(cascades);
        renderer.RenderSpotShadowMap(spot);
        renderer.RenderPointShadowMap(point);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(ShadowMapsFor2000Casters);

// What the mirror adds to a frame: its target's clears and the second
// drawing of what it sees.
void MirrorReflectionOf2000Records(benchmark::State& state)
{
    SBenchPasses bench(0, 2000, true);
    CRenderer& renderer = *bench.renderer;
    for (auto _ : state)
        if (!renderer.RenderMirror())
            state.SkipWithError("the mirror pass did not draw");
    state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(MirrorReflectionOf2000Records);

void PostProcessingWithEveryEffect(benchmark::State& state)
{
    SBenchPasses bench(0, 0);
    CRenderer& renderer = *bench.renderer;
    r_fxaa.SetInt(1);
    SSceneFrameBlock& scene = renderer.GetRenderFrame().scene;
    scene.depthOfField = scene.radialBlur = scene.blurFlag = 1;
    scene.vignette = scene.noise = scene.colourGrading = 1;
    scene.chromaticAberration = 0.5f;
    scene.screenBlur = 0.5f;
    scene.sharpness = 1.5f;
    for (auto _ : state)
        renderer.PostProcess(8, 0);
}
BENCHMARK(PostProcessingWithEveryEffect);
} // namespace
