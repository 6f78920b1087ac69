#pragma once

// The sample rigs' clips are sampled from code: a pose function changes the
// rest pose at each frame's share of the clip.

#include "platform/anim/Clip.h"
#include "platform/anim/Skeleton.h"

#include <functional>
#include <vector>

// Changes bones (the rig's reference pose on entry) for phase 0 to 1.
using TSampledPose = std::function<void(float phase, std::vector<anim::QsTransform>& bones)>;

// Frames per second of every sampled clip.
constexpr float kSampledClipFrameRate = 30.0f;

// A clip of rig's reference pose changed by pose at each frame's share of
// the clip; a loop's last frame is its first. One track per bone.
anim::Clip SampledClip(const anim::Skeleton& rig, const char* name, float duration, bool loop,
                       const TSampledPose& pose);
