// The effect renderers' hooks into the world: a rain-map emitter's drops
// from the world's rain map, the emitters of an entity paused and resumed,
// an entity moved, the area bodies' boxes.
#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "program/EffectsEntityHooks.h"
#include "render/draw/RainMap.h"
#include "support/WorldFakes.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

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

TEST(EffectsEntityHooks, ARainEmitterTakesItsDropsFromTheWorldsRainMap)
{
    // An emitter of spawn type 3 as the level's rain script makes it, with
    // no map of its own: the emitters' shared state lends it the world's.
    SRainRig rig;
    rig.rain.SetUsed(true);
    rig.rain.SetEnabled(true);
    rig.rain.SetScriptBox(AABB(Vec3(6, -10, -0.5f), Vec3(14, -2, 0.3f)));
    auto* emitter = new CEntityParticleEmitter(*rig.world, rig.events);
    emitter->SetSpawnType(3);
    emitter->SetSpawnBoxSize(0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    emitter->SetParticlesMax(64);
    emitter->SetEmitterTime(1.0f);
    emitter->SetSpeedMultiplier(12.0f);
    emitter->SetSpeedRandomness(0.0f);
    emitter->SetSpawnMultiplierInternal(64.0f * 12.0f / 20.0f);
    emitter->Create();
    emitter->SetLocalPosition(Vec3(10, -6, 20.3f));
    emitter->Random().Seed(3);
    for (int i = 0; i < 10; ++i)
        emitter->Update(0.05f, 0.05f * float(i));
    EXPECT_EQ(emitter->GetParticleCount(), 0u) << "no map: no drops";

    rig.events.SetRainMap(&rig.rain);
    for (int i = 10; i < 30; ++i)
        emitter->Update(0.05f, 0.05f * float(i));
    ASSERT_GT(emitter->GetParticleCount(), 0u);
    EXPECT_EQ(rig.rain.GetQueries().dropsPlaced.load(), emitter->GetSpawnedTotal());
    // Every drop within the spawn radius (and the rain's slant over its 20
    // units of fall) around the emitter, falling, and above the water but
    // for the last step's overshoot.
    const Vec3 centre = emitter->GetWorldMatrix().GetTranslation();
    for (uint32_t i = 0; i < emitter->GetParticleCount(); ++i)
    {
        const SParticle& p = emitter->Particle(i);
        EXPECT_LE(std::hypot(p.position.x - centre.x, p.position.y - centre.y), 4.0f + 20.0f * 0.0875f) << i;
        EXPECT_LT(p.velocity.z, 0.0f) << i;
        EXPECT_GT(p.position.z, centre.z - 20.0f - 12.0f * 0.05f) << i;
    }

    CEffectsEntityHooks hooks([&rig] { return rig.world.get(); });
    hooks.SetEmittersPaused(int32_t(emitter->GetId()), true);
    EXPECT_TRUE(emitter->GetPaused());
    hooks.SetEmittersPaused(int32_t(emitter->GetId()), false);
    EXPECT_FALSE(emitter->GetPaused());
    hooks.SetEntityPosition(int32_t(emitter->GetId()), Vec3(1, 2, 3));
    EXPECT_EQ(emitter->GetPosition(), Vec3(1, 2, 3));
    hooks.SetEmittersPaused(-1, true);
    hooks.SetEntityPosition(12345, Vec3(0, 0, 0));
    // A world without area geometry has no area bodies.
    EXPECT_EQ(hooks.GetAreaBodyCount(), 0u);
    AABB box;
    EXPECT_FALSE(hooks.GetAreaBodyBox(0, box));
    CEffectsEntityHooks none([] { return static_cast<CWorld*>(nullptr); });
    EXPECT_EQ(none.GetAreaBodyCount(), 0u);
    EXPECT_FALSE(none.GetAreaBodyBox(0, box));
}

TEST(EffectsEntityHooks, TheHooksPauseTheEmittersUnderAnEffectEntity)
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

TEST(EffectsEntityHooks, ParticlesTakeTheWorldsLightColoursOfTheirBox)
{
    // Two adding lights and a multiplying one reach the box; a fourth does
    // not. The particle renderer's lit emitters get the sums the world
    // answers for its scene queries.
    SRainRig rig;
    std::vector<CTestLight> lights;
    lights.emplace_back(3.0f, true, Vec4(0.5f, 0.0f, 0.0f, 0.0f));
    lights.emplace_back(2.0f, true, Vec4(0.0f, 0.25f, 0.0f, 0.0f));
    lights.emplace_back(1.0f, true, Vec4(0.5f, 0.5f, 1.0f, 1.0f), true);
    lights.emplace_back(4.0f, false, Vec4(9.0f, 9.0f, 9.0f, 9.0f));
    for (size_t i = 0; i < lights.size(); ++i)
    {
        rig.fixture.scene->lights[uint16_t(i + 1)] = &lights[i];
        rig.fixture.scene->lightOrder.push_back(uint16_t(i + 1));
    }
    CEffectsEntityHooks hooks([&rig] { return rig.world.get(); });
    const AABB box(Vec3(-1, -1, -1), Vec3(1, 1, 1));
    Vec4 add(7, 7, 7, 7), mult(7, 7, 7, 7);
    hooks.GetParticleLighting(0, box, 0, add, mult);
    EXPECT_EQ(add, Vec4(0.5f, 0.25f, 0.0f, 0.0f));
    EXPECT_EQ(mult, Vec4(0.5f, 0.5f, 1.0f, 1.0f));

    CEffectsEntityHooks none([] { return static_cast<CWorld*>(nullptr); });
    none.GetParticleLighting(0, box, 0, add, mult);
    EXPECT_EQ(add, Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(mult, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
}
