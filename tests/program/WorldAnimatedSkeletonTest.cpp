// The animated skeletons the program makes for physics systems: a rig that
// loads gives a skeleton over its bones; one that does not gives none.
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "program/AnimNodesScriptAdapter.h"
#include "program/AnimatedSkeletonFactory.h"
#include "resources/ResourceServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{
constexpr const char* kHingeRig = "data/systems/hinge/hinge";

// A door on a hinge: a frame bone and the leaf 0.5 m beside it, with a
// handle point on the leaf.
SKitAsset HingeRig()
{
    // The container collects what WriteKitSkeleton and WriteKitAttachment return, so it is written
    // after both.
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "hinge";
    anim::QsTransform side;
    side.translation = kit::Vector4(0.5f, 0.0f, 0.0f);
    rig.AddBone("Frame", -1);
    // Parent 0 is Frame, which has no offset of its own, so Leaf's x in model space is 0 + 0.5 =
    // 0.5, the value the pose test expects.
    rig.AddBone("Leaf", 0, side);
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    anim::BoneAttachment handle;
    handle.name = "Handle";
    // The attachment finds its rig by name and its bone by index; 1 is Leaf, the second bone
    // added.
    handle.skeletonName = rig.name;
    handle.bone = 1;
    container.attachments.push_back(WriteKitAttachment(asset, handle));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

class ProgramAnimatedSkeletons : public testing::Test
{
protected:
    ProgramAnimatedSkeletons()
    {
        // The global services record keeps a plain pointer to this fixture's member, so the
        // destructor has to clear it before the next test builds its own file system.
        GetResourceServices().fileSystem = &files;
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_TRUE(WriteKitAssetBinary(HingeRig(), bytes, reason)) << reason;
        // The rig exists only as a virtual file. The extension is added here, while the tests pass
        // the factory the path without it.
        files.CreateVirtualFile(CPath(String(kHingeRig)).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    ~ProgramAnimatedSkeletons() override { GetResourceServices().fileSystem = nullptr; }

    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    // The factory is built from the asset manager, so it is declared after it and destroyed before
    // it.
    CAnimatedSkeletonFactory factory{assets};
};

TEST_F(ProgramAnimatedSkeletons, ARigThatLoadsGivesItsBonesPoseAndAnimationObject)
{
    // The caller owns the returned skeleton. As a local of the test body it is destroyed before
    // the fixture's factory, assets and files.
    std::unique_ptr<IWorldAnimatedSkeleton> skeleton(factory.NewAnimatedSkeleton(String(kHingeRig)));
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(factory.GetAnimatedCreatedCount(), 1u);
    ASSERT_EQ(skeleton->GetBoneCount(), 2u);
    EXPECT_STREQ(skeleton->GetBoneName(0).GetText(), "Frame");
    EXPECT_STREQ(skeleton->GetBoneName(1).GetText(), "Leaf");
    // Index 2 is one past the last bone and gives an empty name.
    EXPECT_STREQ(skeleton->GetBoneName(2).GetText(), "");

    // One pose refresh, as the physics system's binding runs it.
    skeleton->Step(1e-05f);
    skeleton->ApplyTransformProcedures();
    skeleton->ApplyConstraints();
    skeleton->UpdateAttachmentTransforms();
    Vec3 position;
    Quaternion rotation;
    skeleton->GetBoneModelTransform(1, position, rotation);
    EXPECT_NEAR(position.x, 0.5f, 1e-5f);
    // Outside the rig (also past int32_t's range): zeros, never read.
    for (uint32_t bone : {2u, 0x80000000u, 0xFFFFFFFFu})
    {
        // The position is refilled with ones on each pass, so a call that left it untouched would
        // fail the check for zero.
        position = Vec3(1.0f, 1.0f, 1.0f);
        skeleton->GetBoneModelTransform(bone, position, rotation);
        EXPECT_EQ(position.x, 0.0f) << bone;
    }

    skeleton->SetAgentId(200000);
    CAnimAnimatedSkeleton* animation = AsAnimAnimatedSkeleton(skeleton->GetAnimatedSkeleton());
    ASSERT_NE(animation, nullptr);
    // The id was set through the world skeleton and is read back from the animation object, which
    // shows that the call is passed on.
    EXPECT_EQ(animation->GetOwnerAgentId(), 200000);
    EXPECT_STREQ(animation->GetPath().GetText(), kHingeRig);

    // The scripts' handle of it is the animation object's.
    CAnimNodesScriptAdapter scriptNodes(assets, [] { return nullptr; });
    EXPECT_EQ(scriptNodes.GetWorldSkeleton(*skeleton), CAnimNodesScriptAdapter::HandleOf(animation));
}

TEST_F(ProgramAnimatedSkeletons, AttachmentsHaveNoWorldPoseOutsideAWorld)
{
    std::unique_ptr<IWorldAnimatedSkeleton> skeleton(factory.NewAnimatedSkeleton(String(kHingeRig)));
    ASSERT_NE(skeleton, nullptr);
    // The sevens are a marker: the check after the loop shows that failed lookups leave the
    // caller's position as it was.
    Vec3 position(7.0f, 7.0f, 7.0f);
    Quaternion rotation;
    // An attachment of the rig, a bone of the rig and a name that is neither all get the same
    // answers here.
    for (const char* name : {"Handle", "Leaf", "NoSuchPoint"})
    {
        EXPECT_FALSE(skeleton->GetAttachmentGlobalPosition(String(name), position)) << name;
        EXPECT_FALSE(skeleton->GetAttachmentGlobalOrientation(String(name), rotation)) << name;
        EXPECT_EQ(skeleton->GetAttachmentNode(String(name)), 0xFFFFFFFFu) << name;
    }
    EXPECT_EQ(position.x, 7.0f);
}

TEST_F(ProgramAnimatedSkeletons, ARigThatDoesNotLoadGivesNone)
{
    const char broken[] = "not a kit asset";
    // sizeof counts the terminating zero too, so the file holds 16 bytes.
    files.CreateVirtualFile(String("data/systems/broken/broken.hkt"), broken, sizeof(broken));
    // The three paths cover a file that is not there, a file whose content is no asset, and an
    // empty path.
    for (const char* path : {"data/systems/missing/missing", "data/systems/broken/broken", ""})
        EXPECT_EQ(factory.NewAnimatedSkeleton(String(path)), nullptr) << path;
    // Failed requests do not count as created skeletons.
    EXPECT_EQ(factory.GetAnimatedCreatedCount(), 0u);
}
} // namespace
