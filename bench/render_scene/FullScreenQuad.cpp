#include "bench/render_scene/FullScreenQuad.h"

#include "shaders/ShaderPictureFixture.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace
{
constexpr uint32_t kQuadWidth = 1024;
constexpr uint32_t kQuadHeight = 768;
constexpr int kQuads = 40;

double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

SQuadCost Measure()
{
    using namespace shader_pictures;
    // Before the first context: llvmpipe reads it when it starts.
    setenv("LP_NUM_THREADS", "4", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    gl_test::CShaderRig rig(kQuadWidth, kQuadHeight, build_paths::kDataRoot, true);
    if (!rig.ok || !rig.UseShader("blit"))
    {
        std::fprintf(stderr, "no OpenGL or shader cache: %s\n", rig.failure.c_str());
        return {};
    }
    rig.Device().SetPixelResource(0, rig.MakeTexture(kQuadWidth, kQuadHeight, Pattern(kQuadWidth, kQuadHeight)));
    const std::array<float, 4> whole = WholeViewport();
    const std::array<float, 4> uv = ScreenRect(0.0f, 0.0f, 1.0f, 1.0f);
    rig.SetRegisters(1, {whole[0], whole[1], whole[2], whole[3], uv[0], uv[1], uv[2], uv[3]});
    const auto run = [&](int quads, double& wallMs, double& cpuMs) {
        const double cpu = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        // Each quad is handed to the rasteriser on its own: llvmpipe drops
        // the queued work of a tile that a later opaque draw covers whole,
        // so 40 quads queued together cost about one quad and F came out
        // about five times too small.
        for (int i = 0; i < quads; ++i)
        {
            rig.DrawQuadStrip();
            rig.Gpu().Flush();
        }
        rig.ReadTarget();
        wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        cpuMs = ProcessCpuMs() - cpu;
    };
    double wall = 0.0, cpu = 0.0;
    run(kQuads, wall, cpu);   // the program compiled and every page touched first
    SQuadCost best{1e30, 1e30};
    // The least of a few tries: a busy machine only ever adds.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        double wall0 = 0.0, cpu0 = 0.0, wallN = 0.0, cpuN = 0.0;
        run(0, wall0, cpu0);
        run(kQuads, wallN, cpuN);
        best.wallMs = std::min(best.wallMs, (wallN - wall0) / kQuads);
        best.cpuMs = std::min(best.cpuMs, (cpuN - cpu0) / kQuads);
    }
    return best;
}
} // namespace

const SQuadCost& FullScreenQuadCost()
{
    static const SQuadCost cost = Measure();
    return cost;
}
