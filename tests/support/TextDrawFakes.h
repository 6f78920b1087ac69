#pragma once
// Text drawing's outputs for tests: a target that keeps every record handed
// to it, and a camera with a fixed projection.

#include <vector>

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "resources/TextCamera.h"
#include "resources/TextDrawTarget.h"

class CRecordingTextTarget : public ITextDrawTarget
{
public:
    void AddTextDraw(const STextDrawRecord& record) override { records.push_back(record); }
    std::vector<STextDrawRecord> records;
};

// Points with z >= 0 are in front, at screen (10 x, 10 y); the stereo shift
// is stereoShiftPerDepth times the depth.
class CFixedTextCamera : public ITextCamera
{
public:
    bool ProjectPointToScreen(const Vec3& point, Vec2& screen) override
    {
        if (point.z < 0.0f)
            return false;
        screen = {point.x * 10.0f, point.y * 10.0f};
        return true;
    }
    float GetStereoShift(float depth) override { return depth * stereoShiftPerDepth; }

    float stereoShiftPerDepth = 0.5f;
};
