#pragma once
// The animation kit's controls: what plays one binding on an animated
// skeleton (AnimatedSkeleton). A control has a local time, a weight, the
// per-track byte weights (255 = full) of its binding's transform and float
// tracks and a motion-track weight. The skeleton steps each control with
// Update and samples it at its local time.
//
// DefaultAnimationControl adds playback: a speed, loop counts, a maximum
// number of cycles (-1 loops for ever), ease-in and ease-out curves (four
// Bezier control values each) with an ease parameter and status, crop
// start and end, and listeners told of loops and finished eases. Its
// Update is one step of a single-part clip (see the .cpp); engine controls
// derive from it and override Update.
//
// Controls are reference counted: made with one reference, deleted when
// the last one goes. The binding is shared, never changed through the
// control. One thread at a time (the one stepping the skeleton); sampling
// from other threads reads only.

#include "platform/anim/AnimationContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace anim
{

class AnimationControl
{
public:
    AnimationControl(const AnimationControl&) = delete;
    AnimationControl& operator=(const AnimationControl&) = delete;

    void AddReference() { ++m_references; }
    // Deletes the control when the count reaches 0.
    void RemoveReference();
    int32_t GetReferenceCount() const { return m_references; }

    // Advances the control by dt seconds of game time.
    virtual void Update(float dt) = 0;

    // The binding played (null: the control plays nothing). Byte weights
    // are reset to 255, one per track of the new binding.
    void SetBinding(std::shared_ptr<const Binding> binding);
    const Binding* GetBinding() const { return m_binding.get(); }
    const std::shared_ptr<const Binding>& GetSharedBinding() const { return m_binding; }

    float GetLocalTime() const { return m_localTime; }
    virtual void SetLocalTime(float t) { m_localTime = t; }
    float GetWeight() const { return m_weight; }
    std::vector<uint8_t>& GetTrackWeights() { return m_trackWeights; }
    const std::vector<uint8_t>& GetTrackWeights() const { return m_trackWeights; }
    std::vector<uint8_t>& GetFloatTrackWeights() { return m_floatTrackWeights; }
    const std::vector<uint8_t>& GetFloatTrackWeights() const { return m_floatTrackWeights; }
    float GetMotionTrackWeight() const { return m_motionTrackWeight; }
    void SetMotionTrackWeight(float weight) { m_motionTrackWeight = weight; }

    // The local time and signed loop count a step of dt would give; changes
    // nothing. The base answers the time unchanged.
    virtual void GetFutureTime(float dt, float& localTime, int32_t& loops) const;

protected:
    AnimationControl() = default;
    virtual ~AnimationControl() = default;

    float m_localTime = 0.0f;
    float m_weight = 1.0f;
    float m_motionTrackWeight = 1.0f;
    std::vector<uint8_t> m_trackWeights;
    std::vector<uint8_t> m_floatTrackWeights;

private:
    std::shared_ptr<const Binding> m_binding;
    int32_t m_references = 1;
};

class DefaultAnimationControl;

// Told by a DefaultAnimationControl during its step; not owned by it (must
// outlive its registration). Callbacks may change the control and the
// skeleton it plays on.
class DefaultAnimationControlListener
{
public:
    virtual ~DefaultAnimationControlListener() = default;
    // loops: how many times the step wrapped (> 0).
    virtual void LoopOverflow(DefaultAnimationControl& control, float dt, int32_t loops) {}
    virtual void LoopUnderflow(DefaultAnimationControl& control, float dt, int32_t loops) {}
    virtual void EasedIn(DefaultAnimationControl& control, float dt) {}
    virtual void EasedOut(DefaultAnimationControl& control, float dt) {}
};

class DefaultAnimationControl : public AnimationControl
{
public:
    enum EEaseStatus : int32_t
    {
        EASING_IN = 0,
        EASED_IN = 1,
        EASING_OUT = 2,
        EASED_OUT = 3,
    };

    // maxCycles: -1 loops for ever, else how many cycles play before the
    // clip holds. startEasedIn false: the control starts eased out
    // (weight 0) until EaseIn.
    static DefaultAnimationControl* Create(std::shared_ptr<const Binding> binding, bool startEasedIn = true,
                                           int32_t maxCycles = -1);

    void Update(float dt) override;
    void GetFutureTime(float dt, float& localTime, int32_t& loops) const override;

    // Starts easing in (out) over duration seconds, from the weight the
    // other ease reached. A duration of 0 or less completes at once. Easing
    // in while eased in (out while eased out) changes nothing.
    void EaseIn(float duration);
    void EaseOut(float duration);

    // The binding's clip duration, or 0 without one.
    float GetAnimationDuration() const;

    float masterWeight = 1.0f;
    float playbackSpeed = 1.0f;
    int32_t overflowCount = 0;
    int32_t underflowCount = 0;
    int32_t maxCycles = -1;
    float easeInCurve[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    float easeOutCurve[4] = {1.0f, 1.0f, 0.0f, 0.0f};
    float easeRate = 1.0f;
    float easeT = 1.0f;
    int32_t easeStatus = EASED_IN;
    float cropStart = 0.0f;
    float cropEnd = 0.0f;
    // In call order; not owned.
    std::vector<DefaultAnimationControlListener*> listeners;

protected:
    DefaultAnimationControl(std::shared_ptr<const Binding> binding, bool startEasedIn, int32_t maxCycles);

    // Whole loops of a single part of length d > 0 taken off t arithmetically
    // (t > d forward, t < 0 backward), counted into overflow or underflow
    // and signed into loops; t ends within [0, d].
    static void WrapSinglePart(float& t, float d, int32_t& overflow, int32_t& underflow, int32_t& loops);
    // count += loops (>= 0), held at the largest count rather than wrapping.
    static void AddLoops(int32_t& count, int64_t loops);

    // Step 10 of the step: advances the ease; true when it finished now.
    bool AdvanceEase(float dt);
    // Step 11: the weight from the master weight and the ease.
    void UpdateWeight();
    // Step 12: the listeners, loops first, then a finished ease.
    void NotifyListeners(float dt, int32_t loops, bool easeFinished);

private:
    // The single-part time step (no gap factor) on t, the counts and the
    // speed; loops: the signed wraps.
    void StepTime(float dt, float& t, int32_t& overflow, int32_t& underflow, float& speed, int32_t& loops) const;
    void StartEase(float duration, int32_t from, int32_t to);
};

} // namespace anim
