#pragma once
// The eight direction weights of a movement vector, shared by the NPC and
// player kinds: the vector's angle from forward (clockwise positive, so
// +pi/2 is right) falls between two of the eight directions 45 degrees
// apart, which share the weight linearly; all others get 0. A vector of
// length 0.01 or less weighs forward fully.
//
// Weight order (the master-weight indices 0-7): forward, forward-right,
// right, back-right, back, back-left, left, forward-left.
// Pure functions; any thread.

#include <cstdint>

constexpr uint32_t kDirectionCount = 8;

// x to the right, y forward; out: the eight weights.
void ComputeDirectionWeights(float x, float y, float out[kDirectionCount]);
