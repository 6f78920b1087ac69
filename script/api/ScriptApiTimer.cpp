// QTimer and QMathCPP: the frame clock, the performance counter in
// microseconds and the signed angle between two 2D vectors.
#include "script/api/ScriptApiSystemNatives.h"

#include <algorithm>
#include <cmath>

#include "app/FrameClock.h"
#include "app/IPerformanceCounter.h"
#include "app/System.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
constexpr uint32_t kTimeUsMask = 0x7FFFFFF;
}

int32_t TimeUsOf(int64_t counter, int64_t frequency)
{
    // counter x 1000 / (frequency / 1000). The product is kept in 128 bits:
    // in 64 bits it overflows after about 106 days of a 1 GHz counter.
    const int64_t perMillisecond = frequency / 1000;
    if (perMillisecond <= 0)
        return 0;
    const __int128 product = static_cast<__int128>(counter) * 1000;
    return int32_t(static_cast<uint64_t>(product / perMillisecond) & kTimeUsMask);
}

uint32_t TimerGetTimeUs()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return 0;
    const IPerformanceCounter& counter = state->GetCounter();
    return TimeUsOf(counter.Now(), counter.Frequency());
}

float TimerGetEngineDelta()
{
    CSystem* system = CurrentSystem();
    return system ? system->GetClock().GetRealDelta() : 0.0f;
}

float TimerGetEngineTime()
{
    CSystem* system = CurrentSystem();
    return system ? system->GetClock().GetRealTime() : 0.0f;
}

float MathAngleBetweenVectors(float ax, float ay, float bx, float by)
{
    const auto normalise = [](float& x, float& y) {
        const float length = std::sqrt(x * x + y * y);
        if (length > 1e-7f)
        {
            x /= length;
            y /= length;
        }
    };
    normalise(ax, ay);
    normalise(bx, by);
    const float dot = std::clamp(ax * bx + ay * by, -1.0f, 1.0f);
    const float angle = std::acos(dot);
    return ax * by - ay * bx >= 0.0f ? angle : -angle;
}
}
