// The kit's world: simulation, motion types, listeners synthesised around
// each substep, the border, re-filtering, rays and the split step.
#include "KitScene.h"

#include "platform/physics/Constraint.h"
#include "platform/physics/Listeners.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace kit;

namespace
{

// One recorder serves all the listener kinds. Contact events go to confirmed and processed; the
// others share one log of text lines, so their order across kinds can be checked too. Body lines
// end in the body's name, which is why the tests name the bodies they look for.
struct RecordingListener : ContactListener, BodyActivationListener, IslandActivationListener, ConstraintListener,
                           BorderListener
{
    std::vector<ContactPointEvent> confirmed;
    int processed = 0;
    std::vector<std::string> log;

    void ContactPointConfirmed(const ContactPointEvent& e) override { confirmed.push_back(e); }
    // Counts the events that carry at least one point, not the points themselves.
    void ContactProcess(const ContactProcessEvent& e) override { processed += e.pointCount > 0 ? 1 : 0; }
    void BodyActivated(RigidBody& b) override { log.push_back("activated " + b.GetName()); }
    void BodyDeactivated(RigidBody& b) override { log.push_back("deactivated " + b.GetName()); }
    void IslandDeactivated(RigidBody* const* bodies, uint32_t count) override
    {
        log.push_back("island asleep " + std::to_string(count));
    }
    void ConstraintAdded(Constraint&) override { log.push_back("constraint added"); }
    void ConstraintRemoved(Constraint&) override { log.push_back("constraint removed"); }
    void ConstraintBreaking(Constraint&) override { log.push_back("constraint breaking"); }
    void ConstraintRepaired(Constraint&) override { log.push_back("constraint repaired"); }
    void BodyLeftBroadphase(RigidBody& b) override { log.push_back("left " + b.GetName()); }
};

bool Has(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

} // namespace

// The box has 2.5 m to fall, which takes about 0.7 s, so more than five of the six seconds are
// left for it to settle and fall asleep.
TEST(KitWorld, ABoxFallsComesToRestAndItsIslandSleeps)
{
    SKitScene scene;
    RecordingListener listener;
    BodyDesc d = scene.Box({0, 0, 3});
    d.name = "box";
    RigidBody* box = scene.Add(d);
    box->AddActivationListener(&listener);
    scene.world->AddIslandActivationListener(&listener);

    scene.Steps(60 * 6);
    EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.05f);
    EXPECT_NEAR(box->GetLinearVelocity().Length3(), 0.0f, 0.01f);
    EXPECT_FALSE(box->IsActive()) << "a resting box falls asleep";
    EXPECT_TRUE(Has(listener.log, "deactivated box"));
    EXPECT_TRUE(Has(listener.log, "island asleep 1"));
    // Each call of 1/60 s makes a single substep here, so 6 s give 360.
    EXPECT_EQ(scene.world->GetSubstepCount(), 360u);
    EXPECT_NEAR(scene.world->GetCurrentTime(), 6.0f, 1e-3f);

    box->SetLinearVelocity({0, 0, 1});
    scene.Steps(1);
    EXPECT_TRUE(Has(listener.log, "activated box"));
    box->RemoveActivationListener(&listener);
}

TEST(KitWorld, ANewContactIsConfirmedOnceWithItsApproachSpeed)
{
    SKitScene scene;
    RecordingListener world;
    RecordingListener own;
    scene.world->AddContactListener(&world);
    BodyDesc d = scene.Ball({0, 0, 2});
    // Without bounce the ball stays on the floor after the first touch; a bounce could part the
    // two and bring a second confirmation.
    d.restitution = 0.0f;
    RigidBody* ball = scene.Add(d);
    ball->AddContactListener(&own);

    scene.Steps(60);
    ASSERT_FALSE(world.confirmed.empty());
    // This refers into the vector, so it holds only until the next event is appended; it is not
    // used after the later steps.
    const ContactPointEvent& first = world.confirmed.front();
    // Fallen 1.5 m: about 5.4 m/s towards the floor when it touches.
    EXPECT_LT(first.projectedVelocity, -4.0f);
    EXPECT_GT(first.projectedVelocity, -6.5f);
    // The order of the pair is not taken for granted: with the ball as A the normal points up from
    // the floor, with the ball as B it points down.
    const bool ballIsA = first.bodies[0] == ball;
    EXPECT_NEAR(first.point.normal.z, ballIsA ? 1.0f : -1.0f, 1e-3f) << "the normal points from B to A";
    EXPECT_EQ(first.childKeys[0], -1);
    // A resting sphere keeps its one point: no second confirmation.
    EXPECT_EQ(world.confirmed.size(), 1u);
    EXPECT_EQ(own.confirmed.size(), 1u) << "the body's own listeners hear it too";
    EXPECT_EQ(own.processed, 0) << "no contact processing unless asked";

    ball->SetContactProcessing(true);
    // The ball has lain still for a while, so it is woken to make sure that the next three steps
    // work on its contact.
    ball->Activate();
    scene.Steps(3);
    EXPECT_GT(own.processed, 0);
    // The recorders are declared after the scene and so are destroyed before it; they have to be
    // unregistered while they still exist.
    ball->RemoveContactListener(&own);
    scene.world->RemoveContactListener(&world);
}

TEST(KitWorld, MotionTypes)
{
    SKitScene scene;
    // Keyframed: moved by its own velocity, not by gravity or contacts.
    BodyDesc k = scene.Box({0, 0, 5});
    k.motionType = MOTION_KEYFRAMED;
    RigidBody* keyframed = scene.Add(k);
    keyframed->SetLinearVelocity({1, 0, 0});
    scene.Steps(60);
    EXPECT_NEAR(keyframed->GetPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(keyframed->GetPosition().z, 5.0f, 1e-5f);
    // Asking for the type the body already has changes nothing and returns false.
    EXPECT_FALSE(keyframed->SetMotionType(MOTION_KEYFRAMED, ACTIVATE, REFILTER_FULL));

    // Fixed keeps its mass and inertia for the way back.
    BodyDesc f = scene.Box({5, 0, 3});
    f.mass = 7.0f;
    RigidBody* body = scene.Add(f);
    Vector4 inertia[3];
    body->GetInertiaLocal(inertia);
    // The body is taken out of the simulation while in the air at z 3, so a fixed body that still
    // felt gravity would show in the height below.
    EXPECT_TRUE(body->SetMotionType(MOTION_FIXED, DO_NOT_ACTIVATE, REFILTER_DISABLE_ONLY));
    scene.Steps(30);
    EXPECT_NEAR(body->GetPosition().z, 3.0f, 1e-5f);
    EXPECT_EQ(body->GetMass(), 7.0f);
    EXPECT_TRUE(body->SetMotionType(MOTION_DYNAMIC, ACTIVATE, REFILTER_FULL));
    Vector4 after[3];
    body->GetInertiaLocal(after);
    EXPECT_EQ(after[0], inertia[0]);
    scene.Steps(60);
    // It needs about 0.7 s to reach the floor, where its centre rests at 0.5, so after a second it
    // is well below 2.
    EXPECT_LT(body->GetPosition().z, 2.0f) << "dynamic again, it falls";

    // A character never turns, whatever hits it.
    BodyDesc c = scene.Box({-5, 0, 1});
    c.motionType = MOTION_CHARACTER;
    RigidBody* character = scene.Add(c);
    // The point lies 0.4 above the centre, so the push of 5 along y has a turning moment of 2
    // about x, which would spin a dynamic box. A w of 1 means no rotation at all.
    character->ApplyPointImpulse({0, 5, 0}, {-5, 0, 1.4f});
    scene.Steps(30);
    const Quaternion q = character->GetRotation();
    EXPECT_NEAR(q.w, 1.0f, 1e-5f);
}

TEST(KitWorld, VelocityLimitsAreAppliedAfterEachSubstep)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc d = scene.Ball({0, 0, 0});
    // With no gravity and no floor, only the limit can change the ball's speed.
    d.gravityFactor = 0.0f;
    d.maxLinearVelocity = 25.0f;
    d.linearVelocity = {100, 0, 0};
    RigidBody* ball = scene.Add(d);
    EXPECT_EQ(ball->GetMaxLinearVelocity(), 25.0f);
    scene.Steps(1);
    EXPECT_NEAR(ball->GetLinearVelocity().x, 25.0f, 1e-3f);
}

TEST(KitWorld, GravityFactorAndDampingActAsRead)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc d = scene.Ball({0, 0, 0});
    d.gravityFactor = 0.5f;
    RigidBody* half = scene.Add(d);
    d.gravityFactor = 0.0f;
    d.position = {5, 0, 0};
    d.linearDamping = 2.0f;
    d.linearVelocity = {10, 0, 0};
    RigidBody* damped = scene.Add(d);
    scene.Steps(60);
    EXPECT_NEAR(half->GetLinearVelocity().z, -9.81f * half->GetGravityFactor(), 0.01f);
    // Per-second damping: 10 e^(-2) after one second.
    EXPECT_NEAR(damped->GetLinearVelocity().x, 10.0f * std::exp(-damped->GetLinearDamping()), 0.02f);
}

// Both moving balls cover 1 m per step from the middle of their axis, so they cross the border in
// the same step and only the order of making can decide which is named first. Twenty steps carry
// them 20 m, well out of a world 20 wide, and leave time for a repeated report to show up in the
// exact comparison. The third ball is clear of both paths.
TEST(KitWorld, BodiesLeavingTheBroadphaseAreReportedOnceInTheOrderMade)
{
    WorldDesc desc;
    desc.broadphaseWorldSize = 20.0f;
    SKitScene scene(desc, false);
    RecordingListener listener;
    scene.world->SetBorderListener(&listener);
    BodyDesc d = scene.Ball({0, 0, 0});
    d.gravityFactor = 0.0f;
    d.name = "first";
    d.linearVelocity = {0, 60, 0};
    scene.Add(d);
    d.name = "second";
    d.position = {0, -3, 0};
    d.linearVelocity = {60, 0, 0};
    scene.Add(d);
    d.name = "stays";
    d.position = {-3, 3, 0};
    d.linearVelocity = {0, 0, 0};
    scene.Add(d);
    scene.Steps(20);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"left first", "left second"}));
    scene.world->SetBorderListener(nullptr);
}

// The box goes through three phases on one floor: held on layer 3, let through on layer 1, held
// again on layer 3. After each change of the word the world is told to filter the body again,
// since the box already has a pair with the floor that was judged by the old word.
TEST(KitWorld, ReFilteringAWordLetsABodyThroughAndBackOnTheFloor)
{
    SKitScene scene;
    GroupFilter* filter = scene.Hold(new GroupFilter());
    filter->DisableCollisionsBetween(1, 2);
    scene.world->SetCollisionFilter(filter);
    scene.floor->SetCollisionFilterInfo(2);
    RigidBody* box = scene.Add(scene.Box({0, 0, 0.6f}, 0.5f, 3));
    scene.Steps(60);
    EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.05f) << "layers 3 and 2 collide";

    box->SetCollisionFilterInfo(1);
    // Here a collision is only taken away, so the disable-only mode is enough; the way back below
    // has to allow a pair again and uses the full one.
    scene.world->UpdateCollisionFilterOnBody(*box, REFILTER_DISABLE_ONLY);
    scene.Steps(30);
    const float fallen = box->GetPosition().z;
    EXPECT_LT(fallen, 0.0f) << "layers 1 and 2 do not";

    // The box is lifted out of the floor and its fall is stopped before collisions come back, so
    // that it lands from above and does not start deep inside the floor.
    box->SetPosition({0, 0, 0.6f});
    box->SetLinearVelocity({0, 0, 0});
    box->SetCollisionFilterInfo(3);
    scene.world->UpdateCollisionFilterOnBody(*box, REFILTER_FULL);
    scene.Steps(60);
    EXPECT_NEAR(box->GetPosition().z, 0.5f, 0.05f);
}

TEST(KitWorld, RaysHitTheClosestBodyTheFilterAllowsAndListChildrenByTheirWords)
{
    SKitScene scene(WorldDesc(), false);
    struct LayerRays : GroupFilter
    {
        bool IsRayWordEnabled(const RayInput& ray, uint32_t word) const override
        {
            return (ray.filterInfo >> (word & 31) & 1u) != 0;
        }
    };
    scene.world->SetCollisionFilter(scene.Hold(new LayerRays()));
    BodyDesc near = scene.Box({2, 0, 0}, 0.5f, 8);
    near.motionType = MOTION_FIXED;
    RigidBody* nearBody = scene.Add(near);
    BodyDesc far = scene.Box({5, 0, 0}, 0.5f, 3);
    far.motionType = MOTION_FIXED;
    RigidBody* farBody = scene.Add(far);

    RayHit hit;
    RayInput ray{{0, 0, 0}, {10, 0, 0}, 0xFFFFFFFFu};
    ASSERT_TRUE(scene.world->CastRay(ray, hit));
    EXPECT_EQ(hit.body, nearBody);
    // The near box's face is at x = 2 - 0.5 = 1.5 on a ray 10 long, hence 0.15; the normal faces
    // back along the ray.
    EXPECT_NEAR(hit.fraction, 0.15f, 1e-3f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
    ray.filterInfo = 1u << 3;
    ASSERT_TRUE(scene.world->CastRay(ray, hit));
    EXPECT_EQ(hit.body, farBody) << "passes through layer 8";

    // A list whose near child is on layer 8 and far child on layer 3.
    const Shape* box = scene.Hold(BoxShape::Create({0.5f, 0.5f, 0.5f}));
    const Shape* nearChild = scene.Hold(TransformShape::Create(*box, Transform::FromQuaternion({}, {0, 2, 0})));
    const Shape* farChild = scene.Hold(TransformShape::Create(*box, Transform::FromQuaternion({}, {0, 5, 0})));
    const ListShape::Child children[] = {{nearChild, 8}, {farChild, 3}};
    BodyDesc listBody;
    listBody.shape = scene.Hold(ListShape::Create(children, 2));
    listBody.motionType = MOTION_FIXED;
    // The body's own word is on layer 3 as well, so the ray's mask suits the body and the choice
    // falls to the children's words.
    listBody.filterWord = 3;
    scene.Add(listBody);
    RayInput up{{0, 0, 0}, {0, 10, 0}, 1u << 3};
    ASSERT_TRUE(scene.world->CastRay(up, hit));
    EXPECT_EQ(hit.childKey, 1);
    // The far child's face is at y = 4.5; a hit on the near child would give 0.15.
    EXPECT_NEAR(hit.fraction, 0.45f, 1e-3f);
    std::vector<RayHit> all;
    up.filterInfo = 0xFFFFFFFFu;
    scene.world->CastRayAll(up, all);
    // Both children belong to one body, yet each gives a hit of its own.
    EXPECT_EQ(all.size(), 2u);
}

TEST(KitWorld, ConstraintsHoldBreakAndAreRepaired)
{
    SKitScene scene(WorldDesc(), false);
    RecordingListener listener;
    scene.world->AddConstraintListener(&listener);
    BodyDesc d = scene.Ball({0, 0, -1}, 0.2f);
    RigidBody* hanging = scene.Add(d);
    // With no second body the ball is tied to a fixed point of the world, here the origin, 1 m
    // above its centre.
    Constraint* rope = scene.Hold(Constraint::CreateBallAndSocket(*hanging, nullptr, {0, 0, 0}));
    EXPECT_EQ(rope->GetMasterBody(), hanging);
    ASSERT_TRUE(scene.world->AddConstraint(*rope));
    scene.Steps(60);
    EXPECT_NEAR(hanging->GetPosition().z, -1.0f, 0.02f) << "held by the joint";

    rope->SetBreakingThreshold(1.0f);
    // The threshold is compared with the load while stepping, so the joint breaks only once the
    // world has moved on.
    scene.Steps(2);
    EXPECT_TRUE(rope->IsBroken());
    EXPECT_TRUE(Has(listener.log, "constraint breaking"));
    scene.Steps(30);
    EXPECT_LT(hanging->GetPosition().z, -1.5f) << "broken, it falls";
    rope->SetBreakingThreshold(0.0f);
    rope->SetBroken(false);
    // The repair is heard from within SetBroken, with no step between.
    EXPECT_TRUE(Has(listener.log, "constraint repaired"));

    // Removing a body takes its constraints out of the world.
    EXPECT_TRUE(scene.world->RemoveBody(*hanging));
    EXPECT_EQ(rope->GetWorld(), nullptr);
    // RemoveBody has to take the rope out first, which the listener hears as its last event; the
    // test never removes the rope itself.
    EXPECT_EQ(listener.log.back(), "constraint removed");
    EXPECT_FALSE(scene.world->RemoveBody(*hanging));
    scene.world->RemoveConstraintListener(&listener);
}

// Integrate, Collide and AdvanceTime make up one step and are called in this order. The new
// positions are there after Integrate, but the clock still shows the old time until AdvanceTime.
TEST(KitWorld, TheSplitStepMovesBodiesFirstAndTimeAfter)
{
    SKitScene scene(WorldDesc(), false);
    BodyDesc d = scene.Ball({0, 0, 0});
    d.gravityFactor = 0.0f;
    d.linearVelocity = {6, 0, 0};
    RigidBody* ball = scene.Add(d);
    scene.world->Integrate(0.1f);
    EXPECT_NEAR(ball->GetPosition().x, 0.6f, 1e-4f);
    EXPECT_EQ(scene.world->GetCurrentTime(), 0.0f) << "time moves with AdvanceTime";
    // Halfway through a step of 0.1 s the ball is halfway along its 0.6 m. Interpolation already
    // works before the clock has moved.
    EXPECT_NEAR(ball->GetInterpolatedTransform(0.05f).translation.x, 0.3f, 1e-4f);
    scene.world->Collide();
    scene.world->AdvanceTime();
    EXPECT_NEAR(scene.world->GetCurrentTime(), 0.1f, 1e-6f);
    EXPECT_NEAR(ball->GetInterpolatedTransform(1.0f).translation.x, 0.6f, 1e-4f) << "clamped to the last substep";
}

// Queries from other threads while the world steps: every call takes the
// world's lock (run under ThreadSanitizer by scripts/sanitize tsan).
TEST(KitWorld, QueriesFromOtherThreadsWhileStepping)
{
    SKitScene scene;
    for (int i = 0; i < 20; ++i)
        scene.Add(scene.Box({float(i % 5) * 1.2f, float(i / 5) * 1.2f, 2.0f + float(i)}));
    std::atomic<bool> stop{false};
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // Each thread casts at least 50 rays even if the stepping ends first, and goes on
            // until stop is set, so queries and steps overlap.
            for (int n = 0; n < 50 || !stop.load(); ++n)
            {
                RayHit hit;
                // The ray runs down to z -5 through the floor, so it finds something wherever the
                // boxes have fallen.
                if (scene.world->CastRay({{2, 2, 50}, {2, 2, -5}, 0}, hit))
                    hits.fetch_add(1);
            }
        });
    scene.Steps(120);
    stop.store(true);
    // The threads use the scene and the counters by reference, so they must be joined before these
    // go, and before the count is read.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_GT(hits.load(), 0);
}
