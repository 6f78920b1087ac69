// The sample weapon as tools/animgen writes it, held by the sample player:
// the weapon tree the level gives it loads over its rig as the weapon kind
// and rests in "idle"; when the player's arms enter their "fire" or
// "reload" the weapon plays its own, telling its agent, and goes back to
// the rest when it ends. The hand's grip holds the weapon ahead, low and
// right of the eyes, pointing ahead; its clips start and end at rest.
#include "ControllerKindsFixture.h"

#include "animation/controllers/PlayerBlendTreeController.h"
#include "animation/controllers/WeaponBlendTreeController.h"
#include "console/definitions/RendererVars.h"
#include "physics/HavokRes.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/AnimationContainer.h"
#include "platform/anim/Clip.h"
#include "support/BuildPaths.h"
#include "tools/animgen/SamplePlayer.h"
#include "tools/animgen/SampleWeapon.h"
#include "tools/animgen/SkinnedBoxes.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{
// Model-space transforms of a rig's pose.
std::vector<anim::QsTransform> ModelPose(const anim::Skeleton& rig, const std::vector<anim::QsTransform>& local)
{
    std::vector<anim::QsTransform> model(local.size());
    for (size_t b = 0; b < local.size(); ++b)
        model[b] = rig.parents[b] >= 0 ? anim::Multiply(model[size_t(rig.parents[b])], local[b]) : local[b];
    return model;
}
} // namespace

class SampleWeaponTest : public ControllerKindsTest
{
public:
    static constexpr int32_t kWeapon = 42;

    void SetUp() override
    {
        ControllerKindsTest::SetUp();
        Put(SamplePlayerRigPath(), MakeSamplePlayerRig());
        for (const std::string& clip : SamplePlayerClipNames())
            Put(SamplePlayerClipPath(clip), MakeSamplePlayerClip(clip));
        Put(SampleWeaponRigPath(), MakeSampleWeaponRig());
        for (const std::string& clip : SampleWeaponClipNames())
            Put(SampleWeaponClipPath(clip), MakeSampleWeaponClip(clip));
    }
    // The tree of the level's script file, loaded by a definition of kind
    // TDefinition over the rig, and a controller of it.
    template <class TDefinition, class TController>
    TController& FromScript(const std::string& file, const std::string& rigPath)
    {
        std::ifstream in(std::string(build_paths::kScriptsSourceFolder) + "/" + file);
        std::stringstream text;
        text << in.rdbuf();
        Run(("::tree <- (function() {\n" + text.str() + "\n})()").c_str());
        auto definition = std::make_unique<TDefinition>(DefinitionServices());
        EXPECT_TRUE(definition->Load(Eval("::tree"), String(rigPath.c_str())));
        definitions.push_back(std::move(definition));
        return Make<TController>(*definitions.back(), rigPath);
    }
    // Steps the skeleton until the controller no longer plays name (at most
    // two seconds); whether it stopped.
    static bool PlayOut(CBlendTreeController& c, const char* name)
    {
        for (int frame = 0; frame < 40 && c.IsAnimationPlaying(String(name)); ++frame)
            c.GetSkeleton()->Step(0.05f);
        return !c.IsAnimationPlaying(String(name));
    }
    const anim::Clip& WeaponClip(const std::string& name)
    {
        CHavokRes* res = manager.Get(CPath(SampleWeaponClipPath(name).c_str()));
        EXPECT_NE(res, nullptr);
        held.push_back(res);
        return *res->GetSingleAnimation();
    }
    void TearDown() override
    {
        for (CHavokRes* res : held)
            res->Release();
        ControllerKindsTest::TearDown();
    }
    std::vector<CHavokRes*> held;
};

TEST_F(SampleWeaponTest, TheArmsFireAndReloadTheWeaponInStep)
{
    auto& player = FromScript<CPlayerBlendTreeControllerDefinition, CPlayerBlendTreeController>(
        SamplePlayerBlendTreePath(), SamplePlayerRigPath());
    auto& weapon = FromScript<CWeaponBlendTreeControllerDefinition, CWeaponBlendTreeController>(
        SampleWeaponBlendTreePath(), SampleWeaponRigPath());
    ASSERT_NE(weapon.GetMainFsm(), nullptr);
    behaviour.weapon = kWeapon;
    behaviour.controllers[kWeapon] = &weapon;
    ASSERT_TRUE(player.SetAnimationSet(String("Rifle")));
    EXPECT_TRUE(weapon.IsAnimationPlaying(String("idle")));

    for (const char* action : {"fire", "reload"})
    {
        SCOPED_TRACE(action);
        ASSERT_TRUE(player.PlayAnimation(String(action)));
        EXPECT_TRUE(weapon.IsAnimationPlaying(String(action))) << "the weapon follows the arms";
        EXPECT_TRUE(PlayOut(weapon, action));
        EXPECT_TRUE(weapon.IsAnimationPlaying(String("idle"))) << "back at rest";
        EXPECT_TRUE(PlayOut(player, action));
    }
    const std::string owner = std::to_string(kOwner);
    EXPECT_EQ(AgentEvents(), (std::vector<std::string>{owner + " 19 WeaponFire", owner + " 19 WeaponReload"}));
}

TEST_F(SampleWeaponTest, TheGripHoldsTheWeaponAheadLowAndRightPointingAhead)
{
    const anim::Skeleton player = MakeSamplePlayerSkeleton();
    CHavokRes* res = manager.Get(CPath(SamplePlayerRigPath().c_str()));
    ASSERT_NE(res, nullptr);
    held.push_back(res);
    ASSERT_EQ(res->GetNumAttachments(), 1u);
    const anim::BoneAttachment& grip = *res->GetAttachment(0);
    EXPECT_EQ(grip.name, kSamplePlayerWeaponAttachment);
    ASSERT_EQ(grip.bone, player.FindBone("RightHand"));

    const std::vector<anim::QsTransform> body = ModelPose(player, player.referencePose);
    const anim::QsTransform inHand =
        anim::Multiply(body[size_t(grip.bone)], anim::QsTransform::FromMatrix(grip.boneFromAttachment));
    const kit::Vector4 eyes = body[size_t(player.FindBone("Spine"))].translation;
    const anim::Skeleton weapon = MakeSampleWeaponSkeleton();
    const std::vector<anim::QsTransform> parts = ModelPose(weapon, weapon.referencePose);
    for (const char* bone : {"Grip", "Receiver", "Muzzle"})
    {
        const kit::Vector4 at = anim::Multiply(inHand, parts[size_t(weapon.FindBone(bone))]).translation;
        EXPECT_GT(at.x - eyes.x, 0.1f) << bone << " to the right";
        EXPECT_GT(at.y - eyes.y, 0.2f) << bone << " ahead";
        EXPECT_LT(at.z - eyes.z, 0.0f) << bone << " below the eyes";
    }
    // The player sees the whole rifle, the grip and the magazine under it
    // as well as the barrel: every corner of its boxes lies inside the
    // first-person view (the weapon's vertical field of view, at 4:3, the
    // narrowest screen the game offers), and right of the crosshair.
    const float up = std::tan(0.5f * float(r_weapon_fov.GetInt()) * 3.14159265f / 180.0f);
    const float side = up * 4.0f / 3.0f;
    // Held for the whole test: the handguard found below points into it.
    const std::vector<SBoneBox> boxes = MakeSampleWeaponBoxes();
    for (const SBoneBox& box : boxes)
        for (int corner = 0; corner < 8; ++corner)
        {
            // At rest the boxes' model space is the grip's frame turned as
            // the body's.
            anim::QsTransform point;
            point.translation = {(corner & 1) ? box.hi[0] : box.lo[0], (corner & 2) ? box.hi[1] : box.lo[1],
                                 (corner & 4) ? box.hi[2] : box.lo[2], 0.0f};
            const kit::Vector4 at = anim::Multiply(inHand, point).translation;
            const float x = at.x - eyes.x, y = at.y - eyes.y, z = at.z - eyes.z;
            SCOPED_TRACE(::testing::Message() << weapon.boneNames[box.bone] << " box corner " << corner);
            ASSERT_GT(y, 0.05f);
            EXPECT_LE(std::fabs(z) / y, up);
            EXPECT_LE(x / y, side);
            EXPECT_GT(x / y, 0.1f);
        }
    // The left hand holds the fore-end: its cube (the leaf's box, the
    // skinned boxes' half-width about it) reaches the handguard (the
    // lowest box ahead of the magazine) from below and the left, within
    // its length; the forearm comes into view from below the lower edge.
    const SBoneBox* handguard = nullptr;
    for (const SBoneBox& box : boxes)
        if (box.lo[1] >= 0.25f && (handguard == nullptr || box.lo[2] < handguard->lo[2]))
            handguard = &box;
    ASSERT_NE(handguard, nullptr);
    const auto inEyes = [&](float x, float y, float z) {
        anim::QsTransform point;
        point.translation = {x, y, z, 0.0f};
        const kit::Vector4 at = anim::Multiply(inHand, point).translation;
        return kit::Vector4{at.x - eyes.x, at.y - eyes.y, at.z - eyes.z, 0.0f};
    };
    const kit::Vector4 guardLo = inEyes(handguard->lo[0], handguard->lo[1], handguard->lo[2]);
    const kit::Vector4 guardHi = inEyes(handguard->hi[0], handguard->hi[1], handguard->hi[2]);
    constexpr float kHalf = 0.05f;
    const kit::Vector4 hand = body[size_t(player.FindBone("LeftHand"))].translation;
    const float hx = hand.x - eyes.x, hy = hand.y - eyes.y, hz = hand.z - eyes.z;
    EXPECT_GT(hy, guardLo.y);
    EXPECT_LT(hy, guardHi.y);
    EXPECT_LT(hx, guardLo.x) << "left of it";
    EXPECT_GE(hx + kHalf, guardLo.x) << "touching its side";
    EXPECT_LT(hz, guardLo.z) << "under it";
    EXPECT_GE(hz + kHalf, guardLo.z) << "touching its underside";
    const kit::Vector4 elbow = body[size_t(player.FindBone("LeftShoulder"))].translation;
    EXPECT_GT(std::fabs(elbow.z - eyes.z + kHalf) / (elbow.y - eyes.y - kHalf), up) << "the forearm's end out of view";

    // At rest the weapon stands in the body's frame: the barrel points ahead.
    const kit::Vector4 grip0 = anim::Multiply(inHand, parts[0]).translation;
    const kit::Vector4 muzzle = anim::Multiply(inHand, parts[size_t(weapon.FindBone("Muzzle"))]).translation;
    EXPECT_NEAR(muzzle.x - grip0.x, 0.0f, 1e-4f);
    EXPECT_GT(muzzle.y - grip0.y, 0.5f);
}

TEST_F(SampleWeaponTest, ItsClipsLeaveTheRestAndComeBack)
{
    const anim::Skeleton rig = MakeSampleWeaponSkeleton();
    struct SCase
    {
        const char* clip;
        const char* bone;
        float peak; // the bone's largest move from rest (m)
    };
    for (const SCase& c : {SCase{"idle", "Grip", 0.0f}, SCase{"fire", "Barrel", kSampleWeaponRecoil},
                           SCase{"reload", "Magazine", kSampleWeaponMagazineDrop}})
    {
        SCOPED_TRACE(c.clip);
        const anim::Clip& clip = WeaponClip(c.clip);
        ASSERT_EQ(clip.transformTracks, rig.GetBoneCount());
        const size_t bone = size_t(rig.FindBone(c.bone));
        const kit::Vector4 rest = rig.referencePose[bone].translation;
        float largest = 0.0f;
        for (uint32_t f = 0; f < clip.frameCount; ++f)
        {
            const kit::Vector4 p = clip.transforms[size_t(f) * clip.transformTracks + bone].translation;
            const float moved = std::hypot(p.x - rest.x, p.y - rest.y, p.z - rest.z);
            largest = std::fmax(largest, moved);
            if (f == 0 || f + 1 == clip.frameCount)
            {
                EXPECT_NEAR(moved, 0.0f, 1e-4f) << "frame " << f << " at rest";
            }
        }
        EXPECT_NEAR(largest, c.peak, 0.01f);
    }
}
