/*
 * Turns a pose function into a clip by calling it once per frame on a fresh copy of the rig's
 * reference pose.
 */
#include "tools/animgen/SampledClip.h"

#include <cmath>

anim::Clip SampledClip(const anim::Skeleton& rig, const char* name, float duration, bool loop,
                       const TSampledPose& pose)
{
    anim::Clip clip;
    clip.name = name;
    clip.duration = duration;
    // Both ends are frames: 1 second at 30 gives 31, so the phase steps by 1/30.
    clip.frameCount = uint32_t(std::lround(duration * kSampledClipFrameRate)) + 1;
    clip.transformTracks = uint32_t(rig.referencePose.size());
    for (uint32_t f = 0; f < clip.frameCount; ++f)
    {
        const uint32_t g = loop && f + 1 == clip.frameCount ? 0 : f;
        std::vector<anim::QsTransform> bones = rig.referencePose;
        pose(float(g) / float(clip.frameCount - 1), bones);
        clip.transforms.insert(clip.transforms.end(), bones.begin(), bones.end());
    }
    return clip;
}
