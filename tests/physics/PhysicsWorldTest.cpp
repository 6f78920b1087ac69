// The physics world: pending bodies and constraints, restart, gravity and
// the broadphase border.
#include "PhysicsFixture.h"

#include "physics/PhysicsBroadPhase.h"
#include "physics/PhysicsCollisionFilter.h"
#include "platform/physics/Constraint.h"
#include "support/ScriptRecorder.h"

#include <gtest/gtest.h>

// Takes one physics world through its life and checks what it holds at each point. Bodies and
// constraints are queued first and enter the kit's world at the next flush, and reference counts
// show who still holds them. The later tests step the world with Frames and look at what shutdown,
// an area unload and the broadphase border leave behind. Each test builds its own fixture, so
// nothing carries over between them.
TEST(PhysicsWorld, PendingBodiesAndConstraints)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    kit::RigidBody* a = f.Box({0, 0, 5});
    kit::RigidBody* b = f.Box({0, 0, 7});
    kit::Constraint* joint = f.Hold(kit::Constraint::CreateBallAndSocket(*a, b, {0, 0, 6}));

    struct Case
    {
        const char* what;
        void (*act)(CPhysicsWorld&, kit::RigidBody&, kit::RigidBody&, kit::Constraint&);
        // After the act, then after a flush.
        bool aAdded, aInWorld, jointAdded, jointInWorld;
        // The count without the fixture's own reference: 1 for the joint, and 2 when the world
        // holds the body too.
        uint32_t references;
    };
    const Case cases[] = {
        {"queued, removed before the flush",
         [](CPhysicsWorld& w, kit::RigidBody& a, kit::RigidBody& b, kit::Constraint& j) {
             w.QueueAddEntity(a);
             w.QueueAddEntity(b);
             w.QueueAddConstraint(j);
             w.SetConstraintEnabledDeferred(j, false);
             // Only one of the two bodies is removed, yet the joint has to leave the queue with
             // it, and its waiting enabled state as well, or the flush would add a joint that
             // lacks a body.
             w.RemoveEntity(a);
         },
         false, false, false, false, 1},
        {"queued and flushed",
         [](CPhysicsWorld& w, kit::RigidBody& a, kit::RigidBody& b, kit::Constraint& j) {
             kit::RigidBody* both[] = {&a, &b};
             w.QueueAddEntities(both, 2);
             w.QueueAddConstraint(j);
         },
         true, true, true, true, 2},
        {"removed from the world",
         [](CPhysicsWorld& w, kit::RigidBody& a, kit::RigidBody& b, kit::Constraint& j) {
             kit::RigidBody* both[] = {&a, &b};
             w.QueueAddEntities(both, 2);
             w.QueueAddConstraint(j);
             w.FlushDeferred();
             w.RemoveEntities(both, 2);
         },
         false, false, false, false, 1},
    };
    for (const Case& c : cases)
    {
        c.act(p, *a, *b, *joint);
        // Asked before the flush on purpose: a queued body or joint already counts as added, while
        // GetWorld is still null until the flush.
        EXPECT_EQ(p.IsEntityAdded(*a), c.aAdded) << c.what;
        EXPECT_EQ(p.IsConstraintAdded(*joint), c.jointAdded) << c.what;
        p.FlushDeferred();
        EXPECT_EQ(a->GetWorld() != nullptr, c.aInWorld) << c.what;
        EXPECT_EQ(joint->GetWorld() != nullptr, c.jointInWorld) << c.what;
        EXPECT_EQ(p.GetPendingEntityCount() + p.GetPendingConstraintCount() + p.GetPendingConstraintStateCount(), 0u);
        EXPECT_EQ(uint32_t(a->GetReferenceCount()), c.references + 1) << c.what << ": the fixture's, the joint's, the world's";
        // Back to nothing for the next case.
        p.RemoveEntity(*a);
        p.RemoveEntity(*b);
        p.FlushDeferred();
    }

    // Two wishes for one constraint keep the last; the flush applies it.
    p.QueueAddEntity(*a);
    p.QueueAddEntity(*b);
    p.QueueAddConstraint(*joint);
    p.FlushDeferred();
    p.SetConstraintEnabledDeferred(*joint, false);
    p.SetConstraintEnabledDeferred(*joint, true);
    p.SetConstraintEnabledDeferred(*joint, false);
    EXPECT_EQ(p.GetPendingConstraintStateCount(), 1u);
    // The wish to disable waits for the flush, so the joint is still enabled here.
    EXPECT_TRUE(joint->IsEnabled());
    p.FlushDeferred();
    EXPECT_FALSE(joint->IsEnabled());

    EXPECT_TRUE(p.TryRemoveConstraint(*joint));
    EXPECT_FALSE(p.TryRemoveConstraint(*joint)) << "neither in a world nor pending";
    // Only the fixture's reference is left, so the removal gave back the world's.
    EXPECT_EQ(joint->GetReferenceCount(), 1);
}

TEST(PhysicsWorld, ShutdownThenInitGivesAFreshWorld)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    f.Floor();
    kit::RigidBody* box = f.Box({0, 0, 2});
    p.QueueAddEntity(*box);
    f.Frames(10);
    // Stays queued up to the shutdown, while the first box is in the world, so both kinds of
    // holding are put to the test.
    p.QueueAddEntity(*f.Box({0, 0, 4}));
    // Moves the group counter off its start, so that finding 0 after the second Init shows a
    // reset.
    p.GetFilter()->TakeSystemGroup();
    EXPECT_GT(p.GetTotalSteps(), 0u);

    p.Shutdown();
    EXPECT_FALSE(p.IsUp());
    EXPECT_EQ(box->GetWorld(), nullptr);
    EXPECT_EQ(box->GetReferenceCount(), 1) << "the world's and the pending references are gone";
    p.Init();
    EXPECT_TRUE(p.IsUp());
    EXPECT_EQ(p.GetTotalSteps(), 0u);
    EXPECT_EQ(p.GetPendingEntityCount(), 0u);
    EXPECT_EQ(p.GetFilter()->GetNextSystemGroup(), 0);
    EXPECT_FALSE(p.GetFilter()->IsCollisionEnabledLayers(3, 4)) << "the matrix is applied afresh";
    EXPECT_EQ(p.GetKitWorld()->GetBodyCount(), 0u);
}

TEST(PhysicsWorld, GravityAndAreaUnload)
{
    // The hook hears of the unload (what was held for the areas goes).
    CPhysicsWorld::SHooks hooks;
    int unloads = 0;
    // The hooks are handed over when the fixture is built, so this one has to be filled in first.
    // It refers to the local counter, which is declared before the fixture and so outlives it.
    hooks.areasUnloaded = [&unloads] { ++unloads; };
    SPhysicsFixture f(false, hooks);
    CPhysicsWorld& p = f.Physics();
    p.Init();
    kit::RigidBody* ball = f.Ball({0, 0, 100});
    p.QueueAddEntity(*ball);
    p.FlushDeferred();
    p.SetGravity(2.0f);
    EXPECT_EQ(p.GetGravity(), 2.0f);
    f.Frames(60);
    // The value given is a downward pull: 60 frames make one second, and 2 m/s each second ends at
    // -2. The start at z 100 leaves the ball nothing to hit.
    EXPECT_NEAR(ball->GetLinearVelocity().z, -2.0f, 0.01f);

    p.GetFilter()->TakeSystemGroup();
    // Both changes to the filter are made so that the unload has something to undo.
    p.GetFilter()->DisableCollisionsBetween(3, 5);
    EXPECT_EQ(unloads, 0);
    p.OnAreaUnload();
    EXPECT_EQ(unloads, 1);
    EXPECT_EQ(p.GetFilter()->GetNextSystemGroup(), 0);
    EXPECT_TRUE(p.GetFilter()->IsCollisionEnabledLayers(3, 5));
}

TEST(PhysicsWorld, BodiesLeavingThePlayspaceAreFixedAndAgentsReported)
{
    CScriptRecorder scripts;
    scripts.Record("OnObjectLeavesPlayspace");
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    // The two entities differ only in the agent: 42 is one, -1 stands for none.
    CTestEntity* agentEntity = f.Entity(42);
    CTestEntity* plainEntity = f.Entity(-1);
    struct Launch
    {
        kit::RigidBody* body;
        kit::Vector4 velocity;
    };
    Launch launches[] = {
        {f.Ball({690, 0, 0}, f.Info(agentEntity)), {100, 0, 0}},
        {f.Ball({0, 690, 0}, f.Info(plainEntity)), {0, 100, 0}},
    };
    for (Launch& l : launches)
    {
        // Without gravity each ball flies straight out along its axis, so its distance from the
        // origin depends on its launch speed alone.
        l.body->SetGravityFactor(0.0f);
        l.body->SetLinearVelocity(l.velocity);
        p.QueueAddEntity(*l.body);
    }
    p.FlushDeferred();
    f.Frames(20);
    for (const Launch& l : launches)
    {
        EXPECT_EQ(l.body->GetMotionType(), kit::MOTION_FIXED);
        EXPECT_GT(l.body->GetPosition().Length3(), 690.0f);
        // At 100 m/s, 20 frames cover about 33 m and would carry a free ball to about 723, so
        // staying below 705 shows that it was stopped on the way.
        EXPECT_LT(l.body->GetPosition().Length3(), 705.0f) << "fixed where it left";
    }
    // The border counts both bodies, whether or not a script hears of them.
    EXPECT_EQ(p.GetBorder()->GetBodiesLeft(), 2u);
    const std::vector<SRecordedCall> calls = scripts.Calls();
    ASSERT_EQ(calls.size(), 1u) << "only the body of an agent is reported";
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"42", std::to_string(agentEntity->GetId())}));
}
