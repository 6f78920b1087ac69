#pragma once

#include <algorithm>

// v held to [0, 1]: the fades and weights of the lights and flares are
// products of such factors, each of which may fall outside its range.
inline float Saturate(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
