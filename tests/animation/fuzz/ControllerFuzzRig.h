#pragma once
// What the fuzz targets of saved blend-tree controller states share: a
// chain rig of three bones with three clips in virtual files, one
// code-built tree (a root machine over idle and walk (looping), aim
// (one-shot) and a master-weight blend, the two custom slots, two
// parameters and a private value) read into any kind's definition, and a
// running controller of any kind on a fresh skeleton, away from its
// defaults. One environment serves a whole run (the harness has no
// teardown hook); each input gets a fresh controller.

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/blendtree/BlendTreeControllerDefinition.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetFile.h"
#include "resources/ResourceServices.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace controller_fuzz
{
class CQuiet final : public IMessageSink
{
public:
    void OnMessage(const char*) override {}
};

constexpr int kBones = 3;

// A chain rig, or one clip of it (every bone at (x, 0, 0)).
inline std::vector<uint8_t> KitFile(bool rig, float duration)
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

// The tree, read into a definition of the kind Base (its own reading of a
// script table replaced; its PostLoad still runs, so a kind that looks up
// "Root" finds it).
template <class Base>
class TFuzzKind final : public Base
{
public:
    using Base::Base;

    bool ReadDefinitionInternal(const CScriptObject&, CBlendTreeControllerDefinition::CDefinitionContext&) override
    {
        if (this->GetPrototypeSkeleton() == nullptr)
            return false;
        auto* select = new CAnimNodeSelectDefinition();
        this->SetRoot(select);
        CBlendTreeFSMDefinition* fsm = this->NewFSMDefinition(String("Root"), *select, 0, true);
        using SAnimationOptions = CBlendTreeControllerDefinition::SAnimationOptions;
        SAnimationOptions looping;
        looping.loop = true;
        fsm->AddState(String("idle"), this->CreateAnimationNode(String("idle"), looping, this->TakeNamedIndex()),
                      nullptr);
        fsm->AddState(String("walk"), this->CreateAnimationNode(String("walk"), looping, this->TakeNamedIndex()),
                      nullptr);
        fsm->AddState(String("aim"),
                      this->CreateAnimationNode(String("aim"), SAnimationOptions(), this->TakeNamedIndex()), nullptr);
        auto* blend = new CAnimNodeBlendDefinition();
        blend->SetIndex(this->TakeNamedIndex());
        for (const char* leaf : {"idle", "walk"})
        {
            CAnimNodeDefinition* child = this->CreateAnimationNode(String(leaf), looping, blend->GetIndex());
            child->SetMasterWeightRemapped(0, 0.0f, 5.0f, 10.0f);
            blend->AddChild(child);
        }
        fsm->AddState(String("moving"), blend, nullptr);
        for (uint32_t s = 1; s < fsm->GetStateCount(); ++s)
            fsm->AddTransition(0, s, CBlendTreeSignal(EAnimationEvents::PLAY, fsm->GetState(s).GetName()), 0.2f,
                               nullptr);
        this->SpawnCustomAnimationSlot(*fsm, this->m_customSlotStates);
        this->AddParameter(CBlendTreeControllerDefinition::PARAMETER_SCALAR, 1.0f, nullptr);
        this->AddParameter(CBlendTreeControllerDefinition::PARAMETER_POINT, 2.0f, nullptr);
        this->AddPrivateValue(0.25f, String("p"));
        return true;
    }
};

// The files, the animation system and the kind's definition of the tree.
template <class Definition>
struct TEnvironment
{
    CQuiet quiet;
    std::unique_ptr<CFileSystem> files;
    CHavokResManager manager;
    std::unique_ptr<CAnimationSystem> system;
    std::unique_ptr<TFuzzKind<Definition>> kind;

    TEnvironment()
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
        kind = std::make_unique<TFuzzKind<Definition>>(definition);
        if (!kind->Load(CScriptObject(), String("rig")))
            std::abort();
    }
};

// A skeleton and a controller of the kind Controller, away from their
// defaults.
template <class Controller>
struct TRunning
{
    std::unique_ptr<CAnimAnimatedSkeleton> skeleton;
    std::unique_ptr<Controller> controller;

    template <class Environment>
    explicit TRunning(Environment& environment)
    {
        skeleton = std::make_unique<CAnimAnimatedSkeleton>(environment.manager, String("rig"), environment.system.get());
        controller = std::make_unique<Controller>(5, *environment.kind, *environment.system);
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
    ~TRunning()
    {
        controller.reset();
        skeleton.reset();
    }
};

// What the controller saves (its own block, then the base state).
template <class Controller>
std::vector<uint8_t> SavedState(const Controller& controller)
{
    BinarySerialization::CMemoryWriter writer;
    controller.SaveState(writer);
    return std::vector<uint8_t>(writer.GetData(), writer.GetData() + writer.GetLength());
}

// The input as a reader sees it: exactly its bytes, no slack to run into.
struct SExactBytes
{
    SExactBytes(const uint8_t* data, size_t size) : bytes(new uint8_t[size + 1]), size(size)
    {
        if (size > 0)
            std::memcpy(bytes.get(), data, size);
    }
    BinarySerialization::CMemoryReader Reader() const { return BinarySerialization::CMemoryReader(bytes.get(), uint32_t(size)); }

    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
};

// One input of a controller kind's own block reader (readBlock: its
// LoadPlayer, LoadLookAt, ...) and of its whole state: a refused block
// sets the reader's error and changes nothing the controller saves; the whole state, whatever it
// holds, loads and the controller steps on; what it then saves loads into
// a fresh controller, which saves the same again.
template <class Controller, class Environment, class ReadBlock>
void FuzzControllerState(Environment& environment, const uint8_t* data, size_t size, ReadBlock readBlock)
{
    const SExactBytes input(data, size);
    {
        TRunning<Controller> running(environment);
        const std::vector<uint8_t> before = SavedState(*running.controller);
        BinarySerialization::CMemoryReader reader = input.Reader();
        if (!readBlock(*running.controller, reader) &&
            (!reader.HasError() || SavedState(*running.controller) != before))
            std::abort();
    }
    std::vector<uint8_t> after;
    {
        TRunning<Controller> running(environment);
        BinarySerialization::CMemoryReader reader = input.Reader();
        running.controller->LoadState(reader);
        running.skeleton->Step(0.05f);
        after = SavedState(*running.controller);
    }
    TRunning<Controller> again(environment);
    const SExactBytes saved(after.data(), after.size());
    BinarySerialization::CMemoryReader reader = saved.Reader();
    again.controller->LoadState(reader);
    if (reader.HasError() || SavedState(*again.controller) != after)
        std::abort();
}
} // namespace controller_fuzz
