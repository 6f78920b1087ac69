#pragma once
// Animation resources for the tests: a one-bone rig with one clip per part
// (each of the given duration, two samples, a reference frame moving 1 m/s
// along x), written as ".hkt" in-memory files of a file system the resource
// services reach, and loaded through a CHavokResManager.

#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "resources/ResourceServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

inline SKitAsset MakePartsAsset(const std::vector<float>& durations)
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "rig";
    rig.AddBone("root", -1);
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    for (float duration : durations)
    {
        anim::Clip clip;
        clip.duration = duration;
        clip.frameCount = 2;
        clip.transformTracks = 1;
        clip.transforms.resize(2);
        clip.referenceFrame.resize(2);
        clip.referenceFrame[1].translation.x = duration;
        const int32_t c = WriteKitClip(asset, clip);
        anim::Binding binding;
        binding.trackToBone = {0};
        container.animations.push_back(c);
        container.bindings.push_back(WriteKitBinding(asset, c, binding));
    }
    WriteKitAnimationContainer(asset, container);
    return asset;
}

class AnimationAssetsTest : public ::testing::Test
{
protected:
    void SetUp() override { GetResourceServices().fileSystem = &fileSystem; }
    void TearDown() override { GetResourceServices().fileSystem = nullptr; }

    // The asset as the file of path (engine path without ".hkt").
    void Put(const char* path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        fileSystem.CreateVirtualFile(CPath(path).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    CHavokRes* Parts(const std::vector<float>& durations)
    {
        static int counter = 0;
        const std::string path = "data/animations/parts" + std::to_string(++counter);
        Put(path.c_str(), MakePartsAsset(durations));
        CHavokRes* res = manager.Get(CPath(path.c_str()));
        EXPECT_NE(res, nullptr);
        return res;
    }

    CFileSystem fileSystem{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager manager;
};
