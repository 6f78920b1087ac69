#pragma once

// The test natives make of three numbers from a script (a point, or three
// components of a rotation) before they pass them on: a NaN or an infinity
// is refused there, not spread through the engine.

#include <cmath>

inline bool AreFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
