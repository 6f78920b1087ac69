#pragma once
// Animated skeletons over small rigs written as in-memory kit assets, in a
// fresh world: a chain rig (each bone one unit up its parent's z, turned a
// little about x), optional named attachment points and float slots, and a
// clip whose reference frame moves and turns; counting procedures and
// nodes for the bookkeeping.

#include "AnimationAssets.h"

#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "physics/PhysicsConversions.h"
#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/Pose.h"
#include "platform/anim/AnimMath.h"
#include "support/WorldFakes.h"
#include "world/WorldTestFixture.h"

#include <memory>
#include <string>
#include <vector>

struct SRigPoint
{
    std::string name;
    int16_t bone;
    kit::Matrix4 boneFromPoint;
};

// Bones "b0", "b1", ... in a chain.
inline anim::Skeleton MakeChainRig(int bones, float turn = 0.1f)
{
    anim::Skeleton rig;
    rig.name = "chain";
    for (int b = 0; b < bones; ++b)
    {
        anim::QsTransform local;
        local.translation = kit::Vector4(0.0f, 0.0f, b == 0 ? 0.0f : 1.0f);
        local.rotation = anim::AxisAngle(kit::Vector4(1.0f, 0.0f, 0.0f), turn);
        rig.AddBone("b" + std::to_string(b), int16_t(b - 1), local);
    }
    return rig;
}

inline SKitAsset MakeRigAsset(const anim::Skeleton& rig, const std::vector<SRigPoint>& points = {})
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    for (const SRigPoint& point : points)
    {
        anim::BoneAttachment attachment;
        attachment.name = point.name;
        attachment.skeletonName = rig.name;
        attachment.bone = point.bone;
        attachment.boneFromAttachment = point.boneFromPoint;
        container.attachments.push_back(WriteKitAttachment(asset, attachment));
    }
    WriteKitAnimationContainer(asset, container);
    return asset;
}

// A clip of one second on bone 0 of a one-track rig whose reference frame
// goes from the identity to translation (2, 0, 0) turned by angle about z.
inline std::shared_ptr<anim::Binding> MakeMotionBinding(float angle, bool withMotion = true)
{
    auto clip = std::make_shared<anim::Clip>();
    clip->duration = 1.0f;
    clip->frameCount = 2;
    clip->transformTracks = 1;
    clip->transforms.resize(2);
    if (withMotion)
    {
        clip->referenceFrame.resize(2);
        clip->referenceFrame[1].translation = kit::Vector4(2.0f, 0.0f, 0.0f);
        clip->referenceFrame[1].rotation = anim::AxisAngle(kit::Vector4(0.0f, 0.0f, 1.0f), angle);
    }
    auto binding = std::make_shared<anim::Binding>();
    binding->clip = clip;
    binding->trackToBone = {0};
    return binding;
}

// Counts its calls; deletions are counted in a shared tally so a test can
// see each procedure freed once (and ASan any second free).
struct SProcedureTally
{
    int deleted = 0;
    int updates = 0;
};

class CCountingProcedure final : public IAnimTransformProcedure
{
public:
    CCountingProcedure(SProcedureTally& tally, bool ownedElsewhere = false, bool modelSpace = false)
        : m_tally(tally), m_owned(ownedElsewhere), m_model(modelSpace)
    {
    }
    ~CCountingProcedure() override { ++m_tally.deleted; }
    bool IsOwnedElsewhere() const override { return m_owned; }
    bool IsModelSpace() const override { return m_model; }
    bool SetFloat(const char* name, float value) override { return std::string(name) == "Known"; }
    bool SetVector(const char* name, const float value[4]) override { return std::string(name) == "Known"; }
    void Update(float) override { ++m_tally.updates; }
    void Apply(CEntity*, anim::QsTransform&) override {}

private:
    SProcedureTally& m_tally;
    bool m_owned;
    bool m_model;
};

// A node that counts what the skeleton asks of it and lowers the motion
// scale to what it is given; registered with the skeleton (a transition
// node when stepped).
struct CCountingNode final : public CAnimNode
{
    CCountingNode(CAnimAnimatedSkeleton& skeleton, bool stepped) : CAnimNode(skeleton, nullptr)
    {
        if (stepped)
            skeleton.AddTransitionNode(this);
    }
    int transitions = 0;
    int weights = 0;
    int deactivations = 0;
    float motionScale = 1.0f;
    void UpdateTransitions(float) override { ++transitions; }
    void Deactivate() override { ++deactivations; }
    void UpdateWeights(float, const float*, float& scale) override
    {
        ++weights;
        scale = motionScale;
    }
};

class SkeletonTest : public AnimationAssetsTest
{
protected:
    void SetUp() override
    {
        AnimationAssetsTest::SetUp();
        world = fixture.MakeWorld();
    }
    void TearDown() override
    {
        world.reset();
        AnimationAssetsTest::TearDown();
    }
    // A skeleton of the rig (and its points) written under a fresh path.
    std::unique_ptr<CAnimAnimatedSkeleton> MakeSkeleton(const anim::Skeleton& rig,
                                                        const std::vector<SRigPoint>& points = {})
    {
        static int counter = 0;
        const std::string path = "data/rigs/rig" + std::to_string(++counter);
        Put(path.c_str(), MakeRigAsset(rig, points));
        return std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()));
    }
    CTestEntity* NewEntity(uint32_t typeFlags = TYPE_DUMMY)
    {
        auto* entity = new CTestEntity(*world, typeFlags);
        entity->AttachToWorld(*world);
        return entity;
    }
    CTransformManager& Transforms() { return world->GetTransformManager(); }

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
};

// Same rotation (q or -q).
inline void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-4f)
{
    const float dot = a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
    EXPECT_NEAR(std::fabs(dot), 1.0f, tolerance) << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z
                                                 << ") vs (" << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}
