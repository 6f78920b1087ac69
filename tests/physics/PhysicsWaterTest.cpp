// Water volumes: construction, the overlap rule, the update passes with
// their stamps, the forces, the events and the wrap of stamps and ids.
#include "PhysicsFixture.h"

#include "physics/PhysicsConversions.h"
#include "physics/PhysicsLayers.h"
#include "physics/PhysicsWater.h"
#include "physics/ShapeVolume.h"
#include "platform/physics/Phantom.h"
#include "world/WorldServices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

using physics_test::kStep;

namespace
{

// Puts boxes into pools of water and checks the forces on them, the marks left on each body and
// the events raised. SRecordingEvents turns events into lines of text, so their order can be
// compared as a whole; SWaterFixture owns a water container of its own that reports to it. A test
// makes volumes with Pool and Make and bodies with Floater, then calls Pass once for each water
// update. Passes do not step the world, so a test that needs motion or sleep has to step it as
// well. Each pass writes the volume's id and its own stamp into a body's property 3, and the next
// passes read them to tell a new entry from a body that was there already.
struct SRecordingEvents final : IWaterEventSink
{
    std::vector<std::string> log;
    CMutex* particleMutex = nullptr;
    void ObjectEntered(uint32_t owner, uint32_t object, uint32_t worldIndex, int32_t bone, float speed,
                       const Vec3& point) override
    {
        log.push_back("entered " + std::to_string(owner) + " " + std::to_string(object) + " " +
                      std::to_string(bone));
        lastPoint = point;
        lastSpeed = speed;
    }
    void ParticleHit(uint32_t owner, uint32_t value, const Vec3&) override
    {
        log.push_back("particle " + std::to_string(owner) + " " + std::to_string(value));
    }
    // Overwritten by each entry, so point and speed belong to the body that entered last.
    Vec3 lastPoint;
    float lastSpeed = 0.0f;
};

struct SWaterFixture : SPhysicsFixture
{
    SRecordingEvents events;
    // Declared after the events because it keeps a pointer to them: the sink is built first and
    // destroyed last.
    CPhysicsWaterContainer waters{nullptr, &events};

    // Water 2 m deep (surface at z 0) over 10 x 10 m about the origin.
    CPhysicsWaterPhantomInfo Pool(float density = 1000.0f, uint32_t owner = 7)
    {
        CPhysicsWaterPhantomInfo info;
        info.ownerId = owner;
        info.position = Vec3(0, 0, -1);
        info.halfExtents = Vec3(5, 5, 1);
        info.density = density;
        return info;
    }
    CPhysicsWaterPhantom* Make(const CPhysicsWaterPhantomInfo& info)
    {
        return waters.CreateWater(info, *Physics().GetKitWorld());
    }
    // A box that floats: its volume and drag size as a kit asset gives them,
    // an entity info naming an entity of agent 42.
    kit::RigidBody* Floater(const kit::Vector4& position, float half = 0.5f, float mass = 100.0f)
    {
        kit::BodyDesc desc;
        desc.shape = Hold(kit::BoxShape::Create({half, half, half}));
        desc.position = position;
        desc.mass = mass;
        desc.filterWord = 5;
        desc.restitution = 0.0f;
        kit::RigidBody* body = Hold(kit::RigidBody::Create(desc));
        body->SetUserData(static_cast<CPhysicsUserData*>(Info(Entity(42))));
        // Property 1 is the volume and property 2 the drag size, here the area of one face. With
        // the default half size of 0.5 both come to 1, which keeps the expected forces below
        // simple. A body without property 1 would not be taken up by the water at all.
        body->SetProperty(1, kit::PropertyFromReal(ComputeShapeVolume(body->GetShape())));
        body->SetProperty(2, kit::PropertyFromReal(4.0f * half * half));
        Physics().QueueAddEntity(*body);
        Physics().FlushDeferred();
        return body;
    }
    // Applies the water alone for one step, so a velocity read right after it holds no gravity
    // from the world.
    void Pass() { waters.UpdateWaters(9.81f, kStep); }
    // Property 3 packs two 16 bit values, the stamp of the last pass in the low half and the
    // water's id in the high half: 0x00010003 is water 1 at stamp 3.
    uint16_t StampOf(const kit::RigidBody& body) const { return uint16_t(body.GetProperty(3) & 0xFFFF); }
    uint16_t IdOf(const kit::RigidBody& body) const { return uint16_t(body.GetProperty(3) >> 16); }
};

} // namespace

TEST(PhysicsWater, AVolumeIsAPhantomBoxWithItsPlaneFlowAndFlags)
{
    SWaterFixture f;
    CPhysicsWaterPhantomInfo info = f.Pool(-0.25f);
    // Turned 90 degrees about x: the box's up is the world's -y.
    const float s = std::sqrt(0.5f);
    // Half of 90 degrees is 45, whose sine and cosine are both the square root of 0.5; w comes
    // first.
    info.rotation = Quaternion(s, s, 0, 0);
    info.flow = Vec3(0, 0, 2);
    CPhysicsWaterPhantom* water = f.Make(info);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->GetId(), 1u);
    EXPECT_EQ(water->GetOwnerId(), 7u);
    EXPECT_EQ(water->GetPhantomKind(), PHANTOM_KIND_WATER);
    // The negative density sets the relative flag on top of buoyancy, and a new volume starts
    // awake so that its first pass looks at the bodies inside.
    EXPECT_EQ(water->flags, CPhysicsWaterPhantom::WF_AWAKE | CPhysicsWaterPhantom::WF_ENABLED |
                                CPhysicsWaterPhantom::WF_BUOYANCY | CPhysicsWaterPhantom::WF_RELATIVE_DENSITY);
    // A density of -0.25 is kept as 1 / 0.25 = 4, the water's density as a multiple of the body's,
    // so that a quarter under water carries the weight.
    EXPECT_FLOAT_EQ(water->density, 4.0f);
    const kit::Vector4 up = QuaternionToHk(info.rotation).Rotate({0, 0, 1});
    EXPECT_NEAR(water->plane.x, up.x, 1e-5f);
    EXPECT_NEAR(water->plane.y, up.y, 1e-5f);
    EXPECT_NEAR(water->plane.z, up.z, 1e-5f);
    // The top face passes through position + up * half z.
    const kit::Vector4 top = kit::Vector4(0, 0, -1) + up * 1.0f;
    // The box's up is (0, -1, 0) and the middle of its top face (0, -1, -1), so the plane's w
    // comes to -1 and the sum to 0.
    EXPECT_NEAR(water->plane.Dot3(top) + water->plane.w, 0.0f, 1e-5f);
    const kit::Vector4 flow = QuaternionToHk(info.rotation).Rotate({0, 0, 2});
    // The flow is given in the box's own axes and stored in the world's: (0, 0, 2) turns into (0,
    // -2, 0).
    EXPECT_NEAR((water->flow - flow).Length3(), 0.0f, 1e-5f);
    EXPECT_EQ(water->GetPhantom().GetCollisionFilterInfo(), g_PhantomLayer);
    EXPECT_EQ(water->GetPhantom().GetWorld(), f.Physics().GetKitWorld());
    EXPECT_EQ(f.waters.GetWater(1), water);

    water->SetDensity(0.5f);
    water->SetFlow(Vec3(1, 0, 0));
    EXPECT_FLOAT_EQ(water->density, 0.5f);
    EXPECT_EQ(water->flow, kit::Vector4(1, 0, 0));
    EXPECT_TRUE(f.waters.DestroyWater(1));
    EXPECT_FALSE(f.waters.DestroyWater(1));
    EXPECT_EQ(f.Physics().GetKitWorld()->GetPhantomCount(), 0u);
}

TEST(PhysicsWater, ValuesThatAreNotFiniteAreRefusedAndChangeNothing)
{
    SWaterFixture f;
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // Each copy differs from a good pool in a single value, so each refusal has one cause. The
    // half extent of 0 is finite but is refused as well.
    std::vector<CPhysicsWaterPhantomInfo> bad(6, f.Pool());
    bad[0].position.z = nan;
    bad[1].rotation.w = inf;
    bad[2].flow.x = nan;
    bad[3].density = inf;
    bad[4].halfExtents.y = 0.0f;
    bad[5].linearDrag = nan;
    for (const CPhysicsWaterPhantomInfo& info : bad)
        EXPECT_EQ(f.Make(info), nullptr);
    EXPECT_EQ(f.waters.GetWaterCount(), 0u);
    EXPECT_EQ(f.Physics().GetKitWorld()->GetPhantomCount(), 0u);
    EXPECT_EQ(f.Make(f.Pool())->GetId(), 1u) << "no id was used up";
}

TEST(PhysicsWater, TheOverlapRuleTakesOnlyMovingBodiesWithAVolume)
{
    SWaterFixture f;
    const struct
    {
        const char* name;
        kit::MotionType motion;
        bool volume;
        // In the last row the body is dynamic and has a volume, so only its filter word 2 can be
        // the reason for the refusal.
        uint32_t word;
        bool accepted;
    } cases[] = {
        {"dynamic with a volume", kit::MOTION_DYNAMIC, true, 5, true},
        {"keyframed with a volume", kit::MOTION_KEYFRAMED, true, 5, true},
        {"fixed", kit::MOTION_FIXED, true, 5, false},
        {"no volume", kit::MOTION_DYNAMIC, false, 5, false},
        {"keyframed ragdoll part", kit::MOTION_DYNAMIC, true, 2, false},
    };
    for (const auto& c : cases)
    {
        kit::RigidBody* body = f.Body(f.Hold(kit::BoxShape::Create({1, 1, 1})), {}, nullptr, c.motion, c.word);
        if (c.volume)
            body->SetProperty(1, kit::PropertyFromReal(8.0f));
        EXPECT_EQ(CPhysicsWaterPhantomListener::Accepts(*body), c.accepted) << c.name;
    }
}

TEST(PhysicsWater, BodiesAlreadyInsideRaiseNoEntryButPlungingOnesDo)
{
    SWaterFixture f;
    kit::RigidBody* inside = f.Floater({0, 0, -0.2f});
    f.Make(f.Pool());
    // A volume's first pass marks the bodies it finds with its id and stamp but raises no event
    // for them.
    f.Pass();
    EXPECT_TRUE(f.events.log.empty());
    EXPECT_EQ(f.IdOf(*inside), 1u);
    EXPECT_EQ(f.StampOf(*inside), 1u);

    kit::RigidBody* plunging = f.Floater({3, 3, -0.2f});
    plunging->SetLinearVelocity({0, 0, -4});
    f.Pass();
    ASSERT_EQ(f.events.log, std::vector<std::string>{"entered 7 42 -1"});
    // The speed is positive although the body moves down. It is taken before this pass's buoyancy
    // changes the velocity, which would be far outside the tolerance.
    EXPECT_NEAR(f.events.lastSpeed, 4.0f, 1e-4f);
    // The entry point is the centre of mass on the water plane.
    EXPECT_NEAR(f.events.lastPoint.x, 3.0f, 1e-4f);
    // The body's centre is at z -0.2; the point is moved up to the surface and keeps its x.
    EXPECT_NEAR(f.events.lastPoint.z, 0.0f, 1e-4f);
    EXPECT_EQ(f.waters.GetBodiesInWater(), 2u);
}

TEST(PhysicsWater, OneMissedPassIsNoNewEntryButALongerAbsenceIs)
{
    const struct
    {
        // How many stamps before the coming pass the body was last seen. The next stamp is 4, so 1
        // means stamp 3 and no gap, 2 means stamp 2 and one missed pass, and 3 means stamp 1 and
        // two missed passes, which count as having left.
        uint16_t lastSeenBack;
        bool reported;
    } cases[] = {{1, false}, {2, false}, {3, true}};
    for (const auto& c : cases)
    {
        SWaterFixture f;
        kit::RigidBody* body = f.Floater({0, 0, -0.2f});
        f.Make(f.Pool());
        f.Pass();
        f.Pass();
        f.Pass(); // the volume's last pass had stamp 3; the next is 4
        // Sets the mark by hand, with water 1 in the high half and the chosen stamp in the low
        // half, instead of moving the body out and back.
        body->SetProperty(3, (1u << 16) | uint16_t(4 - c.lastSeenBack));
        f.Pass();
        EXPECT_EQ(!f.events.log.empty(), c.reported) << c.lastSeenBack;
    }
}

TEST(PhysicsWater, ABodyInTwoVolumesFloatsInTheOneWithTheLowerId)
{
    SWaterFixture f;
    f.Make(f.Pool(1000.0f, 1));
    f.Make(f.Pool(1000.0f, 2));
    kit::RigidBody* body = f.Floater({0, 0, -0.2f});
    f.Pass();
    EXPECT_EQ(f.IdOf(*body), 1u);
    // Floated once: one volume's buoyancy over the step.
    const float expected = 1000.0f * 0.7f * 9.81f * kStep / 100.0f;
    EXPECT_NEAR(body->GetLinearVelocity().z, expected, 0.1f * expected);
}

TEST(PhysicsWater, SleepingBodiesKeepTheirStampsAndGetNoForces)
{
    SWaterFixture f;
    kit::RigidBody* body = f.Floater({0, 0, -0.2f});
    CPhysicsWaterPhantom* water = f.Make(f.Pool());
    f.Pass();
    // The first pass gave the body an upward speed, which is cleared before it is asked to sleep.
    body->SetLinearVelocity({});
    body->RequestDeactivation();
    // The request takes effect in a step of the world, not in the call.
    f.Physics().GetKitWorld()->StepDeltaTime(kStep);
    ASSERT_FALSE(body->IsActive());
    f.Pass(); // the bodies slept: the awake bit goes
    EXPECT_EQ(water->flags & CPhysicsWaterPhantom::WF_AWAKE, 0);
    f.Pass(); // only the stamps are refreshed
    // The container holds the stamp of the next pass, so the one just used is one less. Keeping
    // the sleeper's stamp fresh means that waking up later is not taken for a new entry.
    EXPECT_EQ(f.StampOf(*body), f.waters.GetStepStamp() - 1);
    EXPECT_FALSE(body->IsActive());
    EXPECT_EQ(body->GetLinearVelocity(), kit::Vector4());
    // A moved volume looks at its sleepers once.
    water->SetTransform(Quaternion(), Vec3(0, 0, -1.0005f));
    EXPECT_EQ(water->flags & CPhysicsWaterPhantom::WF_MOVED, 0) << "within 0.001: nothing";
    // A move of 0.1 m is over the threshold, so the flag is set and the next pass wakes the body
    // even though the volume was no longer awake.
    water->SetTransform(Quaternion(), Vec3(0, 0, -0.9f));
    EXPECT_NE(water->flags & CPhysicsWaterPhantom::WF_MOVED, 0);
    f.Pass();
    EXPECT_TRUE(body->IsActive());
}

TEST(PhysicsWater, TheForcesLiftAlongThePlaneDragTowardTheFlowAndDampTheSpin)
{
    SWaterFixture f;
    CPhysicsWaterPhantomInfo info = f.Pool();
    info.flow = Vec3(2, 0, 0);
    info.linearDrag = 1.0f;
    info.angularDrag = 1.0f;
    f.Make(info);
    // Half under water.
    kit::RigidBody* body = f.Floater({0, 0, 0.0f});
    body->SetAngularVelocity({0, 0, 3});
    f.Pass();
    const kit::Vector4 v = body->GetLinearVelocity();
    // With its centre on the surface, half of the 100 kg box is under water, so the drag works on
    // 50.
    const float k = 100.0f * 0.5f; // the submerged half's mass
    // 0.5 cubic metres of water give 1000 * 0.5 * 9.81 = 4905 N, or 49.05 m/s for each second of
    // the step on 100 kg.
    EXPECT_NEAR(v.z, 1000.0f * 0.5f * 9.81f * kStep / 100.0f, 0.05f);
    // The body starts at rest, so its speed relative to the flow is the full 2: drag 1 on 50 kg
    // gives a force of 100, which adds one step's length in m/s.
    EXPECT_NEAR(v.x, 2.0f * k * kStep / 100.0f, 0.01f) << "toward the flow";
    // The drag slows the spin within the step but must not stop it or turn it round.
    EXPECT_LT(body->GetAngularVelocity().z, 3.0f);
    EXPECT_GT(body->GetAngularVelocity().z, 0.0f);
}

TEST(PhysicsWater, WithoutDensityEntriesAreReportedButNothingFloats)
{
    SWaterFixture f;
    CPhysicsWaterPhantom* water = f.Make(f.Pool(0.0f));
    // Spends the first pass, which raises no events, while the pool is empty, so that the bodies
    // added next count as entries.
    f.Pass();
    // Whether a volume has buoyancy is settled when it is made from its density; a later density
    // does not switch it on.
    water->SetDensity(1000.0f); // buoyancy stays off
    kit::RigidBody* body = f.Floater({0, 0, -0.2f});
    kit::RigidBody* keyframed = f.Floater({3, 0, -0.2f});
    f.Physics().MakeBodyKeyframed(*keyframed);
    f.Pass();
    EXPECT_EQ(f.events.log.size(), 2u);
    EXPECT_EQ(body->GetLinearVelocity(), kit::Vector4());
    // A keyframed body in buoyant water: reported, never pushed.
    SWaterFixture g;
    g.Make(g.Pool());
    g.Pass();
    kit::RigidBody* held = g.Floater({0, 0, -0.2f});
    g.Physics().MakeBodyKeyframed(*held);
    g.Pass();
    EXPECT_EQ(g.events.log.size(), 1u);
    EXPECT_EQ(held->GetLinearVelocity(), kit::Vector4());
}

TEST(PhysicsWater, ARelativeDensitySettlesTheBodyWithThatPartUnderWater)
{
    SWaterFixture f;
    // -0.3 makes the water 1 / 0.3 times as dense as the body, about 3.33, so 0.3 of the body's
    // volume balances its weight whatever its mass.
    CPhysicsWaterPhantomInfo info = f.Pool(-0.3f);
    // Without drag the box would keep bobbing and not come to rest at a height that can be
    // checked.
    info.linearDrag = 3.0f;
    info.angularDrag = 1.0f;
    f.Make(info);
    kit::RigidBody* body = f.Floater({0, 0, 1.0f});
    for (int i = 0; i < 600; ++i)
    {
        // The world's step brings gravity and motion, the pass brings the water's push; both run
        // at the same step length.
        f.Frames(1, kStep);
        f.Pass();
    }
    // 1 m box: 0.3 m under the surface at z 0, so its centre at 0.2.
    EXPECT_NEAR(body->GetPosition().z, 0.2f, 0.05f);
}

TEST(PhysicsWater, EntriesGoOutBeforeTheQueuedParticleHits)
{
    SWaterFixture f;
    f.Make(f.Pool());
    f.Pass();
    std::thread emitter([&f] {
        for (uint32_t i = 0; i < 3; ++i)
            f.waters.QueueParticleHit(9, i, Vec3(0, 0, 0));
    });
    // The hits are queued from another thread, which is joined first so that all three are waiting
    // before the pass.
    emitter.join();
    // Comes into the water after the hits were queued, yet its entry must be logged ahead of them.
    f.Floater({0, 0, -0.2f});
    f.Pass();
    EXPECT_EQ(f.events.log,
              (std::vector<std::string>{"entered 7 42 -1", "particle 9 0", "particle 9 1", "particle 9 2"}));
    f.events.log.clear();
    f.Pass();
    EXPECT_TRUE(f.events.log.empty()) << "both queues were emptied";
}

TEST(PhysicsWater, DestroyingAllRemovesThePhantomsAndDropsTheParticleHits)
{
    SWaterFixture f;
    f.Make(f.Pool());
    f.Make(f.Pool());
    f.waters.QueueParticleHit(1, 1, Vec3());
    f.waters.DestroyAllWaters();
    EXPECT_EQ(f.waters.GetWaterCount(), 0u);
    EXPECT_EQ(f.Physics().GetKitWorld()->GetPhantomCount(), 0u);
    // A pass after the removal would send any hit that was still queued.
    f.Pass();
    EXPECT_TRUE(f.events.log.empty());
    // The physics world's own container empties on an area unload.
    CPhysicsWaterContainer& own = f.Physics().GetWaters();
    own.CreateWater(f.Pool(), *f.Physics().GetKitWorld());
    f.Physics().OnAreaUnload();
    EXPECT_EQ(own.GetWaterCount(), 0u);
}

TEST(PhysicsWater, StampsAndIdsWrapWithoutLosingBodiesOrSharingIds)
{
    SWaterFixture f;
    // The id must fit the 16 bits it has in property 3, so the count wraps after 0xFFFF.
    f.waters.SetNextWaterId(0xFFFF);
    EXPECT_EQ(f.Make(f.Pool())->GetId(), 0xFFFFu);
    EXPECT_EQ(f.Make(f.Pool())->GetId(), 1u) << "0 is skipped";
    f.waters.SetNextWaterId(1);
    EXPECT_EQ(f.Make(f.Pool())->GetId(), 2u) << "1 is in use";
    f.waters.DestroyAllWaters();

    // Two passes before the wrap, so that the third one runs with stamp 1.
    f.waters.SetStepStamp(0xFFFE);
    f.waters.SetNextWaterId(5);
    kit::RigidBody* body = f.Floater({0, 0, -0.2f});
    f.Make(f.Pool());
    f.Pass(); // stamp 0xFFFE
    f.Pass(); // stamp 0xFFFF
    EXPECT_EQ(f.waters.GetStepStamp(), 1u) << "the stamp skips 0";
    // Clears the lift of the first two passes, so any upward speed at the end comes from the pass
    // after the wrap.
    body->SetLinearVelocity({0, 0, 0});
    f.Pass(); // stamp 1: the body stamped 0xFFFF is handled again, not skipped
    EXPECT_EQ(f.StampOf(*body), 1u);
    EXPECT_TRUE(f.events.log.empty()) << "no entry across the wrap";
    EXPECT_GT(body->GetLinearVelocity().z, 0.0f) << "still floated";
}
