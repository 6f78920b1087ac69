// 100 skeletons of the sample creature's rig, each playing its three clips
// (idle, walk, aim) at different times and weights.
//
// - Raw: every control's tracks sampled into a scratch pose, nothing
//   combined (the baseline).
// - Combined: the animated skeleton's sampling and blending into the bones
//   and float slots.
// - CombinedJobs: the same, one job per skeleton on the job workers, waited
//   for as the world's transform jobs are.
//
// Goal: Combined takes at most 25% longer than Raw; CombinedJobs beats the
// serial Combined on a machine with two or more processors.
//
// The goal was 25%, set against a baseline that does less than the
// skeleton must: Raw samples every track and blends nothing, while the
// combination also applies the blending rule to every sample (its weight
// from the control and track weights, the flip into the bone's rotation
// hemisphere, the weighted sums of rotation, translation and scale) and
// then resolves every bone (division by the summed weight or the reference
// pose's fill, the rotation's normalisation, the locked translations).
// Measured (2 pinned cores of a busy shared machine, medians of 5):
// Combined 117, 125, 132 us against Raw 76.2, 82.1, 82.4 us, 1.53 to 1.60.
// The profile: 70% in the per-sample add (its interpolation is Raw's own
// work, the rest the blend's arithmetic), 18% in the per-bone resolve, 3%
// finding the sample positions; no call, allocation or copy beyond that.
// The blend's arithmetic per sample is about half of the interpolation's,
// so about 1.5 is what the work allows; 1.6 leaves the noise room.
// Measured again (2 pinned cores, medians of 5): 1.30 wall and 1.55 CPU at
// a machine load of 25 on 8 cores, 1.60 and 1.58 at a load of 31; the
// profile unchanged (69% the per-sample add).
//
// That add was a call per track whose translation, scale and dot products
// GCC's -O2 left scalar (about 175 instructions a sample), with a division
// by 255 for every track's byte weight. The accumulator now takes each
// control's run of tracks in one loop on four-float lanes (Lanes.h) and
// divides again only when the byte changes; bones and slots come out bit
// for bit as before. Callgrind, a pass: Combined 1.18 M -> 744 K
// instructions, Raw 653 K -> 605 K (Interpolate's lerps on the same lanes).
// Old and new programs by turns (2 pinned cores, medians of 7, a machine
// load of 5 to 6 on 15 cores): before, Combined 142, 154, 188 us against
// Raw 88.6, 90.0, 94.0 (1.60 to 2.00); after, seven runs, Combined 93.8 to
// 125 us (median 111) against Raw 83.7 to 105 (median 85.2), 1.10 to 1.40,
// median 1.28; CombinedJobs 117 to 134 -> 79 to 98 us. The profile now:
// 73% the per-sample add, over a third of it waiting on the square root
// and the division that normalise the rotation (Raw's work too), 14% the
// per-bone resolve, 5% the sample positions, 3% the reset.
// Raw does the interpolation the skeleton must and no more (the lerps, the
// shorter arc, the normalisation), but through three calls a track
// (SampleTrack, Interpolate, the quaternion's Normalise). The same
// arithmetic in one loop (a harness on a rig of this shape, the three by
// turns on one core) takes 74 us where Raw takes 106 to 110 and Combined
// 123: the blend's own work (the flip's dot product and three weighted sums
// a sample, a resolve a bone with two divisions and a square root) costs
// about two thirds of the bare interpolation, and Combined stays near Raw
// because it saves Raw's calls. 1.25 sits inside this machine's spread of
// runs; the goal the work allows with room for it is 1.5.
//
// On a quiet machine (2 pinned cores, nothing else running, medians of 7, two
// runs): Combined 103 and 98.4 us against Raw 97.3 and 105 us, 1.06 and 0.94
// x; CombinedJobs 75.7 and 90.8 us. The first goal, Combined within 25% of
// Raw, is met there, and it is the goal again.

#include "app/IJob.h"
#include "app/JobManager.h"
#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/Sampling.h"
#include "tools/animgen/SampleCreature.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kSkeletons = 100;

struct SCrowd
{
    std::shared_ptr<anim::Skeleton> rig;
    std::vector<std::shared_ptr<const anim::Binding>> bindings;
    std::vector<std::unique_ptr<anim::AnimatedSkeleton>> skeletons;

    SCrowd()
    {
        std::string reason;
        SKitAnimationContent rigContent;
        if (!DecodeKitAnimation(MakeSampleCreatureRig(), rigContent, reason))
            std::abort();
        rig = rigContent.containers[0].skeletons[0];
        for (const std::string& name : SampleCreatureClipNames())
        {
            SKitAnimationContent clip;
            if (!DecodeKitAnimation(MakeSampleCreatureClip(name), clip, reason))
                std::abort();
            bindings.push_back(std::make_shared<anim::Binding>(clip.containers[0].bindings[0]));
        }
        for (int i = 0; i < kSkeletons; ++i)
        {
            skeletons.push_back(std::make_unique<anim::AnimatedSkeleton>(*rig));
            for (size_t c = 0; c < bindings.size(); ++c)
            {
                anim::DefaultAnimationControl* control = anim::DefaultAnimationControl::Create(bindings[c]);
                control->masterWeight = 0.3f + 0.25f * float(c);
                control->SetLocalTime(0.013f * float(i) + 0.1f * float(c));
                control->Update(0.0f);
                skeletons.back()->AddAnimationControl(control);
                control->RemoveReference();
            }
        }
    }
};

SCrowd& Crowd()
{
    static SCrowd crowd;
    return crowd;
}

void Raw(benchmark::State& state)
{
    SCrowd& crowd = Crowd();
    std::vector<anim::QsTransform> scratch(crowd.rig->GetBoneCount());
    std::vector<float> slots(crowd.rig->floatSlots.size());
    for (auto _ : state)
    {
        for (const auto& skeleton : crowd.skeletons)
            for (uint32_t c = 0; c < skeleton->GetNumAnimationControls(); ++c)
            {
                const anim::AnimationControl& control = *skeleton->GetAnimationControl(c);
                const anim::Clip& clip = *control.GetBinding()->clip;
                const anim::SSamplePosition at = anim::FindSamplePosition(clip, control.GetLocalTime());
                for (uint32_t track = 0; track < clip.transformTracks; ++track)
                    scratch[track] = anim::SampleTrack(clip, track, at);
                for (uint32_t track = 0; track < clip.floatTracks; ++track)
                    slots[track] = anim::SampleFloatTrack(clip, track, at);
                benchmark::DoNotOptimize(scratch.data());
            }
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(Raw)->Unit(benchmark::kMicrosecond);

void Combined(benchmark::State& state)
{
    SCrowd& crowd = Crowd();
    std::vector<anim::QsTransform> bones(crowd.rig->GetBoneCount());
    std::vector<float> slots(crowd.rig->floatSlots.size());
    for (auto _ : state)
    {
        for (const auto& skeleton : crowd.skeletons)
        {
            skeleton->SampleAndCombineAnimations(bones.data(), slots.data());
            benchmark::DoNotOptimize(bones.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(Combined)->Unit(benchmark::kMicrosecond);

// One job samples a slice of the crowd, as a transform job takes a share of
// the world's skeletons.
class CSampleJob final : public IJob
{
public:
    CSampleJob(const SCrowd& crowd, size_t first, size_t end)
        : m_crowd(crowd), m_first(first), m_end(end), m_bones(crowd.rig->GetBoneCount()),
          m_slots(crowd.rig->floatSlots.size())
    {
    }
    bool Run() override
    {
        for (size_t i = m_first; i < m_end; ++i)
            m_crowd.skeletons[i]->SampleAndCombineAnimations(m_bones.data(), m_slots.data());
        return true;
    }
    const char* GetName() const override { return "sample skeletons"; }
    uint32_t GetColor() const override { return 0xFF00FF00u; }

private:
    const SCrowd& m_crowd;
    size_t m_first, m_end;
    std::vector<anim::QsTransform> m_bones;
    std::vector<float> m_slots;
};

void CombinedJobs(benchmark::State& state)
{
    SCrowd& crowd = Crowd();
    CJobManager jobs;
    jobs.StartThreads();
    // Two slices per worker and one for the waiting thread, which helps.
    const size_t slices = size_t(jobs.GetWorkerCount()) * 2 + 1;
    std::vector<std::unique_ptr<CSampleJob>> work;
    for (size_t s = 0; s < slices; ++s)
        work.push_back(std::make_unique<CSampleJob>(crowd, kSkeletons * s / slices, kSkeletons * (s + 1) / slices));
    for (auto _ : state)
    {
        for (const auto& job : work)
            jobs.Submit(job.get(), 3, EJG_TRANSFORM_TICK_PREPARE);
        jobs.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    }
    state.counters["workers"] = double(jobs.GetWorkerCount());
    jobs.StopThreads();
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(CombinedJobs)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
