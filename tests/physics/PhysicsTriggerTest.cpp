// Physics triggers and water rays: bodies entering a trigger's box become
// agent events on the next dispatch, in arrival order; rays find water
// volumes among the phantoms.
#include "PhysicsFixture.h"

#include "physics/PhysicsContactInfo.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsParticleRays.h"
#include "physics/PhysicsTrigger.h"
#include "platform/physics/Phantom.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

namespace
{
// Drops bodies into trigger boxes and casts rays at phantoms in the fixture's world, then checks
// what reaches the scripts and what the rays report. Triggers collect arrivals while frames run
// and send them as AgentEvent calls only when DispatchAll is called. TriggerEvents picks the
// recorded calls whose second argument is 28 and clears the recorder, so each use sees only what
// came since the one before. The ray tests put SWater boxes in the ray's way, and their kind and
// owner id tell which box was hit.
std::vector<std::vector<std::string>> TriggerEvents(CScriptRecorder& scripts)
{
    std::vector<std::vector<std::string>> events;
    for (const SRecordedCall& call : scripts.Calls())
        if (call.function == "AgentEvent" && call.arguments.size() >= 2 && call.arguments[1] == "28")
            events.push_back(call.arguments);
    scripts.ClearCalls();
    return events;
}

// A character controller's record standing in for the characters' own.
struct SCharacterRecord : CPhysicsUserData
{
    SCharacterRecord() : CPhysicsUserData(PUDK_CHARACTER) {}
    // The fixed 44 and 9 must come back as agent and world index in the event, which shows that
    // the trigger asks the record itself and needs no entity.
    bool GetPlayspaceOwner(int32_t& agentId, uint32_t& worldIndex) const override
    {
        agentId = 44;
        worldIndex = 9;
        return true;
    }
};

class PhysicsTriggerTest : public ::testing::Test
{
protected:
    PhysicsTriggerTest() { scripts.Record("AgentEvent"); }
    kit::World& Kit() { return *f.Physics().GetKitWorld(); }
    // Queues the body and flushes at once, so it is in the world on return and the caller can go
    // on to change its gravity or position.
    kit::RigidBody* Drop(kit::RigidBody* body)
    {
        f.Physics().QueueAddEntity(*body);
        f.Physics().FlushDeferred();
        return body;
    }

    // Members are built in this order and destroyed in reverse: the triggers go before the fixture
    // whose world they were created in, and the recorder outlives both.
    CScriptRecorder scripts;
    SPhysicsFixture f;
    CPhysicsTriggers triggers;
};

TEST_F(PhysicsTriggerTest, ArrivalsAreReportedInOrderWithTriggerAgentWorldIndexAndBone)
{
    f.Floor();
    // A box from z 0 to 2 over the origin, owned by agent 5.
    const uint32_t id = triggers.Create(Kit(), 5, {0, 0, 1}, {}, {4, 4, 2});
    EXPECT_EQ(id, 1u);
    CTestEntity* crate = f.Entity(7);
    CTestEntity* ragdoll = f.Entity(8);
    CPhysicsEntityInfo* bone = f.Info(ragdoll);
    bone->ownerKind = POK_RAGDOLL_BONE;
    bone->bone = 2;
    SCharacterRecord character;
    // The start heights 3, 5 and 7 make the balls reach the box's top at z 2 one after another,
    // which fixes the arrival order; the different x values keep them from landing on each other.
    Drop(f.Ball({0, 0, 3}, f.Info(crate), 0.2f));
    Drop(f.Ball({1, 0, 5}, bone, 0.2f));
    Drop(f.Ball({-1, 0, 7}, &character, 0.2f));
    // Ignored: no user data, keyframed, fixed, an info without an owner.
    Drop(f.Ball({0, 1, 3}, nullptr, 0.2f));
    Drop(f.Body(f.Hold(kit::SphereShape::Create(0.2f)), {0, -1, 1}, f.Info(crate), kit::MOTION_KEYFRAMED));
    Drop(f.Body(f.Hold(kit::SphereShape::Create(0.2f)), {1, 1, 1}, f.Info(crate), kit::MOTION_FIXED));
    Drop(f.Ball({-1, -1, 3}, f.Info(nullptr), 0.2f));
    f.Frames(90);
    EXPECT_TRUE(TriggerEvents(scripts).empty()) << "nothing before the dispatch";
    triggers.DispatchAll();
    const auto events = TriggerEvents(scripts);
    ASSERT_EQ(events.size(), 3u);
    // After the owner agent and the 28 come the trigger's id, the arriving agent, its world index
    // and its bone. Only the ragdoll's info names a bone, so the others give -1.
    EXPECT_EQ(events[0], (std::vector<std::string>{"5", "28", "1", "7", std::to_string(crate->GetId()), "-1"}));
    EXPECT_EQ(events[1], (std::vector<std::string>{"5", "28", "1", "8", std::to_string(ragdoll->GetId()), "2"}));
    EXPECT_EQ(events[2], (std::vector<std::string>{"5", "28", "1", "44", "9", "-1"}));
    triggers.DispatchAll();
    EXPECT_TRUE(TriggerEvents(scripts).empty()) << "each report once";
}

TEST_F(PhysicsTriggerTest, ABodyThatLeavesAndComesBackIsReportedAgain)
{
    triggers.Create(Kit(), 5, {0, 0, 0}, {}, {2, 2, 2});
    CTestEntity* crate = f.Entity(7);
    kit::RigidBody* ball = Drop(f.Ball({0, 0, 0}, f.Info(crate), 0.2f));
    // Without gravity the ball stays where it is put, so only the SetPosition calls below move it
    // in and out.
    ball->SetGravityFactor(0.0f);
    f.Frames(2);
    // The box is 2 m high about the origin and ends at z 1, so z 5 is well clear of it. The frames
    // after each move let the world notice the change.
    ball->SetPosition({0, 0, 5});
    f.Frames(2);
    ball->SetPosition({0, 0, 0});
    f.Frames(2);
    triggers.DispatchAll();
    // No dispatch ran between the two entries, so both were kept, although they come from the same
    // body.
    EXPECT_EQ(TriggerEvents(scripts).size(), 2u);
}

TEST_F(PhysicsTriggerTest, AHandlerMayDestroyItsTriggerDuringTheDispatch)
{
    const uint32_t id = triggers.Create(Kit(), 5, {0, 0, 0}, {}, {4, 4, 4});
    CTestEntity* crate = f.Entity(7);
    for (float x : {-1.0f, 0.0f, 1.0f})
        Drop(f.Ball({x, 0, 0}, f.Info(crate), 0.2f))->SetGravityFactor(0.0f);
    f.Frames(1);
    // All three arrivals must be waiting before the dispatch, or a single event at the end would
    // prove nothing about the dropped ones.
    ASSERT_EQ(triggers.Find(id)->GetPendingCount(), 3u);
    // The first event's handler destroys the trigger: the rest are dropped.
    scripts.SetCallSink([&](const std::string& name) {
        if (name == "AgentEvent")
            triggers.Destroy(id);
    });
    triggers.DispatchAll();
    // The handler holds a reference to the local id, so it is taken out once the dispatch it was
    // meant for is done.
    scripts.SetCallSink({});
    EXPECT_EQ(TriggerEvents(scripts).size(), 1u);
    EXPECT_EQ(triggers.Find(id), nullptr);
    EXPECT_EQ(Kit().GetPhantomCount(), 0u);
    // Destroying the same id again, or one that was not handed out, must do nothing; the next id
    // still follows on from the first.
    triggers.Destroy(id);
    triggers.Destroy(77);
    EXPECT_EQ(triggers.Create(Kit(), 5, {}, {}, {1, 1, 1}), id + 1) << "ids keep counting";
}

// A water volume: a box phantom on the phantom layer owned by a volume.
struct SWater : IPhantom
{
    // Fills x to x + 1 and -1 to 1 in y and z, so a ray along x at height 0 enters exactly at x.
    SWater(kit::World& world, uint32_t word, int32_t kind, float x) : m_kind(kind)
    {
        phantom = kit::Phantom::CreateAabb({{x, -1, -1, 0}, {x + 1, 1, 1, 0}}, word);
        // Stored through the IPhantom pointer, the interface that answers for kind and owner id.
        phantom->SetUserData(static_cast<IPhantom*>(this));
        world.AddPhantom(*phantom);
    }
    ~SWater() override
    {
        // The phantom leaves its world, if it is still in one, before the reference from its
        // creation is dropped.
        if (phantom->GetWorld() != nullptr)
            phantom->GetWorld()->RemovePhantom(*phantom);
        phantom->RemoveReference();
    }
    int32_t GetPhantomKind() const override { return m_kind; }
    // The kind is part of the id, so a hit's owner id also tells which kind of box was found.
    uint32_t GetOwnerId() const override { return 300 + uint32_t(m_kind); }
    kit::Phantom* phantom;
    int32_t m_kind;
};

TEST_F(PhysicsTriggerTest, WaterRaysFindTheClosestWaterVolumeOnly)
{
    // In front: a trigger on the phantom layer, a body, water on another
    // word; behind them the water volume.
    SWater trigger(Kit(), g_PhantomLayer, PHANTOM_KIND_TRIGGER, 2);
    SWater grouped(Kit(), SetFilterSystemGroup(g_PhantomLayer, 3), PHANTOM_KIND_WATER, 4);
    Drop(f.Body(f.Hold(kit::BoxShape::Create({0.5f, 0.5f, 0.5f})), {6.5f, 0, 0}, nullptr, kit::MOTION_FIXED, 0));
    SWater water(Kit(), g_PhantomLayer, PHANTOM_KIND_WATER, 8);
    CPhysicsContactInfo hit;
    ASSERT_TRUE(f.Physics().TraceWater({0, 0, 0}, {10, 0, 0}, hit));
    EXPECT_TRUE(hit.hit);
    // On the 10 m ray the trigger starts at 2, the grouped water at 4, the body at 6 and the water
    // at 8. Only 0.8 means that all three nearer ones were passed over.
    EXPECT_NEAR(hit.hitFraction, 0.8f, 0.01f);
    EXPECT_EQ(hit.childIndex, 300);
    // A value no trace produced is planted here; the ray at y 5 misses every box, and a miss must
    // leave the record as it was.
    hit.hitFraction = 0.5f;
    EXPECT_FALSE(f.Physics().TraceWater({0, 5, 0}, {10, 5, 0}, hit));
    EXPECT_EQ(hit.hitFraction, 0.5f) << "untouched";
    // An ordinary trace with the phantom layer hits the closest phantom and
    // describes nothing more.
    CPhysicsContactInfo any;
    ASSERT_TRUE(f.Physics().Trace({0, 0, 0}, {10, 0, 0}, LayerBit(g_PhantomLayer), any, true));
    EXPECT_NEAR(any.hitFraction, 0.2f, 0.01f);
    EXPECT_EQ(any.info.owner, nullptr);
}
} // namespace

namespace
{
// The particle emitters' two ray masks: with the phantom layer (particles
// may enter water) and without it (the retry after a phantom that is not
// water, and spawn traces).
TEST_F(PhysicsTriggerTest, ParticleRaysSeePhantomsOnlyWithThePhantomLayer)
{
    // The masks differ in one bit, 0x00080000, so any difference between the paired cases below
    // comes from that bit alone.
    constexpr uint32_t withPhantoms = 0x4008002Eu, withoutPhantoms = 0x4000002Eu;
    f.Floor(f.Info(f.Entity(3)));
    SWater water(Kit(), g_PhantomLayer, PHANTOM_KIND_WATER, 2);
    SWater trigger(Kit(), g_PhantomLayer, PHANTOM_KIND_TRIGGER, 5);
    CPhysicsParticleRays rays([this] { return &f.Physics(); });
    EXPECT_EQ(rays.GetWaterPhantomWord(), g_PhantomLayer);
    struct SCase
    {
        float x;
        uint32_t mask;
        bool phantom;
        int32_t kind;
        float z;
    };
    // The x values lie in the middle of the boxes from 2 to 3 and from 5 to 6. A ray from above
    // meets a box's top at z 1 or, when phantoms are not seen, the floor at z 0.
    const SCase cases[] = {
        {2.5f, withPhantoms, true, PHANTOM_KIND_WATER, 1.0f},
        {2.5f, withoutPhantoms, false, -1, 0.0f},
        {5.5f, withPhantoms, true, PHANTOM_KIND_TRIGGER, 1.0f},
        {5.5f, withoutPhantoms, false, -1, 0.0f},
    };
    for (const SCase& c : cases)
    {
        SParticleRayHit hit;
        const Vec3 from(c.x, 0, 5), to(c.x, 0, -0.5f);
        ASSERT_TRUE(rays.CastRay(from, to, c.mask, hit)) << c.x << " " << c.mask;
        EXPECT_EQ(hit.phantom, c.phantom);
        EXPECT_EQ(hit.ownerKind, c.kind);
        // Turns the fraction back into a height. The ray falls 5.5 m from z 5, so z 1 is a
        // fraction of about 0.727 and z 0 about 0.909.
        EXPECT_NEAR(from.z + (to.z - from.z) * hit.fraction, c.z, 0.01f);
        if (c.phantom)
        {
            EXPECT_EQ(hit.phantomWord, g_PhantomLayer);
            EXPECT_EQ(hit.ownerId, 300u + uint32_t(c.kind));
            EXPECT_EQ(hit.body, nullptr);
        }
        else
        {
            EXPECT_NE(hit.body, nullptr);
            EXPECT_TRUE(hit.entityBody);
            EXPECT_NEAR(hit.normal.z, 1.0f, 1e-4f);
        }
    }
    SParticleRayHit hit;
    // This ray ends at z 4, above the floor's surface and far from both boxes.
    EXPECT_FALSE(rays.CastRay(Vec3(60, 0, 5), Vec3(60, 0, 4), withPhantoms, hit)) << "nothing there";
    // The world is fetched through the callback; when that gives null, the cast reports no hit
    // even where a box would be in the way.
    CPhysicsParticleRays none([] { return static_cast<CPhysicsWorld*>(nullptr); });
    EXPECT_FALSE(none.CastRay(Vec3(2.5f, 0, 5), Vec3(2.5f, 0, -0.5f), withPhantoms, hit));
}
} // namespace
