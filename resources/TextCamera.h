#pragma once

#include "core/Vec2.h"
#include "core/Vec3.h"

// The world's active camera as text drawing uses it.
class ITextCamera
{
public:
    virtual ~ITextCamera() = default;
    // The point in back-buffer pixels (y up); false when it is behind the camera.
    virtual bool ProjectPointToScreen(const Vec3& point, Vec2& screen) = 0;
    // Stereo separation at that depth (0 without stereo).
    virtual float GetStereoShift(float depth) = 0;
};
