// A blend tree of 40 nodes on one sample creature: a blend over four
// overrides (masks on the hierarchies of the spine, the right arm, the neck
// and the left leg; balances moving) whose inputs are selects of three
// leaves each, every select in a long cross-fade, and two more leaves
// under the blend.
//
// - Passes: the transition pass and the weight pass of one step.
// - Sampling: the kit's sampling of the same skeleton's active controls
//   into its pose in the same frame.
//
// Goal: Passes at most 20% of Sampling.

#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeBlend.h"
#include "animation/nodes/AnimNodeOverride.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "filesystem/FileSystem.h"
#include "physics/HavokRes.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "SampleCreatureFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
struct STree
{
    CFileSystem files{String(std::filesystem::temp_directory_path().string().c_str())};
    CHavokResManager assets;
    std::unique_ptr<CAnimAnimatedSkeleton> skeleton;
    std::vector<CAnimNode*> transitions;

    STree()
    {
        const String path = PutSampleCreatureRig(files);
        std::vector<String> clips;
        for (const std::string& name : SampleCreatureClipNames())
        {
            std::vector<uint8_t> bytes;
            std::string reason;
            if (!WriteKitAssetBinary(MakeSampleCreatureClip(name), bytes, reason))
                std::abort();
            const String clip(SampleCreatureClipPath(name).c_str());
            files.CreateVirtualFile(CPath(clip).ToString() + ".hkt", bytes.data(), uint32_t(bytes.size()));
            clips.push_back(clip);
        }
        skeleton = std::make_unique<CAnimAnimatedSkeleton>(assets, path);
        CAnimAnimatedSkeleton& s = *skeleton;
        auto leaf = [&](size_t i) { return new CAnimNodeAnimation(s, clips[i % clips.size()], true); };
        auto select = [&](int k) {
            auto* node = new CAnimNodeSelect(s, nullptr);
            for (size_t i = 0; i < 3; ++i)
                node->AddChild(leaf(i + size_t(k)));
            node->Switch(0, 0.0f);
            // A fade long enough to stay in its middle for the whole run.
            node->Switch(1 + k % 2, 1.0e6f);
            transitions.push_back(node);
            return node;
        };
        auto* top = new CAnimNodeBlend(s, nullptr);
        const char* masks[] = {"Spine", "RightArm", "Neck", "LeftHip"};
        for (int o = 0; o < 4; ++o)
        {
            CAnimNodeOverride* over = CAnimNodeOverride::Create(s, select(2 * o), select(2 * o + 1));
            over->OverrideBoneHierarchy(masks[o], 1.0f);
            over->SetBalance(0.5f, 1.0e6f);
            top->AddChild(over);
            transitions.push_back(over);
        }
        top->AddChild(leaf(0));
        top->AddChild(leaf(1));
        s.SetBlendTreeRoot(top);
        if (s.GetNodeCount() != 40)
            std::abort();
        for (int i = 0; i < 10; ++i)
            s.Step(1.0f / 60.0f);
    }
};

STree& Tree()
{
    static STree tree;
    return tree;
}

void Passes(benchmark::State& state)
{
    STree& tree = Tree();
    for (auto _ : state)
    {
        for (CAnimNode* node : tree.transitions)
            node->UpdateTransitions(1.0f / 60.0f);
        tree.skeleton->UpdateBlendTreeWeights();
    }
    state.counters["controls"] = double(tree.skeleton->GetKitSkeleton()->GetNumAnimationControls());
}
BENCHMARK(Passes)->Unit(benchmark::kMicrosecond);

void Sampling(benchmark::State& state)
{
    STree& tree = Tree();
    for (auto _ : state)
        tree.skeleton->ApplyTransformProcedures(nullptr, false);
    state.counters["controls"] = double(tree.skeleton->GetKitSkeleton()->GetNumAnimationControls());
}
BENCHMARK(Sampling)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
