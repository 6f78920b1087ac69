#pragma once

#include "core/curves/Curve.h"

// Rotations along a path, stored as Vec4 {x, y, z, w}; CCurvesManager converts
// to and from Quaternion {w, x, y, z} at its interface. Never queued.
class CCurveQuaternion : public CCurve<Vec4, CalculateQuaternion>
{
public:
    explicit CCurveQuaternion(int32_t sampleCount = -1) : CCurve(sampleCount) {}
};
