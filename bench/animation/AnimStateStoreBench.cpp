// The saved animation state: reading a "bindata" entry of 200 creature
// states (about 1 MB) and loading every state back, against MurmurHash2
// over the same bytes, the raw baseline (the store hashes the data once
// and each state once). Goal: ReadFrom plus the 200 Loads within 3x of
// the baseline.

#include "animation/AnimStateStore.h"
#include "animation/AnimationSystem.h"
#include "animation/blendtree/BlendTreeController.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "core/BinarySerialization.h"
#include "core/MurmurHash2.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "SampleCreatureFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
constexpr int kCreatures = 200;
constexpr int kStates = 64;

// Machine "Root" over 64 slot states, two parameters, private values: a
// state of about 5 KB.
class CBenchDefinition final : public CBlendTreeControllerDefinition
{
public:
    using CBlendTreeControllerDefinition::CBlendTreeControllerDefinition;
    // The script object is ignored and the tree is built in code, which is why an empty
    // CScriptObject is enough for Load.
    bool ReadDefinitionInternal(const CScriptObject&, CDefinitionContext&) override
    {
        auto* root = new CAnimNodeSelectDefinition();
        SetRoot(root);
        CBlendTreeFSMDefinition* fsm = NewFSMDefinition(String("Root"), *root, 0, true);
        for (int s = 0; s < kStates; ++s)
        {
            auto* node = new CAnimNodeAnimationSlotDefinition();
            node->SetIndex(TakeNamedIndex());
            fsm->AddState(String::Format("s%d", s), node, nullptr);
        }
        // The scalar is added before the point; SCreatures writes parameter 0 with a float for
        // each creature.
        AddParameter(PARAMETER_SCALAR, 1.0f, nullptr);
        AddParameter(PARAMETER_POINT, 1.0f, nullptr);
        for (int v = 0; v < 8; ++v)
            AddPrivateValue(float(v));
        return true;
    }
};

struct SCreatures
{
    // Declaration order matters: the system and the definition receive raw pointers to assets, so
    // assets come first and outlive them.
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    std::unique_ptr<CAnimationSystem> system;
    std::unique_ptr<CBenchDefinition> definition;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> skeletons;
    std::vector<std::unique_ptr<CBlendTreeController>> controllers;
    std::vector<uint8_t> image;

    SCreatures()
    {
        // The rig must be in the file system before the definition and the skeletons load it by
        // this path.
        const String rig = PutSampleCreatureRig(files);
        SCustomAnimationServices services;
        services.resources = &assets;
        system = std::make_unique<CAnimationSystem>(services);
        CBlendTreeControllerDefinition::SServices definitionServices;
        definitionServices.assets = &assets;
        definitionServices.system = system.get();
        definitionServices.nodes.loading = services;
        definition = std::make_unique<CBenchDefinition>(definitionServices);
        if (!definition->Load(CScriptObject(), rig))
            std::abort();
        CAnimStateStore store;
        for (int i = 0; i < kCreatures; ++i)
        {
            skeletons.push_back(std::make_unique<CAnimAnimatedSkeleton>(assets, rig, system.get()));
            controllers.push_back(std::make_unique<CBlendTreeController>(i, *definition, *system));
            // Save is given only the skeleton, so the controller has to be attached to it first
            // for its state to be there to save.
            controllers.back()->Init(*skeletons.back(), i);
            // A different value per creature keeps the 200 saved states from being copies of one
            // another.
            controllers.back()->SetParameter(0, float(i));
            store.Save(uint32_t(i), *skeletons.back());
        }
        // The store is local to the constructor; only the bytes written to image stay for the
        // benchmarks to read.
        BinarySerialization::CVectorWriter writer(image);
        store.WriteTo(writer);
    }
    ~SCreatures()
    {
        // Users go before what they use: controllers hold on to skeletons, definition and system,
        // and the assets are cleared only once nothing built on them is left.
        controllers.clear();
        skeletons.clear();
        definition.reset();
        system.reset();
        assets.Clear();
    }
};

void ReadFromAndLoad(benchmark::State& state)
{
    SCreatures set;
    for (auto _ : state)
    {
        // A new store each pass makes ReadFrom start from empty; building and destroying it is
        // part of the measured time.
        CAnimStateStore store;
        BinarySerialization::CRangeReader reader(set.image.data(), set.image.size());
        if (!store.ReadFrom(reader))
            std::abort();
        for (int i = 0; i < kCreatures; ++i)
            if (!store.Load(uint32_t(i), *set.skeletons[size_t(i)]))
                std::abort();
    }
    // Both benchmarks count the image's size once per pass, so their bytes per second can be
    // compared directly, although the store hashes more than that.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.image.size()));
    state.counters["entry_bytes"] = double(set.image.size());
}
BENCHMARK(ReadFromAndLoad)->Unit(benchmark::kMillisecond);

void MurmurHash2Baseline(benchmark::State& state)
{
    SCreatures set;
    // The length is passed as a signed 32-bit value, ample for an image of about 1 MB. Without
    // DoNotOptimize the unused hash could be dropped.
    for (auto _ : state)
        benchmark::DoNotOptimize(MurmurHash2(set.image.data(), int32_t(set.image.size()), CAnimStateStore::kDataSeed));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(set.image.size()));
    state.counters["entry_bytes"] = double(set.image.size());
}
BENCHMARK(MurmurHash2Baseline)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
