// The effect renderers' speed: the sprite fill per 10,000 particles (camera
// facing and emitter-plane aligned), ribbons, mesh-particle instances per
// 1,000 particles (depth sorted or not), the particle lights per 1,000
// lights, and rain-map lookups per million points.
#include "bench/render_core/BenchRendererHost.h"
#include "render/RenderList.h"
#include "render/Renderer.h"
#include "render/draw/ParticleEmitterSettings.h"
#include "render/draw/ParticleLights.h"
#include "render/draw/ParticleRenderer.h"
#include "render/draw/RainMap.h"
#include "resources/ChunkDrawRecord.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// An emitter of n particles spread on a grid, as the renderers read it.
struct SBenchEmitter : CSettingsEmitter
{
    // Room for three strides more than n; only the first n are filled and counted, and the rest
    // stay zero.
    explicit SBenchEmitter(uint32_t n) : bytes(size_t(n + 3) * ParticleStride(0))
    {
        for (uint32_t i = 0; i < n; ++i)
        {
            SParticle p{};
            // Rows of 100, half a unit apart: particle 250 lies at (25, 1, -20).
            p.position = Vec3(float(i % 100) * 0.5f, float(i / 100) * 0.5f, -20.0f);
            p.size = 0.3f;
            p.color = 0xC0FFFFFF;
            p.intensity = 1.0f;
            p.rotation.x = float(i) * 0.01f;
            p.flags = 1;
            // Copies one stride of the struct, so the records lie back to back at the spacing the
            // renderers step by. The stride must not exceed sizeof(SParticle).
            std::memcpy(&bytes[size_t(i) * ParticleStride(0)], &p, ParticleStride(0));
        }
        // Points into bytes, so that vector must not reallocate while the emitter is in use.
        particles = bytes.data();
        count = n;
        // Encloses the centres of up to 10,000 particles, the last of which lies at (49.5, 49.5,
        // -20). A larger n would need a taller box.
        box = AABB(Vec3(0, 0, -21), Vec3(50, 50, -19));
        trailFadeOutDistance = 10.0f;
        trailSegmentPerTexture = 4;
        trailSegmentFadeOut = true;
        animationFrames = 4;
    }

    std::vector<uint8_t> bytes;
};

struct SBenchEffects : render_bench::SBenchRenderer
{
    SBenchEffects() : SBenchRenderer(true)
    {
        particles = std::make_unique<CParticleRenderer>(*renderer, nullptr);
        lights = std::make_unique<CParticleLights>(*renderer);
        lights->Init();
        Matrix44 projection;
        // For a row vector these entries give w = -z: the grid at z = -20 gets w = 20 and depth
        // (20 - 0.1) / 20 = 0.995, so it lies in front of the camera.
        projection.m[2][3] = -1.0f;
        projection.m[3][3] = 0.0f;
        projection.m[2][2] = -1.0f;
        projection.m[3][2] = -0.1f;
        camera = SDrawCamera::Make(Matrix44(), projection, 3000.0f);
    }
    ~SBenchEffects()
    {
        // Both objects were built on the renderer held by the base, so they go before it does, in
        // reverse order of creation.
        lights.reset();
        particles.reset();
    }

    std::unique_ptr<CParticleRenderer> particles;
    std::unique_ptr<CParticleLights> lights;
    SDrawCamera camera;
};

void SpriteFill(benchmark::State& state)
{
    SBenchEffects bench;
    SBenchEmitter emitter(10000);
    emitter.align = uint32_t(state.range(0));
    // Four vertices per particle, allocated before the loop so that only the filling is timed.
    std::vector<SParticleVertex> out(4 * 10000);
    Vec4 normal;
    for (auto _ : state)
    {
        bench.particles->FillSprites(emitter, 10000, out.data(), bench.camera, 0.0f, 0.0f, true, 1.0f, normal);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["particles/s"] = benchmark::Counter(double(state.iterations()) * 10000, benchmark::Counter::kIsRate);
}
BENCHMARK(SpriteFill)->Arg(0)->Arg(4);

void RibbonFill(benchmark::State& state)
{
    SBenchEffects bench;
    SBenchEmitter emitter(1025);
    emitter.type = 1;
    // Two vertices per particle: 1,025 points in a row have 1,024 gaps between them and take 2,050
    // vertices.
    std::vector<SParticleVertex> out(2 * 1025);
    for (auto _ : state)
    {
        bench.particles->FillRibbon(emitter, 1025, out.data(), bench.camera);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["particles/s"] = benchmark::Counter(double(state.iterations()) * 1025, benchmark::Counter::kIsRate);
}
BENCHMARK(RibbonFill);

// Arg: the first pass's render list (29 sorts by depth).
void MeshInstances(benchmark::State& state)
{
    SBenchEffects bench;
    // Needed here because DrawEmitter writes to the renderer's own instance buffer; the sprite and
    // ribbon fills write to arrays passed in.
    bench.particles->Init(particle_renderer::kSpriteVertexCapacity, particle_renderer::kMeshInstanceCapacity,
                          particle_renderer::kChainsPerPattern);
    SChunkDrawRecord chunk;
    chunk.passes[0].renderList = int32_t(state.range(0));
    chunk.passes[0].drawFlags = 1;
    chunk.shaders[2][0][0] = 1;
    chunk.indexCount = 36;
    SMeshParticleGeometry mesh;
    mesh.meshBox = AABB(Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, 0.5f, 0.5f));
    // Emitter, mesh, chunk and camera are linked by plain pointers, so they must all outlive the
    // loop.
    mesh.chunk = &chunk;
    SBenchEmitter emitter(1000);
    emitter.meshGeometry = &mesh;
    SParticleDrawContext context;
    context.camera = &bench.camera;
    CRenderList list;
    SGeometryBuffer& pool = *bench.renderer->FindGeometry(bench.particles->GetMeshInstanceBuffer());
    for (auto _ : state)
    {
        // List and pool are both emptied before each draw, or records and instances would pile up
        // from one iteration to the next.
        list.Reset();
        pool.writeCopy->count = 0;
        benchmark::DoNotOptimize(bench.particles->DrawEmitter(list, emitter, context).meshInstances);
    }
    state.counters["instances/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(MeshInstances)->Arg(9)->Arg(29);

void ParticleLights(benchmark::State& state)
{
    SBenchEffects bench;
    SBenchEmitter emitter(1000);
    for (auto _ : state)
    {
        bench.lights->Draw(emitter.GetParticles(), ParticleStride(0), 1000, 2.0f, 1.0f, 0.2f, nullptr, bench.camera);
        // No frame is submitted here, so the buffer's count and the frame's light count are put
        // back by hand. The resets are timed too, once per 1,000 lights.
        bench.renderer->FindGeometry(bench.lights->GetBuffer())->writeCopy->count = 0;
        bench.renderer->GetMainFrame().particleLightCount = 0;
    }
    state.counters["lights/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(ParticleLights);

void RainLookups(benchmark::State& state)
{
    CRainMap rain;
    rain.SetUsed(true);
    rain.SetEnabled(true);
    rain.SetScriptBox(AABB(Vec3(0, 0, 0), Vec3(200, 200, 30)));
    uint32_t w, h;
    // Asked for after the box is set; the same size then goes to SetGrid before the w * h heights
    // are written.
    rain.GridSize(w, h);
    rain.SetGrid(w, h);
    // The product wraps at 32 bits and its top 16 bits are kept: cell 1 gets 40503 and cell 2 gets
    // 15470, so neighbouring heights differ widely.
    for (uint32_t i = 0; i < w * h; ++i)
        rain.Heights()[i] = uint16_t(i * 2654435761u >> 16);
    for (auto _ : state)
    {
        uint32_t raining = 0;
        // x sweeps 0 to 199.8 in steps of 0.2 and y rises by one every 5,000 points, so each row
        // is walked five times. With z at 15, all the points lie inside the script box.
        for (int i = 0; i < 1000000; ++i)
            raining += rain.IsRaining(Vec3(float(i % 1000) * 0.2f, float(i / 5000), 15.0f)) ? 1 : 0;
        benchmark::DoNotOptimize(raining);
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()) * 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(RainLookups);
} // namespace
