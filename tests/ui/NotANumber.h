#pragma once

#include <limits>

// The input the colour and geometry conversions must turn into 0.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
