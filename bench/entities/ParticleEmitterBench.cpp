// The particle emitter: one frame's update of 10,000 live particles (move,
// age, colour through a colour-free pipeline, bounds, removal, spawning at
// the rate that keeps the count steady), without collisions, with them
// through rays onto a flat floor (every particle casting, no cache), and
// with them answered by a warm ray cache (one particle in ten casting).
#include "../world/BenchWorld.h"

#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "world/ParticleRays.h"

#include <benchmark/benchmark.h>

namespace
{
// A floor at z = 0 under the whole world.
class CFloorRays : public IParticleRays
{
public:
    bool CastRay(const Vec3& from, const Vec3& to, uint32_t, SParticleRayHit& hit) override
    {
        if (!(from.z > 0.0f && to.z <= 0.0f))
            return false;
        hit.fraction = from.z / (from.z - to.z);
        hit.normal = Vec3(0, 0, 1);
        hit.body = this;
        return true;
    }
    uint32_t GetWaterPhantomWord() const override { return 19; }
    void QueueParticleWaterHit(uint32_t, uint32_t, const Vec3&) override {}
    void ReportRayHit(CEntity&, const SParticleRayHit&, float, const Vec3&, const Vec3&) override {}
};

enum ECollisions
{
    NO_COLLISIONS,
    RAYS,
    WARM_CACHE,
};

void RunFrames(benchmark::State& state, ECollisions collisions)
{
    SBenchWorld world;
    CParticleEmitterEvents events;
    CFloorRays floor;
    events.SetRays(&floor);
    auto* emitter = new CEntityParticleEmitter(*world.world, events);
    emitter->SetParticlesMax(10000);
    emitter->SetEmitterTime(1.0f);
    emitter->SetEmitterAlwaysSimulate(true);
    emitter->SetLifeTime(2.0f, 3.0f);
    emitter->SetSizeMultiplier(0.1f);
    emitter->SetSpawnBurstCountMinMax(10000.0f, 10000.0f);
    emitter->SetSpawnMultiplierInternal(1.0f);
    if (collisions != NO_COLLISIONS)
    {
        emitter->SetPhysics(collisions == RAYS ? 1.0f : 0.1f);
        emitter->SetPhysicsUseTraceCache(collisions == WARM_CACHE);
        emitter->SetPhysicsBounciness(0.5f, 0.5f);
    }
    emitter->Create();
    emitter->SetLocalPosition(Vec3(0, 0, 0.5f));
    emitter->Update(0.001f, 0.0f);
    emitter->SetSpawnBurstCountMinMax(0.0f, 0.0f);
    emitter->SetSpawnMultiplierInternal(4000.0f);
    float now = 0.0f;
    // Warms the cache over the spawn box's cells.
    for (int i = 0; i < 30; ++i)
        emitter->Update(1.0f / 60.0f, now += 1.0f / 60.0f);
    for (auto _ : state)
    {
        now += 1.0f / 60.0f;
        emitter->Update(1.0f / 60.0f, now);
        benchmark::DoNotOptimize(emitter->GetParticleCount());
    }
    state.counters["particles"] = double(emitter->GetParticleCount());
    state.counters["collisions"] = double(emitter->GetCollisionTotal());
    state.counters["cache"] = double(emitter->GetRayCache().GetCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}

void BM_ParticleEmitterFrame10k(benchmark::State& state)
{
    RunFrames(state, NO_COLLISIONS);
}
void BM_ParticleEmitterFrame10kRays(benchmark::State& state)
{
    RunFrames(state, RAYS);
}
void BM_ParticleEmitterFrame10kWarmCache(benchmark::State& state)
{
    RunFrames(state, WARM_CACHE);
}
BENCHMARK(BM_ParticleEmitterFrame10k);
BENCHMARK(BM_ParticleEmitterFrame10kRays);
BENCHMARK(BM_ParticleEmitterFrame10kWarmCache);
} // namespace
