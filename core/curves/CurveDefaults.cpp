/*
 * Settles the sample count of new curves. The provider is asked at each request, so a changed
 * setting reaches curves created later.
 */
#include "core/curves/CurveDefaults.h"

namespace
{
constexpr int32_t kBuiltInDefaultSize = 64;
constexpr int32_t kMinimumSampleCount = 2;

const ICurveDefaults* g_curveDefaults = nullptr;
} // namespace

const ICurveDefaults* SetCurveDefaults(const ICurveDefaults* defaults)
{
    const ICurveDefaults* previous = g_curveDefaults;
    g_curveDefaults = defaults;
    return previous;
}

uint32_t ResolveCurveSampleCount(int32_t requested)
{
    int32_t count = requested;
    if (count == -1)
        count = g_curveDefaults ? g_curveDefaults->GetDefaultCurveSize() : kBuiltInDefaultSize;
    // The clamp comes before the cast, since -5 would otherwise become a huge unsigned count.
    return uint32_t(count < kMinimumSampleCount ? kMinimumSampleCount : count);
}
