// The sample player's first-person rig as tools/animgen writes it, under
// the player blend tree the level gives it: the tree loads over the rig
// with its weapon, crouch and turns; the hands lie ahead, low and to the
// right of the eyes; the controller's look rotations swing the arms about
// the eyes (down by the view's pitch, held back against a turn), so the
// weapon in the hand follows the view; the crouch lowers the eyes to the
// crouched player's.
#include "ControllerKindsFixture.h"

#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/PlayerBlendTreeController.h"
#include "console/definitions/GameVars.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/Clip.h"
#include "physics/HavokRes.h"
#include "support/BuildPaths.h"
#include "tools/animgen/SamplePlayer.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
struct SPoint
{
    float x, y, z;
};

SPoint Point(const kit::Vector4& v) { return {v.x, v.y, v.z}; }

// The rig's model-space positions of the pose local (the player
// controller's procedures applied to the bones that have them).
std::vector<SPoint> ModelPositions(const anim::Skeleton& rig, std::vector<anim::QsTransform> local,
                                   CPlayerBlendTreeController* player = nullptr)
{
    if (player != nullptr)
        for (uint32_t b = 0; b < CPlayerBlendTreeController::BONE_COUNT; ++b)
        {
            const auto bone = CPlayerBlendTreeController::EBone(b);
            const int16_t index = rig.FindBone(CPlayerBlendTreeController::kBoneNames[b]);
            if (index >= 0)
                player->Procedure(bone).Apply(nullptr, local[size_t(index)]);
        }
    std::vector<anim::QsTransform> model(local.size());
    std::vector<SPoint> points;
    for (size_t b = 0; b < local.size(); ++b)
    {
        model[b] = rig.parents[b] >= 0 ? anim::Multiply(model[size_t(rig.parents[b])], local[b]) : local[b];
        points.push_back(Point(model[b].translation));
    }
    return points;
}

SPoint Minus(const SPoint& a, const SPoint& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
} // namespace

class SamplePlayerTest : public ControllerKindsTest
{
public:
    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        Put(SamplePlayerRigPath(), MakeSamplePlayerRig());
        for (const std::string& clip : SamplePlayerClipNames())
            Put(SamplePlayerClipPath(clip), MakeSamplePlayerClip(clip));
        rig = MakeSamplePlayerSkeleton();
    }
    // The level's player tree, read from its script as the level reads it.
    CPlayerBlendTreeController& Player()
    {
        std::ifstream file(std::string(build_paths::kScriptsSourceFolder) + "/" + SamplePlayerBlendTreePath());
        std::stringstream text;
        text << file.rdbuf();
        Run(("::sample_player_tree <- (function() {\n" + text.str() + "\n})()").c_str());
        auto definition = std::make_unique<CPlayerBlendTreeControllerDefinition>(DefinitionServices());
        EXPECT_TRUE(definition->Load(Eval("::sample_player_tree"), String(SamplePlayerRigPath().c_str())));
        definitions.push_back(std::move(definition));
        return Make<CPlayerBlendTreeController>(*definitions.back(), SamplePlayerRigPath());
    }
    int16_t Bone(const char* name) const { return rig.FindBone(name); }

    anim::Skeleton rig;
};

TEST_F(SamplePlayerTest, ThePlayerTreeHoldsTheRifleCrouchesAndTurns)
{
    CPlayerBlendTreeController& player = Player();
    for (uint32_t b = 0; b < CPlayerBlendTreeController::BONE_COUNT; ++b)
        EXPECT_GE(Bone(CPlayerBlendTreeController::kBoneNames[b]), 0) << CPlayerBlendTreeController::kBoneNames[b];
    EXPECT_GE(Bone("LeftShoulder"), 0) << "the left hand's layer";
    const auto& d = static_cast<const CPlayerBlendTreeControllerDefinition&>(player.GetDefinition());
    EXPECT_GE(d.GetCrouchState(), 0);
    EXPECT_EQ(d.GetDefaultMovementFlags() & 8, 8) << "a sprint";
    const CBlendTreeFSMDefinition& legs = d.GetFSMDefinition(uint32_t(d.GetLegsAnimIndex()));
    EXPECT_GE(legs.FindState(String("RotateRight")), 0);
    EXPECT_GE(legs.FindState(String("RotateLeft")), 0);
    EXPECT_TRUE(player.SetAnimationSet(String("Rifle")));
    EXPECT_STREQ(player.GetCurrentAnimationSet().GetText(), "Rifle");
    EXPECT_TRUE(player.PlayAnimation(String("fire")));
    EXPECT_TRUE(player.IsAnimationPlaying(String("fire")));
}

TEST_F(SamplePlayerTest, TheHeadIsAtTheEyesAndTheHandsAheadLowAndRight)
{
    const std::vector<SPoint> at = ModelPositions(rig, rig.referencePose);
    const SPoint eyes = at[size_t(Bone("Spine"))];
    EXPECT_NEAR(eyes.z, kSamplePlayerEyeHeight, 1e-5f);
    for (const char* bone : {"Spine1", "Neck", "Head"})
    {
        const SPoint p = at[size_t(Bone(bone))];
        EXPECT_NEAR(std::hypot(p.x - eyes.x, p.y - eyes.y, p.z - eyes.z), 0.0f, 1e-5f) << bone << " at the eyes";
    }
    for (const char* bone : {"RightHand", "LeftHand"})
    {
        const SPoint p = Minus(at[size_t(Bone(bone))], eyes);
        EXPECT_GT(p.x, 0.05f) << bone << " to the right";
        EXPECT_GT(p.y, 0.2f) << bone << " ahead";
        EXPECT_LT(p.z, -0.1f) << bone << " below the eyes";
    }
}

TEST_F(SamplePlayerTest, TheLookSwingsTheArmsAboutTheEyes)
{
    CPlayerBlendTreeController& player = Player();
    const std::vector<SPoint> still = ModelPositions(rig, rig.referencePose);
    const size_t spine = size_t(Bone("Spine")), hand = size_t(Bone("RightHand"));
    const SPoint ahead = Minus(still[hand], still[spine]);
    struct SCase
    {
        const char* name;
        float yaw, pitch;
    };
    // Looking down by the pitch (the head-to-spine factor 1 gives it all to
    // the spine); the yaw's inertia as a turn to the right leaves behind.
    for (const SCase& c : {SCase{"down", 0.0f, 0.5f}, SCase{"up", 0.0f, -0.4f}})
    {
        player.UpdateBoneRotations(c.yaw, c.pitch, 1.0f, 1.0f);
        const std::vector<SPoint> moved = ModelPositions(rig, rig.referencePose, &player);
        EXPECT_NEAR(moved[spine].z, kSamplePlayerEyeHeight, 1e-5f) << c.name << ": the eyes stay";
        const SPoint now = Minus(moved[hand], moved[spine]);
        // A turn about the model's x by -pitch: y and z turn, x stays.
        const float cs = std::cos(c.pitch), sn = std::sin(c.pitch);
        EXPECT_NEAR(now.x, ahead.x, 1e-4f) << c.name;
        EXPECT_NEAR(now.y, ahead.y * cs + ahead.z * sn, 1e-4f) << c.name;
        EXPECT_NEAR(now.z, ahead.z * cs - ahead.y * sn, 1e-4f) << c.name;
    }
}

TEST_F(SamplePlayerTest, AgainstATurnToTheRightTheArmsLagToTheLeft)
{
    CPlayerBlendTreeController& player = Player();
    const std::vector<SPoint> still = ModelPositions(rig, rig.referencePose);
    const size_t spine = size_t(Bone("Spine")), hand = size_t(Bone("RightHand"));
    // The view turning right (yaw clockwise, growing) gives a negative yaw
    // inertia.
    g_player_inertia_range.SetFloat(10.0f);
    player.UpdateInertia(0.0f, 0.0f);
    player.UpdateInertia(0.3f, 0.0f);
    ASSERT_LT(player.GetYawInertia(), 0.0f);
    player.UpdateBoneRotations(0.0f, 0.0f, 1.0f, 1.0f);
    const std::vector<SPoint> moved = ModelPositions(rig, rig.referencePose, &player);
    const SPoint before = Minus(still[hand], still[spine]), after = Minus(moved[hand], moved[spine]);
    EXPECT_LT(std::atan2(after.x, after.y), std::atan2(before.x, before.y) - 1e-3f) << "turned to the left";
    EXPECT_NEAR(after.z, before.z, 1e-4f) << "about the vertical";
}

TEST_F(SamplePlayerTest, TheCrouchLowersTheEyesToTheCrouchedPlayers)
{
    CHavokRes* res = manager.Get(CPath(SamplePlayerClipPath("crouch").c_str()));
    ASSERT_NE(res, nullptr);
    const anim::Clip* clip = res->GetSingleAnimation();
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->transformTracks, rig.GetBoneCount());
    const std::vector<anim::QsTransform> first(clip->transforms.begin(),
                                               clip->transforms.begin() + clip->transformTracks);
    EXPECT_NEAR(ModelPositions(rig, first)[size_t(Bone("Spine"))].z, 0.95f, 0.005f);
    res->Release();
}
