#pragma once
// The animation kit's clip: sampled tracks over a duration. Every transform
// track and float track has frameCount samples, evenly spaced from time 0 to
// the duration (one sample: a constant pose). Samples are stored frame by
// frame: the sample of track t at frame f is transforms[f * transformTracks
// + t] (floats likewise). An optional reference-frame track (one transform
// per frame, or none) carries the root motion. Sampling and blending are
// built on this record elsewhere. Plain record; read-only once shared; any
// thread.

#include "platform/anim/QsTransform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anim
{

struct Clip
{
    std::string name;
    float duration = 0.0f;
    uint32_t frameCount = 0;
    uint32_t transformTracks = 0;
    uint32_t floatTracks = 0;
    std::vector<QsTransform> transforms;
    std::vector<float> floats;
    std::vector<QsTransform> referenceFrame;

    // True when the duration is finite and not negative, there is at least
    // one frame, the sample lists hold frameCount samples of every track and
    // the reference frame is empty or one per frame.
    bool IsWellFormed() const;
    bool HasReferenceFrame() const { return !referenceFrame.empty(); }
};

} // namespace anim
