/*
 * Steps a clip's local time, ease and weight. Update runs a fixed chain: the time moves and wraps,
 * the ease advances, the weight follows from ease and master weight, and listeners are told last,
 * so callbacks see the finished state. GetFutureTime runs the same time step on copies, so it
 * honours the cycle limit without stopping the control.
 */
#include "platform/anim/AnimationControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace anim
{

void AnimationControl::RemoveReference()
{
    if (--m_references == 0)
        delete this;
}

void AnimationControl::SetBinding(std::shared_ptr<const Binding> binding)
{
    m_binding = std::move(binding);
    const Clip* clip = m_binding && m_binding->clip ? m_binding->clip.get() : nullptr;
    // Sized from the clip's track counts; without a clip both lists end up empty.
    m_trackWeights.assign(clip ? clip->transformTracks : 0, 255);
    m_floatTrackWeights.assign(clip ? clip->floatTracks : 0, 255);
}

void AnimationControl::GetFutureTime(float, float& localTime, int32_t& loops) const
{
    localTime = m_localTime;
    loops = 0;
}

DefaultAnimationControl* DefaultAnimationControl::Create(std::shared_ptr<const Binding> binding, bool startEasedIn,
                                                         int32_t maxCycles)
{
    return new DefaultAnimationControl(std::move(binding), startEasedIn, maxCycles);
}

DefaultAnimationControl::DefaultAnimationControl(std::shared_ptr<const Binding> binding, bool startEasedIn,
                                                 int32_t cycles)
    : maxCycles(cycles)
{
    SetBinding(std::move(binding));
    // easeT is already 1, so either status counts as finished; EASED_OUT then reads the end of its
    // curve, 0 by default.
    easeStatus = startEasedIn ? EASED_IN : EASED_OUT;
    UpdateWeight();
}

float DefaultAnimationControl::GetAnimationDuration() const
{
    const Binding* binding = GetBinding();
    return binding != nullptr && binding->clip ? binding->clip->duration : 0.0f;
}

// Works inside the crop: shifts cropStart to 0, steps and wraps within the remaining length d,
// then shifts back. A 2 s clip cropped by 0.5 at both ends has d = 1; from 1.25 at speed 1, a step
// of 0.5 gives 0.75 + 0.5 = 1.25, wraps to 0.25 and returns 0.75 with one loop.
void DefaultAnimationControl::StepTime(float dt, float& t, int32_t& overflow, int32_t& underflow, float& speed,
                                       int32_t& loops) const
{
    loops = 0;
    const Binding* binding = GetBinding();
    // Without a clip, forward time runs on with no end to wrap at.
    const float d = binding != nullptr && binding->clip ? std::max(0.0f, GetAnimationDuration() - (cropStart + cropEnd))
                                                        : std::numeric_limits<float>::max();
    t = std::max(t - cropStart, 0.0f);
    // Nothing left to play: returning here keeps WrapSinglePart from dividing by 0.
    if (d == 0.0f)
    {
        t += cropStart;
        return;
    }
    t += dt * speed;
    WrapSinglePart(t, d, overflow, underflow, loops);
    if (maxCycles > 0)
    {
        // The counts carry over from earlier steps. Speed 0 keeps later steps at the end.
        if (overflow >= maxCycles)
        {
            t = d;
            speed = 0.0f;
        }
        else if (underflow >= maxCycles + 1)
        {
            // One more wrap than forward, because playing backwards from time 0 underflows before
            // any cycle has played.
            t = 0.0f;
            speed = 0.0f;
        }
    }
    t += cropStart;
}

void DefaultAnimationControl::AddLoops(int32_t& count, int64_t loops)
{
    count = int32_t(std::min<int64_t>(int64_t(count) + loops, std::numeric_limits<int32_t>::max()));
}

void DefaultAnimationControl::WrapSinglePart(float& t, float d, int32_t& overflow, int32_t& underflow,
                                             int32_t& loops)
{
    // Whole cycles arithmetically: a huge step costs no more than a small one.
    constexpr float kMost = 2.0e9f; // below the largest count, exact as a float
    // Exactly d does not wrap, so a clip held at its end adds no loops.
    if (t > d)
    {
        const float cycles = std::min(std::trunc(t / d), kMost);
        // The cap at kMost keeps this conversion within int32_t.
        loops = int32_t(cycles);
        AddLoops(overflow, loops);
        t = std::clamp(t - cycles * d, 0.0f, d);
    }
    else if (t < 0.0f)
    {
        const float cycles = std::min(std::trunc(-t / d), kMost);
        // One extra cycle lifts the time above 0: with d = 1 and t = -2.25, cycles is 2, t becomes
        // 3 - 2.25 = 0.75 and loops -3.
        t = std::clamp((cycles + 1.0f) * d + t, 0.0f, d);
        loops = -(int32_t(cycles) + 1);
        AddLoops(underflow, int64_t(cycles) + 1);
    }
}

void DefaultAnimationControl::GetFutureTime(float dt, float& localTime, int32_t& loops) const
{
    float t = m_localTime, speed = playbackSpeed;
    int32_t overflow = overflowCount, underflow = underflowCount;
    StepTime(dt, t, overflow, underflow, speed, loops);
    localTime = t;
}

void DefaultAnimationControl::Update(float dt)
{
    int32_t loops = 0;
    StepTime(dt, m_localTime, overflowCount, underflowCount, playbackSpeed, loops);
    const bool easeFinished = AdvanceEase(dt);
    UpdateWeight();
    NotifyListeners(dt, loops, easeFinished);
}

bool DefaultAnimationControl::AdvanceEase(float dt)
{
    if (!(easeT < 1.0f))
        return false;
    // The step's size counts, not its sign, so an ease also progresses when dt is negative.
    easeT += std::fabs(dt) * easeRate;
    if (!(easeT >= 1.0f))
        return false;
    // Exactly 1, because UpdateWeight tests for equality and the check above then reports the
    // finish only once.
    easeT = 1.0f;
    easeStatus = easeStatus == EASING_IN ? EASED_IN : EASED_OUT;
    return true;
}

void DefaultAnimationControl::UpdateWeight()
{
    const float m = masterWeight;
    if (m < 1e-7f)
    {
        m_weight = 0.0f;
        return;
    }
    // A finished ease-in skips its curve; a finished ease-out still evaluates its own, which
    // yields p[3].
    if (easeStatus <= EASED_IN && easeT == 1.0f)
    {
        m_weight = m;
        return;
    }
    const float* p = easeStatus <= EASED_IN ? easeInCurve : easeOutCurve;
    const float u = easeT;
    // A cubic Bezier in powers of u. The default ease-in curve reduces to 3u^2 - 2u^3, so u = 0.25
    // gives 0.15625.
    m_weight = m * ((-p[0] + 3.0f * p[1] - 3.0f * p[2] + p[3]) * u * u * u +
                    (3.0f * p[0] - 6.0f * p[1] + 3.0f * p[2]) * u * u + (-3.0f * p[0] + 3.0f * p[1]) * u + p[0]);
}

void DefaultAnimationControl::NotifyListeners(float dt, int32_t loops, bool easeFinished)
{
    // A copy: a callback may register or drop listeners.
    const std::vector<DefaultAnimationControlListener*> current = listeners;
    // A listener dropped during this pass is still in the copy and still called, so it must live
    // until the pass ends.
    if (loops > 0)
        for (DefaultAnimationControlListener* listener : current)
            listener->LoopOverflow(*this, dt, loops);
    else if (loops < 0)
        for (DefaultAnimationControlListener* listener : current)
            listener->LoopUnderflow(*this, dt, -loops);
    if (easeFinished)
        for (DefaultAnimationControlListener* listener : current)
        {
            if (easeStatus > EASED_IN)
                listener->EasedOut(*this, dt);
            else
                listener->EasedIn(*this, dt);
        }
}

void DefaultAnimationControl::StartEase(float duration, int32_t from, int32_t to)
{
    if (easeStatus == to)
        return;
    // Turning round part way: the new ease starts where the old one's
    // weight stands, mirrored (the default curves are mirror images); from
    // the other end it starts at 0.
    const int32_t opposite = from == EASING_IN ? EASING_OUT : EASING_IN;
    // Easing out from an ease-in at 0.25 starts at 0.75, where both default curves give 0.15625,
    // so the weight does not jump. Repeating the ease under way keeps easeT and changes only the
    // rate.
    if (easeStatus == opposite)
        easeT = 1.0f - easeT;
    else if (easeStatus != from)
        easeT = 0.0f;
    easeStatus = from;
    // Finishing here tells no listener: AdvanceEase finds easeT at 1 and reports nothing.
    if (duration <= 0.0f)
    {
        easeT = 1.0f;
        easeStatus = to;
    }
    else
        easeRate = 1.0f / duration;
    UpdateWeight();
}

void DefaultAnimationControl::EaseIn(float duration) { StartEase(duration, EASING_IN, EASED_IN); }

void DefaultAnimationControl::EaseOut(float duration) { StartEase(duration, EASING_OUT, EASED_OUT); }

} // namespace anim
