#pragma once

// Trigonometric values computed once for the program: the tangent of pi/6
// as the C library's single-precision tanf gives it for kPi / 6 (float bits
// 0x3F13CD3B), one unit in the last place above the float nearest
// 1/sqrt(3). The flyer's flight code turns by it. A compile-time constant:
// no start-up order can read it unset.

inline constexpr float TanPi6 = 0x1.279a76p-1f;
