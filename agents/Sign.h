#pragma once

// -1 below zero, else 1 (also for zero and NaN): the direction of a turn
// or climb, which the flyer's steering never lets vanish.
inline float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}
