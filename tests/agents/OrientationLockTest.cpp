// The orientation lock: following an agent with smoothing and lead, fixed
// points, deleted targets and unknown ids.
#include "AgentsFakes.h"

#include "agents/OrientationLock.h"

#include <gtest/gtest.h>

namespace
{
// A behaviour whose velocity the test sets.
class CMovingBehavior final : public CMovementBehavior
{
public:
    // The maker's signature leaves no room for a velocity, so Placed() leaves it here just before
    // Make(), and the constructor copies it. Setting it for a later agent does not change earlier
    // ones.
    static inline Vec3 nextVelocity;
    CMovingBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type), velocity(nextVelocity) {}
    static std::unique_ptr<CMovementBehavior> Make(CMoveAgent& agent, int32_t type)
    {
        return std::make_unique<CMovingBehavior>(agent, type);
    }
    Vec3 GetVelocity() override { return velocity; }
    Vec3 velocity;
};

// The lock is a plain member that no behaviour drives, so nothing moves its target until a test
// calls Update with the owner.
class OrientationLock : public testing::Test, public CAgentsFixture
{
protected:
    OrientationLock()
    {
        manager.GetFactory().SetMaker(CUSTOM, &CMovingBehavior::Make);
        owner = &Placed(1, Vec3(0, 0, 0));
    }
    CMoveAgent& Placed(uint32_t id, const Vec3& position, const Vec3& velocity = Vec3(0, 0, 0))
    {
        CMovingBehavior::nextVelocity = velocity;
        CMoveAgent& agent = Make(id, CUSTOM, SFakeBehaviorSetup());
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        return agent;
    }
    CMoveAgent* owner = nullptr;
    COrientationLock lock;
};
} // namespace

TEST_F(OrientationLock, StartsUnlockedAndUnknownIdsChangeNothing)
{
    EXPECT_FALSE(lock.IsOrientationLocked());
    EXPECT_EQ(lock.targetAgent, -1);
    EXPECT_FLOAT_EQ(lock.targetingRate, 5.0f);
    // Locking to an id the manager does not know must leave the lock as it was, not half set with
    // a target that cannot be found.
    lock.LockToAgent(manager, 42);
    EXPECT_FALSE(lock.IsOrientationLocked());
    EXPECT_EQ(lock.targetAgent, -1);
    lock.LockOrientationToPosition(1, 2, 3);
    lock.Update(*owner, 0.1f);
    EXPECT_EQ(lock.GetLockedTarget(), Vec3(1, 2, 3)) << "a fixed point stays";
    lock.UnlockOrientation();
    EXPECT_FALSE(lock.IsOrientationLocked());
}

TEST_F(OrientationLock, FollowsAnAgentSmoothlyAndJumpsWithALargeStep)
{
    CMoveAgent& target = Placed(2, Vec3(10, 0, 0));
    lock.SetDefaultLockOrientationShift(0, 0, 1);
    lock.LockToAgent(manager, 2);
    EXPECT_TRUE(lock.IsOrientationLocked());
    EXPECT_EQ(lock.GetLockedTarget(), Vec3(10, 0, 0)) << "the centre of mass, no shift yet";
    // Locking takes over the default shift, but the target point starts without it; the updates
    // then bring it in gradually.
    EXPECT_EQ(lock.shift, Vec3(0, 0, 1));
    // The steps run one after another on the same lock. The part of the way covered is rate x
    // step, at most 1: 5 x 0.1 = 0.5, and 5 x 0.25 = 1.25 counts as 1, so the point never
    // overshoots.
    struct
    {
        float step;
        Vec3 expected;
    } cases[] = {
        {0.1f, Vec3(10, 0, 0.5f)},   // half of the way at rate 5
        {0.25f, Vec3(10, 0, 1.0f)},  // rate x step >= 1: at once
        {0.1f, Vec3(10, 0, 1.0f)},   // at the target: nothing
    };
    for (const auto& c : cases)
    {
        lock.Update(*owner, c.step);
        EXPECT_NEAR(lock.GetLockedTarget().z, c.expected.z, 1e-5f) << c.step;
    }
    target.SetPosition(Vec3(20, 0, 0));
    EXPECT_EQ(lock.GetTargetPoint(manager), Vec3(20, 0, 1)) << "unsmoothed";
    // A fixed point set while following: the next update moves back.
    lock.LockOrientationToPosition(0, 0, 0);
    EXPECT_EQ(lock.GetLockedTarget(), Vec3(0, 0, 0));
    // The fixed point did not end the following. Half of the way from x = 0 to the target's 20 is
    // 10.
    lock.Update(*owner, 0.1f);
    EXPECT_NEAR(lock.GetLockedTarget().x, 10.0f, 1e-4f);
}

TEST_F(OrientationLock, LeadsAMovingTargetOnlyWhenApproximating)
{
    Placed(2, Vec3(10, 0, 0), Vec3(1, 2, 5));
    Placed(3, Vec3(0, 10, 0));
    lock.approximate = 1;
    lock.SetMoveApproximationStaticConst(0.5f);
    lock.SetMoveApproximationDistanceConst(0.1f);
    // 100 x 0.1 is well above 1, so smoothing plays no part and the lead can be read directly.
    lock.SetTargetingRate(100.0f);
    lock.LockToAgent(manager, 2);
    lock.Update(*owner, 0.1f);
    // lead = 0.5 + |W - owner| x 0.1 = 1.5; no vertical lead.
    EXPECT_NEAR(lock.GetLockedTarget().x, 11.5f, 1e-4f);
    EXPECT_NEAR(lock.GetLockedTarget().y, 3.0f, 1e-4f);
    EXPECT_NEAR(lock.GetLockedTarget().z, 0.0f, 1e-4f);

    lock.LockToAgent(manager, 3);
    lock.Update(*owner, 0.1f);
    EXPECT_EQ(lock.GetLockedTarget(), Vec3(0, 10, 0)) << "a standing target gets no lead";
}

TEST_F(OrientationLock, ADeletedTargetLeavesAFixedPointLock)
{
    Placed(2, Vec3(10, 0, 0));
    lock.LockToAgent(manager, 2);
    lock.Update(*owner, 0.1f);
    const Vec3 last = lock.GetLockedTarget();
    // The target was made last, so it is at the back of the list. It leaves the world before it is
    // dropped.
    agents.back()->RemoveFromWorld(*world);
    agents.pop_back();
    lock.Update(*owner, 0.1f);
    // The next update finds the agent gone, forgets its id and keeps the last point, so the owner
    // goes on facing the same place.
    EXPECT_EQ(lock.targetAgent, -1);
    EXPECT_TRUE(lock.IsOrientationLocked());
    EXPECT_EQ(lock.GetLockedTarget(), last);
    EXPECT_EQ(lock.GetTargetPoint(manager), last);
}
