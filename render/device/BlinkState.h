#pragma once

// One blink channel of the view constants: a light that pulses a number of
// peaks, pauses, and pulses again, or stays on. The renderer keeps two and
// updates both once per frame with the "r_blink_*_1" and "_2" settings.

struct SBlinkState
{
    bool phaseFlag = false;    // set while pausing
    float switchTime = 0.0f;
    float nextSwitchTime = 0.0f;
    float phase = 0.0f;
    float rate = 0.0f;
    float onValue = 0.0f;
    float peakSpan = 0.0f;
};

// Advances state to frameTime (seconds). peaks below 0 means always on;
// duration is clamped to at least 0.01. With "r_blink_enabled" off the on
// value is 0.
void UpdateBlinkState(SBlinkState& state, float delay, float duration, float frequency, int peaks, float frameTime);
