// Arbitrary bytes as an animated-system controller's saved state: its own
// block (the keys of the animations still running) and the base state
// after it, loaded into a fresh controller on a code-built simplified
// tree. Whatever the input: no access outside it, a load that finds no
// whole block keeps the keys the controller had, the system hears "on"
// only for a non-empty list, and the same bytes load the same way twice.

#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeFSMDefinition.h"
#include "animation/controllers/AnimatedSystemBlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetFile.h"
#include "resources/ResourceServices.h"
#include "world/WorldAnimation.h"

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

class COwner final : public IAnimatedSystemOwner
{
public:
    void SetAnimationEnabled(bool enabled) override { enabled ? ++on : ++off; }
    int on = 0;
    int off = 0;
};

// "Base" over two empty selects ("shut", the default, and "open"), read
// without a script table.
class CFuzzTree final : public CSimplifiedBlendTreeControllerDefinition
{
public:
    using CSimplifiedBlendTreeControllerDefinition::CSimplifiedBlendTreeControllerDefinition;

    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&) override
    {
        auto* select = new CAnimNodeSelectDefinition();
        SetRoot(select);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Base"), *select, 0, true);
        fsm->AddState(String("shut"), new CAnimNodeSelectDefinition(), nullptr);
        fsm->AddState(String("open"), new CAnimNodeSelectDefinition(), nullptr);
        fsm->AddTransition(0, 1, CBlendTreeSignal(EAnimationEvents::PLAY, String("open")), 0.2f, nullptr);
        return true;
    }
};

struct SEnvironment
{
    CQuiet quiet;
    std::unique_ptr<CFileSystem> files;
    CHavokResManager manager;
    std::unique_ptr<CAnimationSystem> system;
    std::unique_ptr<CFuzzTree> tree;

    SEnvironment()
    {
        SetMessageSink(&quiet);
        files = std::make_unique<CFileSystem>(String(std::filesystem::temp_directory_path().c_str()));
        GetResourceServices().fileSystem = files.get();
        SKitAsset asset;
        SKitAnimationContainerRecord container;
        anim::Skeleton rig;
        rig.name = "pair";
        rig.AddBone("a", -1);
        rig.AddBone("b", 0);
        container.skeletons.push_back(WriteKitSkeleton(asset, rig));
        WriteKitAnimationContainer(asset, container);
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!WriteKitAssetBinary(asset, bytes, reason))
            std::abort();
        files->CreateVirtualFile(String("rig.hkt"), bytes.data(), uint32_t(bytes.size()));
        SCustomAnimationServices services;
        services.resources = &manager;
        services.files = files.get();
        system = std::make_unique<CAnimationSystem>(services);
        CBlendTreeControllerDefinition::SServices definition;
        definition.assets = &manager;
        definition.system = system.get();
        definition.nodes.loading = services;
        tree = std::make_unique<CFuzzTree>(definition);
        if (!tree->Load(CScriptObject(), String("rig")))
            std::abort();
    }
};

// A controller with one key already running, its loaded keys and what its
// owner heard.
struct SLoaded
{
    std::vector<uint32_t> keys;
    int on = 0;
};

SLoaded Load(SEnvironment& environment, const uint8_t* data, size_t size)
{
    CAnimAnimatedSkeleton skeleton(environment.manager, String("rig"), environment.system.get());
    COwner owner;
    SLoaded loaded;
    {
        CAnimatedSystemBlendTreeController controller(3, *environment.tree, *environment.system);
        if (!controller.Init(skeleton, 3))
            std::abort();
        controller.AddActiveAnimation(0, 1);
        controller.SetSystemLink(&owner);
        BinarySerialization::CMemoryReader reader(data, uint32_t(size));
        controller.LoadState(reader);
        loaded.keys = controller.GetActiveAnimations();
        loaded.on = owner.on;
        if (owner.on > 1 || owner.off != 0 || (owner.on == 1 && loaded.keys.empty()))
            std::abort();
        // Without "on" the list is the one it had or an empty one read.
        if (owner.on == 0 && !loaded.keys.empty() &&
            loaded.keys != std::vector<uint32_t>{CAnimatedSystemBlendTreeController::Key(0, 1)})
            std::abort();
        BinarySerialization::CMemoryWriter writer;
        controller.SaveState(writer);
    }
    return loaded;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SEnvironment environment;
    if (size > (1u << 20))
        return 0;
    // Exactly the input's bytes (no slack for a reader to run into).
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size + 1]);
    if (size > 0)
        std::memcpy(exact.get(), data, size);
    const SLoaded first = Load(environment, exact.get(), size);
    const SLoaded second = Load(environment, exact.get(), size);
    if (first.keys != second.keys || first.on != second.on)
        std::abort();
    return 0;
}
