// The particle emitter: one frame's update of 10,000 live particles (move,
// age, colour through a colour-free pipeline, bounds, removal, spawning at
// the rate that keeps the count steady).
#include "../world/BenchWorld.h"

#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"

#include <benchmark/benchmark.h>

namespace
{
void BM_ParticleEmitterFrame10k(benchmark::State& state)
{
    SBenchWorld world;
    CParticleEmitterEvents events;
    auto* emitter = new CEntityParticleEmitter(*world.world, events);
    emitter->SetParticlesMax(10000);
    emitter->SetEmitterTime(1.0f);
    emitter->SetEmitterAlwaysSimulate(true);
    emitter->SetLifeTime(2.0f, 3.0f);
    emitter->SetSizeMultiplier(0.1f);
    emitter->SetSpawnBurstCountMinMax(10000.0f, 10000.0f);
    emitter->SetSpawnMultiplierInternal(1.0f);
    emitter->Create();
    emitter->Update(0.001f, 0.0f);
    emitter->SetSpawnBurstCountMinMax(0.0f, 0.0f);
    emitter->SetSpawnMultiplierInternal(4000.0f);
    float now = 0.0f;
    for (auto _ : state)
    {
        now += 1.0f / 60.0f;
        emitter->Update(1.0f / 60.0f, now);
        benchmark::DoNotOptimize(emitter->GetParticleCount());
    }
    state.counters["particles"] = double(emitter->GetParticleCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_ParticleEmitterFrame10k);
} // namespace
