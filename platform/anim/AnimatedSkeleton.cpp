/*
 * Keeps a list of playing controls and turns them into one pose, one set of float values and one
 * root motion. Stepping moves the controls on through their Update; sampling then reads each
 * control's time and weights, finds the two clip frames around that time and adds them to an
 * accumulator, which is finished against the skeleton's reference pose. Root motion goes through a
 * separate one-entry accumulator. The list holds one reference per control, and sampling leaves
 * the controls unchanged.
 */
#include "platform/anim/AnimatedSkeleton.h"

#include "platform/anim/Blending.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Sampling.h"

#include <algorithm>

namespace anim
{

AnimatedSkeleton::AnimatedSkeleton(const Skeleton& skeleton) : m_skeleton(&skeleton) {}

AnimatedSkeleton::~AnimatedSkeleton()
{
    for (AnimationControl* control : m_controls)
        control->RemoveReference();
}

bool AnimatedSkeleton::Contains(const AnimationControl* control) const
{
    return std::find(m_controls.begin(), m_controls.end(), control) != m_controls.end();
}

void AnimatedSkeleton::AddAnimationControl(AnimationControl* control)
{
    if (control == nullptr || Contains(control))
        return;
    control->AddReference();
    m_controls.push_back(control);
}

void AnimatedSkeleton::RemoveAnimationControl(AnimationControl* control)
{
    const auto found = std::find(m_controls.begin(), m_controls.end(), control);
    if (found == m_controls.end())
        return;
    // Erased before the reference is dropped, since that may be the last one and the list must not
    // hold a dead pointer.
    m_controls.erase(found);
    control->RemoveReference();
}

void AnimatedSkeleton::StepDeltaTime(float dt)
{
    const std::vector<AnimationControl*> stepping = m_controls;
    for (AnimationControl* control : stepping)
        control->AddReference();
    // The live list is searched again before each update, because an earlier update may have
    // removed this control.
    for (AnimationControl* control : stepping)
        if (Contains(control))
            control->Update(dt);
    for (AnimationControl* control : stepping)
        control->RemoveReference();
}

void AnimatedSkeleton::SampleAndCombineAnimations(QsTransform* bones, float* floats) const
{
    const uint32_t boneCount = m_skeleton->GetBoneCount();
    const uint32_t slotCount = uint32_t(m_skeleton->floatSlots.size());
    // Each thread's own sums, reused: no allocation once warm, nothing shared.
    thread_local BlendAccumulator sums(0, 0);
    sums.Reset(boneCount, slotCount);
    for (const AnimationControl* control : m_controls)
    {
        const Binding* binding = control->GetBinding();
        const float weight = control->GetWeight();
        // Written as a negated test so that a NaN weight is skipped along with zero and negative
        // ones.
        if (binding == nullptr || !binding->clip || !(weight > 0.0f))
            continue;
        const Clip& clip = *binding->clip;
        const SSamplePosition at = FindSamplePosition(clip, control->GetLocalTime());
        const std::vector<uint8_t>& trackWeights = control->GetTrackWeights();
        // The smallest of the three counts keeps the track index inside the clip, the binding and
        // the weights when their sizes differ.
        const uint32_t tracks = std::min({clip.transformTracks, uint32_t(binding->trackToBone.size()),
                                          uint32_t(trackWeights.size())});
        // Transforms are stored frame after frame, one per track: with 20 tracks, frame 3 starts
        // at index 60.
        sums.AddSamples(weight, trackWeights.data(), binding->trackToBone.data(), tracks,
                        clip.transforms.data() + size_t(at.frame) * clip.transformTracks,
                        clip.transforms.data() + size_t(at.next) * clip.transformTracks, at.alpha);
        const std::vector<uint8_t>& floatWeights = control->GetFloatTrackWeights();
        const uint32_t floatTracks = std::min({clip.floatTracks, uint32_t(binding->floatTrackToSlot.size()),
                                               uint32_t(floatWeights.size())});
        for (uint32_t track = 0; track < floatTracks; ++track)
        {
            const int16_t slot = binding->floatTrackToSlot[track];
            if (slot < 0 || uint32_t(slot) >= slotCount || floatWeights[track] == 0)
                continue;
            // Track weights are bytes with 255 as full weight: a control at 0.5 and a track at 51
            // add the sample with weight 0.1.
            sums.AddFloat(uint32_t(slot), weight * float(floatWeights[track]) / 255.0f,
                          SampleFloatTrack(clip, track, at));
        }
    }
    sums.Finish(m_skeleton->referencePose, m_skeleton->lockTranslation, bones);
    if (floats != nullptr)
        sums.FinishFloats(floats);
}

void AnimatedSkeleton::SampleAndCombineAnimations(Pose& pose, std::vector<float>& floats) const
{
    // Sized before sampling, since the call below writes through a bare pointer. A skeleton
    // without float slots passes null, which skips the float output.
    floats.resize(m_skeleton->floatSlots.size());
    SampleAndCombineAnimations(pose.AccessUnsyncedLocal().data(), floats.empty() ? nullptr : floats.data());
}

QsTransform AnimatedSkeleton::GetDeltaReferenceFrame(float dt) const
{
    BlendAccumulator sum(1, 0);
    for (const AnimationControl* control : m_controls)
    {
        const Binding* binding = control->GetBinding();
        if (binding == nullptr || !binding->clip)
            continue;
        float t1 = 0.0f;
        int32_t loops = 0;
        // Gives the time and loop count the control would reach after dt, so motion across a
        // loop's end can be extracted without stepping the control.
        control->GetFutureTime(dt, t1, loops);
        sum.Add(0, control->GetWeight() * control->GetMotionTrackWeight(),
                ExtractMotion(*binding->clip, control->GetLocalTime(), t1, loops));
    }
    return sum.FinishOne(0);
}

} // namespace anim
