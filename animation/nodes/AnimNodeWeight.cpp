#include "animation/nodes/AnimNodeWeight.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kSpan = 0.001f;

// The falling side above top: 1 at top to 0 at end, a step for a short span.
float Falling(float w, float top, float end)
{
    return std::fabs(end - top) > kSpan ? 1.0f - (w - top) / (end - top) : 0.0f;
}

// The rising side below top: 0 at start to 1 at top, a step at start for a
// short span.
float Rising(float w, float start, float top)
{
    if (std::fabs(top - start) > kSpan)
        return (w - start) / (top - start);
    return w >= start ? 1.0f : 0.0f;
}
} // namespace

int8_t SAnimNodeWeight::ToPoint(float value)
{
    if (!(value >= -127.0f))
        return value != value ? 0 : -127;
    return int8_t(std::min(value, 127.0f));
}

float SAnimNodeWeight::EvaluateMaster(const float* masters, uint32_t count) const
{
    if (mode > WEIGHT_PLATEAU)
        return 0.0f;
    const int32_t index = GetIndex();
    const float w = index >= 0 && uint32_t(index) < count ? masters[index] : 0.0f;
    if (mode == WEIGHT_MASTER)
        return w;
    const float p1 = points[0], p2 = points[1], p3 = points[2], p4 = points[3];
    float r;
    if (mode == WEIGHT_PEAK)
        r = w > p2 ? Falling(w, p2, p4) : Rising(w, p1, p2);
    else if (w > p3)
        r = Falling(w, p3, p4);
    else
        r = w >= p2 ? 1.0f : Rising(w, p1, p2);
    return std::clamp(r, 0.0f, 1.0f);
}
