// The level's rain: a rain-map emitter over the water's box, removed with
// the area; the effect hooks pause the emitters of an entity and move it.
#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "program/LevelRain.h"
#include "render/draw/RainMap.h"
#include "support/WorldFakes.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
struct SRainRig
{
    CWorldFixture fixture;
    std::unique_ptr<CWorld> world = std::make_unique<CWorld>(fixture.jobs, fixture.system, fixture.Services());
    CParticleEmitterEvents events;
    CRainMap rain;
    ~SRainRig() { world.reset(); }
};
} // namespace

TEST(LevelRain, RainsDropsFromTheRainMapOverTheWaterUntilStopped)
{
    SRainRig rig;
    CLevelRain levelRain;
    levelRain.Start(*rig.world, rig.events, rig.rain, AABB(Vec3(6, -10, -0.9f), Vec3(14, -2, -0.1f)));
    ASSERT_TRUE(levelRain.IsRaining());
    EXPECT_TRUE(rig.rain.IsUsed());
    EXPECT_TRUE(rig.rain.IsEnabled());
    CEntityParticleEmitter* emitter = levelRain.GetEmitter(*rig.world);
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetSpawnType(), 3u);
    emitter->Random().Seed(3);
    for (int i = 0; i < 20; ++i)
        emitter->Update(0.05f, 0.05f * float(i));
    ASSERT_GT(emitter->GetParticleCount(), 0u);
    // Every drop within the water's half size (and the rain's slant over
    // its 20 units of fall) around the emitter, falling, and above the
    // water but for the last step's overshoot.
    const Vec3 centre = emitter->GetWorldMatrix().GetTranslation();
    for (uint32_t i = 0; i < emitter->GetParticleCount(); ++i)
    {
        const SParticle& p = emitter->Particle(i);
        EXPECT_LE(std::hypot(p.position.x - centre.x, p.position.y - centre.y), 4.0f + 20.0f * 0.0875f) << i;
        EXPECT_LT(p.velocity.z, 0.0f) << i;
        EXPECT_GT(p.position.z, centre.z - 20.0f - 12.0f * 0.05f) << i;
    }
    levelRain.Start(*rig.world, rig.events, rig.rain, AABB(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    EXPECT_EQ(levelRain.GetEmitter(*rig.world), emitter) << "one rain at a time";

    CEffectsEntityHooks hooks([&rig] { return rig.world.get(); });
    hooks.SetEmittersPaused(int32_t(emitter->GetId()), true);
    EXPECT_TRUE(emitter->GetPaused());
    hooks.SetEmittersPaused(int32_t(emitter->GetId()), false);
    EXPECT_FALSE(emitter->GetPaused());
    hooks.SetEntityPosition(int32_t(emitter->GetId()), Vec3(1, 2, 3));
    EXPECT_EQ(emitter->GetPosition(), Vec3(1, 2, 3));
    hooks.SetEmittersPaused(-1, true);
    hooks.SetEntityPosition(12345, Vec3(0, 0, 0));

    // The world frees the emitter once stopped: its id is read before.
    const auto emitterId = emitter->GetId();
    levelRain.Stop(rig.world.get());
    EXPECT_FALSE(levelRain.IsRaining());
    rig.world->DeletePendingObjects();
    EXPECT_EQ(CEntityParticleEmitter::GetById(*rig.world, emitterId), nullptr);
}

TEST(LevelRain, TheHooksPauseTheEmittersUnderAnEffectEntity)
{
    SRainRig rig;
    CEntity* effect = CEntity::NewDummy(*rig.world);
    effect->AttachToWorld(*rig.world);
    auto* a = new CEntityParticleEmitter(*rig.world, rig.events);
    auto* b = new CEntityParticleEmitter(*rig.world, rig.events);
    a->Create();
    b->Create();
    ASSERT_TRUE(a->SetParent(effect));
    CEffectsEntityHooks hooks([&rig] { return rig.world.get(); });
    hooks.SetEmittersPaused(int32_t(effect->GetId()), true);
    EXPECT_TRUE(a->GetPaused());
    EXPECT_FALSE(b->GetPaused()) << "not under the entity";
}
