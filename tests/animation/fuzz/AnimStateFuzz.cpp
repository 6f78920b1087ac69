// Arbitrary bytes as a "bindata" entry: the store reads them, then every
// entry (the first 16) loads into a fresh running controller. Before that
// the hashes are made right wherever the image's tables can be walked, so
// damaged records reach the block readers instead of stopping at a hash.
// Whatever the input: no access outside it, and a refused state leaves the
// skeleton's saved bytes as they were.

#include "animation/AnimStateStore.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "core/MessageSink.h"
#include "core/MurmurHash2.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetFile.h"
#include "resources/ResourceServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
class CQuiet final : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

constexpr int kBones = 3;

// A chain rig, or one clip of it (every bone at (x, 0, 0)).
std::vector<uint8_t> KitFile(bool rig, float duration)
{
    SKitAsset asset;
    SKitAnimationContainerRecord container;
    if (rig)
    {
        anim::Skeleton skeleton;
        skeleton.name = "chain";
        for (int b = 0; b < kBones; ++b)
            skeleton.AddBone("b" + std::to_string(b), int16_t(b - 1));
        container.skeletons.push_back(WriteKitSkeleton(asset, skeleton));
    }
    else
    {
        anim::Clip clip;
        clip.duration = duration;
        clip.frameCount = 2;
        clip.transformTracks = kBones;
        clip.transforms.resize(2 * kBones);
        const int32_t c = WriteKitClip(asset, clip);
        anim::Binding binding;
        for (int b = 0; b < kBones; ++b)
            binding.trackToBone.push_back(int16_t(b));
        container.animations.push_back(c);
        container.bindings.push_back(WriteKitBinding(asset, c, binding));
    }
    WriteKitAnimationContainer(asset, container);
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!WriteKitAssetBinary(asset, bytes, reason))
        std::abort();
    return bytes;
}

// Root machine over idle and walk (looping), aim (one-shot) and a
// master-weight blend, the two custom slots, two parameters and a private
// value.
class CFuzzKind final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;

    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&) override
    {
        if (GetPrototypeSkeleton() == nullptr)
            return false;
        auto* select = new CAnimNodeSelectDefinition();
        SetRoot(select);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *select, 0, true);
        SAnimationOptions looping;
        looping.loop = true;
        fsm->AddState(String("idle"), CreateAnimationNode(String("idle"), looping, TakeNamedIndex()), nullptr);
        fsm->AddState(String("walk"), CreateAnimationNode(String("walk"), looping, TakeNamedIndex()), nullptr);
        fsm->AddState(String("aim"), CreateAnimationNode(String("aim"), SAnimationOptions(), TakeNamedIndex()),
                      nullptr);
        auto* blend = new CAnimNodeBlendDefinition();
        blend->SetIndex(TakeNamedIndex());
        for (const char* leaf : {"idle", "walk"})
        {
            CAnimNodeDefinition* child = CreateAnimationNode(String(leaf), looping, blend->GetIndex());
            child->SetMasterWeightRemapped(0, 0.0f, 5.0f, 10.0f);
            blend->AddChild(child);
        }
        fsm->AddState(String("moving"), blend, nullptr);
        for (uint32_t s = 1; s < fsm->GetStateCount(); ++s)
            fsm->AddTransition(0, s, CBlendTreeSignal(EAnimationEvents::PLAY, fsm->GetState(s).GetName()), 0.2f,
                               nullptr);
        SpawnCustomAnimationSlot(*fsm, m_customSlotStates);
        AddParameter(PARAMETER_SCALAR, 1.0f, nullptr);
        AddParameter(PARAMETER_POINT, 2.0f, nullptr);
        AddPrivateValue(0.25f, String("p"));
        return true;
    }
};

struct SEnvironment
{
    CQuiet quiet;
    std::unique_ptr<CFileSystem> files;
    CHavokResManager manager;
    std::unique_ptr<CAnimationSystem> system;
    std::unique_ptr<CFuzzKind> kind;

    SEnvironment()
    {
        SetMessageSink(&quiet);
        files = std::make_unique<CFileSystem>(String(std::filesystem::temp_directory_path().c_str()));
        GetResourceServices().fileSystem = files.get();
        const std::vector<uint8_t> rig = KitFile(true, 0.0f);
        files->CreateVirtualFile(String("rig.hkt"), rig.data(), uint32_t(rig.size()));
        const float durations[] = {1.0f, 1.5f, 2.0f};
        const char* clips[] = {"idle.hkt", "walk.hkt", "aim.hkt"};
        for (int i = 0; i < 3; ++i)
        {
            const std::vector<uint8_t> clip = KitFile(false, durations[i]);
            files->CreateVirtualFile(String(clips[i]), clip.data(), uint32_t(clip.size()));
        }
        SCustomAnimationServices services;
        services.resources = &manager;
        services.files = files.get();
        system = std::make_unique<CAnimationSystem>(services);
        CBlendTreeControllerDefinition::SServices definition;
        definition.assets = &manager;
        definition.system = system.get();
        definition.nodes.loading = services;
        kind = std::make_unique<CFuzzKind>(definition);
        if (!kind->Load(CScriptObject(), String("rig")))
            std::abort();
    }
};

// A skeleton and a controller away from their defaults.
struct SRunning
{
    std::unique_ptr<CAnimAnimatedSkeleton> skeleton;
    std::unique_ptr<CBlendTreeController> controller;

    explicit SRunning(SEnvironment& environment)
    {
        skeleton = std::make_unique<CAnimAnimatedSkeleton>(environment.manager, String("rig"), environment.system.get());
        controller = std::make_unique<CBlendTreeController>(5, *environment.kind, *environment.system);
        if (!controller->Init(*skeleton, 5))
            std::abort();
        skeleton->SetBlendTreeMasterWeightsCount(2);
        skeleton->SetBlendTreeMasterWeight(0, 3.0f);
        controller->PlayAnimation(String("moving"));
        controller->SetParameter(0, 2.0f);
        controller->SetSpeed(1.25f);
        controller->PlayCustomAnimationFile(String("aim"), 0.2f, false, false);
        skeleton->Step(0.05f);
    }
    ~SRunning()
    {
        controller.reset();
        skeleton.reset();
    }
};

std::vector<uint8_t> Saved(const CAnimAnimatedSkeleton& skeleton)
{
    BinarySerialization::CMemoryWriter writer;
    skeleton.SaveAnimationState(writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

uint32_t Get(const std::vector<uint8_t>& bytes, size_t at, size_t n)
{
    uint32_t value = 0;
    for (size_t b = 0; b < n; ++b)
        value |= uint32_t(bytes[at + b]) << (8 * b);
    return value;
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (size_t b = 0; b < 4; ++b)
        bytes[at + b] = uint8_t(value >> (8 * b));
}

// Right hashes wherever the tables can be walked; the image as it is
// elsewhere.
void Rehash(std::vector<uint8_t>& image)
{
    size_t at = 4;
    if (image.size() < at + 2)
        return;
    const uint32_t names = Get(image, 2, 2);
    for (uint32_t i = 0; i < names; ++i)
    {
        if (image.size() < at + 2)
            return;
        at += 2 + Get(image, at, 2);
    }
    if (image.size() < at + 2)
        return;
    const uint32_t entries = Get(image, at, 2);
    const size_t table = at + 2;
    const size_t dataAt = table + size_t(entries) * 16 + 4;
    if (image.size() < dataAt)
        return;
    const uint32_t length = Get(image, dataAt - 4, 4);
    if (image.size() < dataAt + size_t(length) + 4)
        return;
    const uint8_t* data = image.data() + dataAt;
    for (uint32_t i = 0; i < entries; ++i)
    {
        const size_t entry = table + size_t(i) * 16;
        const uint64_t offset = Get(image, entry + 4, 4);
        const uint64_t size = Get(image, entry + 8, 4);
        if (offset + size <= length)
            Put(image, entry + 12,
                MurmurHash2(size > 0 ? data + offset : nullptr, int32_t(size), CAnimStateStore::kStateSeed));
    }
    Put(image, dataAt + length, MurmurHash2(length > 0 ? data : nullptr, int32_t(length), CAnimStateStore::kDataSeed));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One environment for the whole run, as the harness gives no teardown
    // hook; each input gets a fresh controller.
    static SEnvironment environment;
    std::vector<uint8_t> image(data, data + size);
    Rehash(image);

    // The input itself as the reader sees it (exactly its bytes).
    std::unique_ptr<uint8_t[]> exact(new uint8_t[image.size() + 1]);
    if (!image.empty())
        std::memcpy(exact.get(), image.data(), image.size());
    CAnimStateStore store;
    BinarySerialization::CRangeReader reader(exact.get(), image.size());
    store.ReadFrom(reader);

    SRunning running(environment);
    const std::vector<CAnimStateStore::SEntry> entries = store.GetEntries();
    for (size_t i = 0; i < entries.size() && i < 16; ++i)
    {
        const std::vector<uint8_t> before = Saved(*running.skeleton);
        if (!store.Load(entries[i].agentId, *running.skeleton) && Saved(*running.skeleton) != before)
            std::abort();
    }
    return 0;
}
