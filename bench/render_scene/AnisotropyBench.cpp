// What llvmpipe's anisotropic filtering costs a lookup, against the
// footprint's anisotropy: the renderer's "blit" copy of a mipmapped
// 256 x 256 RGBA8 texture (nine levels of distinct noise) over the whole
// 1024 x 768 target, its sampler slot bound to the frame's wrapping
// trilinear preset or to its anisotropic twin (r_anisotropy's default, 8
// probes at most). The texture rectangle sets the footprint: 4 x 3
// repeats give one texel a pixel on both axes (a surface facing the
// camera, minified to level 0); 4 x 24 give one across and eight down (a
// floor at a grazing angle, the level's walls and floors seen along).
// Each iteration draws 20 quads, each flushed to the rasteriser on its own
// (llvmpipe drops queued work that a later opaque quad covers), and reads
// the target back; counters: ms a quad and the same in F (FullScreenQuad).
// SDL's offscreen driver, LP_NUM_THREADS=4.
//
// Run pinned: taskset -c 8-11 build/bench/bench_render_scene
//   --benchmark_filter=Anisotropy
//
// Figures (cores 8-11, load average 4-7, F = 1.77-1.89 ms in these runs:
// this process's own F, its quad a single-level 1024 x 768 copy), F a quad,
// and the largest channel difference from trilinear:
//
//   footprint (texels a pixel)     trilinear   anisotropic x8   differs by
//   magnified (0.25 x 0.25)        1.02-1.05   2.42-2.58        27
//   facing (1 x 1)                 1.06-1.16   3.45-3.90        149
//   grazing (1 x 8)                1.03-1.04   11.5-12.7        159
//   the same, level 0 alone:
//   magnified                      0.72        2.35             27
//   facing                         0.68        3.24             149
//   grazing                        0.71        10.0             146
//
// llvmpipe's anisotropic lookup costs about 2.5 trilinear ones where the
// footprint is round (magnified or not) and grows with the footprint's
// anisotropy to about 11 at 1 x 8; and its picture differs from the
// trilinear one at every footprint, with mips or without: a sampler may
// drop anisotropy only where every filter returns the same colour (one
// texel). What this costs the level's frame: LevelPassesBench.cpp.
#include "bench/render_scene/FullScreenQuad.h"

#include "shaders/ShaderPictureFixture.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// Named: the benchmarks are built as one unit with the other cases.
namespace anisotropy_footprint
{
using namespace shader_pictures;
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr uint32_t kSide = 256;
constexpr uint32_t kLevels = 9;
constexpr int kQuadsPerIteration = 20;
// The frame's sampler presets (RenderStatePresets): wrapping trilinear and
// wrapping anisotropic.
constexpr uint32_t kTrilinearWrap = 2;
constexpr uint32_t kAnisotropicWrap = 0;
// blit.glsl reads its source through sampler slot 3.
constexpr uint32_t kBlitSamplerSlot = 3;

struct SAnisotropyScene
{
    SAnisotropyScene()
    {
        setenv("LP_NUM_THREADS", "4", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        rig = std::make_unique<gl_test::CShaderRig>(kWidth, kHeight, build_paths::kDataRoot, true);
        if (!rig->ok || !rig->UseShader("blit"))
        {
            std::fprintf(stderr, "no OpenGL or shader cache: %s\n", rig->failure.c_str());
            std::exit(1);
        }
        // Noise on every level, each its own, so no level's filtering is
        // the same as another's and no lookup can be folded away.
        std::vector<std::vector<uint8_t>> levels;
        std::vector<gpu::SubresourceData> data;
        uint32_t seed = 12345;
        for (uint32_t level = 0, side = kSide; level < kLevels; ++level, side /= 2)
        {
            std::vector<uint8_t>& texels = levels.emplace_back(size_t(side) * side * 4);
            for (uint8_t& value : texels)
            {
                seed = seed * 1664525u + 1013904223u;
                value = uint8_t(seed >> 24);
            }
        }
        for (uint32_t level = 0, side = kSide; level < kLevels; ++level, side /= 2)
            data.push_back({levels[level].data(), side * 4, uint32_t(levels[level].size())});
        gpu::TextureDesc desc;
        desc.width = desc.height = kSide;
        desc.mipLevels = kLevels;
        desc.format = gpu::Format::R8G8B8A8_UNORM;
        desc.bindFlags = gpu::BIND_SHADER_RESOURCE;
        textures[0] = rig->Gpu().CreateTexture2D(desc, data);
        // The same level 0 alone: what anisotropy does without mips.
        desc.mipLevels = 1;
        textures[1] = rig->Gpu().CreateTexture2D(desc, {data.data(), 1});
        for (int i = 0; i < 2; ++i)
            views[i] = rig->Gpu().CreateShaderResourceView(textures[i]);
    }
    ~SAnisotropyScene()
    {
        rig->Device().ClearPixelResource(0);
        for (int i = 0; i < 2; ++i)
        {
            rig->Gpu().ReleaseAndClear(views[i]);
            rig->Gpu().ReleaseAndClear(textures[i]);
        }
    }

    // The quads drawn with the texture rectangle (0, 0) - (repeatsAcross,
    // repeatsDown) and the sampler preset; returns the target read back.
    std::vector<uint8_t> Draw(float repeatsAcross, float repeatsDown, uint32_t sampler, bool mipmapped)
    {
        rig->Device().SetPixelResource(0, views[mipmapped ? 0 : 1]);
        rig->Device().SetPixelSampler(kBlitSamplerSlot, sampler);
        const std::array<float, 4> whole = WholeViewport();
        const std::array<float, 4> uv = ScreenRect(0.0f, 0.0f, repeatsAcross, repeatsDown);
        rig->SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3]});
        for (int i = 0; i < kQuadsPerIteration; ++i)
        {
            rig->DrawQuadStrip();
            rig->Gpu().Flush();
        }
        return rig->ReadTarget();
    }

    std::unique_ptr<gl_test::CShaderRig> rig;
    // The mipmapped texture and its level 0 alone.
    gpu::TextureHandle textures[2];
    gpu::ShaderResourceViewHandle views[2];
};

SAnisotropyScene& AnisotropyScene()
{
    static SAnisotropyScene scene;
    return scene;
}

struct SFootprint
{
    const char* name;
    float across, down;
};
// Texels a pixel across x down: 0.25 x 0.25 (magnified), 1 x 1, 1 x 8.
constexpr SFootprint kFootprints[] = {
    {"magnified (1:1, a quarter texel a pixel)", 1.0f, 0.75f},
    {"facing (1:1)", 4.0f, 3.0f},
    {"grazing (1:8)", 4.0f, 24.0f},
};

// range(0): the footprint; range(1): the sampler preset; range(2): 1 with
// mips, 0 level 0 alone. Counters: ms a
// quad, the same in F, and the largest channel difference of the picture
// from the trilinear preset's (0: anisotropy changed nothing).
void BM_AnisotropyFootprint(benchmark::State& state)
{
    const SFootprint& footprint = kFootprints[state.range(0)];
    const uint32_t sampler = uint32_t(state.range(1));
    const bool mipmapped = state.range(2) != 0;
    state.SetLabel(std::string(footprint.name) + (sampler == kAnisotropicWrap ? ", anisotropic x8" : ", trilinear") +
                   (mipmapped ? "" : ", one level"));
    const double f = FullScreenQuadCost().wallMs;
    SAnisotropyScene& scene = AnisotropyScene();
    const std::vector<uint8_t> trilinear = scene.Draw(footprint.across, footprint.down, kTrilinearWrap, mipmapped);
    const std::vector<uint8_t> picture = scene.Draw(footprint.across, footprint.down, sampler, mipmapped);
    int largest = 0;
    for (size_t i = 0; i < picture.size() && i < trilinear.size(); ++i)
        largest = std::max(largest, std::abs(int(picture[i]) - int(trilinear[i])));
    double ms = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scene.Draw(footprint.across, footprint.down, sampler, mipmapped);
        const double iteration = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ms += iteration;
        state.SetIterationTime(iteration / 1e3);
    }
    const double perQuad = ms / double(state.iterations() * kQuadsPerIteration);
    state.counters["ms_a_quad"] = perQuad;
    if (f > 0.0)
        state.counters["F"] = perQuad / f;
    state.counters["differs_by"] = largest;
}
BENCHMARK(BM_AnisotropyFootprint)
    ->ArgsProduct({{0, 1, 2}, {kTrilinearWrap, kAnisotropicWrap}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace anisotropy_footprint
