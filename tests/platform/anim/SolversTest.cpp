// The foot placement and look-at solvers on synthetic legs and heads.
#include "AnimFixtures.h"

#include "platform/anim/FootPlacementIkSolver.h"
#include "platform/anim/LookAtIkSolver.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace
{
// A leg standing at the origin: hip 1 m up, the knee 0.5 m below it and a
// little forward (+y), the ankle under the hip: each bone
// sqrt(0.25 + 0.0225) long, so the leg reaches 1.044 m.
anim::Skeleton Leg()
{
    anim::Skeleton s;
    s.AddBone("root", -1);
    s.AddBone("hip", 0, At(0, 0, 1.0f));
    s.AddBone("knee", 1, At(0, 0.15f, -0.5f));
    s.AddBone("ankle", 2, At(0, -0.15f, -0.5f));
    return s;
}

// Flat ground at a height, or none.
class CGround : public anim::RaycastInterface
{
public:
    explicit CGround(float height, bool present = true) : m_height(height), m_present(present) {}
    bool CastRay(const kit::Vector4& from, const kit::Vector4& to, uint32_t, float& fraction,
                 kit::Vector4& normal) override
    {
        ++casts;
        if (!m_present || from.z < m_height || to.z > m_height)
            return false;
        fraction = (from.z - m_height) / (from.z - to.z);
        normal = {0, 0, 1};
        return true;
    }
    int casts = 0;

private:
    float m_height;
    bool m_present;
};

anim::FootPlacementSetup LegSetup()
{
    anim::FootPlacementSetup setup;
    setup.hip = 1;
    setup.knee = 2;
    setup.ankle = 3;
    setup.kneeAxisLS = {1, 0, 0};
    setup.minAnkleHeightMS = -0.3f;
    setup.maxAnkleHeightMS = 0.3f;
    setup.cosineMaxKneeAngle = std::cos(2.5f);
    setup.cosineMinKneeAngle = 1.0f;
    setup.footPlantedAnkleHeightMS = 0.0f;
    setup.footRaisedAnkleHeightMS = 0.4f;
    return setup;
}
} // namespace

TEST(AnimFootPlacement, TheAnkleFollowsTheGroundWithinItsLimits)
{
    struct SCase
    {
        const char* what;
        float ground;
        bool present;
        float ankleZ; // where the ankle ends
        bool hit;
    } const cases[] = {
        {"flat ground", 0.0f, true, 0.0f, true},
        {"a step up", 0.2f, true, 0.2f, true},
        {"a step down", -0.03f, true, -0.03f, true},
        {"out of reach: the leg straightens", -0.15f, true, 1.0f - 2.0f * std::sqrt(0.2725f), true},
        {"too high: clamped", 0.45f, true, 0.3f, true},
        {"no ground", 0.0f, false, 0.0f, false},
    };
    const anim::Skeleton rig = Leg();
    for (const SCase& c : cases)
    {
        anim::Pose pose(rig);
        anim::FootPlacementIkSolver solver(LegSetup());
        ASSERT_TRUE(solver.IsValid(rig));
        CGround ground(c.ground, c.present);
        anim::FootPlacementInput input;
        input.originalAnkleTransformMS = pose.GetBoneModel(3);
        input.raycast = &ground;
        anim::FootPlacementOutput output;
        solver.DoFootPlacement(input, output, pose);
        EXPECT_EQ(output.hitSomething, c.hit) << c.what;
        EXPECT_EQ(ground.casts, 1) << c.what;
        const kit::Vector4 ankle = pose.GetBoneModel(3).translation;
        EXPECT_NEAR(ankle.z, c.ankleZ, 2e-3f) << c.what;
        EXPECT_NEAR(ankle.x, 0.0f, 1e-4f) << c.what;
        // The bones keep their lengths; the hip stays put.
        EXPECT_NEAR(pose.GetBoneModel(1).translation.z, 1.0f, 1e-6f) << c.what;
        const kit::Vector4 knee = pose.GetBoneModel(2).translation;
        EXPECT_NEAR((knee - pose.GetBoneModel(1).translation).Length3(), std::sqrt(0.2725f), 1e-4f) << c.what;
        EXPECT_NEAR((ankle - knee).Length3(), std::sqrt(0.2725f), 1e-4f) << c.what;
        // The knee bends forward, as it did.
        EXPECT_GT(knee.y, 0.0f) << c.what;
    }
}

TEST(AnimFootPlacement, GainsSmoothAndTheOnOffGainFades)
{
    const anim::Skeleton rig = Leg();
    anim::Pose pose(rig);
    anim::FootPlacementIkSolver solver(LegSetup());
    CGround flat(0.0f), step(0.2f);
    anim::FootPlacementInput input;
    input.originalAnkleTransformMS = pose.GetBoneModel(3);
    input.raycast = &flat;
    input.groundAscendingGain = 0.5f;
    anim::FootPlacementOutput output;
    solver.DoFootPlacement(input, output, pose);
    // The ground rises: half way per step.
    input.raycast = &step;
    for (float expected : {0.1f, 0.15f})
    {
        anim::Pose fresh(rig);
        solver.DoFootPlacement(input, output, fresh);
        EXPECT_NEAR(fresh.GetBoneModel(3).translation.z, expected, 2e-3f);
    }
    // Switched off with gain 1: the animated pose stays.
    input.footPlacementOn = false;
    anim::Pose off(rig);
    solver.DoFootPlacement(input, output, off);
    EXPECT_NEAR(off.GetBoneModel(3).translation.z, 0.0f, 1e-6f);
}

namespace
{
// One step of a locking leg whose body stands at bodyX (world), from a
// fresh animated pose whose ankle is raised by ankleZ: the ankle's world
// position after the step.
struct SLockingLeg
{
    anim::Skeleton rig = Leg();
    anim::FootPlacementIkSolver solver{[] {
        anim::FootPlacementSetup setup = LegSetup();
        setup.useFootLocking = true;
        return setup;
    }()};
    CGround flat{0.0f};
    anim::FootPlacementInput input;
    anim::FootPlacementOutput output;

    SLockingLeg() { input.footUnlockGain = 0.5f; }
    kit::Vector4 Step(float bodyX, float ankleZ = 0.0f)
    {
        anim::Pose pose(rig);
        input.worldFromModel.translation = {bodyX, 0, 0};
        input.originalAnkleTransformMS = pose.GetBoneModel(3);
        input.originalAnkleTransformMS.translation.z += ankleZ;
        input.raycast = &flat;
        solver.DoFootPlacement(input, output, pose);
        return anim::TransformPoint(input.worldFromModel, pose.GetBoneModel(3).translation);
    }
};
} // namespace

TEST(AnimFootPlacement, FootLockingHoldsAPlantedFootUntilTheLegCannotReachThenEasesBack)
{
    // The body walks +x by 5 cm a step over a planted foot.
    SLockingLeg leg;
    const kit::Vector4 planted = leg.Step(0.0f);
    ASSERT_TRUE(leg.output.footLocked);
    EXPECT_EQ(leg.solver.GetLockCount(), 1u);
    EXPECT_NEAR(leg.solver.GetLockedPointWS().x, 0.0f, 1e-5f);
    int held = 0;
    float x = 0.0f;
    while (leg.output.footLocked && held < 20)
    {
        x += 0.05f;
        const kit::Vector4 at = leg.Step(x);
        if (!leg.output.footLocked)
            break;
        ++held;
        EXPECT_LT((at - planted).Length3(), 1e-3f) << "held at step " << held;
    }
    // The leg (1.044 m, hip 1 m up) reaches 0.3 m behind the hip: six
    // steps held, the seventh out of reach.
    EXPECT_EQ(held, 6);
    EXPECT_FALSE(leg.solver.IsFootLocked());
    // Unlocked, the foot eases forward by half the way left per step, and
    // locks again, where it stands, once within the hold distance.
    float last = leg.Step(x += 0.05f).x;
    int easing = 0;
    while (!leg.output.footLocked && easing < 20)
    {
        const float now = leg.Step(x += 0.05f).x;
        EXPECT_GT(now, last);
        last = now;
        ++easing;
    }
    EXPECT_TRUE(leg.output.footLocked);
    EXPECT_EQ(leg.solver.GetLockCount(), 2u);
    EXPECT_GT(easing, 2);
    EXPECT_NEAR(leg.solver.GetLockedPointWS().x, last, 1e-4f);
    EXPECT_GT(last, x - 0.01f - 1e-4f) << "within the hold distance of its placed target under the hip";
}

TEST(AnimFootPlacement, OnlyAPlantedFootLocksAndLockingOffOrReleasedFollowsTheBody)
{
    // Raised past half way to the raised height (0.4): never locked.
    {
        SLockingLeg leg;
        leg.Step(0.0f, 0.25f);
        EXPECT_FALSE(leg.output.footLocked);
        EXPECT_EQ(leg.solver.GetLockCount(), 0u);
        // Planted below half way: locked.
        leg.Step(0.0f, 0.15f);
        EXPECT_TRUE(leg.output.footLocked);
        // Rising lets go.
        leg.Step(0.05f, 0.3f);
        EXPECT_FALSE(leg.output.footLocked);
    }
    // Placement switched off lets go too, and the foot eases out.
    {
        SLockingLeg leg;
        leg.Step(0.0f);
        leg.input.footPlacementOn = false;
        leg.input.onOffGain = 0.0f;
        EXPECT_NEAR(leg.Step(0.1f).x, 0.0f, 1e-4f) << "held this step";
        EXPECT_FALSE(leg.output.footLocked);
        EXPECT_NEAR(leg.Step(0.1f).x, 0.05f, 1e-4f) << "half way back the next";
    }
    // Released (its caller skipped steps): the next step locks where the
    // foot is placed now, not where it stood.
    {
        SLockingLeg leg;
        leg.Step(0.0f);
        leg.solver.ReleaseFootLock();
        const kit::Vector4 at = leg.Step(0.2f);
        EXPECT_TRUE(leg.output.footLocked);
        EXPECT_EQ(leg.solver.GetLockCount(), 2u);
        EXPECT_NEAR(at.x, 0.2f, 1e-4f);
    }
    // Without locking the planted foot rides with the body.
    {
        const anim::Skeleton rig = Leg();
        anim::Pose pose(rig);
        anim::FootPlacementIkSolver solver(LegSetup());
        CGround flat(0.0f);
        anim::FootPlacementInput input;
        input.worldFromModel.translation = {0.1f, 0, 0};
        input.originalAnkleTransformMS = pose.GetBoneModel(3);
        input.raycast = &flat;
        anim::FootPlacementOutput output;
        solver.DoFootPlacement(input, output, pose);
        solver.DoFootPlacement(input, output, pose);
        EXPECT_FALSE(output.footLocked);
        EXPECT_EQ(solver.GetLockCount(), 0u);
        EXPECT_NEAR(pose.GetBoneModel(3).translation.x, 0.0f, 1e-4f);
    }
}

TEST(AnimLookAt, TurnsWithinTheConeAndRangesByTheGain)
{
    struct SCase
    {
        const char* what;
        kit::Vector4 target;
        float gain;
        bool ranges;
        float yaw; // the forward axis's angle from +y toward -x (left), radians
        bool within;
    } const cases[] = {
        {"ahead", {0, 5, 0}, 1.0f, false, 0.0f, true},
        {"to the left", {-5, 5, 0}, 1.0f, false, 0.785398f, true},
        {"half the gain", {-5, 5, 0}, 0.5f, false, 0.392699f, true},
        {"behind: onto the cone", {-5, -5, 0}, 1.0f, false, 1.2f, false},
        {"left range", {-5, 5, 0}, 1.0f, true, 0.5f, false},
    };
    for (const SCase& c : cases)
    {
        anim::LookAtSetup setup;
        setup.limitAngle = 1.2f;
        anim::LookAtRangeLimits ranges;
        ranges.left = 0.5f;
        ranges.right = 0.5f;
        ranges.up = 0.3f;
        ranges.down = 0.3f;
        anim::QsTransform head = At(0, 0, 0);
        const bool within = anim::LookAtSolve(setup, c.target, c.gain, head, c.ranges ? &ranges : nullptr);
        EXPECT_EQ(within, c.within) << c.what;
        const kit::Vector4 forward = head.rotation.Rotate({0, 1, 0});
        EXPECT_NEAR(std::atan2(-forward.x, forward.y), c.yaw, 1e-4f) << c.what;
        EXPECT_NEAR(forward.z, 0.0f, 1e-5f) << c.what;
    }
    // Up and down ranges: a target high above is held at the up limit.
    anim::LookAtSetup setup;
    anim::LookAtRangeLimits ranges{0.5f, 0.5f, 0.3f, 0.3f, {0, 0, 1}};
    anim::QsTransform head;
    anim::LookAtSolve(setup, {0, 1, 5}, 1.0f, head, &ranges);
    const kit::Vector4 forward = head.rotation.Rotate({0, 1, 0});
    EXPECT_NEAR(std::asin(forward.z), 0.3f, 1e-4f);
    // The eye offset: a target straight ahead of an eye 1 m to the right
    // means turning right.
    setup.eyePositionLS = {1, 0, 0};
    head = anim::QsTransform();
    anim::LookAtSolve(setup, {0, 1, 0}, 1.0f, head);
    EXPECT_NEAR(head.rotation.Rotate({0, 1, 0}).x, -std::sqrt(0.5f), 1e-4f);
}
