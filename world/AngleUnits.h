#pragma once

// Factors between degrees and radians in single precision. The console
// variables and cutscenes give angles in degrees while the camera keeps
// radians; every conversion uses these same floats.
inline constexpr float kDegreesToRadians = 0.017453292f;
inline constexpr float kRadiansToDegrees = 57.29578f;
