/*
 * Turns a time into a pair of neighbouring samples and a blend factor, then reads transform, float
 * or root-motion tracks at that position. One position can serve all tracks of a clip. Root motion
 * is built from differences between reference frames, chained across loop wraps.
 */
#include "platform/anim/Sampling.h"

#include "platform/anim/AnimMath.h"

#include <algorithm>
#include <cmath>

namespace anim
{

SSamplePosition FindSamplePosition(const Clip& clip, float time)
{
    // The defaults, frame 0 with alpha 0, select the first sample.
    SSamplePosition at;
    if (clip.frameCount < 2 || !(clip.duration > 0.0f))
        return at;
    // A time that is not a number samples the start.
    const float clamped = time > 0.0f ? std::min(time, clip.duration) : 0.0f;
    const uint32_t last = clip.frameCount - 1;
    const float position = clamped / clip.duration * float(last);
    // With 5 samples over 2 seconds, time 1.25 gives position 2.5: frame 2, alpha 0.5. Time 2
    // gives position 4, held to frame 3 with alpha 1, so next stays in range.
    at.frame = std::min(uint32_t(position), last - 1);
    at.next = at.frame + 1;
    at.alpha = std::clamp(position - float(at.frame), 0.0f, 1.0f);
    return at;
}

QsTransform SampleTrack(const Clip& clip, uint32_t track, const SSamplePosition& at)
{
    // Samples are stored frame by frame, with all tracks of a frame side by side.
    const QsTransform& a = clip.transforms[size_t(at.frame) * clip.transformTracks + track];
    if (at.alpha == 0.0f)
        return a;
    return Interpolate(a, clip.transforms[size_t(at.next) * clip.transformTracks + track], at.alpha);
}

float SampleFloatTrack(const Clip& clip, uint32_t track, const SSamplePosition& at)
{
    const float a = clip.floats[size_t(at.frame) * clip.floatTracks + track];
    const float b = clip.floats[size_t(at.next) * clip.floatTracks + track];
    return a + (b - a) * at.alpha;
}

QsTransform SampleReferenceFrame(const Clip& clip, float time)
{
    if (!clip.HasReferenceFrame())
        return QsTransform();
    const SSamplePosition at = FindSamplePosition(clip, time);
    if (at.alpha == 0.0f)
        return clip.referenceFrame[at.frame];
    return Interpolate(clip.referenceFrame[at.frame], clip.referenceFrame[at.next], at.alpha);
}

namespace
{
QsTransform Between(const Clip& clip, float from, float to)
{
    // The motion is expressed in the frame at from, so consecutive pieces chain by multiplying on
    // the right.
    return Multiply(Inverse(SampleReferenceFrame(clip, from)), SampleReferenceFrame(clip, to));
}
} // namespace

QsTransform ExtractMotion(const Clip& clip, float t0, float t1, int32_t loops)
{
    if (loops == 0)
        return Between(clip, t0, t1);
    const float end = clip.duration;
    const bool forward = loops > 0;
    const float exit = forward ? end : 0.0f;
    const float entry = forward ? 0.0f : end;
    // The pieces are t0 to exit, the whole cycles, then entry to t1. With duration 2, t0 = 1.5, t1
    // = 0.5 and 3 loops, that is 0.5 + 2 x 2 + 0.5 = 5 seconds.
    QsTransform motion = Between(clip, t0, exit);
    const QsTransform cycle = Between(clip, entry, exit);
    // Whole cycles by repeated squaring: a script-set speed may wrap often.
    uint32_t whole = uint32_t(forward ? loops - 1 : -int64_t(loops) - 1);
    // power runs through 1, 2, 4... cycles; 5 whole cycles multiply in the 1 and the 4. Powers of
    // one transform commute, so taking low bits first is fine.
    QsTransform power = cycle;
    while (whole != 0)
    {
        if (whole & 1u)
            motion = Multiply(motion, power);
        power = Multiply(power, power);
        whole >>= 1;
    }
    return Multiply(motion, Between(clip, entry, t1));
}

} // namespace anim
