// The skeleton's leg IK: the enable count, the set-up tables, foot
// placement on fixture ground and blockers lowering the body through the
// agent, the leg chains, and the pass switched off.
#include "SkeletonIKFixture.h"

#include "console/definitions/AnimationVars.h"
#include "support/RecordingMessageSink.h"

#include <gmock/gmock.h>

#include <cmath>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace
{
float AngleBetween(const kit::Quaternion& a, const kit::Quaternion& b)
{
    const float dot = std::fabs(anim::Dot(a, b));
    return 2.0f * std::acos(std::fmin(1.0f, dot));
}
} // namespace

TEST_F(SkeletonIKTest, TheEnableCountNestsAndOnlySetUpCallsMakeTheState)
{
    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    skeleton->SetIKEnabled(true);
    EXPECT_EQ(skeleton->GetIK(), nullptr) << "enabling makes no state";
    EXPECT_FALSE(skeleton->IsIKEnabled());
    skeleton->SetIKFilterParams(2.0f, 0.5f);
    ASSERT_NE(skeleton->GetIK(), nullptr);
    EXPECT_EQ(skeleton->GetIK()->GetJustEnabledWeight(), 0.0f);
    EXPECT_TRUE(skeleton->IsIKEnabled());
    // (calls from a count of 1, enabled afterwards)
    struct SStep
    {
        int change;
        int count;
        bool enabled;
    } steps[] = {{-1, 0, false}, {-1, -1, false}, {+1, 0, false}, {+1, 1, true},
                 {+1, 2, true},  {+7, 9, true},   {+1, 10, false}, {-1, 9, true}};
    for (const SStep& step : steps)
    {
        for (int i = 0; i < std::abs(step.change); ++i)
            skeleton->SetIKEnabled(step.change > 0);
        EXPECT_EQ(skeleton->GetIK()->GetEnableCount(), step.count);
        EXPECT_EQ(skeleton->IsIKEnabled(), step.enabled) << step.count;
    }
    EXPECT_EQ(skeleton->GetIK()->GetJustEnabledWeight(), 1.0f);
    EXPECT_EQ(skeleton->GetIK()->GetFilterRate(), 2.0f);
    EXPECT_EQ(skeleton->GetIK()->GetFilterLimit(), 0.5f);
}

TEST_F(SkeletonIKTest, AFootTableIsReadMissingNumbersAreZeroAndMissingBonesAreRefused)
{
    CRecordingMessageSink sink;
    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    ASSERT_TRUE(skeleton->CreateFootPlacementSolver(Table(FootTable())));
    const CSkeletonIK& ik = *skeleton->GetIK();
    ASSERT_TRUE(ik.HasFootPlacement());
    EXPECT_EQ(ik.GetFilterRate(), 0.0f) << "no lowering until the filter parameters";
    EXPECT_EQ(ik.GetFootBone(CSkeletonIK::LEG_LEFT), skeleton->GetBoneIndex("LeftFoot"));
    EXPECT_EQ(ik.GetFootBone(CSkeletonIK::LEG_RIGHT), skeleton->GetBoneIndex("RightFoot"));
    const anim::FootPlacementSetup& setup = ik.GetSolver(CSkeletonIK::LEG_RIGHT)->GetSetup();
    EXPECT_EQ(setup.hip, skeleton->GetBoneIndex("RightHip"));
    EXPECT_EQ(setup.knee, skeleton->GetBoneIndex("RightKnee"));
    EXPECT_NEAR(setup.cosineMaxKneeAngle, std::cos(170.0f * 3.14159265f / 180.0f), 1e-5f);
    EXPECT_EQ(setup.cosineMinKneeAngle, 1.0f);
    EXPECT_EQ(setup.footRaisedAnkleHeightMS, 0.5f);
    EXPECT_EQ(setup.minAnkleHeightMS, -0.5f);
    EXPECT_EQ(setup.kneeAxisLS.x, 1.0f);
    EXPECT_EQ(ik.GetErrorWeight(), 1.0f);
    EXPECT_EQ(ik.GetRayDistanceUp(), 0.6f);
    EXPECT_EQ(ik.GetRayDistanceDown(), 0.8f);
    const anim::FootPlacementIkSolver* first = ik.GetSolver(CSkeletonIK::LEG_LEFT);

    // Only the legs: every number 0 (a string where a number goes too).
    ASSERT_TRUE(skeleton->CreateFootPlacementSolver(Table(
        "{ ErrorWeight = \"heavy\","
        "  LegLeft = { BoneHip = \"LeftHip\", BoneKnee = \"LeftKnee\", BoneFoot = \"LeftFoot\" },"
        "  LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" } }")));
    EXPECT_NE(ik.GetSolver(CSkeletonIK::LEG_LEFT), nullptr);
    EXPECT_EQ(ik.GetSolver(CSkeletonIK::LEG_LEFT)->GetSetup().footRaisedAnkleHeightMS, 0.0f);
    EXPECT_EQ(ik.GetSolver(CSkeletonIK::LEG_LEFT)->GetSetup().cosineMaxKneeAngle, 1.0f);
    EXPECT_EQ(ik.GetSolver(CSkeletonIK::LEG_LEFT)->GetSetup().kneeAxisLS.x, 0.0f);
    EXPECT_EQ(ik.GetErrorWeight(), 0.0f);
    (void)first; // released by the second set-up (ASan sees a leak or a double free)
    EXPECT_TRUE(sink.lines.empty());

    // A knee the rig lacks: the earlier solvers go, none are made.
    EXPECT_FALSE(skeleton->CreateFootPlacementSolver(Table(
        "{ LegLeft = { BoneHip = \"LeftHip\", BoneKnee = \"Nope\", BoneFoot = \"LeftFoot\" },"
        "  LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" } }")));
    EXPECT_FALSE(ik.HasFootPlacement());
    EXPECT_EQ(ik.GetSolver(CSkeletonIK::LEG_RIGHT), nullptr);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_THAT(sink.lines[0], HasSubstr("left leg (hip LeftHip, knee Nope, foot LeftFoot)"));
    // A leg whose bones are no chain is refused too.
    EXPECT_FALSE(skeleton->CreateFootPlacementSolver(Table(
        "{ LegLeft = { BoneHip = \"LeftFoot\", BoneKnee = \"LeftKnee\", BoneFoot = \"LeftHip\" },"
        "  LegRight = { BoneHip = \"RightHip\", BoneKnee = \"RightKnee\", BoneFoot = \"RightFoot\" } }")));
    EXPECT_FALSE(ik.HasFootPlacement());

    // Chains: a missing effector appends nothing; the state stays.
    EXPECT_FALSE(skeleton->CreateThreeJointsSolver(Table("{ Joint1 = \"LeftHip\" }")));
    EXPECT_EQ(ik.GetChainCount(), 0u);
    EXPECT_TRUE(skeleton->CreateThreeJointsSolver(Table(
        "{ Joint1 = \"LeftHip\", Joint2 = \"Ignored\", Effector = \"LeftFoot\", TraceOffsetMS = { X = 0.1 },"
        "  HeightMinToJoint1 = -1.0, HeightMaxToJoint1 = -0.4, HeightPlanted = 0.05, HeightRaised = 0.3 }")));
    ASSERT_EQ(ik.GetChainCount(), 1u);
    const CIKLegChain& chain = ik.GetChain(0);
    EXPECT_EQ(chain.joint1, skeleton->GetBoneIndex("LeftHip"));
    EXPECT_EQ(chain.effector, skeleton->GetBoneIndex("LeftFoot"));
    EXPECT_EQ(chain.traceOffset.x, 0.1f);
    EXPECT_EQ(chain.traceOffset.z, 0.0f);
    EXPECT_EQ(chain.heightMin, -1.0f);
    EXPECT_EQ(chain.heightRaised, 0.3f);
    EXPECT_NEAR(chain.target.x, 0.12f, 1e-6f) << "the effector's place at creation";
}

TEST_F(SkeletonIKTest, TheBodyTargetFollowsTheErrorWeightBetweenTheFeetsGrounds)
{
    // Left foot over a blocker at 0.2, right foot over the plane at -0.1.
    system->GetIKBlockers().AddBlocker(1, Vec3(0.12f, 0.0f, 0.2f), Quaternion(), 0.3f, 0.3f);
    plane.height = -0.1f;
    const struct
    {
        float weight;
        const char* call;
    } cases[] = {{1.0f, "smooth -0.100 4.000 0.500"}, {0.5f, "smooth 0.050 4.000 0.500"},
                 {0.0f, "smooth 0.200 4.000 0.500"}};
    for (const auto& c : cases)
    {
        auto skeleton = MakeIKSkeleton(MakeBipedRig());
        CTestEntity* entity = NewAgentEntity(Vec3());
        skeleton->CreateFootPlacementSolver(Table(FootTable(", ErrorWeight = " + std::to_string(c.weight))));
        skeleton->SetIKFilterParams(4.0f, 0.5f);
        Frame(*skeleton, *entity, 0.02f);
        EXPECT_THAT(agent.calls, ElementsAre(c.call, "place simulation")) << c.weight;
    }
}

TEST_F(SkeletonIKTest, FeetStandOnTheGroundAndBlockersWithTheBodyLoweredThroughTheAgent)
{
    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    // Placed 0.15 above a floor at 0 with a blocker of that height under
    // the left foot.
    CTestEntity* entity = NewAgentEntity(Vec3(3.0f, 4.0f, 0.15f));
    system->GetIKBlockers().AddBlocker(7, Vec3(3.12f, 4.0f, 0.15f), Quaternion(), 0.3f, 0.5f);
    plane.height = 0.0f;
    ASSERT_TRUE(skeleton->CreateFootPlacementSolver(Table(FootTable())));
    skeleton->SetIKFilterParams(100.0f, 0.3f);
    for (int frame = 0; frame < 60; ++frame)
        Frame(*skeleton, *entity, 0.02f);
    // Lowered by the blocker's height: the right foot reaches the floor,
    // the left one stands on the blocker (model space, offset -0.15).
    EXPECT_NEAR(agent.offset, -0.15f, 1e-4f);
    EXPECT_NEAR(BoneZ(*skeleton, "RightFoot"), 0.0f, 2e-3f);
    EXPECT_NEAR(BoneZ(*skeleton, "LeftFoot"), 0.15f, 2e-3f);
    const kit::Vector4& left = skeleton->GetIK()->GetLastGroundPoint(CSkeletonIK::LEG_LEFT);
    EXPECT_NEAR(left.z, 0.15f, 1e-5f);
    // The probes start above the unlowered feet by the ray distance up.
    ASSERT_FALSE(plane.segments.empty());
    EXPECT_NEAR(plane.segments.back().first.z, 0.15f + 0.6f, 1e-4f);
    EXPECT_NEAR(plane.segments.back().second.z, 0.15f - 0.8f, 1e-4f);
}

TEST_F(SkeletonIKTest, GroundGainsScaleWithTheFrameTime)
{
    // No lowering (limit 0): a step of the plane reaches the feet at the
    // ground gain times dt per pass, or at once when that passes 1.
    const struct
    {
        float dt;
        float reached;
    } cases[] = {{0.02f, 0.5f}, {0.1f, 1.0f}};
    for (const auto& c : cases)
    {
        auto skeleton = MakeIKSkeleton(MakeBipedRig());
        CTestEntity* entity = NewAgentEntity(Vec3());
        plane.height = 0.0f;
        skeleton->CreateFootPlacementSolver(
            Table(FootTable(", GroundAscendingGain = 25.0, GroundDescendingGain = 25.0")));
        for (int frame = 0; frame < 80; ++frame)
            Frame(*skeleton, *entity, c.dt);
        ASSERT_NEAR(BoneZ(*skeleton, "RightFoot"), 0.0f, 1e-3f);
        plane.height = 0.1f;
        Frame(*skeleton, *entity, c.dt);
        EXPECT_NEAR(BoneZ(*skeleton, "RightFoot"), 0.1f * c.reached, 2e-3f) << c.dt;
        EXPECT_EQ(agent.offset, 0.0f);
    }
}

TEST_F(SkeletonIKTest, FeetFollowTheirSolvedRotationWithALag)
{
    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    CTestEntity* entity = NewAgentEntity(Vec3());
    // A ground tilted 20 degrees about x; b = min(5 dt, 1) = 1 at dt 0.2.
    const float tilt = 20.0f * 3.14159265f / 180.0f;
    plane.normal = Vec3(0.0f, -std::sin(tilt), std::cos(tilt));
    skeleton->CreateFootPlacementSolver(Table(FootTable()));
    for (int frame = 0; frame < 80; ++frame)
        Frame(*skeleton, *entity, 0.2f);
    const int32_t foot = skeleton->GetBoneIndex("LeftFoot");
    const kit::Quaternion tilted = skeleton->GetPose()->GetBoneModel(uint32_t(foot)).rotation;
    EXPECT_NEAR(AngleBetween(tilted, kit::Quaternion()), tilt, 1e-3f);
    EXPECT_NEAR(AngleBetween(skeleton->GetIK()->GetFootRotation(CSkeletonIK::LEG_LEFT), tilted), 0.0f, 1e-4f);
    // The ground levels: at dt 0.02 the foot turns a tenth of the way back.
    plane.normal = Vec3(0.0f, 0.0f, 1.0f);
    Frame(*skeleton, *entity, 0.02f);
    const kit::Quaternion turned = skeleton->GetPose()->GetBoneModel(uint32_t(foot)).rotation;
    EXPECT_NEAR(AngleBetween(turned, kit::Quaternion()), 0.9f * tilt, 2e-3f);
    EXPECT_NEAR(AngleBetween(skeleton->GetIK()->GetFootRotation(CSkeletonIK::LEG_LEFT), turned), 0.0f, 1e-4f);
}

TEST_F(SkeletonIKTest, SwitchedOffTheOffsetReturnsToZeroOnceAndWithoutAnAgentNothingHappens)
{
    struct SCase
    {
        const char* what;
        int ikVariable;
        bool disable;
    } cases[] = {{"a_ik_enabled 0", 0, false}, {"enable count 0", 1, true}};
    for (const SCase& c : cases)
    {
        auto skeleton = MakeIKSkeleton(MakeBipedRig());
        CTestEntity* entity = NewAgentEntity(Vec3());
        skeleton->CreateFootPlacementSolver(Table(FootTable()));
        agent.offset = -0.2f;
        a_ik_enabled.SetInt(c.ikVariable);
        if (c.disable)
            skeleton->SetIKEnabled(false);
        Frame(*skeleton, *entity, 0.02f);
        Frame(*skeleton, *entity, 0.02f);
        a_ik_enabled.SetInt(1);
        EXPECT_THAT(agent.calls, ElementsAre("set offset 0.000", "place simulation")) << c.what;
        EXPECT_THAT(agent.placedOffsets, ElementsAre(0.0f)) << c.what;
        EXPECT_NEAR(BoneZ(*skeleton, "LeftFoot"), 0.0f, 1e-6f) << c.what << ": nothing solved";
    }

    // No agent: no probe, no pose change, the just-enabled weight stays.
    auto skeleton = MakeIKSkeleton(MakeBipedRig());
    CTestEntity* stranger = NewEntity(TYPE_MESH | TYPE_SKINNEDMESH);
    skeleton->CreateFootPlacementSolver(Table(FootTable()));
    skeleton->SetIKEnabled(true);
    plane.segments.clear();
    plane.height = 0.3f;
    Frame(*skeleton, *stranger, 0.02f);
    EXPECT_TRUE(plane.segments.empty());
    EXPECT_EQ(skeleton->GetIK()->GetJustEnabledWeight(), 1.0f);
    EXPECT_NEAR(BoneZ(*skeleton, "LeftFoot"), 0.0f, 1e-6f);
}

// ---- Leg chains

namespace
{
const char* kChain = "{ Joint1 = \"Hip\", Effector = \"Foot\", HeightMinToJoint1 = %s, HeightMaxToJoint1 = %s,"
                     "  HeightPlanted = %s, HeightRaised = %s, TraceOffsetMS = { X = %s, Y = 0.0, Z = %s } }";

std::string Chain(const char* min, const char* max, const char* planted, const char* raised, const char* tx = "0.0",
                  const char* tz = "0.0")
{
    char text[512];
    std::snprintf(text, sizeof(text), kChain, min, max, planted, raised, tx, tz);
    return text;
}
} // namespace

TEST_F(SkeletonIKTest, AChainProbesBelowItsTracePointAndLowersTheBodyByTheDeepestDrop)
{
    auto skeleton = MakeIKSkeleton(MakeChainLegRig());
    CTestEntity* entity = NewAgentEntity(Vec3(1.0f, 2.0f, 0.0f));
    // The foot at (0.12, 0, 0), the hip at z 0.9: its lowest reach -0.3.
    ASSERT_TRUE(skeleton->CreateThreeJointsSolver(Table(Chain("-1.2", "-0.4", "0.0", "0.2", "0.1", "0.05"))));
    skeleton->SetIKFilterParams(3.0f, 0.4f);
    plane.height = -0.3f;
    Frame(*skeleton, *entity, 0.02f);
    ASSERT_EQ(plane.segments.size(), 1u);
    // P = (1 + 0.12 + 0.1, 2, 0.9 + 0.05); from P + (max + 0.2) to P + (min - 0.4).
    EXPECT_NEAR(plane.segments[0].first.x, 1.22f, 1e-5f);
    EXPECT_NEAR(plane.segments[0].first.y, 2.0f, 1e-5f);
    EXPECT_NEAR(plane.segments[0].first.z, 0.95f - 0.2f, 1e-5f);
    EXPECT_NEAR(plane.segments[0].second.z, 0.95f - 1.6f, 1e-5f);
    // The ground less the trace offset: -0.35, planted: 0.05 below the reach.
    EXPECT_THAT(agent.calls, ElementsAre("smooth -0.050 3.000 0.400", "place simulation"));
}

TEST_F(SkeletonIKTest, AChainTargetsItsGroundAsFarAsTheFootIsPlantedWithinItsHeights)
{
    // The animated foot is at z 0 (hip 0.9); the ground at -0.1.
    const struct
    {
        const char *min, *max, *planted, *raised;
        float ground;
        float z;
    } cases[] = {
        {"-1.5", "0.0", "0.0", "0.2", -0.1f, -0.1f},    // at its planted height: the ground
        {"-1.5", "0.0", "-0.2", "0.2", -0.1f, -0.05f},  // half way
        {"-1.5", "0.0", "1.0", "0.0", -0.1f, 0.0f},     // at its raised height: where it is
        {"-1.5", "0.0", "-1.0", "-0.5", -0.1f, 0.0f},   // past raised: clamped to 0
        {"-1.5", "0.0", "0.5", "1.0", -0.1f, -0.1f},    // past planted: clamped to 1
        {"-1.0", "0.0", "0.0", "0.2", -2.0f, -0.1f},    // the lowest reach holds it
        {"-1.5", "-1.0", "0.0", "0.2", 0.05f, -0.1f},   // the highest reach holds it
    };
    for (const auto& c : cases)
    {
        auto skeleton = MakeIKSkeleton(MakeChainLegRig());
        CTestEntity* entity = NewAgentEntity(Vec3());
        plane.height = c.ground;
        ASSERT_TRUE(skeleton->CreateThreeJointsSolver(Table(Chain(c.min, c.max, c.planted, c.raised))));
        skeleton->SetIKEnabled(true); // the first pass snaps
        Frame(*skeleton, *entity, 0.02f);
        EXPECT_NEAR(skeleton->GetIK()->GetChain(0).target.z, c.z, 1e-5f)
            << c.min << " " << c.max << " " << c.planted << " " << c.raised << " " << c.ground;
    }
}

TEST_F(SkeletonIKTest, AChainSnapsAfterEnablingAndSmoothsAfterwards)
{
    auto skeleton = MakeIKSkeleton(MakeChainLegRig());
    CTestEntity* entity = NewAgentEntity(Vec3());
    ASSERT_TRUE(skeleton->CreateThreeJointsSolver(Table(Chain("-1.5", "0.0", "0.0", "0.2"))));
    plane.height = -0.1f;
    // A fresh state smooths at once: bz = 5 dt = 0.1.
    Frame(*skeleton, *entity, 0.02f);
    EXPECT_NEAR(skeleton->GetIK()->GetChain(0).target.z, -0.01f, 1e-5f);
    skeleton->SetIKEnabled(true);
    Frame(*skeleton, *entity, 0.02f);
    EXPECT_NEAR(skeleton->GetIK()->GetChain(0).target.z, -0.1f, 1e-5f) << "snapped";
    EXPECT_EQ(skeleton->GetIK()->GetJustEnabledWeight(), 0.0f);
    plane.height = -0.2f;
    Frame(*skeleton, *entity, 0.02f);
    EXPECT_NEAR(skeleton->GetIK()->GetChain(0).target.z, -0.11f, 1e-5f);
    // The foot reached its smoothed target along the straight leg.
    const kit::Vector4 foot = skeleton->GetPose()->GetBoneModel(uint32_t(skeleton->GetBoneIndex("Foot"))).translation;
    const kit::Vector4 target = skeleton->GetIK()->GetChain(0).target;
    const kit::Vector4 hip = skeleton->GetPose()->GetBoneModel(uint32_t(skeleton->GetBoneIndex("Hip"))).translation;
    EXPECT_NEAR((foot - hip).Length3(), 0.9f, 1e-4f);
    EXPECT_NEAR(anim::Normalised3(foot - hip).Dot3(anim::Normalised3(target - hip)), 1.0f, 1e-5f);
}

TEST_F(SkeletonIKTest, AimLegChainPointsTheJointAtTheTargetAndTheEffectorIntoTheGround)
{
    auto skeleton = MakeIKSkeleton(MakeChainLegRig());
    anim::Pose& pose = *skeleton->GetPose();
    const int32_t hip = skeleton->GetBoneIndex("Hip"), foot = skeleton->GetBoneIndex("Foot");
    const kit::Vector4 targets[] = {{0.4f, 0.3f, 0.1f}, {0.12f, -0.5f, 0.3f}, {-0.3f, 0.2f, 0.5f}};
    const kit::Vector4 normals[] = {{0, 0, 1}, anim::Normalised3(kit::Vector4(0.3f, 0.0f, 1.0f)),
                                    anim::Normalised3(kit::Vector4(0.0f, -0.4f, 1.0f))};
    for (int i = 0; i < 3; ++i)
    {
        pose.SetToReferencePose();
        CSkeletonIK::AimLegChain(pose, targets[i], normals[i], hip, foot);
        const kit::Vector4 j = pose.GetBoneModel(uint32_t(hip)).translation;
        const anim::QsTransform end = pose.GetBoneModel(uint32_t(foot));
        // The effector lies on the way from the joint to the target.
        EXPECT_NEAR(anim::Normalised3(end.translation - j).Dot3(anim::Normalised3(targets[i] - j)), 1.0f, 1e-5f) << i;
        // Its x axis points along -N.
        const kit::Vector4 x = end.rotation.Rotate(kit::Vector4(1, 0, 0));
        EXPECT_NEAR(x.Dot3(normals[i]), -1.0f, 1e-5f) << i;
    }
}
