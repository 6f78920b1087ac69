// Stepping: how many steps a frame takes, the half-step mode, the loading
// step in a job, entity synchronisation and motion changes of bodies.
#include "PhysicsFixture.h"

#include "console/definitions/PhysicsVars.h"
#include "platform/physics/Listeners.h"

#include "world/AreaMeshStandIn.h"
#include "world/MapObjectGrid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace
{
// Sets a variable for a scope and puts its old value back.
struct SVarScope
{
    // The old value is read before the new one is written. The scope keeps a reference, so the
    // variable must outlive it.
    SVarScope(CVar& var, int value) : var(var), old(var.GetInt()) { var.SetInt(value); }
    ~SVarScope() { var.SetInt(old); }
    CVar& var;
    int old;
};
} // namespace

TEST(PhysicsStepping, AccumulateTime)
{
    struct Case
    {
        const char* what;
        float timeScale;
        float accumulatedBefore;
        float delta;
        uint32_t steps;
        float stepLength;
        float simulated;
        float slowdown;
        float carried;
    };
    const float h = 1.0f / 60.0f;
    // The step count is the accumulated time divided by the step length, rounded, and at most 4.
    // For 0.1 s that would be 6, so 4 are taken: 0.0667 s is simulated, the slowdown is 0.1 /
    // 0.0667 = 1.5 and two steps of time are carried. A whole second gives a slowdown of 15, and
    // the 56 steps left over are cut to 4. Rounding up overdraws the time: 0.6 of a step takes one
    // step and carries -0.4.
    const Case cases[] = {
        {"one frame, one step", 1.0f, 0.0f, h, 1, h, h, 1.0f, 0.0f},
        {"a long frame is capped", 1.0f, 0.0f, 0.1f, 4, h, 4 * h, 1.5f, 0.1f - 4 * h},
        {"half speed: half steps, as many per real second", 0.5f, 0.0f, 0.5f * h, 1, 0.5f * h, 0.5f * h, 1.0f, 0.0f},
        {"no time and less than half a step: none", 1.0f, 0.3f * h, 0.0f, 0, h, 0.0f, 1.0f, 0.3f * h},
        {"just over half a step rounds up, the rest goes negative", 1.0f, 0.0f, 0.6f * h, 1, h, h, 1.0f, -0.4f * h},
        {"time stopped: steps of no length, nothing stepped, time kept", 0.0f, 0.2f * h, 0.0f, 0, 0.0f, 0.0f, 1.0f,
         0.2f * h},
        {"the carry is clamped to the most steps", 1.0f, 0.0f, 1.0f, 4, h, 4 * h, 15.0f, 4 * h},
    };
    for (const Case& c : cases)
    {
        // A new world for each case, so the carried time and the total step count start from zero.
        SPhysicsFixture f;
        f.Physics().Init();
        f.system.SetTimeMultiplier(c.timeScale);
        if (c.accumulatedBefore > 0.0f)
        {
            // Put the time there without a step (time stopped).
            f.system.SetTimeMultiplier(0.0f);
            f.Physics().AccumulateTime(c.accumulatedBefore);
            f.system.SetTimeMultiplier(c.timeScale);
        }
        EXPECT_EQ(f.Physics().AccumulateTime(c.delta), c.steps) << c.what;
        EXPECT_EQ(f.Physics().GetStepCount(), c.steps) << c.what;
        EXPECT_NEAR(f.Physics().GetStepLength(), c.stepLength, 1e-7f) << c.what;
        EXPECT_NEAR(f.Physics().GetSimulatedTime(), c.simulated, 1e-6f) << c.what;
        // The inverse is 0 when nothing was simulated, which avoids a division by zero. The
        // tolerance is wider here because the values are large: a half step of 1/120 s gives 120.
        EXPECT_NEAR(f.Physics().GetInverseSimulatedTime(), c.simulated > 0 ? 1.0f / c.simulated : 0.0f, 1e-2f) << c.what;
        EXPECT_FLOAT_EQ(f.Physics().GetSlowdownFactor(), c.slowdown) << c.what;
        EXPECT_NEAR(f.Physics().GetAccumulatedTime(), c.carried, 1e-6f) << c.what;
        f.Physics().Step();
        EXPECT_EQ(f.Physics().SteppedThisFrame(), c.steps != 0) << c.what;
        EXPECT_EQ(f.Physics().GetTotalSteps(), c.steps) << c.what;
    }
}

TEST(PhysicsStepping, HalfStepsAlternateOverFrames)
{
    // Declared before both fixtures, so the variable gets its old value back after their worlds
    // are gone.
    SVarScope halfSteps(p_half_step_enabled, 1);
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    kit::RigidBody* ball = f.Ball({0, 0, 0});
    // Without gravity the ball moves in a straight line at 6 m/s: 0.2 in a step of 1/30 s, 0.1 in
    // half of one.
    ball->SetGravityFactor(0.0f);
    ball->SetLinearVelocity({6, 0, 0});
    p.QueueAddEntity(*ball);
    p.FlushDeferred();
    const float frame = 1.0f / 60.0f;
    EXPECT_TRUE(p.IsHalfStepPending()) << "pending from the start";

    struct Expected
    {
        bool pendingAfter;
        float shownX;
        float worldTime;
    };
    // Steps of 1/30 s, frames of 1/60 s: one half a frame. A step's first
    // half moves the body and shows it half way; the second half catches
    // the world's time up.
    const Expected frames[] = {
        {false, 0.1f, 0.0f},
        {true, 0.2f, 1.0f / 30.0f},
        {false, 0.3f, 1.0f / 30.0f},
        {true, 0.4f, 2.0f / 30.0f},
    };
    for (const Expected& e : frames)
    {
        EXPECT_EQ(p.AccumulateTime(frame), 1u);
        EXPECT_NEAR(p.GetSimulatedTime(), frame, 1e-6f);
        p.Step();
        EXPECT_EQ(p.IsHalfStepPending(), e.pendingAfter);
        EXPECT_TRUE(p.IsInterpolatingReader());
        EXPECT_NEAR(p.GetBodyTransform(*ball).translation.x, e.shownX, 1e-4f);
        // The world's clock lags behind what is shown: after the first half it still reads 0 while
        // the ball is already shown at 0.1.
        EXPECT_NEAR(p.GetKitWorld()->GetCurrentTime(), e.worldTime, 1e-6f);
    }

    // A frame longer than a step shows the exact places.
    EXPECT_EQ(p.AccumulateTime(0.04f), 1u);
    p.Step();
    EXPECT_FALSE(p.IsInterpolatingReader());
    // Compared for exact equality, because without interpolation the reader returns the body's own
    // position.
    EXPECT_EQ(p.GetBodyTransform(*ball).translation.x, ball->GetPosition().x);

    // Two or more steps from a pending state: full steps, then a half.
    SPhysicsFixture g;
    g.Physics().Init();
    // 0.1 s is three steps of 1/30 s. The last is taken as a first half, which still counts as a
    // step, so 2.5 steps are simulated while the world's clock reaches 2. Readers interpolate at
    // 2.5.
    EXPECT_EQ(g.Physics().AccumulateTime(3.0f / 30.0f), 3u);
    EXPECT_NEAR(g.Physics().GetSimulatedTime(), 2.5f / 30.0f, 1e-6f);
    g.Physics().Step();
    EXPECT_FALSE(g.Physics().IsHalfStepPending());
    EXPECT_NEAR(g.Physics().GetKitWorld()->GetCurrentTime(), 2.0f / 30.0f, 1e-6f);
    EXPECT_NEAR(g.Physics().GetInterpolationTime(), 2.5f / 30.0f, 1e-6f);
}

TEST(PhysicsStepping, TheLoadingStepRunsInAJobWhileTheMainThreadPumps)
{
    // Stands in for the sound service and is declared before the fixture so that it outlives it.
    // The counter is atomic because the main thread raises it while the worker polls it.
    struct CountingSound : ISoundService
    {
        std::atomic<int> ticks{0};
        void ForcedTick() override { ++ticks; }
    } sound;
    SPhysicsFixture f(true, {}, &sound);
    CPhysicsWorld& p = f.Physics();
    p.Init();
    f.Floor();
    std::vector<kit::RigidBody*> boxes;
    for (int i = 0; i < 150; ++i)
    {
        // The boxes are 1 wide and 1.1 apart, so they don't touch each other. Their centres are at
        // 0.49, so they start 0.01 inside the floor and have contacts from the first step.
        boxes.push_back(f.Box({float(i % 10) * 1.1f, float(i / 10) * 1.1f, 0.49f}));
        p.QueueAddEntity(*boxes.back());
    }
    p.FlushDeferred();
    // Contact processing reports every substep in which the box touches.
    struct ThreadOfContacts : kit::ContactListener
    {
        // The callback can run on whichever thread steps the world, so the set is guarded while it
        // is filled.
        std::mutex lock;
        std::set<std::thread::id> threads;
        void ContactProcess(const kit::ContactProcessEvent&) override
        {
            {
                // The lock covers just the insert and is released before the wait below, so it
                // isn't held through the sleeps. The wait gives up after 2000 rounds of a
                // millisecond, so a missing pump shows up as a failed check and not as a hang.
                std::lock_guard<std::mutex> hold(lock);
                threads.insert(std::this_thread::get_id());
            }
            // On the worker, hold the step until the main thread has pumped.
            for (int wait = 0; holdFor != nullptr && holdFor->load() == 0 && wait < 2000; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Null while the main thread steps the world itself: waiting there would stall the very
        // thread that is meant to raise the counter.
        std::atomic<int>* holdFor = nullptr;
    } contacts;
    boxes.front()->AddContactListener(&contacts);
    boxes.front()->SetContactProcessing(true);

    f.Frames(2);
    EXPECT_EQ(p.GetJobSteps(), 0u) << "outside loading state 3 the caller steps";
    EXPECT_EQ(contacts.threads, (std::set<std::thread::id>{std::this_thread::get_id()}));

    // The worker and loading state 3 are both set before the step; the two frames above ran with
    // neither.
    f.jobs.StartWorkers(1);
    f.menus.loadingState = 3;
    // Drops the main thread's id left by the first two frames, which would make the check after
    // the step fail.
    contacts.threads.clear();
    contacts.holdFor = &sound.ticks;
    // Called directly instead of through Frames, so that one frame of 4/60 s brings the most
    // steps, four, and all of them count as job steps.
    p.AccumulateTime(4.0f / 60.0f);
    p.Step();
    EXPECT_EQ(p.GetJobSteps(), 4u);
    EXPECT_EQ(contacts.threads.count(std::this_thread::get_id()), 0u) << "stepped on the worker";
    EXPECT_GT(sound.ticks.load(), 0) << "the main thread kept the sound going";
    f.jobs.StopThreads();
    // The listener is declared after the fixture and is destroyed before it, so the body must let
    // go of it first. The threads are stopped before that, so no worker can still be calling it.
    boxes.front()->RemoveContactListener(&contacts);
}

TEST(PhysicsStepping, SyncEntitiesRefreshesTheOwnersOfActiveBodies)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    CTestEntity* owner = f.Entity(1);
    CTestEntity* ragdoll = f.Entity(2);
    CTestEntity* sleeper = f.Entity(3);
    CPhysicsEntityInfo* bone = f.Info(ragdoll);
    // The bone kind sends this owner down a different path in SyncEntities: it is queued for the
    // pre-tick and its transform is marked dirty, while the plain owner goes to the post-physics
    // list.
    bone->ownerKind = POK_RAGDOLL_BONE;
    kit::RigidBody* moving = f.Ball({0, 0, 5}, f.Info(owner));
    kit::RigidBody* boneBody = f.Ball({3, 0, 5}, bone);
    kit::RigidBody* asleep = f.Ball({6, 0, 5}, f.Info(sleeper));
    for (kit::RigidBody* body : {moving, boneBody, asleep})
        p.QueueAddEntity(*body);
    p.FlushDeferred();
    asleep->RequestDeactivation();
    f.Frames(1);

    // The flags are set after the frame because Frames calls SyncEntities itself and would already
    // have put the owners on the lists.
    owner->postPhysics = true;
    sleeper->postPhysics = true;
    ragdoll->preTickFlags = TICK_MAIN;
    // Clears the dirty marks left by the setup and the frame, so the mark found at the end must
    // come from the SyncEntities call below.
    f.world->GetTransformManager().Update();
    EXPECT_FALSE(f.world->GetTransformManager().IsDirty(ragdoll->GetTransformNode()));
    p.SyncEntities();
    // A position of -1 means the entity is not on that list.
    EXPECT_NE(owner->GetListPosition(WL_POST_PHYSICS), -1);
    EXPECT_EQ(sleeper->GetListPosition(WL_POST_PHYSICS), -1) << "a sleeping body's owner is left alone";
    EXPECT_NE(ragdoll->GetListPosition(WL_PRE_TICK_MAIN), -1);
    EXPECT_TRUE(f.world->GetTransformManager().IsDirty(ragdoll->GetTransformNode()));
}

// A body the step moves carries the grid entry of its owner's map object
// (a physics system controller's piece) along: a query at the body finds it
// in its new cell, not where it was filed. The owner here is a stand-in
// static mesh with a map object of its own over the body.
TEST(PhysicsStepping, SyncEntitiesKeepsTheMapObjectsOfMovingBodiesInTheirCells)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    f.Floor();
    CMapObjectGrid& grid = f.agents.grid;
    grid.SetUp(AABB(Vec3(0, 0, -10), Vec3(64, 64, 10)));
    struct CBodyObject : CEntityMapObject
    {
        CEntity* entity = nullptr;
        kit::RigidBody* body = nullptr;
        // The position is read from the body on every call, so the body has to be set before the
        // object is added to the grid.
        Vec3 GetPosition() override
        {
            const kit::Vector4 at = body->GetPosition();
            return Vec3(at.x, at.y, at.z);
        }
        CEntity* GetEntity() override { return entity; }
        AABB GetBoundingBox() override
        {
            const Vec3 at = GetPosition();
            return AABB(at - Vec3(0.5f, 0.5f, 0.5f), at + Vec3(0.5f, 0.5f, 0.5f));
        }
    };
    auto* mesh = new CAreaMeshStandIn(*f.world);
    mesh->AttachToWorld(*f.world);
    CBodyObject object;
    object.entity = mesh;
    object.body = f.Ball({15, 8, 0.5f}, f.Info(mesh));
    // This link completes the path the sync follows: from the moving body to its info, to the
    // owning mesh, to the map object and its grid entry.
    mesh->SetMapObject(&object);
    p.QueueAddEntity(*object.body);
    p.FlushDeferred();
    grid.Add(object);
    ASSERT_EQ(object.cellRange.minX, 0u);
    // Rolling east at 6 m/s: past x = 16 within a second.
    object.body->SetLinearVelocity({6, 0, 0});
    f.Frames(60);
    const Vec3 now = object.GetPosition();
    // The object's box reaches 0.5 to each side, so from 16.5 on it has left the first cell, which
    // ends at x = 16, completely. Any less and it could still lie in both cells.
    ASSERT_GT(now.x, 16.5f);
    // Exact equality holds because Frames syncs after stepping, so the stored position is the one
    // the last step produced.
    EXPECT_EQ(object.position.x, now.x) << "refreshed by the last step";
    EXPECT_EQ(object.cellRange.minX, 1u);
    uint32_t found = 0;
    grid.ForEachInBox(AABB(now - Vec3(0.1f, 0.1f, 0.1f), now + Vec3(0.1f, 0.1f, 0.1f)),
                      [&found](CEntityMapObject&) { ++found; });
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(grid.GetCell(0, 0).Empty()) << "no longer filed where it was";
    // The object is a local that is destroyed before the fixture, so the grid and the mesh must
    // both drop their pointers to it here.
    grid.Remove(object);
    mesh->SetMapObject(nullptr);
}

TEST(PhysicsStepping, MotionChanges)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    kit::RigidBody* body = f.Box({0, 0, 5});
    p.QueueAddEntity(*body);
    p.FlushDeferred();

    // The changes form a chain, keyframed to character to dynamic, each starting from the motion
    // the one before left. Asking for the motion the body already has returns false.
    EXPECT_TRUE(p.MakeBodyKeyframed(*body));
    EXPECT_EQ(body->GetQualityType(), kit::QUALITY_KEYFRAMED);
    EXPECT_EQ(body->GetLinearVelocity(), kit::Vector4());
    // The switch above zeroed the velocity. A new one is set so that a refused switch which still
    // cleared it would show.
    body->SetLinearVelocity({1, 0, 0});
    EXPECT_FALSE(p.MakeBodyKeyframed(*body));
    EXPECT_EQ(body->GetLinearVelocity(), kit::Vector4(1, 0, 0, 0)) << "a refused switch leaves its velocities";

    EXPECT_TRUE(p.MakeBodyCharacter(*body));
    EXPECT_EQ(body->GetMotionType(), kit::MOTION_CHARACTER);
    EXPECT_EQ(body->GetQualityType(), kit::QUALITY_CHARACTER);
    EXPECT_FALSE(p.MakeBodyCharacter(*body));

    EXPECT_TRUE(p.MakeBodyDynamic(*body));
    EXPECT_EQ(body->GetMotionType(), kit::MOTION_BOX_INERTIA);
    EXPECT_EQ(body->GetQualityType(), kit::QUALITY_MOVING);
    EXPECT_FALSE(p.MakeBodyDynamic(*body));
    f.Frames(10);
    EXPECT_LT(body->GetPosition().z, 5.0f) << "dynamic: it falls";
}

TEST(PhysicsStepping, SlowMotionScalesADeadBodyAndRestoresIt)
{
    SPhysicsFixture f;
    CPhysicsWorld& p = f.Physics();
    p.Init();
    CPhysicsEntityInfo* info = f.Info(f.Entity(1));
    kit::RigidBody* body = f.Ball({0, 0, 50}, info);
    p.QueueAddEntity(*body);
    p.FlushDeferred();
    body->SetGravityFactor(0.0f);
    body->SetLinearVelocity({8, 0, 0});

    // These are the body's values at normal speed. Both calls below take them as the base, so the
    // scaled numbers are worked out from here and not from what the body currently holds.
    SBodyMotionSettings settings;
    settings.mass = 3.0f;
    settings.linearDamping = 0.5f;
    settings.angularDamping = 0.25f;
    settings.gravityFactor = 1.0f;
    settings.maxLinearVelocity = 200.0f;
    settings.maxAngularVelocity = 100.0f;
    settings.inertia[0] = {1, 0, 0, 0};
    settings.inertia[1] = {0, 1, 0, 0};
    settings.inertia[2] = {0, 0, 1, 0};

    p.RestoreBodyMotion(*body, settings);
    EXPECT_EQ(info->slowMotionScale, 1.0f) << "at factor 1 nothing to restore";
    // The body keeps the mass of 1 it was made with and not the 3 in the settings, which shows
    // that the restore wrote nothing.
    EXPECT_EQ(body->GetMass(), 1.0f);

    // p_slow_mo 1: a change of 0.3 with a partial weight is ignored.
    p.SetBodySlowMotion(*body, 0.6f, 0.5f, settings);
    EXPECT_EQ(info->slowMotionScale, 1.0f);
    p.SetBodySlowMotion(*body, 1.0f, 1.0f, settings);
    // The factor is 1 plus the amount times the weight: 1 + 1.0 * 1.0 = 2 here, and 1 + 0.6 * 0.5
    // = 1.3 for the ignored call above.
    EXPECT_EQ(info->slowMotionScale, 2.0f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 4.0f, 1e-5f) << "new motion at the new factor";
    EXPECT_NEAR(info->storedLinearSpeed, 4.0f, 1e-5f);
    // At factor 2, mass and inertia are doubled (3 to 6, 1 to 2), while velocity, gravity, damping
    // and the speed limits are halved (8 to 4, 1 to 0.5, 0.5 to 0.25, 200 to 100).
    EXPECT_EQ(body->GetMass(), 6.0f);
    EXPECT_EQ(body->GetGravityFactor(), 0.5f);
    EXPECT_EQ(body->GetLinearDamping(), 0.25f);
    EXPECT_EQ(body->GetMaxLinearVelocity(), 100.0f);
    {
        kit::Vector4 rows[3];
        body->GetInertiaLocal(rows);
        EXPECT_EQ(rows[1].y, 2.0f);
    }

    // Straight back (no step in between, so nothing decayed).
    p.RestoreBodyMotion(*body, settings);
    EXPECT_EQ(info->slowMotionScale, 1.0f);
    // The velocity is scaled back from its current value, 4 * 2 = 8, while mass and damping are
    // written from the settings. The mass therefore ends at 3 and not at the 1 it had before the
    // slow motion.
    EXPECT_NEAR(body->GetLinearVelocity().x, 8.0f, 1e-4f);
    EXPECT_EQ(body->GetMass(), 3.0f);
    EXPECT_EQ(body->GetLinearDamping(), 0.5f);
}
