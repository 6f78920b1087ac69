/*
 * Splits a movement vector between its two nearest directions, so the weights sum to 1.
 */
#include "animation/controllers/LocomotionWeights.h"

#include <cmath>

void ComputeDirectionWeights(float x, float y, float out[kDirectionCount])
{
    for (uint32_t i = 0; i < kDirectionCount; ++i)
        out[i] = 0.0f;
    const float length = std::sqrt(x * x + y * y);
    if (length <= 0.01f)
    {
        out[0] = 1.0f;
        return;
    }
    constexpr float kFourOverPi = 1.2732395f;
    // The clamp keeps a ratio rounded past 1 from making acos return NaN.
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, y / length)));
    if (x < 0.0f)
        angle = -angle;
    // Sectors counted clockwise from forward; left of forward they are 4-7
    // (back-left/back lies below -3pi/4, forward-left/forward from -pi/4).
    float sector = angle * kFourOverPi;
    if (sector < 0.0f)
        sector += 8.0f;
    uint32_t lower = uint32_t(sector);
    // A tiny negative sector plus 8 can round to 8.0; index 7 with t = 1 then still gives forward
    // everything.
    if (lower >= kDirectionCount)
        lower = kDirectionCount - 1;
    const float t = sector - float(lower);
    out[lower] = 1.0f - t;
    out[(lower + 1) % kDirectionCount] += t;
}
