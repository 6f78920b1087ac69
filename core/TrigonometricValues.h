#pragma once

// Trigonometric values computed once for the program: the tangent of pi/6
// as the C library's single-precision tanf gives it for kPi / 6 (float bits
// 0x3F13CD3B), one unit in the last place above the float nearest
// 1/sqrt(3). The flyer's flight code turns by it. A compile-time constant:
// no start-up order can read it unset.

#include <array>
#include <cmath>

#include "core/MathConstants.h"

inline constexpr float TanPi6 = 0x1.279a76p-1f;

namespace TrigonometricTables
{
inline float Cos(float angle) { return std::cos(angle); }
inline float Sin(float angle) { return std::sin(angle); }
inline std::array<float, 12> MakePi6Table(float (*function)(float))
{
    std::array<float, 12> table{};
    const float sixth = kPi / 6.0f;
    for (int k = 1; k <= 12; ++k)
        table[k - 1] = function(float(k) * sixth);
    return table;
}
} // namespace TrigonometricTables

// The cosines and sines of k * pi / 6 for k = 1 to 12, in that order, as the
// C library's single-precision cosf and sinf give them for the float angle
// k * (kPi / 6). Filled before the program's entry; nothing may read them
// from another global's constructor.
inline const std::array<float, 12> CosPi6Table = TrigonometricTables::MakePi6Table(&TrigonometricTables::Cos);
inline const std::array<float, 12> SinPi6Table = TrigonometricTables::MakePi6Table(&TrigonometricTables::Sin);
