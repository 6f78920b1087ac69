/*
 * Steps one blink channel in time: a switch flips between lit and pausing, and the phase and rate
 * for the pulse are derived from it.
 */
#include "render/device/BlinkState.h"

#include "console/definitions/RendererVars.h"
#include "core/MathConstants.h"

void UpdateBlinkState(SBlinkState& state, float delay, float duration, float frequency, int peaks, float frameTime)
{
    const float t = frameTime;
    if (duration < 0.01f)
        duration = 0.01f;
    const float f = peaks < 2 ? 1.0f : float(peaks);
    if (peaks < 0)
    {
        state.phase = t;
        state.onValue = 1.0f;
        state.phaseFlag = false;
    }
    else
    {
        if (t > state.nextSwitchTime)
        {
            const bool wasPausing = state.phaseFlag;
            state.phaseFlag = !state.phaseFlag;
            state.switchTime = t;
            // The time follows the state just entered: after a pause comes a lit stretch of
            // duration, otherwise a pause of delay.
            state.nextSwitchTime = t + (wasPausing ? duration : delay);
        }
        // The first update has no rate yet: the offset term starts at 0
        // instead of dividing by zero.
        const float offset = state.rate != 0.0f ? f * kPi / state.rate : 0.0f;
        state.phase = offset + (t - state.switchTime);
        state.onValue = state.phaseFlag ? 0.0f : 1.0f;
    }
    state.peakSpan = f * kPi;
    // Read by the next call's offset. With frequency 0 that offset is -duration / 2.
    state.rate = -(2.0f * f * kPi + frequency) / duration;
    if (r_blink_enabled.GetInt() == 0)
        state.onValue = 0.0f;
}
