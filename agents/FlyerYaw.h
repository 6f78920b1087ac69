#pragma once

#include "core/MathConstants.h"

#include <cmath>

// A flyer's yaw or yaw difference brought into [-pi, pi] by whole turns
// (std::remainder: an odd number of half turns may come out as pi or -pi).
inline float WrapPi(float a)
{
    return std::remainder(a, 2.0f * kPi);
}
