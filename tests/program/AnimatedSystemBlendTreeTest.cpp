// The blend trees the program makes for animated physics systems: the
// factory's controller of the table's class on the system's skeleton, an
// animated-system one telling its owner when its animations start and
// end, the other kinds without that report, and tables or skeletons that
// give none.
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/controllers/AnimatedSystemBlendTreeController.h"
#include "animation/controllers/CutsceneBlendTreeController.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "program/AnimatedSkeletonFactory.h"
#include "program/AnimatedSystemBlendTree.h"
#include "resources/ResourceServices.h"
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
// Both paths carry no extension: Put appends ".hkt" when it files the asset, while the factory and
// the tables are given the bare path.
constexpr const char* kHatchRig = "data/systems/hatch/hatch";
constexpr const char* kSwing = "data/systems/hatch/swing";

// A hatch: its frame and the lid 0.5 m beside it.
SKitAsset HatchRig()
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "hatch";
    anim::QsTransform side;
    side.translation = kit::Vector4(0.5f, 0.0f, 0.0f);
    rig.AddBone("Frame", -1);
    // The second argument is the parent's index: Lid hangs from bone 0, Frame, which has no parent
    // (-1). The indices follow the order of the AddBone calls, and the clip's binding relies on
    // them.
    rig.AddBone("Lid", 0, side);
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    // The container goes in last, since it holds the values the earlier Write calls returned.
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// One second of both bones held still.
SKitAsset SwingClip()
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    anim::Clip clip;
    clip.duration = 1.0f;
    clip.frameCount = 2;
    clip.transformTracks = 2;
    // Two frames of two tracks need 2 * 2 = 4 transforms. All are left at their default, so
    // neither bone changes between the frames.
    clip.transforms.resize(4);
    const int32_t c = WriteKitClip(asset, clip);
    anim::Binding binding;
    // Track 0 drives bone 0 (Frame) and track 1 drives bone 1 (Lid), in the order HatchRig adds
    // them.
    binding.trackToBone = {0, 1};
    container.animations.push_back(c);
    container.bindings.push_back(WriteKitBinding(asset, c, binding));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// Keeps the calls in order as "on" and "off", so a test can compare the whole sequence and notice
// a repeated or missing report as well as a wrong one.
class CRecordingOwner final : public IAnimatedSystemOwner
{
public:
    void SetAnimationEnabled(bool enabled) override { calls.push_back(enabled ? "on" : "off"); }
    std::vector<std::string> calls;
};

class ProgramAnimatedSystemTrees : public testing::Test
{
protected:
    ProgramAnimatedSystemTrees()
    {
        // The constructor's body runs after the members are built, so the shared services get a
        // live file system.
        GetResourceServices().fileSystem = &files;
        Put(kHatchRig, HatchRig());
        Put(kSwing, SwingClip());
    }
    // Runs before the members are destroyed, so the shared services are not left pointing at a
    // file system that is gone.
    ~ProgramAnimatedSystemTrees() override { GetResourceServices().fileSystem = nullptr; }

    void Put(const char* path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        files.CreateVirtualFile(CPath(String(path)).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    CScriptObject Table(const std::string& text)
    {
        // The slot "table" in the root table is replaced on each call, so the object is fetched
        // right after the script has run.
        EXPECT_TRUE(recorder.Run("::table <- " + text + ";"));
        return CScriptObject::GetRootTable().GetValue("table");
    }
    // A table of class code: "rest" (the default, looping) and a one-shot
    // "swing" that stays at its end.
    CScriptObject Hatch(int code)
    {
        // Both animations play the same one-second clip. They differ only in their table fields:
        // "rest" has Loop, "swing" has none and an empty Transitions list.
        return Table("{ Class = " + std::to_string(code) + ", DefaultState = \"rest\", Animations = { rest = { "
                     "Animation = \"" + kSwing + "\", Loop = true }, swing = { Animation = \"" + kSwing +
                     "\", Transitions = [] } } }");
    }

    // Declaration order matters: animation takes the address of assets, and factory takes both, so
    // each must be built after what it uses and is destroyed before it.
    CScriptRecorder recorder;
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    CAnimationSystem animation{SCustomAnimationServices{&assets, nullptr, nullptr}};
    CAnimatedSkeletonFactory factory{assets, &animation};
    CFakeAgent agent{31};
    CRecordingOwner owner;
};
} // namespace

TEST_F(ProgramAnimatedSystemTrees, AnAnimatedSystemTellsItsOwnerWhileAnAnimationRuns)
{
    std::unique_ptr<IWorldAnimatedSkeleton> skeleton(factory.NewAnimatedSkeleton(String(kHatchRig)));
    ASSERT_NE(skeleton, nullptr);
    std::unique_ptr<IWorldAnimatedSystemBlendTree> tree(
        factory.CreateAnimatedSystemController(agent, *skeleton, Hatch(48)));
    ASSERT_NE(tree, nullptr);
    auto& controller = dynamic_cast<CAnimatedSystemBlendTree&>(*tree).GetController();
    EXPECT_NE(dynamic_cast<CAnimatedSystemBlendTreeController*>(&controller), nullptr);
    EXPECT_EQ(controller.GetOwnerId(), 31);
    // The owner is set before anything plays, so the recorder is in place for the first "on".
    tree->SetOwner(&owner);
    EXPECT_FALSE(tree->WantsUpdate()) << "the owner does not update it";
    EXPECT_FALSE(tree->HasRunningCustomAnimations());

    ASSERT_TRUE(tree->PlayAnimation(String("swing")));
    EXPECT_TRUE(tree->IsAnimationPlaying(String("swing")));
    EXPECT_TRUE(tree->HasRunningCustomAnimations());
    EXPECT_EQ(owner.calls, std::vector<std::string>{"on"});
    float length = 0.0f;
    EXPECT_TRUE(tree->GetAnimationLength(String("swing"), length));
    EXPECT_NEAR(length, 1.0f, 1e-4f);
    // The binding steps the skeleton; the one-shot plays out.
    for (int frame = 0; frame < 30; ++frame)
        skeleton->Step(0.05f);
    // Thirty steps of 0.05 s make 1.5 s, half a second more than the clip's length, so rounding in
    // the steps cannot leave the swing unfinished.
    EXPECT_FALSE(tree->HasRunningCustomAnimations());
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"on", "off"}));
    tree.reset();
    // The count covers live controllers, so the tree has to be released first; zero shows that its
    // controller went with it.
    EXPECT_EQ(animation.GetBlendTreeFactory().GetLiveControllers(), 0u);
}

TEST_F(ProgramAnimatedSystemTrees, OtherKindsPlayWithoutReportingAndBadRequestsGiveNoTree)
{
    std::unique_ptr<IWorldAnimatedSkeleton> skeleton(factory.NewAnimatedSkeleton(String(kHatchRig)));
    ASSERT_NE(skeleton, nullptr);
    std::unique_ptr<IWorldAnimatedSystemBlendTree> cutscene(
        factory.CreateAnimatedSystemController(agent, *skeleton, Hatch(2064)));
    ASSERT_NE(cutscene, nullptr);
    EXPECT_NE(dynamic_cast<CCutsceneBlendTreeController*>(&dynamic_cast<CAnimatedSystemBlendTree&>(*cutscene).GetController()),
              nullptr);
    cutscene->SetOwner(&owner);
    EXPECT_TRUE(cutscene->WantsUpdate());
    ASSERT_TRUE(cutscene->PlayAnimation(String("swing")));
    // PlayAnimation has just accepted the swing, yet this stays false: for a cutscene controller
    // the query does not tell whether a clip plays.
    EXPECT_FALSE(cutscene->HasRunningCustomAnimations());
    EXPECT_TRUE(owner.calls.empty());
    cutscene.reset();

    // A table no class builds, and a factory without an animation system.
    EXPECT_EQ(factory.CreateAnimatedSystemController(agent, *skeleton, Table("{ Class = 48 }")), nullptr);
    CAnimatedSkeletonFactory bare(assets);
    // The same table and rig give a tree in the test above, so the missing animation system is
    // what makes this null.
    EXPECT_EQ(bare.CreateAnimatedSystemController(agent, *skeleton, Hatch(48)), nullptr);
    // A skeleton that is not the program's.
    CScriptedSkeleton foreign;
    EXPECT_EQ(factory.CreateAnimatedSystemController(agent, foreign, Hatch(48)), nullptr);
}
