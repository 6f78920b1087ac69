#pragma once
// Blend trees on small chain rigs: a started script system over in-memory
// files, a fresh world (its events queue), kit assets loaded through a
// CHavokResManager, an animation system (custom animation cache) on them,
// and clips written for the rig: every bone translated to (x, 0, 0) from
// time 0 to the end, one part per duration, no skeleton (as the generated
// clips) unless asked. A recording controller collects the signals.

#include "SkeletonFixture.h"

#include "animation/AnimationSystem.h"
#include "animation/nodes/BlendTreeSignal.h"
#include "script/ScriptTestFixture.h"

#include <memory>
#include <string>
#include <vector>

class CRecordingController final : public IBlendTreeReport
{
public:
    std::vector<CBlendTreeSignal> signals;
    void ReportSignal(const CBlendTreeSignal& signal) override { signals.push_back(signal); }
};

// A clip for a rig of bones bones: one part per duration, every bone at
// (x, 0, 0); with rig, the container carries that skeleton too.
inline SKitAsset MakeRigClipAsset(int bones, const std::vector<float>& durations, float x,
                                  const anim::Skeleton* rig = nullptr)
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    if (rig != nullptr)
        container.skeletons.push_back(WriteKitSkeleton(asset, *rig));
    for (float duration : durations)
    {
        anim::Clip clip;
        clip.duration = duration;
        clip.frameCount = 2;
        clip.transformTracks = uint32_t(bones);
        clip.transforms.resize(size_t(2 * bones));
        for (anim::QsTransform& t : clip.transforms)
            t.translation = kit::Vector4(x, 0.0f, 0.0f);
        const int32_t c = WriteKitClip(asset, clip);
        anim::Binding binding;
        for (int b = 0; b < bones; ++b)
            binding.trackToBone.push_back(int16_t(b));
        container.animations.push_back(c);
        container.bindings.push_back(WriteKitBinding(asset, c, binding));
    }
    WriteKitAnimationContainer(asset, container);
    return asset;
}

class BlendTreeTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        GetResourceServices().fileSystem = m_fs.get();
        world = fixture.MakeWorld();
        services.resources = &manager;
        services.files = m_fs.get();
        services.scripts = m_system.get();
        system = std::make_unique<CAnimationSystem>(services);
        Run("::precached <- 0; ::world <- { function PrecacheAnimEvent(events) { ::precached++; } }");
        m_system->RegisterWorld(Eval("::world"));
    }
    void TearDown() override
    {
        skeletons.clear();
        system.reset();
        world.reset();
        manager.Clear();
        GetResourceServices().fileSystem = nullptr;
        ScriptTest::TearDown();
    }

    void Put(const std::string& path, const SKitAsset& asset)
    {
        std::vector<uint8_t> bytes;
        std::string reason;
        ASSERT_TRUE(WriteKitAssetBinary(asset, bytes, reason)) << reason;
        m_fs->CreateVirtualFile(CPath(path.c_str()).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
    }
    void PutText(const std::string& path, const std::string& text)
    {
        m_fs->CreateVirtualFile(String(path.c_str()), text.data(), uint32_t(text.size()));
    }
    // A skeleton of a chain rig of bones bones, owned by the fixture.
    CAnimAnimatedSkeleton& Skeleton(int bones = 3)
    {
        rig = MakeChainRig(bones);
        const std::string path = "data/rigs/rig" + std::to_string(skeletons.size());
        Put(path, MakeRigAsset(rig));
        skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(manager, String(path.c_str()), system.get()));
        return *skeletons.back();
    }
    // The clip's name (engine path) after writing it.
    String Clip(const std::string& name, int bones, const std::vector<float>& durations, float x = 0.0f,
                const anim::Skeleton* withRig = nullptr)
    {
        const std::string path = "data/anims/" + name;
        Put(path, MakeRigClipAsset(bones, durations, x, withRig));
        return String(path.c_str());
    }
    int64_t Precached() { return Eval("::precached").ToInteger(); }

    CWorldFixture fixture;
    std::unique_ptr<CWorld> world;
    CHavokResManager manager;
    SCustomAnimationServices services;
    std::unique_ptr<CAnimationSystem> system;
    anim::Skeleton rig;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> skeletons;
};
