#pragma once

// Tolerances and limits shared by the vector, box, frustum and 2D geometry code.
// The values are exact float bit patterns that results are compared against, so
// they are spelled once here.

// Smallest length or cross product treated as non-zero (float bits 0x33D6BF95).
inline constexpr float kGeomEpsilon = 1e-7f;
// Smallest denominator accepted by ray-against-plane tests (float bits 0x358637BD).
inline constexpr float kRayPlaneEpsilon = 1e-6f;
// Largest finite float (bits 0x7F7FFFFF); the "empty" bound of boxes and ray hits.
inline constexpr float kFloatLargest = 3.4028235e38f;
// Pi in single precision (float bits 0x40490FDB).
inline constexpr float kPi = 3.14159265358979f;
// A full turn in single precision (float bits 0x40C90FDB, exactly twice kPi):
// the step by which angles are wrapped into [-pi, pi].
inline constexpr float kTwoPi = 6.2831855f;
