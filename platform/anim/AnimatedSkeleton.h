#pragma once
// The animation kit's animated skeleton: an ordered list of controls
// playing on one skeleton. Adding a control takes a reference, removing it
// drops that reference and keeps the others' order. StepDeltaTime steps
// every control; the combination samples each control at its local time
// and blends them by the rule of Blending.h into the bones' local
// transforms and the float slots; GetDeltaReferenceFrame blends their root
// motion over a step to come.
//
// A control's listeners (scripts) may add or remove controls while the
// skeleton steps: the step walks a copy holding a reference to each
// control, skips those removed meanwhile and leaves those added to the next
// step.
//
// The skeleton is not owned and must outlive this object. Stepping and
// changing the list: one thread at a time. Sampling (const) may run on
// several threads at once for different skeletons, and for one skeleton
// while nothing steps it: it writes only to the caller's buffers.

#include "platform/anim/AnimationControl.h"
#include "platform/anim/Skeleton.h"

#include <cstdint>
#include <vector>

namespace anim
{

class Pose;

class AnimatedSkeleton
{
public:
    explicit AnimatedSkeleton(const Skeleton& skeleton);
    // Drops the reference to every control.
    ~AnimatedSkeleton();
    AnimatedSkeleton(const AnimatedSkeleton&) = delete;
    AnimatedSkeleton& operator=(const AnimatedSkeleton&) = delete;

    const Skeleton& GetSkeleton() const { return *m_skeleton; }

    // Null is ignored. A control may be added once.
    void AddAnimationControl(AnimationControl* control);
    // A control not in the list is ignored.
    void RemoveAnimationControl(AnimationControl* control);
    uint32_t GetNumAnimationControls() const { return uint32_t(m_controls.size()); }
    // index below GetNumAnimationControls().
    AnimationControl* GetAnimationControl(uint32_t index) const { return m_controls[index]; }

    void StepDeltaTime(float dt);

    // bones: one transform per bone; floats: one per float slot (null when
    // the skeleton has none). Tracks bound to bones or slots the skeleton
    // lacks contribute nothing.
    void SampleAndCombineAnimations(QsTransform* bones, float* floats) const;
    // Into the pose's locals (its models go stale).
    void SampleAndCombineAnimations(Pose& pose, std::vector<float>& floats) const;
    // The blended root motion of the step of dt each control would take
    // next (call before stepping).
    QsTransform GetDeltaReferenceFrame(float dt) const;

private:
    bool Contains(const AnimationControl* control) const;

    const Skeleton* m_skeleton;
    std::vector<AnimationControl*> m_controls;
};

} // namespace anim
