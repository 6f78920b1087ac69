// The particle emitter: its setters' stored values and side effects, its
// storage, spawning, the per-frame update and removal, and its events.
// The generator is seeded per test; updates get their step and clock.
#include "EntityRig.h"

#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "resources/ResourceManager.h"
#include "resources/TextureRes.h"
#include "world/TransformManager.h"
#include "core/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Exercises an emitter through its setters, its getters and direct access to its particle records,
// with a new world for each rig. Deaths, finished reports and wind pass through the events object
// that the rig shares among its emitters. Tests that need particles in a known state spawn a burst
// with a step of zero, overwrite fields in the records, then run one stage: spawning, updating or
// removal. Updating ages the particles up to 1, and removal then drops the dead ones and queues
// their events. Setters that change the record layout delete live particles, so they must run
// before particles are placed.
struct CEmitterRig : CEntityRig
{
    CParticleEmitterEvents events;
    CEmitterRig() { CEntityParticleEmitter::SeedRandom(1); }
    CEntityParticleEmitter* Emitter(bool create = true)
    {
        auto* e = new CEntityParticleEmitter(*world, events);
        if (create)
            e->Create();
        return e;
    }
};

// Fills count live particles with the given ages (0 .. count - 1 in order).
void Place(CEntityParticleEmitter& e, const std::vector<float>& ages)
{
    // The limit is raised first, because the default of 4 would cut a larger burst short.
    e.SetParticlesMax(int32_t(ages.size()));
    e.SetSpawnBurstCountMinMax(float(ages.size()), float(ages.size()));
    e.SetSpawnMultiplierInternal(1.0f);
    e.SpawnParticles(0.0f);
    // A failed assertion leaves this helper but not the test that called it.
    ASSERT_EQ(e.GetParticleCount(), ages.size());
    for (uint32_t i = 0; i < ages.size(); ++i)
    {
        e.Particle(i).age = ages[i];
        // The tag travels with its record, so after a removal it tells which particle sits at
        // which index.
        e.Particle(i).pathDistance = float(i);   // a tag to follow records
    }
}
} // namespace

TEST(ParticleEmitter, EveryListedMethodNameIsUniqueAndTheTableIsComplete)
{
    std::set<std::string> names;
    for (uint32_t i = 0; i < kParticleEmitterMethodCount; ++i)
        EXPECT_TRUE(names.insert(kParticleEmitterMethods[i]).second) << kParticleEmitterMethods[i];
    for (const char* name : {"SetEmitterTime", "SetLifeTime", "SetLightsParams", "SetUseFog", "SetWorldSpace",
                             "SetParticlesMax", "SetColorCurve", "SetSpecular", "Create", "GetById"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

TEST(ParticleEmitter, ANewEmitterHasTheDefaults)
{
    CEmitterRig rig;
    // Left without Create, so the values are those of the constructor. The lookup by id further
    // down shows that the world already knows the emitter at this point.
    CEntityParticleEmitter* e = rig.Emitter(false);
    EXPECT_EQ(e->GetParticlesMax(), 4u);
    EXPECT_EQ(e->GetSizeMultiplierValue(), 0.0f) << "a new emitter is invisible";
    EXPECT_EQ(e->GetAcceleration().z, -9.81f);
    // A quarter of pi: the angle is held in radians, although its setter takes degrees.
    EXPECT_FLOAT_EQ(e->GetVelocityConeMax(), 0.78539816f);
    EXPECT_TRUE(e->GetEmitterLoopedValue());
    EXPECT_EQ(e->GetWorldSpaceValue(), 1);
    EXPECT_EQ(e->GetBlendState(), 8u);
    EXPECT_EQ(e->GetLifeTimeValues()[1], 2.0f);
    EXPECT_EQ(e->GetLightsParamsValue().z, 0.2f);
    EXPECT_EQ(e->GetEventFlags(), 1u) << "water events on, death events off";
    EXPECT_EQ(CEntityParticleEmitter::GetById(*rig.world, e->GetId()), e);
    CEntity* dummy = CEntity::NewDummy(*rig.world);
    // The id exists but belongs to another kind of entity. The lookup must return null rather than
    // hand it out as an emitter.
    EXPECT_EQ(CEntityParticleEmitter::GetById(*rig.world, dummy->GetId()), nullptr);
}

TEST(ParticleEmitter, SettersStoreConvertAndClamp)
{
    struct SCase
    {
        const char* what;
        std::function<void(CEntityParticleEmitter&)> call;
        std::function<bool(const CEntityParticleEmitter&)> check;
    };
    // Capacity grows in steps of four records, so a limit of 10 gets 12 and a limit of 1 gets 4. A
    // limit whose storage size would not fit 32 bits is refused whole, leaving limit and storage
    // as they were. The fade value is one over the band's width: 50 to 60 gives 0.1, while a band
    // of just 0.05 is stored as 0. Burst bounds are truncated, negative ones become 0, and a
    // maximum below the minimum is raised to it.
    const SCase cases[] = {
        {"ParticlesMax(10): limit 10, capacity 12", [](auto& e) { e.SetParticlesMax(10); },
         [](const auto& e) { return e.GetParticlesMax() == 10 && e.GetCapacity() == 12; }},
        {"ParticlesMax(0): limit 1, capacity 4", [](auto& e) { e.SetParticlesMax(0); },
         [](const auto& e) { return e.GetParticlesMax() == 1 && e.GetCapacity() == 4; }},
        {"ParticlesMax whose storage passes 32 bits keeps the old limit",
         [](auto& e) { e.SetParticlesMax(0x7FFFFFF0); },
         [](const auto& e) { return e.GetParticlesMax() == 4 && e.GetCapacity() == 4; }},
        {"TrailsNum(40) clamps to 16", [](auto& e) { e.SetTrailsNum(40); },
         [](const auto& e) { return e.GetTrailsNum() == 16 && e.GetParticleStride() == ParticleStride(16); }},
        {"AnimationFrames(9): 16 x 1", [](auto& e) { e.SetAnimationFrames(9); },
         [](const auto& e) { return e.GetAnimationColumns() == 16 && e.GetAnimationRows() == 1; }},
        {"AnimationFrames(0): 1 x 1", [](auto& e) { e.SetAnimationFrames(0); },
         [](const auto& e) { return e.GetAnimationColumns() == 1 && e.GetAnimationRows() == 1; }},
        {"AnimationSets(0): 1", [](auto& e) { e.SetAnimationSets(0); },
         [](const auto& e) { return e.GetAnimationSets() == 1; }},
        {"MaxDistance(50, 50.05): no fade band", [](auto& e) { e.SetMaxDistance(50.0f, 50.05f); },
         [](const auto& e) { return e.GetMaxDistance() == 50.0f && e.GetMaxDistanceFadeInverse() == 0.0f; }},
        {"MaxDistance(50, 60): band 1/10", [](auto& e) { e.SetMaxDistance(50.0f, 60.0f); },
         [](const auto& e) { return std::fabs(e.GetMaxDistanceFadeInverse() - 0.1f) < 1e-6f; }},
        {"SoftnessStartDistance(0.00005): off", [](auto& e) { e.SetSoftnessStartDistance(0.00005f); },
         [](const auto& e) { return e.GetSoftnessStartDistance() == 0.0f; }},
        {"SoftnessStartDistance(2): 1/4", [](auto& e) { e.SetSoftnessStartDistance(2.0f); },
         [](const auto& e) { return e.GetSoftnessStartDistance() == 0.25f; }},
        {"SpawnBurstCountMinMax(-3, 2.7): 0, 2", [](auto& e) { e.SetSpawnBurstCountMinMax(-3.0f, 2.7f); },
         [](const auto& e) { return e.GetBurstMin() == 0 && e.GetBurstMax() == 2; }},
        {"SpawnBurstCountMinMax(5, 2): 5, 5", [](auto& e) { e.SetSpawnBurstCountMinMax(5.0f, 2.0f); },
         [](const auto& e) { return e.GetBurstMin() == 5 && e.GetBurstMax() == 5; }},
        {"ColorBase 0x80FF0000: (1, 0, 0, 0.5019608)", [](auto& e) { e.SetColorBase(0x80FF0000u); },
         [](const auto& e) {
             // The top byte is alpha: 0x80 / 255 = 0.50196. Red, green and blue follow in falling
             // byte order.
             const Vec4 c = e.GetColorBase();
             return c.x == 1.0f && c.y == 0.0f && c.z == 0.0f && std::fabs(c.w - 0.5019608f) < 1e-6f;
         }},
        {"VelocityConeMax(90) in radians", [](auto& e) { e.SetVelocityConeMax(90.0f); },
         [](const auto& e) { return std::fabs(e.GetVelocityConeMax() - 1.5707963f) < 1e-6f; }},
        {"SpawnType(3) then Acceleration stays 0",
         [](auto& e) {
             // This spawn type sets the acceleration and the cone to zero, and it also makes the
             // later acceleration call have no effect.
             e.SetSpawnType(3);
             e.SetAcceleration(0.0f, 0.0f, -9.81f);
         },
         [](const auto& e) { return e.GetAcceleration().z == 0.0f && e.GetVelocityConeMax() == 0.0f; }},
        {"BlendMode 1: state 10; 7: state 1",
         [](auto& e) { e.SetBlendMode(1); }, [](const auto& e) { return e.GetBlendState() == 10; }},
        {"BlendMode 7: state 1", [](auto& e) { e.SetBlendMode(7); },
         [](const auto& e) { return e.GetBlendState() == 1; }},
        {"ScreenSizeClamp stores twice the value", [](auto& e) { e.SetScreenSizeClamp(3.0f); },
         [](const auto& e) { return e.GetScreenSizeClamp() == 6.0f; }},
        {"SingleParticleDeadFireEvent sets bit 1", [](auto& e) { e.SetSingleParticleDeadFireEvent(true); },
         [](const auto& e) { return e.GetEventFlags() == 3u; }},
        {"Physics(0.5) gives a one-point trail", [](auto& e) { e.SetPhysics(0.5f); },
         [](const auto& e) { return e.GetTrailPointCount() == 1 && e.GetParticleStride() == ParticleStride(1); }},
        {"AlignParticle(6) gives a one-point trail", [](auto& e) { e.SetAlignParticle(6); },
         [](const auto& e) { return e.GetTrailPointCount() == 1; }},
    };
    for (const SCase& c : cases)
    {
        // A new rig per case keeps one setter's side effects out of the next check.
        CEmitterRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        c.call(*e);
        EXPECT_TRUE(c.check(*e)) << c.what;
    }
}

TEST(ParticleEmitter, TheTraceCacheNeedsALargeAddressSpace)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    // The switch is static and outlives this emitter. The test therefore turns it on again below,
    // or later tests in the process would be refused a cache.
    CEntityParticleEmitter::SetLargeAddressSpaceForTests(false);
    e->SetPhysicsUseTraceCache(true);
    EXPECT_FALSE(e->GetPhysicsUseTraceCache()) << "cache stays off";
    CEntityParticleEmitter::SetLargeAddressSpaceForTests(true);
    // The refused request was not remembered: the setter has to be called again once the switch is
    // on.
    e->SetPhysicsUseTraceCache(true);
    EXPECT_TRUE(e->GetPhysicsUseTraceCache());
}

TEST(ParticleEmitter, LayoutChangingSettersDeleteTheParticlesOthersKeepThem)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    Place(*e, {0.1f, 0.2f, 0.3f});
    // Turning physics on adds a trail point, so the stride changes and the old records can no
    // longer be read.
    e->SetPhysics(0.5f);
    EXPECT_EQ(e->GetParticleCount(), 0u) << "the record layout changed";
    Place(*e, {0.1f, 0.2f, 0.3f});
    e->SetPhysics(0.5f);
    EXPECT_EQ(e->GetParticleCount(), 3u) << "the same value changes nothing";
    e->SetTrailsNum(3);
    EXPECT_EQ(e->GetParticleCount(), 0u);
    EXPECT_EQ(e->GetParticleStride(), ParticleStride(3));
    Place(*e, {0.1f});
    // With no more spawning, a particle with a positive lifetime still ages to its end, so it can
    // be left alone.
    e->SetSpawnMultiplierInternal(0.0f);
    EXPECT_EQ(e->GetParticleCount(), 1u) << "positive lifetimes die out";
    e->SetLifeTime(-1.0f, -1.0f);
    // The multiplier is already zero here. The setter must still act on the unchanged value,
    // because the lifetime has become negative since.
    e->SetSpawnMultiplierInternal(0.0f);
    EXPECT_EQ(e->GetParticleCount(), 0u) << "negative lifetimes would never die";
}

TEST(ParticleEmitter, ContinuousSpawningSpreadsParticlesOverTheStep)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetParticlesMax(16);
    // With a lifetime of one second, an age fraction equals the age in seconds, which lets the
    // check below read ages directly as times.
    e->SetLifeTime(1.0f, 1.0f);
    // At 30 a second one particle is due every 1/30 s, so a step of 0.1 s yields three.
    e->SetSpawnMultiplierInternal(30.0f);
    e->SpawnParticles(0.1f);
    ASSERT_EQ(e->GetParticleCount(), 3u);
    // The ages are 1/60, 3/60 and 5/60: the middles of three equal parts of the 0.1 s step.
    // Spawning all three at the same age would make them move as a clump.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(e->Particle(i).age, (2.0f * float(i) + 1.0f) / 60.0f, 1e-6f) << i;
    EXPECT_NEAR(e->GetSpawnAccumulator(), 0.0f, 1e-6f);
    // 0.05 s at 30 a second is 1.5 particles. The accumulator keeps the unused half as time, 0.5 /
    // 30 s, not as a count.
    e->SpawnParticles(0.05f);
    EXPECT_EQ(e->GetParticleCount(), 4u) << "1.5 particles: one now, half kept";
    EXPECT_NEAR(e->GetSpawnAccumulator(), 0.5f / 30.0f, 1e-6f);
}

TEST(ParticleEmitter, BurstsFireOncePerCycleAndMayTruncateToNothing)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetParticlesMax(16);
    e->SetSpawnBurstCountMinMax(10.0f, 10.0f);
    e->SetSpawnMultiplierInternal(1.0f);
    e->SpawnParticles(0.1f);
    ASSERT_EQ(e->GetParticleCount(), 10u);
    EXPECT_EQ(e->Particle(9).age, 0.0f) << "burst particles are not advanced";
    // The burst is spent for this cycle, and no continuous spawning takes its place.
    e->SpawnParticles(0.1f);
    EXPECT_EQ(e->GetParticleCount(), 10u);

    CEntityParticleEmitter* half = rig.Emitter();
    half->SetSpawnBurstCountMinMax(1.0f, 1.0f);
    // One particle times 0.5 truncates to none. The burst still counts as fired, so it is not
    // tried again on the next step.
    half->SetSpawnMultiplierInternal(0.5f);
    half->SpawnParticles(0.1f);
    EXPECT_EQ(half->GetParticleCount(), 0u);
    EXPECT_TRUE(half->GetBurstFired());
}

TEST(ParticleEmitter, AHollowBoxSpawnsInSixWeightedSlabs)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetSpawnBoxSize(2, 2, 2, 0, 0, 0);
    e->SetSpawnBoxSizeMin(1, 1, 1, 0, 0, 0);
    ASSERT_EQ(e->GetSlabCount(), 6u);
    // Slab volumes for an outer edge of 2 and an inner edge of 1, each slab half a unit thick: 2 *
    // 2 * 0.5 = 2, then 2 * 1 * 0.5 = 1, then 1 * 1 * 0.5 = 0.5, two of each. They add up to 7,
    // the outer volume of 8 less the inner 1. Weighting by volume keeps the density even.
    const float raw[6] = {2, 2, 1, 1, 0.5f, 0.5f};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(e->GetSlabWeight(i), raw[i] / 7.0f, 1e-6f) << i;
    for (int i = 0; i < 200; ++i)
    {
        Vec3 p, d;
        e->SampleSpawnShape(0, Vec3(1, 1, 1), Vec3(2, 2, 2), p, d);
        // The largest absolute coordinate tells which cube surface a point lies on: below 1 it
        // would be inside the hollow, above 2 outside the box.
        const float m = std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
        EXPECT_GE(m, 1.0f - 1e-5f);
        EXPECT_LE(m, 2.0f + 1e-5f);
    }
    // The walls now have no thickness, so six slab volumes would sum to zero and could not be
    // turned into weights.
    e->SetSpawnBoxSizeMin(2, 2, 2, 0, 0, 0);
    EXPECT_EQ(e->GetSlabCount(), 1u) << "inner equal to outer: the whole box";
}

TEST(ParticleEmitter, ShapesRingAndShell)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    for (int i = 0; i < 100; ++i)
    {
        Vec3 p, d;
        // For the ring, x and y of the second vector are the inner and outer radius.
        e->SampleSpawnShape(2, Vec3(0, 0, 0), Vec3(1, 3, 0), p, d);
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        EXPECT_GE(r, 1.0f - 1e-5f);
        EXPECT_LE(r, 3.0f + 1e-5f);
        EXPECT_EQ(p.z, 0.0f) << "a flat ring";
        // Equal bounds of 1 leave the shell no thickness, so the distance from the centre must be
        // exactly 1 within rounding.
        e->SampleSpawnShape(1, Vec3(1, 1, 1), Vec3(1, 1, 1), p, d);
        EXPECT_NEAR(p.Length(), 1.0f, 1e-5f) << "a unit shell";
    }
    Vec3 p, d;
    e->SampleSpawnShape(4, Vec3(0, 0, 0), Vec3(1, 1, 1), p, d);
    // Two lengths add up to zero only if both are zero, so one comparison covers the position and
    // the direction.
    EXPECT_EQ(p.Length() + d.Length(), 0.0f) << "no path: origin, no velocity";
}

TEST(ParticleEmitter, TheConeTiltsAndTurnsAUnitVector)
{
    const Vec3 up(0, 0, 1);
    for (float theta : {0.0f, 0.3f, 1.0f})
        for (float phi : {0.0f, 1.0f, 4.0f})
        {
            const Vec3 d = CEntityParticleEmitter::Cone(up, theta, phi);
            EXPECT_NEAR(d.Length(), 1.0f, 1e-5f);
            // Rounding can push the dot product slightly past 1, where acos gives no number, hence
            // the clamp. The tolerance is wide because acos is steep there: an error of 1e-7 in
            // the dot product near 1 already shifts the angle by about 4e-4.
            EXPECT_NEAR(std::acos(std::clamp(Dot(d, up), -1.0f, 1.0f)), theta, 1e-3f) << theta << " " << phi;
        }
}

TEST(ParticleEmitter, VelocityDirectionIsTheChanceToKeepTheDirection)
{
    // The two ends of the chance have certain outcomes, so no statistics are needed: with 0 all
    // forty particles are turned round, with 1 none are.
    for (float keep : {0.0f, 1.0f})
    {
        CEmitterRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetParticlesMax(40);
        e->SetAlignVelocity(1);
        e->SetVelocityLocalMin(0, 0, 1);
        e->SetVelocityLocalMax(0, 0, 1);
        // No cone, so the sign of z depends on the kept or reversed direction alone.
        e->SetVelocityConeMax(0.0f);
        e->SetVelocityDirection(keep);
        e->SetSpawnBurstCountMinMax(40.0f, 40.0f);
        e->SetSpawnMultiplierInternal(1.0f);
        e->SpawnParticles(0.0f);
        ASSERT_EQ(e->GetParticleCount(), 40u);
        for (uint32_t i = 0; i < 40; ++i)
            EXPECT_EQ(e->Particle(i).velocity.z > 0.0f, keep == 1.0f) << i;
    }
}

TEST(ParticleEmitter, TheColourPipeline)
{
    // No colour randomness: the random bytes are 128, adding 128/255 - 0.5
    // to each channel. Luminance l = 2 doubles the base (1, 0.50196,
    // 0.25098, 0.50196): intensity 2.00196, bytes 255, 128, 64, alpha 255.
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    // Set before the spawn, because the random bytes are fixed in the record when a particle is
    // created.
    e->SetColorRGBARandomness(0u);
    Place(*e, {0.0f});
    SParticle& p = e->Particle(0);
    EXPECT_EQ(p.colorRandom, 0x80808080u);
    p.luminanceRandom = 1.0f;
    e->SetColorBase(0x80FF8040u);
    // A step of zero recomputes the colour without ageing or moving the particle.
    e->UpdateParticles(0, 1, 0.0f);
    EXPECT_NEAR(p.intensity, 2.00196f, 1e-4f);
    // Green, traced: 0.50196 * 2 + 0.00196 = 1.00588, over the intensity 2.00196 is 0.50245, which
    // is byte 128 or 0x80. Alpha doubles to just above 1 and is clamped to 255. The intensity
    // keeps the brightness that the bytes cannot hold.
    EXPECT_EQ(p.color, 0xFFFF8040u) << std::hex << p.color;
    // Black still has the random bytes' share.
    e->SetColorBase(0xFF000000u);
    p.luminanceRandom = 0.0f;
    e->UpdateParticles(0, 1, 0.0f);
    // 128 / 255 - 0.5 is all that is left once the base is black. The hue bytes become white, but
    // this small intensity keeps the result almost black.
    EXPECT_NEAR(p.intensity, 0.00196f, 1e-5f);
    EXPECT_EQ(p.color, 0xFFFFFFFFu) << "each channel over the intensity is 1";
}

TEST(ParticleEmitter, DampingAgeAndAnimation)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetAnimationFrames(4);   // 16 frames
    Place(*e, {0.0f});
    SParticle& p = e->Particle(0);
    // Half per second means a lifetime of two seconds, so a step of 0.1 s adds 0.05 to the age.
    p.invLifeTime = 0.5f;
    p.velocity = Vec3(1, 0, 0);
    p.frame = 0;
    // Gravity is removed so that damping is the one thing that changes the velocity.
    e->SetAcceleration(0, 0, 0);
    e->UpdateParticles(0, 1, 0.1f);
    EXPECT_NEAR(p.velocity.x, 0.999f, 1e-6f);
    EXPECT_NEAR(p.age, 0.05f, 1e-6f);
    EXPECT_EQ(p.frame, 1u) << "a 0.1 s step crosses three frames but advances one";
    // A damping of 20 over 0.1 s would take away twice the velocity. The result must stop at zero
    // instead of reversing the particle.
    e->SetVelocityDamping(20.0f);
    e->UpdateParticles(0, 1, 0.1f);
    EXPECT_EQ(p.velocity.x, 0.0f);
    p.age = 0.99f;
    // 0.99 plus half a second's worth, 0.5, would be 1.49.
    e->UpdateParticles(0, 1, 1.0f);
    EXPECT_EQ(p.age, 1.0f) << "clamped";
}

TEST(ParticleEmitter, RemovalKeepsOrderOrSwapsForAdditiveSprites)
{
    {
        CEmitterRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        // Records 0 and 2 are dead. The survivors close up in their old order, tags 1, 3 and 4,
        // since the drawing order of blended sprites can be seen.
        Place(*e, {1.0f, 0.1f, 1.0f, 0.2f, 0.3f});
        e->RemoveDeadParticles();
        ASSERT_EQ(e->GetParticleCount(), 3u);
        EXPECT_EQ(e->Particle(0).pathDistance, 1.0f);
        EXPECT_EQ(e->Particle(1).pathDistance, 3.0f);
        EXPECT_EQ(e->Particle(2).pathDistance, 4.0f);
    }
    {
        CEmitterRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        // Additive blending gives the same sum in any order, so removal may fill a gap with the
        // last record instead of shifting the rest.
        e->SetBlendMode(1);
        Place(*e, {1.0f, 0.1f, 0.2f, 0.3f, 0.4f});
        e->RemoveDeadParticles();
        ASSERT_EQ(e->GetParticleCount(), 4u);
        EXPECT_EQ(e->Particle(0).pathDistance, 4.0f) << "the last record took the dead one's place";
    }
}

TEST(ParticleEmitter, TheWarmUpStepCountIsTruncatedInFloat)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    // The limit, the emitter time and the lifetime are all far beyond what two seconds can use up,
    // so no cap, restart or death disturbs the count.
    e->SetParticlesMax(1000);
    e->SetEmitterTime(100.0f);
    e->SetLifeTime(100.0f, 100.0f);
    e->SetSpawnMultiplierInternal(30.0f);
    // A thirtieth rounds up slightly as a float, so 2 divided by it comes to just under 60, and
    // truncation leaves 59 steps.
    e->SetEmitterWarmUp(2.0f);
    e->WarmUp();
    // 59 steps of 1/30 s at 30 a second: 59 particles (the accumulator's
    // rounding may leave the last one for the next step).
    EXPECT_GE(e->GetParticleCount(), 58u);
    EXPECT_LE(e->GetParticleCount(), 59u);
    // 59 steps of a thirtieth make 1.9667 s, which is 0.019667 of the 100 s cycle.
    EXPECT_NEAR(e->GetEmitterTimeFraction(), 59.0f / 30.0f / 100.0f, 1e-5f);
}

TEST(ParticleEmitter, TheFrameUpdateRunsTheCycle)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetEmitterAlwaysSimulate(true);
    e->SetParticlesMax(100);
    e->SetSpawnMultiplierInternal(10.0f);
    // The time fraction is the elapsed time over the emitter time, and 0.1 / 0 is infinity. The
    // emitter is past its end at once and spawns nothing.
    e->Update(0.1f, 0.0f);
    EXPECT_EQ(e->GetParticleCount(), 0u) << "EmitterTime 0: the time is infinite after one step";
    EXPECT_TRUE(std::isinf(e->GetEmitterTimeFraction()));

    CEntityParticleEmitter* looped = rig.Emitter();
    looped->SetEmitterAlwaysSimulate(true);
    looped->SetParticlesMax(100);
    looped->SetEmitterTime(1.0f);
    looped->SetSpawnMultiplierInternal(10.0f);
    // Fifteen steps of 0.1 s run 1.5 cycles, so a looped emitter must be halfway through its
    // second one.
    for (int i = 0; i < 15; ++i)
        looped->Update(0.1f, float(i) * 0.1f);
    EXPECT_NEAR(looped->GetEmitterTimeFraction(), 0.5f, 1e-4f) << "restarted";
    EXPECT_GT(looped->GetParticleCount(), 0u);
    const uint32_t count = looped->GetParticleCount();
    looped->SetPaused(true);
    // The clock has moved on as well, but a paused emitter must neither spawn nor remove
    // particles.
    looped->Update(0.1f, 2.0f);
    EXPECT_EQ(looped->GetParticleCount(), count) << "paused: frozen";
    EXPECT_FALSE(looped->WantsDraw());
    looped->SetPaused(false);
    EXPECT_TRUE(looped->WantsDraw());
}

TEST(ParticleEmitter, DeathsAreQueuedUpToTheCapacityAndSentInOrder)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetAgent(7);
    e->SetSingleParticleDeadFireEvent(true);
    // 24 dead particles less the one flagged below make 23 deaths. The queue holds 20, so 3 are
    // counted as dropped.
    std::vector<float> ages(24, 1.0f);
    Place(*e, ages);
    e->Particle(3).flags = 2;   // killed by a collision: no event
    e->RemoveDeadParticles();
    EXPECT_EQ(rig.events.GetQueuedDeathCount(), 20u);
    EXPECT_EQ(rig.events.GetDeathsDropped(), 3u);
    std::vector<SParticleDeathEvent> sent;
    // The call returns how many events it handed to the function and leaves the queue empty.
    EXPECT_EQ(rig.events.ProcessParticleEvents([&](const SParticleDeathEvent& d) { sent.push_back(d); }), 20u);
    ASSERT_EQ(sent.size(), 20u);
    EXPECT_EQ(sent[0].agent, 7u);
    EXPECT_EQ(rig.events.GetQueuedDeathCount(), 0u);

    Place(*e, {1.0f, 1.0f});
    e->RemoveDeadParticles();
    // Another agent's death joins the two just queued for agent 7, to show that clearing goes by
    // agent and does not empty the whole queue.
    rig.events.QueueDeath({8, Vec3(0, 0, 0), Vec3(0, 0, 0)});
    e->DestroyParticleEvents();
    EXPECT_EQ(rig.events.GetQueuedDeathCount(), 1u) << "only the other agent's death stays";
}

TEST(ParticleEmitter, AFadedOutEmitterIsReportedFinishedEveryFrame)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetAgent(5);
    e->RequestFadeout(true);
    for (int frame = 0; frame < 3; ++frame)
    {
        // Clearing first means that the single entry found below was posted in this frame and is
        // not left from the one before.
        rig.events.ClearFinished();
        e->Update(0.1f, 0.0f);
        TDynArray<uint32_t> finished;
        rig.events.GetFinished(finished);
        ASSERT_EQ(finished.Count(), 1u) << frame;
        EXPECT_EQ(finished[0], 5u);
    }
    // Withdrawing the request must end the reports; otherwise the agent would keep being told that
    // the emitter is finished.
    e->RequestFadeout(false);
    rig.events.ClearFinished();
    e->Update(0.1f, 0.0f);
    TDynArray<uint32_t> finished;
    rig.events.GetFinished(finished);
    EXPECT_EQ(finished.Count(), 0u);
}

TEST(ParticleEmitter, TheBoxFollowsTheParticlesAndHoldsTheEmitter)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    // A list position of -1 means that the entity is not in that update list.
    EXPECT_NE(e->GetListPosition(WL_POST_TICK_JOB), -1) << "created: updated by the post-tick jobs";
    EXPECT_NE(e->GetListPosition(WL_POST_PHYSICS), -1);
    EXPECT_EQ(e->GetBoundingBox().min, Vec3(0, 0, 0)) << "empty: the emitter's point";
    e->SetSizeMultiplier(0.5f);
    e->SetSizeRandomness(0.0f);
    Place(*e, {0.0f});
    e->Particle(0).position = Vec3(3, 0, 0);
    e->Particle(0).velocity = Vec3(0, 0, 0);
    e->SetAcceleration(0, 0, 0);
    e->SetEmitterAlwaysSimulate(true);
    // A step of zero rebuilds the box without moving the particle.
    e->Update(0.0f, 0.0f);
    const AABB box = e->GetBoundingBox();
    // The sprite may face any way, so its reach is its diagonal: 3 + 1.41421 * 0.5 = 3.7071.
    EXPECT_NEAR(box.max.x, 3.0f + std::sqrt(2.0f) * 0.5f, 1e-5f);
    // The particle's own box would begin at 3 - 0.7071 = 2.2929; it is stretched back to the
    // emitter at 0.
    EXPECT_EQ(box.min.x, 0.0f) << "grown to hold the emitter";
}

TEST(ParticleEmitter, EventsMayBeQueuedFromSeveralThreads)
{
    CParticleEmitterEvents events;
    std::vector<std::thread> threads;
    // The thread number is captured by value, since the loop changes it while earlier threads are
    // still running.
    for (uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&events, t] {
            for (int i = 0; i < 10; ++i)
            {
                events.QueueDeath({t, Vec3(0, 0, 0), Vec3(0, 0, 0)});
                events.PostFinished(t);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Forty deaths meet a queue of 20, so half are kept and half counted as dropped, whichever
    // thread came first. An unguarded queue could lose some from both counts.
    EXPECT_EQ(events.GetQueuedDeathCount(), 20u);
    EXPECT_EQ(events.GetDeathsDropped(), 20u);
    TDynArray<uint32_t> finished;
    events.GetFinished(finished);
    // Finished reports are not capped at 20, and repeats of the same agent are kept: ten from each
    // of four threads.
    EXPECT_EQ(finished.Count(), 40u);
}

TEST(ParticleEmitter, TheSceneWindPushesParticlesInTheSimulationSpace)
{
    struct SCase
    {
        const char* what;
        int32_t worldSpace;
        float turn;   // the emitter's turn about z, radians
        Vec3 moved;
    };
    // Expected moves for a wind of (1, 0.5) (2, 1 at half share) in the
    // world; in emitter space through the emitter's rotation rows.
    const SCase cases[] = {
        {"world space: the wind as it blows", 1, 1.5707963f, Vec3(1, 0.5f, 0)},
        {"emitter space: the wind turned back into it", 0, 1.5707963f, Vec3(0, 0, 0)},
        {"no share of the wind", 1, 0.0f, Vec3(0, 0, 0)},
    };
    for (const SCase& c : cases)
    {
        CEmitterRig rig;
        rig.events.SetWind(2.0f, 1.0f);
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetWorldSpace(c.worldSpace);
        // A turn of zero doubles as the mark of the case that takes no share of the wind.
        e->SetWindForceMultiplier(c.turn != 0.0f ? 0.5f : 0.0f);
        // The quaternion is given as w, x, y, z and holds half the angle.
        e->SetLocalRotation(Quaternion(std::cos(c.turn * 0.5f), 0, 0, std::sin(c.turn * 0.5f)));
        // Brings the world matrix up to date with the new rotation before the emitter and the
        // check below read it.
        rig.world->GetTransformManager().Update();
        e->SetAcceleration(0, 0, 0);
        e->SetVelocityDamping(0.0f);
        Place(*e, {0.0f});
        SParticle& p = e->Particle(0);
        p.position = Vec3(0, 0, 0);
        p.velocity = Vec3(0, 0, 0);
        // Over one second the move equals the wind's share: (2, 1) * 0.5 = (1, 0.5).
        e->UpdateParticles(0, 1, 1.0f);
        Vec3 moved = c.moved;
        if (c.worldSpace == 0)
        {
            const Matrix44 m = e->GetWorldMatrix();
            const Vec3 wind(1.0f, 0.5f, 0.0f);
            // Dotting with the rotation rows takes a world vector into the emitter's space. This
            // replaces the zero placeholder in the case table.
            moved = Vec3(Dot(wind, m.GetRow(0)), Dot(wind, m.GetRow(1)), 0.0f);
            // A quarter turn swaps the components apart from signs: x gets the 0.5 and y the 1.
            // The sum and the check on x together prove the swap without relying on the direction
            // of the turn.
            EXPECT_NEAR(std::fabs(moved.x) + std::fabs(moved.y), 1.5f, 1e-5f) << "turned by a quarter";
            EXPECT_NEAR(std::fabs(moved.x), 0.5f, 1e-5f);
        }
        EXPECT_NEAR(p.position.x, moved.x, 1e-5f) << c.what;
        EXPECT_NEAR(p.position.y, moved.y, 1e-5f) << c.what;
        EXPECT_EQ(p.velocity, Vec3(0, 0, 0)) << "the wind moves, it does not accelerate: " << c.what;
    }
}

TEST(ParticleEmitter, TexturesNeedAManagerAndAPath)
{
    // Without texture files every request fails; the slots stay empty and
    // nothing is held.
    CEmitterRig rig;
    CResourceManager<CTextureRes> textures;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetTextureDiffuse(String("data/fx/smoke.dds"), &textures);
    EXPECT_EQ(e->GetTextureDiffuse(), nullptr);
    // A missing manager is accepted: the slot stays empty and nothing is loaded.
    e->SetTextureNormal(String("smoke_n.dds"), nullptr);
    EXPECT_EQ(e->GetTextureNormal(), nullptr);
    e->SetTextureDiffuse(String(), &textures);
    EXPECT_EQ(e->GetTextureDiffuse(), nullptr);
}

namespace
{
// The rotation of Euler angles (about x first, then y, then z), composed
// from single-axis quaternions: qz * qy * qx.
Quaternion EulerQuaternion(const Vec3& a)
{
    const Quaternion qx(std::cos(a.x * 0.5f), std::sin(a.x * 0.5f), 0, 0);
    const Quaternion qy(std::cos(a.y * 0.5f), 0, std::sin(a.y * 0.5f), 0);
    const Quaternion qz(std::cos(a.z * 0.5f), 0, 0, std::sin(a.z * 0.5f));
    // The rightmost factor acts first, which gives the order x, y, z.
    return qz * (qy * qx);
}
} // namespace

TEST(ParticleEmitter, MeshParticlesTurnTheirRotationIntoTheWorlds)
{
    const Vec3 angles[] = {Vec3(0.3f, -0.7f, 1.1f), Vec3(0, 0, 0), Vec3(2.5f, 0.2f, -2.9f), Vec3(-1.2f, 1.3f, 0.4f)};
    // All are unit quaternions. The fourth is (1, 2, 3, 4) divided by the root of 30, with no two
    // parts alike, so a swapped axis or sign cannot cancel out as it might with the symmetric
    // ones.
    const Quaternion frames[] = {Quaternion(1, 0, 0, 0), Quaternion(0.7071068f, 0, 0, 0.7071068f),
                                 Quaternion(0.5f, 0.5f, -0.5f, 0.5f), Quaternion(0.1825742f, 0.3651484f, 0.5477226f,
                                                                                 0.7302967f),
                                 Quaternion(0, 1, 0, 0)};
    for (const Quaternion& f : frames)
        for (const Vec3& a : angles)
        {
            // The frame's rotation rows, as line spawns build them.
            const float x = f.x, y = f.y, z = f.z, w = f.w;
            Matrix44 spawn = Matrix44::Identity();
            spawn.SetRow(0, Vec3(1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)));
            spawn.SetRow(1, Vec3(2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)));
            spawn.SetRow(2, Vec3(2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)));
            const Quaternion expected = EulerQuaternion(a) * f;
            // The returned angles are turned back into a quaternion before comparing, because
            // different sets of Euler angles can describe the same rotation.
            const Quaternion got = EulerQuaternion(CEntityParticleEmitter::WorldRotation(a, spawn));
            // A quaternion and its negative are the same rotation, so the absolute dot product of
            // two equal rotations is 1.
            const float dot = got.w * expected.w + got.x * expected.x + got.y * expected.y + got.z * expected.z;
            EXPECT_NEAR(std::fabs(dot), 1.0f, 2e-4f) << a.x << " " << a.y << " " << a.z << " frame " << f.w;
        }
}

TEST(ParticleEmitter, AGeometryMakesMeshParticles)
{
    CEmitterRig rig;
    CFixtureGeometry* geometry = rig.Geometry();
    CEntityParticleEmitter* e = rig.Emitter();
    geometry->AddRef(false);
    e->SetGeometryResource(geometry);
    EXPECT_TRUE(e->HasGeometry());
    // Mesh b's box reaches (3, 1, 1).
    EXPECT_NEAR(e->GetGeometryRadius(), std::sqrt(11.0f), 1e-5f);
    e->SetSizeMultiplier(2.0f);
    e->SetSizeRandomness(0.0f);
    Place(*e, {0.0f});
    e->Particle(0).position = Vec3(5, 0, 0);
    e->UpdateParticles(0, 1, 0.0f);
    // The radius is the root of 3 * 3 + 1 + 1, about 3.3166. Scaled by the size of 2 and added to
    // x = 5, it gives about 11.633. Using the farthest corner keeps the bounds valid however the
    // mesh turns.
    EXPECT_NEAR(e->GetParticleBounds().max.x, 5.0f + 2.0f * std::sqrt(11.0f), 1e-4f) << "bounds by the mesh radius";
    e->SetGeometry(String());
    EXPECT_FALSE(e->HasGeometry());
    EXPECT_EQ(e->GetGeometryRadius(), 0.0f);
}

TEST(ParticleEmitter, ALineSpawnFillsTheLastSegmentsOfTheLine)
{
    CEmitterRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    e->SetTrailSegmentLength(1.0f);
    e->SetParticlesMax(4);
    // An empty box keeps the particles exactly on the line.
    e->SetSpawnBoxSize(0, 0, 0, 0, 0, 0);
    e->SpawnParticlesOnLine(0.0f, 0, 0, 0, 10, 0, 0, 0, 0, 0, 1);
    ASSERT_EQ(e->GetParticleCount(), 4u);
    // A line of 10 with segments of 1 has ten places, at x = 0 to 9. Only four records are free,
    // so the first six places are skipped and the particles take 6, 7, 8 and 9.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(e->Particle(i).position.x, 6.0f + float(i), 1e-4f) << i;
    // With the storage full, a second line adds nothing and does not replace what is there.
    e->SpawnParticlesOnLine(0.0f, 0, 0, 0, 10, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ(e->GetParticleCount(), 4u) << "no free record";
}
