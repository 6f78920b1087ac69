#pragma once
// Sampling a clip: the time is clamped to [0, duration]; the two nearest
// samples are lerped (rotations along the shorter arc, normalised). A clip
// of one sample, or of duration 0, gives its first sample at every time.
// Root motion comes from the clip's reference-frame track (the identity
// without one). Pure functions over read-only clips; any thread.

#include "platform/anim/Clip.h"

#include <cstdint>

namespace anim
{

// Where time falls: samples frame and frame + 1, alpha of the way between
// (frame + 1 is never past the last sample; alpha is 0 on a sample).
struct SSamplePosition
{
    uint32_t frame = 0;
    uint32_t next = 0;
    float alpha = 0.0f;
};

// clip must be well formed (Clip::IsWellFormed).
SSamplePosition FindSamplePosition(const Clip& clip, float time);
// track below clip.transformTracks (floatTracks for the float form).
QsTransform SampleTrack(const Clip& clip, uint32_t track, const SSamplePosition& at);
float SampleFloatTrack(const Clip& clip, uint32_t track, const SSamplePosition& at);
// The reference frame at time; the identity when the clip has none.
QsTransform SampleReferenceFrame(const Clip& clip, float time);
// The root motion from t0 to t1 with loops signed wraps between them:
// RF(t0)^-1 * RF(t1) for 0; each forward wrap goes through the clip's end
// and restarts at its start, each backward one the other way.
QsTransform ExtractMotion(const Clip& clip, float t0, float t1, int32_t loops);

} // namespace anim
