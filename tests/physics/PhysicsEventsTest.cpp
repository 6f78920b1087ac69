// Physics events: collision reports, tracked constraints, roll and impact
// reports, the debug collision display and the order of delivery.
#include "PhysicsFixture.h"

#include "physics/PhysicsCollisionListener.h"
#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsContactListener.h"
#include "platform/physics/Constraint.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Physics is driven here either through a whole world stepped by the fixture or by handing
// contacts straight to a listener, and the outcome is read from the AgentEvent calls that the
// script recorder kept. Listeners queue what they see and the calls arrive later, so a test has to
// dispatch or step before it looks. The first argument of a call is the agent's id and the second
// the kind of event: 12 for a collision, 23 for constraint motion, 24 for a constraint stop and 25
// for rolling. Recording is switched on before anything can be delivered, and bodies and
// constraints are queued and then flushed or stepped into the world.
std::vector<SRecordedCall> AgentEvents(CScriptRecorder& scripts)
{
    std::vector<SRecordedCall> events;
    for (const SRecordedCall& call : scripts.Calls())
        if (call.function == "AgentEvent")
            events.push_back(call);
    return events;
}

// Script arguments are recorded as text. Text without a leading number reads as 0.
float Number(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// A host with a clock the test moves and entities it names.
struct SFakeHost : IPhysicsEventHost
{
    float gameTime = 0.0f;
    double counter = 0.0;
    // Keyed by the entity's world id. The map only points at the entities, and an id that is not
    // in it gives null.
    std::map<uint32_t, CEntity*> entities;
    IPhysicsCollisionDisplay display;
    float GetGameTime() override { return gameTime; }
    double GetCounterSeconds() override { return counter; }
    CEntity* GetEntity(uint32_t index) override
    {
        auto it = entities.find(index);
        return it != entities.end() ? it->second : nullptr;
    }
    IPhysicsCollisionDisplay& GetCollisionDisplay() override { return display; }
};

// Stands in for the collision display and keeps the pairs of ids in the order they came. It is on
// from the start, and the third argument is ignored.
struct SRecordingDisplay : IPhysicsCollisionDisplay
{
    bool on = true;
    std::vector<std::pair<int32_t, int32_t>> pairs;
    bool IsOn() override { return on; }
    void AddCollision(int32_t a, int32_t b, const float*) override { pairs.push_back({a, b}); }
};

} // namespace

TEST(PhysicsEvents, CollidingBoxesGiveOneAgentEventWithItsArgumentsInOrder)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    CTestEntity* crate = f.Entity(7);
    CTestEntity* ground = f.Entity(-1);
    // The crate reports contacts with category 2; the floor reports nothing.
    f.Floor(f.Info(ground, 2, 0));
    // The crate is category 1 and wants contacts with category 2, at most one per 0.5 s and from a
    // speed of 1 upwards.
    kit::RigidBody* box = f.Box({0, 0, 2}, f.Info(crate, 1, 2, 0.5f, 1.0f));
    p.QueueAddEntity(*box);
    // Sixty frames are one second. A fall of 1.5 m takes about 0.55 s, so the 0.45 s left after
    // landing stay inside the 0.5 s interval.
    f.Frames(60);

    const std::vector<SRecordedCall> events = AgentEvents(scripts);
    ASSERT_EQ(events.size(), 1u) << "one report: the interval holds the rest back";
    const std::vector<std::string>& a = events[0].arguments;
    ASSERT_EQ(a.size(), 13u);
    EXPECT_EQ(a[0], "7");
    EXPECT_EQ(a[1], "12");
    // A free fall of 1.5 m ends at about sqrt(2 * 9.81 * 1.5) = 5.4 m/s; the wide tolerance leaves
    // room for the step size.
    EXPECT_NEAR(Number(a[2]), 5.4f, 1.0f) << "the speed it hit the floor with";
    EXPECT_EQ(a[3], std::to_string(ground->GetId())) << "B's world index";
    EXPECT_NEAR(Number(a[6]), 0.0f, 0.05f) << "contact z";
    EXPECT_EQ(a[7], "-1") << "B's bone";
    EXPECT_NEAR(Number(a[10]), 1.0f, 1e-3f) << "the normal as the crate sees it";
    EXPECT_EQ(a[11], std::to_string(crate->GetId()));
    // The agent id -1 arrives as 4294967295, unlike the bone in a[7], which stays signed.
    EXPECT_EQ(a[12], std::to_string(uint32_t(-1))) << "B's agent id, unsigned";
}

TEST(PhysicsEvents, ReportFiltersOnAnInjectedClock)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    CWorldFixture world;
    std::unique_ptr<CWorld> w = world.MakeWorld();
    auto* a = new CTestEntity(*w);
    auto* b = new CTestEntity(*w);
    a->SetAgent(1);
    SFakeHost host;
    host.entities = {{a->GetId(), a}, {b->GetId(), b}};
    // A reports on category 2 with an interval of 0.5 s and a minimum speed of 3. B's mask is 0,
    // so it asks for no reports of its own.
    CPhysicsEntityInfo infoA(a, 1, 2, 0.5f, 3.0f);
    CPhysicsEntityInfo infoB(b, 2, 0, 0.0f, 0.0f);
    kit::BodyDesc desc;
    desc.shape = kit::SphereShape::Create(0.5f);
    kit::RigidBody* bodyA = kit::RigidBody::Create(desc);
    kit::RigidBody* bodyB = kit::RigidBody::Create(desc);
    kit::RigidBody* bare = kit::RigidBody::Create(desc);
    // The bodies hold plain pointers to these infos, so the infos have to outlive every contact
    // sent below.
    bodyA->SetUserData(&infoA);
    bodyB->SetUserData(&infoB);

    CPhysicsCollisionListener listener(host);
    const auto contact = [&](kit::RigidBody* x, kit::RigidBody* y, float speed) {
        kit::ContactPointEvent e{};
        e.bodies[0] = x;
        e.bodies[1] = y;
        e.point.normal = kit::Vector4(0, 0, 1, 0);
        e.projectedVelocity = speed;
        listener.ContactPointConfirmed(e);
    };
    // The expected count is cumulative, because nothing is dispatched until the loop is over.
    struct Step
    {
        float time;
        kit::RigidBody* other;
        float speed;
        uint32_t queued;
    };
    // The first report sets the last time to 1.0. At 1.2 only 0.2 s have passed; at 1.6 the
    // interval is over, but a speed of 2 is below 3, while 3.5 passes and brings the count to 2.
    const Step steps[] = {
        {1.0f, bodyB, -4.0f, 1},  // reported
        {1.2f, bodyB, -4.0f, 1},  // within 0.5 s of the last report
        {1.6f, bodyB, -2.0f, 1},  // too slow
        {1.6f, bodyB, 3.5f, 2},   // fast enough (either sign)
        {3.0f, bare, -9.0f, 2},   // no entity info on the other body
    };
    for (const Step& s : steps)
    {
        host.gameTime = s.time;
        contact(bodyA, s.other, s.speed);
        // The same contact with the bodies swapped. Whichever order is reported first, the second
        // finds no time elapsed since that report, so a step adds one event at most.
        contact(s.other, bodyA, s.speed);
        EXPECT_EQ(listener.GetQueuedCount(), s.queued) << s.time;
    }
    listener.Dispatch();
    EXPECT_EQ(AgentEvents(scripts).size(), 2u);
    EXPECT_EQ(listener.GetQueuedCount(), 0u);

    // A paused game's clock does not move: nothing more gets through.
    host.gameTime = 3.0f;
    // With the last report at the current time the elapsed time is 0, which is under the interval
    // however fast the contact is.
    infoA.lastReportTime = 3.0f;
    contact(bodyA, bodyB, -9.0f);
    EXPECT_EQ(listener.GetQueuedCount(), 0u);

    // While the collision display is on, it gets the pair instead.
    SRecordingDisplay display;
    // Only the display is replaced. The clock is this host's own and starts at 0 again, not at the
    // 3.0 of the first host.
    struct SDisplayHost : SFakeHost
    {
        IPhysicsCollisionDisplay* shown = nullptr;
        IPhysicsCollisionDisplay& GetCollisionDisplay() override { return *shown; }
    } displayHost;
    displayHost.entities = host.entities;
    displayHost.shown = &display;
    CPhysicsCollisionListener shown(displayHost);
    b->SetAgent(5);
    // The clock of displayHost is at 0, so the 3.0 left from before would hold this contact back.
    // From -10 the elapsed time is 10 s.
    infoA.lastReportTime = -10.0f;
    kit::ContactPointEvent e{};
    e.bodies[0] = bodyA;
    e.bodies[1] = bodyB;
    e.projectedVelocity = -9.0f;
    shown.ContactPointConfirmed(e);
    shown.Dispatch();
    // The pair holds agent ids, 1 and 5, not world ids.
    EXPECT_EQ(display.pairs, (std::vector<std::pair<int32_t, int32_t>>{{1, 5}}));
    EXPECT_EQ(AgentEvents(scripts).size(), 2u) << "no agent event while the display is on";

    // The test gives back the references it got from Create, the bodies' first and the shape's
    // last.
    for (kit::RigidBody* body : {bodyA, bodyB, bare})
        body->RemoveReference();
    desc.shape->RemoveReference();
}

TEST(PhysicsEvents, TrackedConstraintsReportMotionReversalAndStops)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    CTestEntity* door = f.Entity(9);
    kit::RigidBody* frame = f.Body(f.Hold(kit::BoxShape::Create({0.1f, 0.1f, 1})), {0, 0, 1}, nullptr, kit::MOTION_FIXED);
    kit::RigidBody* leaf = f.Box({0.6f, 0, 1}, f.Info(door), 0.5f);
    // Without gravity and damping the leaf keeps the speeds set below, so the reported numbers can
    // be predicted.
    leaf->SetGravityFactor(0.0f);
    leaf->SetAngularDamping(0.0f);
    for (kit::RigidBody* body : {frame, leaf})
        p.QueueAddEntity(*body);
    // The leaf is passed first, yet the fixed frame has to come out as the master body.
    kit::Constraint* hinge = f.Hold(kit::Constraint::CreateHinge(*leaf, frame, {0, 0, 1}, {0, 0, 1}));
    EXPECT_EQ(hinge->GetMasterBody(), frame) << "the frame is the reference";
    EXPECT_EQ(hinge->GetOtherBody(), leaf);
    p.QueueAddConstraint(*hinge);
    // The hinge is in the world before it is tracked.
    p.FlushDeferred();

    CPhysicsConstraintListener& listener = *p.GetConstraintListener();
    // Angular velocities compared, directions too.
    listener.TrackConstraint(*hinge, 0.0f, 0.5f, true, true);
    // Tracking the same constraint again must not add a second entry, which would double each
    // report.
    listener.TrackConstraint(*hinge, 0.0f, 0.5f, true, true);
    EXPECT_EQ(listener.GetTrackedCount(), 1u);
    EXPECT_EQ(listener.GetActiveCount(), 1u);

    // Swinging at 2 rad/s about the hinge.
    leaf->SetAngularVelocity({0, 0, 2});
    // The leaf's centre is 0.6 m from the hinge axis, so 2 rad/s goes with 1.2 m/s along y. Speeds
    // that disagreed would be corrected by the solver and change the reported value.
    leaf->SetLinearVelocity({0, 1.2f, 0});
    f.Frames(1);
    std::vector<SRecordedCall> events = AgentEvents(scripts);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].arguments[0], "9");
    EXPECT_EQ(events[0].arguments[1], "23");
    EXPECT_NEAR(Number(events[0].arguments[2]), 2.0f, 0.1f);
    EXPECT_EQ(events[0].arguments[3], "false");
    EXPECT_EQ(Number(events[0].arguments[4]), 0.0f) << "no previous motion";

    // Turning back below the threshold still reports, as a reversal, while
    // the frame stays where the constraint entered the world.
    leaf->SetAngularVelocity({0, 0, -0.4f});
    leaf->SetLinearVelocity({0, -0.24f, 0});
    f.Frames(1);
    events = AgentEvents(scripts);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].arguments[3], "true");
    EXPECT_NEAR(Number(events[1].arguments[4]), 2.0f, 0.1f);

    // Breaking sends the stop once.
    hinge->SetBreakingThreshold(1e-3f);
    leaf->SetAngularVelocity({0, 0, 20});
    f.Frames(3);
    int stops = 0;
    for (const SRecordedCall& e : AgentEvents(scripts))
        stops += e.arguments[1] == "24" ? 1 : 0;
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(hinge->IsBroken());

    // Deleting a tracked constraint ends its tracking.
    p.RemoveConstraint(*hinge);
    // The fixture's list lets go of the hinge first, because the test releases that reference
    // itself on the next line.
    f.held.erase(std::find(f.held.begin(), f.held.end(), hinge));
    hinge->RemoveReference();
    EXPECT_EQ(listener.GetTrackedCount(), 0u);
}

TEST(PhysicsEvents, RollingBallsReportRollAndStopBoxesOnlyImpact)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    f.Floor();
    CPhysicsContactListener& listener = *p.GetContactListener();

    CTestEntity* boxOwner = f.Entity(4);
    kit::RigidBody* box = f.Box({5, 0, 0.5f}, f.Info(boxOwner));
    EXPECT_FALSE(listener.RegisterEntity(*box, 0.0f, 0.0f, SContactSubscription::ROLL, 0.0f, 0)) << "a box cannot roll";
    // The roll flag is dropped for a box and the rest is kept, so registration succeeds with
    // IMPACT alone.
    EXPECT_TRUE(listener.RegisterEntity(*box, 0.0f, 0.0f, SContactSubscription::ROLL | SContactSubscription::IMPACT, 0.0f, 0));
    EXPECT_EQ(GetEntityInfo(box->GetUserData())->contactSubscription->flags, SContactSubscription::IMPACT);
    EXPECT_FALSE(listener.RegisterEntity(*box, 0.0f, 0.0f, SContactSubscription::IMPACT, 0.0f, 0)) << "once";
    CTestEntity* nobody = f.Entity(-1);
    kit::RigidBody* unowned = f.Ball({9, 0, 0.5f}, f.Info(nobody));
    // A ball could roll, but its entity has the agent id -1 and there is nobody to report to.
    EXPECT_FALSE(listener.RegisterEntity(*unowned, 0.0f, 0.0f, SContactSubscription::ROLL, 0.0f, 0));

    CTestEntity* ballOwner = f.Entity(3);
    kit::RigidBody* ball = f.Ball({0, 0, 0.5f}, f.Info(ballOwner));
    ASSERT_TRUE(listener.RegisterEntity(*ball, 1.0f, 0.0f, SContactSubscription::ROLL, 0.5f, 0));
    p.QueueAddEntity(*ball);
    p.FlushDeferred();
    ball->SetLinearVelocity({4, 0, 0});
    // Rolling without slipping: 8 rad/s times a radius of 0.5 m is the 4 m/s set above. A mismatch
    // would make friction change the speed and with it the distance covered.
    ball->SetAngularVelocity({0, 8, 0});
    f.Frames(30);

    std::vector<SRecordedCall> events = AgentEvents(scripts);
    ASSERT_FALSE(events.empty());
    const std::vector<std::string>& first = events[0].arguments;
    ASSERT_EQ(first.size(), 13u);
    EXPECT_EQ(first[0], "3");
    EXPECT_EQ(first[1], "25");
    EXPECT_EQ(first[2], "true");
    EXPECT_NEAR(Number(first[10]), 1.0f, 1e-3f) << "the normal up from the floor";
    EXPECT_EQ(first[12], "1") << "roll";
    // Half a second at about 4 m/s with a minimum distance of 1 m: a
    // report per metre or so, not one per step.
    EXPECT_GE(events.size(), 2u);
    EXPECT_LE(events.size(), 4u);

    // Lifted off the floor: one last report with false.
    scripts.Run("::__calls.clear();");
    ball->SetPositionAndRotation({0, 0, 5}, kit::Quaternion());
    // Gravity is off and the velocity zero, so the ball stays at z = 5 and cannot touch the floor
    // again in these frames.
    ball->SetGravityFactor(0.0f);
    ball->SetLinearVelocity({0, 0, 0});
    f.Frames(3);
    events = AgentEvents(scripts);
    ASSERT_EQ(events.size(), 1u);
    // Arguments 3 and 4 are taken from the event itself. The comparison fixes the other four and
    // the length of six, against thirteen while rolling.
    EXPECT_EQ(events[0].arguments, (std::vector<std::string>{"3", "25", "false", events[0].arguments[3],
                                                             events[0].arguments[4], "1"}));

    listener.ChangeEntityId(*ball, 3, 30);
    EXPECT_EQ(listener.FindEntry(3, -1), nullptr);
    EXPECT_NE(listener.FindEntry(30, -1), nullptr);
    // A new id of -1 ends the subscription: the info loses its pointer and the entry goes, leaving
    // only the box's.
    listener.ChangeEntityId(*ball, 30, -1);
    EXPECT_EQ(GetEntityInfo(ball->GetUserData())->contactSubscription, nullptr);
    EXPECT_EQ(listener.GetEntryCount(), 1u) << "the box's entry stays";
}

TEST(PhysicsEvents, DeliveredAfterTheStepCollisionThenConstraintThenContact)
{
    CScriptRecorder scripts;
    scripts.Record("AgentEvent");
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    CTestEntity* ground = f.Entity(-1);
    f.Floor(f.Info(ground, 2, 0));
    // One ball rolls (contact), one falls onto the floor (collision), one
    // hangs from a tracked joint that breaks (constraint stop).
    CTestEntity* roller = f.Entity(1);
    kit::RigidBody* rolling = f.Ball({0, 0, 0.5f}, f.Info(roller));
    p.GetContactListener()->RegisterEntity(*rolling, 0.0f, 0.0f, SContactSubscription::ROLL, 0.0f, 0);
    CTestEntity* faller = f.Entity(2);
    // Starting at z = 0.49, a ball of radius 0.5 already overlaps the floor by 1 cm, so its
    // collision falls into the very first step.
    kit::RigidBody* falling = f.Ball({5, 0, 0.49f}, f.Info(faller, 1, 2));
    CTestEntity* swinger = f.Entity(3);
    kit::RigidBody* hanging = f.Ball({-5, 0, 5}, f.Info(swinger));
    kit::RigidBody* hook = f.Body(f.Hold(kit::SphereShape::Create(0.1f)), {-5, 0, 6}, nullptr, kit::MOTION_FIXED);
    for (kit::RigidBody* body : {rolling, falling, hanging, hook})
        p.QueueAddEntity(*body);
    kit::Constraint* rope = f.Hold(kit::Constraint::CreateBallAndSocket(*hanging, hook, {-5, 0, 6}));
    // The weight of the hanging ball alone exceeds this threshold, so the joint breaks in the same
    // step.
    rope->SetBreakingThreshold(1e-4f);
    p.QueueAddConstraint(*rope);
    p.FlushDeferred();
    // Thresholds of 100 keep motion reports (23) out of the list, while the stop is still sent.
    p.GetConstraintListener()->TrackConstraint(*rope, 100.0f, 100.0f, false, false);
    rolling->SetLinearVelocity({3, 0, 0});
    // 6 rad/s at a radius of 0.5 m matches the 3 m/s, so the ball rolls from the first step.
    rolling->SetAngularVelocity({0, 6, 0});
    falling->SetLinearVelocity({0, 0, -3});

    // Nothing reaches the scripts during the step itself.
    p.AccumulateTime(1.0f / 60.0f);
    EXPECT_TRUE(AgentEvents(scripts).empty());
    p.Step();
    std::vector<std::string> order;
    for (const SRecordedCall& e : AgentEvents(scripts))
        order.push_back(e.arguments[1]);
    // All three causes occur in one step, so their order comes from the delivery alone. The exact
    // list also rules out a second event of any kind.
    EXPECT_EQ(order, (std::vector<std::string>{"12", "24", "25"}));
}
