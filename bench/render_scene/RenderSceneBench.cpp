// The deferred pipeline's shaders on llvmpipe at 1024 x 768 (SDL's
// "offscreen" driver without a display): the sphere-on-floor G-buffer lit
// by a point, a spot and a tube light and the sun; the same with the sun's
// filtered cascades and a shadowed point light; and the full
// post-processing (ambient occlusion, tone mapping with every effect,
// depth of field and FXAA). Each iteration ends with the target's read-back,
// so the GPU's work is counted. Frame time = the iteration's time.
#include "shaders/DeferredScene.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include "tests/support/BuildPaths.h"

namespace
{
using namespace shader_pictures;
constexpr uint32_t kWidth = 1024;
constexpr uint32_t kHeight = 768;
constexpr int32_t kTriangleList = 3;

struct SBenchScene
{
    // Setup runs in a fixed order: SDL video first, then the rig, then the textures, and last one
    // untimed pass over the shaders, which needs the depth, shadow and scene textures in place.
    SBenchScene() : camera(kWidth, kHeight)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            // SDL reads the driver hint while video starts, so the hint has to be set before the
            // second attempt.
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            SDL_InitSubSystem(SDL_INIT_VIDEO);
        }
        rig = std::make_unique<gl_test::CShaderRig>(kWidth, kHeight, build_paths::kDataRoot, true);
        if (!rig->ok)
        {
            std::fprintf(stderr, "no OpenGL or shader cache: %s\n", rig->failure.c_str());
            std::exit(1);
        }
        rig->SetViewRegisters(camera.ViewBlock(1.0f / 2.2f).r);
        const SGBuffer gbuffer = SGBuffer::SphereOnFloor(camera);
        gbuffer.Bind(*rig, camera);
        depth = rig->MakeFloatTexture(kWidth, kHeight, 1, gbuffer.depth);
        std::vector<float> viewDepth(size_t(kWidth) * kHeight);
        // Inverts the projection: a stored depth d becomes the view distance depthB / (d +
        // depthA). The result is kept at full resolution, despite the name halfDepth.
        for (size_t i = 0; i < viewDepth.size(); ++i)
            viewDepth[i] = camera.depthB / (gbuffer.depth[i] + camera.depthA);
        halfDepth = rig->MakeFloatTexture(kWidth, kHeight, 1, viewDepth);
        // A uniform map, so shadow lookups run without any caster being drawn. Its 2048 size is
        // repeated in the register blocks of Lights() and must change together with them.
        std::vector<float> shadow(2048 * 2048, 1.0f);
        shadowMap = rig->MakeFloatTexture(2048, 2048, 1, shadow);
        scene = rig->MakeTexture(kWidth, kHeight, Pattern(kWidth, kHeight));
        // Every program made (and compiled by llvmpipe) before timing.
        Lights(false);
        Lights(true);
        PostProcessing();
        // The read-back makes the warm-up draws finish here rather than inside the first timed
        // iteration.
        rig->ReadTarget();
    }

    // Without fullScreen the corners are (-3,-1), (1,-1) and (1,3). The slanted edge y = x + 2
    // passes through (-1,1), so the triangle still contains the whole -1..1 square, and a local
    // light's cost does not depend on its size.
    void Light(const char* key, const std::vector<float>& block, bool fullScreen)
    {
        rig->UseShader(key);
        rig->SetRegisters(1, block);
        rig->DrawSimplePos4(fullScreen ? ScreenTriangle() : std::vector<float>{-3, -1, 0, 0, 1, -1, 0, 0, 1, 3, 0, 0},
                            kTriangleList);
    }

    void Lights(bool shadows)
    {
        CRenderDevice& device = rig->Device();
        // Bound on every call because PostProcessing() leaves the scene picture in slot 13.
        device.SetPixelResource(15, depth);
        device.SetPixelResource(13, shadowMap);
        device.SetBlendPreset(1);
        std::vector<float> sun = {0.9f, 0.9f, 0.8f, 0.5f, 0, 0, 0, 0, -0.5f, -0.8f, -0.3f, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 0, 0.01f, 0.99f, 2048, 2048, 1.0f / 2048, 1.0f / 2048, 0.5f, 0.25f, 0.125f, 0,
                                  0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1,
                                  0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0};
        // The list holds 56 values, 14 registers of four; the padding adds five zero registers to
        // make 19. Both variants of the sun's shader get this same block.
        sun.resize(19 * 4, 0.0f);
        Light(shadows ? "deferredLight\\DIRECTIONAL\\DYNAMIC_SHADOWS\\DYNAMIC_SHADOW_FILTERING" : "deferredLight\\DIRECTIONAL",
              sun, true);
        // The sun is drawn under preset 1; the point, spot and tube lights that follow share this
        // one.
        device.SetBlendPreset(9);
        std::vector<float> point;
        AppendIdentity(point);
        Append(point, {1, 0.8f, 0.6f, 0.5f, 0, 0, 0, 0, -1.2f, 0.8f, -4.2f, 0, -1.0f / 6.0f, 1, 0, 0});
        if (shadows)
        {
            // The shadow values go after the common part, so the registers before them keep their
            // places in both variants.
            Append(point, {2048, 2048, 1.0f / 2048, 1.0f / 2048, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0});
            Append(point, {1.02f, -0.1f, -0.125f, 0.25f, 0.124f, 0.124f, 0.25f, 0.125f});
        }
        Light(shadows ? "deferredLight\\POINT\\DYNAMIC_SHADOWS" : "deferredLight\\POINT", point, false);
        std::vector<float> spot;
        AppendIdentity(spot);
        Append(spot, {7, 1, 0, 0, 0.6f, 0.8f, 1, 0.5f, 0, 0, 0, 0, 0, -0.5f, -0.86f, 0, 0, 2, -2, 0,
                      -0.125f, 12, 1, -10});
        // The spot and tube lights use the same shader either way; the shadows flag changes just
        // the sun and the point light.
        Light("deferredLight\\SPOTLIGHT", spot, false);
        std::vector<float> tube;
        AppendIdentity(tube);
        Append(tube, {6, 1, 0, 0, 0.5f, 1, 0.5f, 0.5f, 0, 0, 0, 0, 1.2f, 0.2f, -5.5f, 0, 1, 0, 0, 1, -1.0f / 6.0f, 1, 0, 0});
        Light("deferredLight\\TUBE", tube, false);
    }

    // Four passes over the whole viewport. They sample the fixed scene and depth textures, not
    // each other's output, so the work is the same in every iteration.
    void PostProcessing()
    {
        CRenderDevice& device = rig->Device();
        const std::array<float, 4> whole = WholeViewport();
        // Lights() ends with preset 9, so the preset has to be set again here.
        device.SetBlendPreset(1);
        // Occlusion gets the view distances; slot 15 goes back to the stored depth before tone
        // mapping.
        device.SetPixelResource(15, halfDepth);
        rig->UseShader("ppSSAO");
        const float a = camera.a, b = camera.b;
        // The second 0.05 is scaled by 1024 / 768 to about 0.067, so as fractions of the screen
        // both span 51.2 pixels.
        rig->SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], 0, 0, 1, 1, 0, 0, 0, 0, -2 * a, 2 * b, a, -b,
                              0.05f, 0.05f * kWidth / kHeight, 0, 0.001f, -0.04f, 0, 0, 0});
        rig->DrawQuadStrip();
        for (uint32_t slot : {12u, 13u, 8u, 11u})
            device.SetPixelResource(slot, scene);
        device.SetPixelResource(15, depth);
        rig->UseShader("ppToneMapping//VIGNETTE//NOISE//DOF//SUN_SHAFTS//SHARPEN//GLOW//COLOR_GRADING//BLUR");
        std::vector<float> tone(14 * 4, 0.0f);
        std::copy(whole.begin(), whole.end(), tone.begin());
        // Rows 1 to 6 become 0, 0, 1, 1, the same rectangle the occlusion and depth-of-field
        // blocks pass in their second register.
        for (int r = 1; r <= 6; ++r)
            tone[r * 4 + 2] = tone[r * 4 + 3] = 1.0f;
        tone[8 * 4 + 3] = 1.5f;
        tone[9 * 4 + 0] = 1.0f;
        tone[11 * 4 + 1] = tone[11 * 4 + 3] = 0.5f;
        tone[12 * 4 + 2] = -0.1f;
        rig->SetRegisters(1, tone);
        rig->DrawQuadStrip();
        device.SetPixelResource(12, scene);
        rig->UseShader("ppDOF//DOF_SAMPLE_COUNT=8");
        // 4 / kWidth and 4 / kHeight are steps of four pixels in texture coordinates; the FXAA
        // block below uses one pixel.
        rig->SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], 0, 0, 1, 1, 4.0f / kWidth, 4.0f / kHeight, 0, 0});
        rig->DrawQuadStrip();
        device.SetPixelResource(0, scene);
        rig->UseShader("fxaa");
        const std::array<float, 4> uv = ScreenRect(0, 0, 1, 1);
        rig->SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3], 1.0f / kWidth,
                              1.0f / kHeight, 0, 0});
        rig->DrawQuadStrip();
    }

    CDeferredCamera camera;
    // Declared before the texture handles, so they are destroyed before the rig that made them.
    std::unique_ptr<gl_test::CShaderRig> rig;
    gpu::ShaderResourceViewHandle depth, halfDepth, shadowMap, scene;
};

SBenchScene& Scene()
{
    // Built on the first call and shared by the three benchmarks. They call Scene() ahead of their
    // timing loops, so setup and shader compilation stay out of the results.
    static SBenchScene scene;
    return scene;
}

void BM_AllLights(benchmark::State& state)
{
    SBenchScene& s = Scene();
    for (auto _ : state)
    {
        s.Lights(false);
        benchmark::DoNotOptimize(s.rig->ReadTarget());
    }
}
BENCHMARK(BM_AllLights)->Unit(benchmark::kMillisecond);

void BM_AllLightsWithShadows(benchmark::State& state)
{
    SBenchScene& s = Scene();
    for (auto _ : state)
    {
        // Differs from BM_AllLights in the sun's and the point light's shader variants, so the gap
        // between the two times is the cost of shadows.
        s.Lights(true);
        benchmark::DoNotOptimize(s.rig->ReadTarget());
    }
}
BENCHMARK(BM_AllLightsWithShadows)->Unit(benchmark::kMillisecond);

void BM_FullPostProcessing(benchmark::State& state)
{
    SBenchScene& s = Scene();
    for (auto _ : state)
    {
        s.PostProcessing();
        benchmark::DoNotOptimize(s.rig->ReadTarget());
    }
}
BENCHMARK(BM_FullPostProcessing)->Unit(benchmark::kMillisecond);

} // namespace
