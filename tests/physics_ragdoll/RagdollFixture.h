#pragma once
// A physics world with a floor, kit assets as in-memory files, and
// skinned-mesh fakes that own a pose of the asset's rig and get ragdolls
// built from those assets.

#include "FakeSkinnedMesh.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/PhysicsConversions.h"
#include "physics/PhysicsFixture.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetFile.h"
#include "physics/asset/KitAssetRagdoll.h"
#include "physics/asset/KitAssetShapes.h"
#include "physics/asset/KitAssetSystems.h"
#include "physics/ragdoll/Ragdoll.h"
#include "physics/ragdoll/RagdollInstance.h"
#include "platform/anim/Pose.h"
#include "platform/anim/RagdollInstance.h"
#include "platform/physics/Shapes.h"
#include "resources/ResourceServices.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "world/WorldSkinnedMesh.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A ragdoll skeleton of `bones` bones in a chain with one ball body on bone
// 0, and no mappers.
inline SKitAsset ChainRagdollAsset(uint32_t bones)
{
    SKitAsset asset;
    CKitShapeWriter writer(asset);
    anim::Skeleton skeleton;
    skeleton.name = "chain";
    for (uint32_t b = 0; b < bones; ++b)
        skeleton.AddBone("b" + std::to_string(b), int16_t(b) - 1);
    const int32_t skeletonIndex = WriteKitSkeleton(asset, skeleton);
    kit::Shape* ball = kit::SphereShape::Create(0.2f);
    kit::BodyDesc desc;
    desc.name = "b0";
    desc.shape = ball;
    desc.position = {0, 0, 1};
    const int32_t body = WriteKitBody(asset, writer, desc);
    ball->RemoveReference();
    const int32_t system = WriteKitSystem(asset, {-1, "chain", {body}, {}, 0, true});
    WriteKitPhysicsData(asset, {-1, {system}});
    std::vector<int16_t> map(bones, -1);
    map[0] = 0;
    WriteKitRagdollInstance(asset, {-1, {body}, {}, skeletonIndex, map});
    return asset;
}

class RagdollFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetResourceServices().fileSystem = &fileSystem;
        physics = std::make_unique<SPhysicsFixture>();
    }
    void TearDown() override
    {
        meshes.clear();
        physics.reset();
        manager.Clear();
        GetResourceServices().fileSystem = nullptr;
    }

    void Put(const char* path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        fileSystem.CreateVirtualFile(CPath(path).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    // The three-bone fixture ("pelvis", "spine", "head") under its path.
    CHavokRes* ThreeBones()
    {
        Put("data/characters/dummy", MakeRagdollAsset());
        return manager.Get(CPath("data/characters/dummy"));
    }
    // A fake skinned mesh of the asset's rig on an attached test entity.
    CFakeSkinnedMesh& Mesh(CHavokRes& res)
    {
        CTestEntity* entity = physics->Entity(int32_t(meshes.size()) + 1);
        meshes.push_back(std::make_unique<CFakeSkinnedMesh>(*entity, *res.GetSkeleton()));
        return *meshes.back();
    }
    std::unique_ptr<CRagdoll> Build(CHavokRes& res, CFakeSkinnedMesh* mesh)
    {
        return std::make_unique<CRagdoll>(World(), res, res.GetSkeleton(), mesh);
    }
    CPhysicsWorld& World() { return physics->Physics(); }
    void Flush() { World().FlushDeferred(); }

    CFileSystem fileSystem{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager manager;
    std::unique_ptr<SPhysicsFixture> physics;
    std::vector<std::unique_ptr<CFakeSkinnedMesh>> meshes;
};

// A ragdoll of the three-bone fixture for a fake mesh, its instance 0 in
// the world.
class ThreeBoneRagdollTest : public RagdollFixture
{
protected:
    void SetUp() override
    {
        RagdollFixture::SetUp();
        res = ThreeBones();
        mesh = &Mesh(*res);
        ragdoll = Build(*res, mesh);
        ragdoll->AddInstanceToWorld(0);
        Flush();
    }
    void TearDown() override
    {
        ragdoll.reset();
        RagdollFixture::TearDown();
    }
    CRagdollInstance& First() { return ragdoll->GetInstance(0); }
    kit::RigidBody& Body(int32_t bone) { return *ragdoll->GetBoneRigidBody(bone); }

    CHavokRes* res = nullptr;
    CFakeSkinnedMesh* mesh = nullptr;
    std::unique_ptr<CRagdoll> ragdoll;
};
