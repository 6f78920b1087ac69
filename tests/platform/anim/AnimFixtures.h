#pragma once
// Small analytic rigs and clips for the animation kit's tests.

#include "platform/anim/AnimMath.h"
#include "platform/anim/AnimationContainer.h"

#include <cmath>
#include <memory>

namespace animtest
{

inline anim::QsTransform At(float x, float y = 0.0f, float z = 0.0f, kit::Quaternion r = kit::Quaternion())
{
    anim::QsTransform t;
    t.translation = {x, y, z, 0.0f};
    t.rotation = r;
    return t;
}

inline kit::Quaternion AboutZ(float angle) { return anim::AxisAngle({0, 0, 1}, angle); }

// A chain of bones: root, then each the child of the one before; bone i
// stands one unit along x from its parent.
inline anim::Skeleton Chain(int bones, int slots = 0)
{
    anim::Skeleton s;
    for (int i = 0; i < bones; ++i)
        s.AddBone("b" + std::to_string(i), int16_t(i - 1), At(i == 0 ? 0.0f : 1.0f));
    for (int i = 0; i < slots; ++i)
        s.floatSlots.push_back("slot" + std::to_string(i));
    return s;
}

// A clip of frames samples over duration: track k of frame f stands at
// x = f + 10 k and turns f * step about z; float track k is f + k; the
// reference frame moves speed * time along x when speed is not 0.
inline std::shared_ptr<anim::Clip> Ramp(uint32_t frames, float duration, uint32_t tracks, uint32_t floats = 0,
                                        float step = 0.1f, float speed = 0.0f)
{
    auto clip = std::make_shared<anim::Clip>();
    clip->duration = duration;
    clip->frameCount = frames;
    clip->transformTracks = tracks;
    clip->floatTracks = floats;
    for (uint32_t f = 0; f < frames; ++f)
    {
        for (uint32_t k = 0; k < tracks; ++k)
            clip->transforms.push_back(At(float(f) + 10.0f * float(k), 0.0f, 0.0f, AboutZ(float(f) * step)));
        for (uint32_t k = 0; k < floats; ++k)
            clip->floats.push_back(float(f + k));
        if (speed != 0.0f)
        {
            const float time = frames > 1 ? duration * float(f) / float(frames - 1) : 0.0f;
            clip->referenceFrame.push_back(At(speed * time));
        }
    }
    return clip;
}

inline std::shared_ptr<anim::Binding> Bind(std::shared_ptr<const anim::Clip> clip, std::vector<int16_t> bones,
                                           std::vector<int16_t> slots = {})
{
    auto binding = std::make_shared<anim::Binding>();
    binding->clip = std::move(clip);
    binding->trackToBone = std::move(bones);
    binding->floatTrackToSlot = std::move(slots);
    return binding;
}

} // namespace animtest
