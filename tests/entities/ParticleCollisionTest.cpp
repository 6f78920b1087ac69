// The particle emitter's collisions and ray cache, over scripted rays: a
// floor (an entity body) at z = 0 and, where a test asks, a phantom layer
// between z = 1 and z = 2. The generator is seeded per test.
#include "EntityRig.h"

#include "core/CrtRandom.h"
#include "core/MurmurHash2.h"
#include "entities/EntityParticleEmitter.h"
#include "entities/ParticleEmitterEvents.h"
#include "entities/ParticleRayCache.h"
#include "world/ParticleRays.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace
{
// Drives an emitter's ray queries and collision response against a scripted caster that answers
// from two horizontal planes and logs the mask of each cast. The rig gives this caster to its
// events object, and emitters are built on that object, so they share one caster and one counter
// of cache entries. Most collision tests place a particle by hand on a segment, run one collision
// step, then compare the particle, the log of casts and the counter. Settings that shape the
// particle record come before spawning, and a test that predicts a random draw seeds the generator
// again right before the step.
constexpr uint32_t kWaterWord = 19;

// A plane is hit only when a segment starts strictly above it and ends on or below it, so upward
// rays and rays starting on a plane miss. The phantom is tried before the floor because it is the
// higher plane: for a segment crossing both it is the nearer hit, and no fractions need comparing.
// A miss leaves the caller's hit untouched.
class CScriptedCollisionRays : public IParticleRays
{
public:
    // The phantom slab: none, water (owner kind 0) or a trigger (kind 1).
    int32_t phantomKind = -1;
    bool floor = true;
    // One entry per cast, hit or miss, in call order. Its size counts the rays and its contents
    // show which layers they asked for.
    std::vector<uint32_t> masks;
    struct SWaterHit
    {
        uint32_t owner, value;
        Vec3 point;
    };
    std::vector<SWaterHit> waterHits;
    uint32_t reports = 0;
    // Just the address is used: a non-null body tells a real ray's answer from one given by a
    // cached plane.
    int floorBody = 0;

    // One test casts from four threads at once, and unguarded appends to the mask log would race.
    std::mutex mutex;

    bool CastRay(const Vec3& from, const Vec3& to, uint32_t mask, SParticleRayHit& hit) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        masks.push_back(mask);
        // Bit 19 is 0x00080000. The mask 0x4008002E has it and sees the slab; 0x4000002E lacks it
        // and passes through to the floor.
        const bool phantoms = (mask & (1u << 19)) != 0;
        if (phantoms && phantomKind >= 0 && from.z > 2.0f && to.z <= 2.0f)
        {
            // From z = 2.5 to z = -0.5 this is 0.5 / 3, one sixth of the way, which lands at z =
            // 2. The test above guarantees a positive divisor.
            hit.fraction = (from.z - 2.0f) / (from.z - to.z);
            hit.normal = Vec3(0, 0, 1);
            hit.phantom = true;
            hit.phantomWord = kWaterWord;
            hit.hasOwner = true;
            hit.ownerKind = phantomKind;
            // An arbitrary id that the water test expects to find again as the owner of the queued
            // hit.
            hit.ownerId = 42;
            return true;
        }
        if (floor && from.z > 0.0f && to.z <= 0.0f)
        {
            // From z = 0.5 to z = -0.5 this gives 0.5, so half of the step is left for the bounce.
            hit.fraction = from.z / (from.z - to.z);
            hit.normal = Vec3(0, 0, 1);
            hit.body = &floorBody;
            hit.entityBody = true;
            return true;
        }
        return false;
    }
    uint32_t GetWaterPhantomWord() const override { return kWaterWord; }
    void QueueParticleWaterHit(uint32_t owner, uint32_t value, const Vec3& point) override
    {
        waterHits.push_back({owner, value, point});
    }
    void ReportRayHit(CEntity&, const SParticleRayHit&, float, const Vec3&, const Vec3&) override { ++reports; }
};

struct CCollisionRig : CEntityRig
{
    CParticleEmitterEvents events;
    CScriptedCollisionRays rays;
    CCollisionRig()
    {
        // Reseeding for each rig makes the draws of a test independent of the tests that ran
        // before it.
        CEntityParticleEmitter::SeedRandom(1);
        events.SetRays(&rays);
    }
    // A world-space emitter with collisions and one-point trails, holding
    // count particles at rest at the origin.
    CEntityParticleEmitter* Emitter(uint32_t count = 1)
    {
        auto* e = new CEntityParticleEmitter(*world, events);
        e->Create();
        // Comes before the spawn: turning physics on adds a trail point to the record, and a
        // change of layout deletes live particles.
        e->SetPhysics(1.0f);
        e->SetParticlesMax(int32_t(count));
        e->SetLifeTime(10.0f, 10.0f);
        e->SetSizeMultiplier(1.0f);
        e->SetSizeRandomness(0.0f);
        // Equal bounds fix the size of the burst.
        e->SetSpawnBurstCountMinMax(float(count), float(count));
        // The burst is scaled by this multiplier, so 1 keeps the full count; a fraction could
        // truncate it.
        e->SetSpawnMultiplierInternal(1.0f);
        e->SpawnParticles(0.0f);
        EXPECT_EQ(e->GetParticleCount(), count);
        return e;
    }
};

// Puts the particle on the segment from -> to, moving with velocity.
void Move(CEntityParticleEmitter& e, uint32_t i, const Vec3& from, const Vec3& to, const Vec3& velocity)
{
    SParticle& p = e.Particle(i);
    p.trailHead = 0;
    // The collision step takes the trail point as the start of the segment and the position as its
    // end.
    p.trail[0] = from;
    p.position = to;
    p.velocity = velocity;
    // The bounce scales with the base size relative to this size, so 1 keeps the expected factor
    // easy to work out.
    p.size = 1.0f;
    p.age = 0.0f;
    // Clears bit 2, which would otherwise suppress the particle's own death event.
    p.flags = 0;
}
} // namespace

TEST(ParticleRayKey, IsMurmurHash2OfTheCellXorTheDirectionClass)
{
    // 0x2E801704 is the hash state after the seed and length step, (seed ^
    // 6) * m: the seed is 0x2E801704 times the inverse of m, xor 6.
    constexpr uint32_t m = 0x5BD1E995u;
    // Newton's iteration for the inverse modulo 2^32. An odd number is its own inverse modulo 8,
    // so the start has 3 correct bits, and each pass doubles them: 6, 12, 24, 48. Five passes are
    // more than 32 bits need.
    uint32_t inverse = m;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - m * inverse;
    ASSERT_EQ(m * inverse, 1u);
    // Undoes the step (seed ^ 6) * m: multiplying by the inverse removes m, and the second xor
    // removes the length.
    const uint32_t seed = (0x2E801704u * inverse) ^ 6u;
    struct SCase
    {
        Vec3 origin;
        int16_t cell[3];
    };
    // Cells are half a unit wide in x and y and one unit high in z, truncated toward zero and kept
    // to 16 bits. So 1.3 gives 2, -2.6 gives -5 and 7.9 gives 7, while -0.9 in z joins cell 0.
    // Beyond the 16-bit range the cell wraps: x = 20000 is cell 40000, stored as -25536.
    const SCase cases[] = {
        {Vec3(0.0f, 0.0f, 0.0f), {0, 0, 0}},
        {Vec3(1.3f, -2.6f, 7.9f), {2, -5, 7}},
        {Vec3(-0.2f, 0.4f, -0.9f), {0, 0, 0}},
        {Vec3(16383.7f, -16384.2f, 300.0f), {32767, -32768, 300}},
        {Vec3(20000.0f, 0.0f, 70000.0f), {int16_t(40000 - 65536), 0, int16_t(70000 - 65536)}},
    };
    for (const SCase& c : cases)
    {
        uint8_t bytes[6];
        // The hash runs over the three 16-bit cells as they lie in memory, six bytes without
        // padding.
        std::memcpy(bytes, c.cell, 6);
        const uint32_t h = MurmurHash2(bytes, 6, seed);
        EXPECT_EQ(CEntityParticleEmitter::RayKey(c.origin, Vec3(1, 0, 0)), h ^ 0u) << c.origin.x;
        EXPECT_EQ(CEntityParticleEmitter::RayKey(c.origin, Vec3(0, 0, -1)), h ^ 5u) << c.origin.x;
    }
    struct SClass
    {
        Vec3 d;
        uint32_t cls;
    };
    // The class is twice the axis number plus one for a negative direction: x gives 0 and 1, y
    // gives 2 and 3, z gives 4 and 5.
    const SClass classes[] = {
        {Vec3(1, 0.5f, 0.2f), 0}, {Vec3(-1, 0.5f, 0.2f), 1}, {Vec3(0.3f, 1, 0.2f), 2}, {Vec3(0.3f, -1, 0.2f), 3},
        {Vec3(0, 0, 1), 4},       {Vec3(0, 0, -1), 5},
        // Mostly along x, but |d.z| > |d.y|: a z class.
        {Vec3(1, 0.1f, 0.5f), 4}, {Vec3(1, 0.1f, -0.5f), 5},
    };
    // Keys from the same cell share their hash, so xoring one with this class 0 key leaves just
    // the class number.
    const uint32_t base = CEntityParticleEmitter::RayKey(Vec3(0, 0, 0), Vec3(1, 0, 0));
    for (const SClass& c : classes)
        EXPECT_EQ(CEntityParticleEmitter::RayKey(Vec3(0, 0, 0), c.d) ^ base, c.cls) << c.d.x << " " << c.d.z;
    // Coordinates that are not numbers or out of range count as cell 0.
    EXPECT_EQ(CEntityParticleEmitter::RayKey(Vec3(NAN, INFINITY, -1e30f), Vec3(1, 0, 0)), base);
}

// Runs random inserts beside a std::map that serves as the model, then walks the tree to check its
// shape and looks up each stored key.
TEST(ParticleRayCache, StaysAnAATreeUnderRandomInserts)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round)
    {
        CParticleRayCache cache;
        std::map<uint32_t, uint32_t> inserted;
        const int count = 1 + int(random() % 600);
        for (int i = 0; i < count; ++i)
        {
            // Small key ranges repeat keys; large ones use the top bit.
            const uint32_t key = round % 2 ? random() % 200 : random();
            bool added = false;
            // A repeated key must return the slot it got at first. Rebalancing may therefore
            // change links between nodes but not move a node to another slot.
            const uint32_t slot = cache.Insert(key, added);
            EXPECT_EQ(added, inserted.count(key) == 0);
            if (added)
            {
                inserted[key] = slot;
                // Large keys lose low bits as floats, but the later comparison converts the same
                // key the same way, so equality still holds.
                cache.Plane(slot) = Vec4(float(key), 0, 0, 0);
            }
            else
                EXPECT_EQ(inserted[key], slot);
        }
        ASSERT_EQ(cache.GetCount(), inserted.size());
        // Order, levels and reachability from the root.
        uint32_t visited = 0;
        // The bounds are inclusive and 64 bits wide, because key + 1 for the largest 32-bit key
        // would otherwise wrap to 0 and let wrong keys pass on the right.
        std::function<void(int32_t, uint64_t, uint64_t)> check = [&](int32_t n, uint64_t lo, uint64_t hi) {
            if (n < 0)
                return;
            ++visited;
            const CParticleRayCache::SNode& node = cache.GetNode(uint32_t(n));
            ASSERT_TRUE(node.key >= lo && node.key <= hi);
            // A missing child counts as level 0, which makes a leaf level 1.
            const int32_t leftLevel = node.left < 0 ? 0 : cache.GetNode(uint32_t(node.left)).level;
            const int32_t rightLevel = node.right < 0 ? 0 : cache.GetNode(uint32_t(node.right)).level;
            EXPECT_EQ(leftLevel, node.level - 1) << "a left child is one level down";
            // A right child may share its parent's level, but the grandchild check below forbids
            // two such links in a row. Together with the left rule this bounds the depth of the
            // tree.
            EXPECT_TRUE(rightLevel == node.level || rightLevel == node.level - 1);
            if (node.right >= 0 && cache.GetNode(uint32_t(node.right)).right >= 0)
            {
                EXPECT_LT(cache.GetNode(uint32_t(cache.GetNode(uint32_t(node.right)).right)).level, node.level);
            }
            // Nothing can be smaller than key 0, and subtracting 1 from it would wrap to a huge
            // upper bound.
            if (node.key > 0)
                check(node.left, lo, uint64_t(node.key) - 1);
            check(node.right, uint64_t(node.key) + 1, hi);
        };
        check(cache.GetRoot(), 0, 0xFFFFFFFFu);
        // Nodes that were stored but cannot be reached from the root show up here as a shortfall.
        EXPECT_EQ(visited, inserted.size());
        for (const auto& [key, slot] : inserted)
        {
            Vec4 plane;
            ASSERT_TRUE(cache.Find(key, plane));
            EXPECT_EQ(plane.x, float(key));
        }
    }
}

TEST(ParticleCollision, QueryRayAnswersFromTheCacheOrARay)
{
    struct SCase
    {
        const char* what;
        bool useCache, fresh, cacheAllowed, preCache;   // preCache: a fresh query first
        Vec3 origin;
        bool answer, body;
        size_t casts;   // rays of the query under test
    };
    // With a length of 0.5, the ray from z = 0.4 reaches the floor but one from z = 1 would stop
    // at 0.5. A hit from z = 1 therefore shows that a ray cast for the cache is lengthened to at
    // least 1. Misses are remembered too: the known miss from z = -1 answers without a cast.
    const SCase cases[] = {
        {"no cache, fresh, floor below", false, true, true, false, Vec3(0, 0, 0.4f), true, true, 1},
        {"no cache, fresh, nothing below", false, true, true, false, Vec3(0, 0, -1), false, false, 1},
        {"no cache, not fresh: no test", false, false, true, false, Vec3(0, 0, 1), false, false, 0},
        {"cache, not fresh, key unknown: casts at least 1 long", true, false, true, false, Vec3(0, 0, 1), true, true,
         1},
        {"cache, not fresh, key known: plane, no body", true, false, true, true, Vec3(0, 0, 1), true, false, 0},
        {"cache, not fresh, a known miss", true, false, true, true, Vec3(0, 0, -1), false, false, 0},
        {"cache not allowed, not fresh", true, false, false, true, Vec3(0, 0, 1), false, false, 0},
        {"cache, fresh: casts again", true, true, true, true, Vec3(0, 0, 1), true, true, 1},
    };
    for (const SCase& c : cases)
    {
        CCollisionRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetPhysicsUseTraceCache(c.useCache);
        Vec4 plane;
        SParticleRayHit hit;
        const Vec3 down(0, 0, -1);
        // The same hit object goes on to the query under test. After a floor hit here, a null body
        // later shows that a cached answer clears what the earlier ray left.
        if (c.preCache)
            e->QueryRay(c.origin, down, 0.5f, true, true, true, plane, hit);
        // Taken after the preparing query, so its ray is not counted.
        const size_t before = rig.rays.masks.size();
        // Cleared so that a plane left by the preparing query cannot pass for an answer.
        plane = Vec4(0, 0, 0, 0);
        EXPECT_EQ(e->QueryRay(c.origin, down, 0.5f, c.fresh, c.cacheAllowed, true, plane, hit), c.answer) << c.what;
        EXPECT_EQ(hit.body != nullptr, c.body) << c.what;
        EXPECT_EQ(rig.rays.masks.size() - before, c.casts) << c.what;
        if (c.answer)
        {
            EXPECT_TRUE(plane.z == 1.0f && plane.w == 0.0f) << c.what;
        }
        // The shared counter has to follow the emitter's own cache on every path, including those
        // that store nothing.
        EXPECT_EQ(rig.events.CacheEntries().load(), e->GetRayCache().GetCount()) << c.what;
    }
}

TEST(ParticleCollision, TwoRaysFromOneCellShareACachedPlane)
{
    CCollisionRig rig;
    CEntityParticleEmitter* e = rig.Emitter(2);
    // Both particles stay in cell (0, 0, 0): the largest x or y is 0.4, which doubles to 0.8, and
    // z stays below 1. Both move mostly downward, class 5, so their keys are equal although their
    // paths differ.
    Move(*e, 0, Vec3(0.1f, 0.1f, 0.6f), Vec3(0.1f, 0.1f, 0.5f), Vec3(0, 0, -1));
    Move(*e, 1, Vec3(0.3f, 0.4f, 0.7f), Vec3(0.31f, 0.4f, 0.6f), Vec3(0, 0, -1));
    e->CollideParticle(e->Particle(0), true, true, true, true);
    // Not asked for a fresh ray, so the known key answers instead of a cast.
    e->CollideParticle(e->Particle(1), false, true, true, true);
    EXPECT_EQ(rig.rays.masks.size(), 1u) << "the second particle used the first one's plane";
    EXPECT_EQ(e->GetRayCache().GetCount(), 1u);
    EXPECT_EQ(rig.events.CacheEntries().load(), 1u);
}

TEST(ParticleCollision, AFallingParticleBouncesOffTheFloor)
{
    struct SCase
    {
        const char* what;
        float bounceMin, bounceMax, baseSize, eventOnHit;
        float factor;
    };
    // First case: the speed of 10 comes back as 5, and the half unit left after the hit becomes
    // 0.25 above the floor. The factor of -1 in the second case marks one that has to be computed
    // from the random draw.
    const SCase cases[] = {
        {"bounciness 0.5: half speed, half the rest of the step", 0.5f, 0.5f, 0.0f, 0.0f, 0.5f},
        {"base size 2 and size 1 double the factor before the clamp", 0.2f, 0.8f, 2.0f, 1.0f, -1.0f},
    };
    for (const SCase& c : cases)
    {
        CCollisionRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetPhysicsBounciness(c.bounceMin, c.bounceMax);
        e->SetPhysicsBouncinessBaseSize(c.baseSize);
        e->SetPhysicsEventOnHit(c.eventOnHit);
        Move(*e, 0, Vec3(0, 0, 0.5f), Vec3(0, 0, -0.5f), Vec3(0, 0, -10));
        float factor = c.factor;
        if (factor < 0.0f)
        {
            // The same draw as the emitter's: the seed's second number (the
            // first went to the event-on-hit test).
            CCrtRandom r(1);
            // Spawning has already used numbers from the generator, so it is seeded again to run
            // in step with the local copy.
            e->Random().Seed(1);
            r.Next();
            const float drawn = c.bounceMin + float(r.Next()) / 32767.0f * (c.bounceMax - c.bounceMin);
            // The draw lies between 0.2 and 0.8 and doubles to between 0.4 and 1.6, so the upper
            // clamp matters for draws above 0.4.
            factor = std::clamp(drawn * 2.0f, c.bounceMin, c.bounceMax);
        }
        else
            e->Random().Seed(1);
        e->CollideParticle(e->Particle(0), true, false, true, true);
        const SParticle& p = e->Particle(0);
        EXPECT_NEAR(p.velocity.z, 10.0f * factor, 1e-4f) << c.what;
        EXPECT_NEAR(p.position.z, 0.5f * factor, 1e-5f) << c.what;
        EXPECT_NEAR(p.trail[0].z, 0.0f, 1e-6f) << "the trail restarts at the hit";
        EXPECT_LT(p.age, 1.0f);
        EXPECT_EQ(rig.rays.reports, c.eventOnHit > 0.0f ? 1u : 0u) << c.what;
        EXPECT_EQ(e->GetCollisionTotal(), 1u);
    }
}

TEST(ParticleCollision, KillsAndTheirDeathEvents)
{
    struct SCase
    {
        const char* what;
        bool killOnHit;
        float killOnSpeed;
        Vec3 from, to, velocity;
        bool dead, deathEvent;
    };
    // A particle at rest has no speed to bounce with and dies at the plane. At speed 0.3 with a
    // limit of 0.5 it dies although its segment ends at z = 0.4, above the floor. A segment of no
    // length, or the one of 1500 units, leaves the particle alive even with a kill rule set.
    const SCase cases[] = {
        {"kill on hit: no single death event", true, 0.0f, Vec3(0, 0, 0.5f), Vec3(0, 0, -0.5f), Vec3(0, 0, -1),
         true, false},
        {"too slow to bounce", false, 0.0f, Vec3(0, 0, 0.5f), Vec3(0, 0, -0.5f), Vec3(0, 0, 0), true, true},
        {"kill on speed before reaching the plane", false, 0.5f, Vec3(0, 0, 0.5f), Vec3(0, 0, 0.4f),
         Vec3(0, 0, -0.3f), true, true},
        {"no move: not tested", false, 0.5f, Vec3(0, 0, 0.5f), Vec3(0, 0, 0.5f), Vec3(0, 0, 0), false, false},
        {"longer than 1400: not tested", true, 0.0f, Vec3(0, 0, 1000), Vec3(0, 0, -500), Vec3(0, 0, -1), false,
         false},
    };
    for (const SCase& c : cases)
    {
        CCollisionRig rig;
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetAgent(3);
        e->SetSingleParticleDeadFireEvent(true);
        e->SetPhysicsKillOnHit(c.killOnHit);
        e->SetPhysicsKillOnSpeed(c.killOnSpeed);
        Move(*e, 0, c.from, c.to, c.velocity);
        e->CollideParticle(e->Particle(0), true, true, true, true);
        // A kill just sets the age to 1. The record stays in place until the removal below, which
        // is also where the death event is queued.
        EXPECT_EQ(e->Particle(0).age >= 1.0f, c.dead) << c.what;
        e->RemoveDeadParticles();
        EXPECT_EQ(rig.events.GetQueuedDeathCount(), c.deathEvent ? 1u : 0u) << c.what;
        if (c.from.z == c.to.z || c.from.z > 1400.0f)
        {
            EXPECT_TRUE(rig.rays.masks.empty()) << c.what;
        }
    }
}

TEST(ParticleCollision, WaterStopsParticlesOtherPhantomsAreSeenThrough)
{
    for (const int32_t kind : {0, 1})
    {
        CCollisionRig rig;
        rig.rays.phantomKind = kind;
        CEntityParticleEmitter* e = rig.Emitter();
        e->SetAgent(9);
        e->SetPhysicsBounciness(0.5f, 0.5f);
        // The segment crosses both the slab's top at z = 2 and the floor, so the result depends on
        // how the phantom is treated.
        Move(*e, 0, Vec3(0, 0, 2.5f), Vec3(0, 0, -0.5f), Vec3(0, 0, -10));
        e->CollideParticle(e->Particle(0), true, true, true, true);
        const SParticle& p = e->Particle(0);
        if (kind == 0)
        {
            ASSERT_EQ(rig.rays.waterHits.size(), 1u);
            EXPECT_EQ(rig.rays.waterHits[0].owner, 42u);
            // The queued value is the agent set on the emitter, 9.
            EXPECT_EQ(rig.rays.waterHits[0].value, 9u);
            EXPECT_NEAR(rig.rays.waterHits[0].point.z, 2.0f, 1e-5f);
            EXPECT_EQ(p.age, 1.0f);
            EXPECT_EQ(p.flags & 2, 2) << "no single death event";
            EXPECT_EQ(rig.rays.masks, (std::vector<uint32_t>{0x4008002Eu}));
        }
        else
        {
            EXPECT_TRUE(rig.rays.waterHits.empty());
            EXPECT_EQ(rig.rays.masks, (std::vector<uint32_t>{0x4008002Eu, 0x4000002Eu}))
                << "cast again without the phantom layer";
            EXPECT_NEAR(p.velocity.z, 5.0f, 1e-4f) << "bounced off the floor behind";
        }
    }
}

TEST(ParticleCollision, OnlyEveryOthRecordCastsAFreshRay)
{
    CCollisionRig rig;
    CEntityParticleEmitter* e = rig.Emitter(7);
    e->SetPhysics(0.3f);
    // Without a cache, a record not due for a fresh ray is not tested at all, so the log counts
    // exactly the records that were due.
    e->SetPhysicsUseTraceCache(false);
    e->SetEmitterAlwaysSimulate(true);
    e->SetSpawnMultiplierInternal(0.0f);
    e->SetParticlesMax(7);
    e->SetSpawnBurstCountMinMax(7, 7);
    e->SetSpawnMultiplierInternal(1.0f);
    e->SpawnParticles(0.0f);
    // The expected picks are record indices, so all seven records must exist.
    ASSERT_EQ(e->GetParticleCount(), 7u);
    for (uint32_t i = 0; i < 7; ++i)
        Move(*e, i, Vec3(float(i), 0, 0.5f), Vec3(float(i), 0, 0.5f), Vec3(0, 0, -10));
    // Drops any casts made while setting up.
    rig.rays.masks.clear();
    // At speed 10 a step of 0.1 carries each particle about one unit down from z = 0.5, through
    // the floor. A physics share of 0.3 tests every third record.
    e->UpdateParticles(0, 7, 0.1f);
    EXPECT_EQ(rig.rays.masks.size(), 3u) << "records 0, 3 and 6";
}

TEST(ParticleCollision, TheTrimFreesABigCacheWhenAllCachesAreFull)
{
    CCollisionRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    Vec4 plane;
    SParticleRayHit hit;
    // Whole steps in x are two cells apart, giving 600 separate entries.
    for (int i = 0; i < 600; ++i)
        e->QueryRay(Vec3(float(i), 0, 1), Vec3(0, 0, -1), 0.5f, true, true, true, plane, hit);
    ASSERT_EQ(e->GetRayCache().GetCount(), 600u);
    // Raises the shared total as if other emitters held the rest. Trimming may take off just this
    // emitter's own 600, which leaves 299400.
    rig.events.CacheEntries() = 300000;
    e->TrimCollisionCache();
    EXPECT_EQ(e->GetRayCache().GetCount(), 0u);
    EXPECT_EQ(e->GetRayCache().GetCapacity(), 0u);
    EXPECT_EQ(rig.events.CacheEntries().load(), 299400u);
    rig.events.CacheEntries() = 600;
}

TEST(ParticleCollision, AnEmitterGivesBackItsCacheEntries)
{
    CCollisionRig rig;
    CEntityParticleEmitter* e = rig.Emitter();
    Vec4 plane;
    SParticleRayHit hit;
    for (int i = 0; i < 10; ++i)
        e->QueryRay(Vec3(float(i), 0, 1), Vec3(0, 0, -1), 0.5f, true, true, true, plane, hit);
    EXPECT_EQ(rig.events.CacheEntries().load(), 10u);
    e->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*e);
    // Removal from the world leaves the deletion pending; once it has run, the ten entries must be
    // gone from the shared counter.
    rig.world->DeletePendingObjects();
    EXPECT_EQ(rig.events.CacheEntries().load(), 0u);
}

TEST(ParticleCollision, TheSpawnTracePutsParticlesOnTheFloorOrKillsThem)
{
    for (const float height : {3.0f, -1.0f})
    {
        CCollisionRig rig;
        // Built without the rig's helper, which would spawn a burst first; the log must hold this
        // one trace alone.
        auto* e = new CEntityParticleEmitter(*rig.world, rig.events);
        e->Create();
        e->SetLocalPosition(Vec3(0, 0, height));
        e->SetSpawnTraceLength(5.0f);
        e->SetParticlesMax(1);
        // An empty box puts the spawn point exactly at the matrix's position. A trace of 5 from z
        // = 3 ends at -2 and crosses the floor; from z = -1 it starts below the floor, misses and
        // ends at -6.
        e->SetSpawnBoxSize(0, 0, 0, 0, 0, 0);
        e->RebuildSpawnShape(true);
        Matrix44 spawn = Matrix44::Identity();
        spawn.SetTranslation(Vec3(0, 0, height));
        // Holds for both heights: a particle created dead still takes a record and counts as
        // spawned.
        ASSERT_TRUE(e->SpawnParticle(spawn));
        const SParticle& p = e->Particle(0);
        EXPECT_EQ(rig.rays.masks, (std::vector<uint32_t>{0x4000002Eu})) << "without the water layer";
        if (height > 0.0f)
        {
            EXPECT_NEAR(p.position.z, 0.0f, 1e-5f);
            EXPECT_EQ(p.age, 0.0f);
        }
        else
        {
            EXPECT_NEAR(p.position.z, -6.0f, 1e-5f) << "left at the trace's end";
            EXPECT_EQ(p.age, 1.0f) << "created dead";
        }
    }
}

TEST(ParticleCollision, ParallelEmittersKeepTheCountExact)
{
    CCollisionRig rig;
    std::vector<CEntityParticleEmitter*> emitters;
    for (int i = 0; i < 4; ++i)
        emitters.push_back(rig.Emitter());
    std::vector<std::thread> threads;
    // Each thread works on its own emitter and cache. What they share is the entry counter and the
    // scripted caster.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([e = emitters[i], i] {
            Vec4 plane;
            SParticleRayHit hit;
            for (int k = 0; k < 300; ++k)
                e->QueryRay(Vec3(float(k), float(i), 1), Vec3(0, 0, -1), 0.5f, true, true, true, plane, hit);
            // Gives back 300 entries while other threads may be adding theirs. A lost update would
            // leave the total different from 4 * 100.
            e->FreeCollisionCache();
            for (int k = 0; k < 100; ++k)
                e->QueryRay(Vec3(float(k), float(i), 1), Vec3(0, 0, -1), 0.5f, true, true, true, plane, hit);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(rig.events.CacheEntries().load(), 400u);
}
