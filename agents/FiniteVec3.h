#pragma once

#include "core/Vec3.h"

#include <cmath>

// Whether every coordinate is a finite number. The agents test the points
// scripts and the simulation hand them with it before taking them in.
inline bool IsFinite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
