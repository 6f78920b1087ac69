#pragma once

// The hero difficulty, the highest: a new hero game starts at it, and a
// playthrough at it is offered no quick save.

#include <cstdint>

inline constexpr int32_t kHeroDifficulty = 4;
