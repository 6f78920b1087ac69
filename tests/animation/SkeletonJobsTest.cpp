// Skeletons sampled at once in jobs give what a serial run gives: sampling
// shares no mutable state (run under TSan by scripts/sanitize tsan).
#include "AnimationAssets.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "app/IJob.h"
#include "app/JobManager.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "tools/animgen/SampleCreature.h"

#include <cstring>
#include <memory>

namespace
{
// Holds references only, so the skeleton and both output buffers have to outlive the run. The
// skeleton is const and the buffers are the sole thing written, which lets jobs run side by side
// as long as no two share a buffer.
class CSampleJob final : public IJob
{
public:
    CSampleJob(const anim::AnimatedSkeleton& skeleton, std::vector<anim::QsTransform>& bones, std::vector<float>& slots)
        : m_skeleton(skeleton), m_bones(bones), m_slots(slots)
    {
    }
    bool Run() override
    {
        m_skeleton.SampleAndCombineAnimations(m_bones.data(), m_slots.data());
        return true;
    }
    const char* GetName() const override { return "sample skeleton"; }
    uint32_t GetColor() const override { return 0xFF00FF00u; }

private:
    const anim::AnimatedSkeleton& m_skeleton;
    std::vector<anim::QsTransform>& m_bones;
    std::vector<float>& m_slots;
};
} // namespace

TEST_F(AnimationAssetsTest, JobsSampleWhatASerialRunSamples)
{
    Put(SampleCreatureRigPath().c_str(), MakeSampleCreatureRig());
    std::vector<CHavokRes*> clips;
    for (const std::string& clip : SampleCreatureClipNames())
    {
        Put(SampleCreatureClipPath(clip).c_str(), MakeSampleCreatureClip(clip));
        clips.push_back(manager.Get(CPath(SampleCreatureClipPath(clip).c_str())));
        ASSERT_NE(clips.back(), nullptr);
    }
    CHavokRes* rig = manager.Get(CPath(SampleCreatureRigPath().c_str()));
    ASSERT_NE(rig, nullptr);
    constexpr int kSkeletons = 24;
    std::vector<std::unique_ptr<anim::AnimatedSkeleton>> skeletons;
    for (int i = 0; i < kSkeletons; ++i)
    {
        skeletons.push_back(std::make_unique<anim::AnimatedSkeleton>(*rig->GetSkeleton()));
        for (size_t c = 0; c < clips.size(); ++c)
        {
            CAnimAnimationControl* control = new CAnimAnimationControl(clips[c], true);
            control->EaseIn(0.0f);
            control->masterWeight = 0.2f + 0.3f * float(c);
            // Staggers the clip times so that neighbouring skeletons give different poses:
            // skeleton 2 samples clip 1 at 0.037 * 3 = 0.111 s. A job writing into the wrong
            // buffer would then show up.
            control->SetLocalTime(0.037f * float(i + int(c)));
            skeletons.back()->AddAnimationControl(control);
            // Drops the creator's reference; the skeleton samples the control later, so it must
            // hold its own.
            control->RemoveReference();
        }
    }
    const uint32_t bones = rig->GetSkeleton()->GetBoneCount();
    std::vector<std::vector<anim::QsTransform>> serial(kSkeletons, std::vector<anim::QsTransform>(bones));
    std::vector<std::vector<anim::QsTransform>> parallel = serial;
    std::vector<std::vector<float>> serialSlots(kSkeletons, std::vector<float>(1)), parallelSlots = serialSlots;
    // The serial run goes first on the same skeletons the jobs use. Nothing steps them in between,
    // so both runs see the same local times and weights.
    for (int i = 0; i < kSkeletons; ++i)
        skeletons[size_t(i)]->SampleAndCombineAnimations(serial[size_t(i)].data(), serialSlots[size_t(i)].data());

    CJobManager jobs;
    jobs.StartWorkers(3);
    // Submit takes a raw pointer, so the jobs are owned here until the group is done. Growing the
    // vector moves the unique_ptrs, not the jobs.
    std::vector<std::unique_ptr<CSampleJob>> work;
    for (int i = 0; i < kSkeletons; ++i)
    {
        work.push_back(std::make_unique<CSampleJob>(*skeletons[size_t(i)], parallel[size_t(i)], parallelSlots[size_t(i)]));
        jobs.Submit(work.back().get(), 3, EJG_TRANSFORM_TICK_PREPARE);
    }
    // The buffers may be read only after this wait.
    jobs.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    jobs.StopThreads();
    for (int i = 0; i < kSkeletons; ++i)
    {
        // Compares bytes, not values within a tolerance: the same sampling on the same input has
        // to agree to the last bit.
        EXPECT_EQ(std::memcmp(serial[size_t(i)].data(), parallel[size_t(i)].data(), bones * sizeof(anim::QsTransform)), 0)
            << i;
        EXPECT_EQ(serialSlots[size_t(i)], parallelSlots[size_t(i)]) << i;
    }
    // The controls were made from the clips, so the skeletons go before the clips and the rig are
    // released.
    skeletons.clear();
    for (CHavokRes* clip : clips)
        clip->Release();
    rig->Release();
}
