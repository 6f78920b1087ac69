#pragma once

// IEEE half-precision conversions, exact and deterministic (no hardware half
// instructions, no fused arithmetic), so converted data is identical on
// every machine. Used by the mesh encodings and the GPU layer's clears.

#include <cstdint>

// Float to IEEE half with round-to-nearest-even. Magnitudes beyond the largest
// half (including infinities) saturate to +-65504 (0x7BFF with the sign): the
// mesh data never holds an infinity or a NaN made by overflow. A NaN input
// gives the quiet half NaN 0x7E00 with its sign. Values below the smallest
// normal half become half denormals or signed zero.
uint16_t FloatToHalf(float value);

// Standard IEEE decoding of a half (denormals, infinities and NaNs included).
float HalfToFloat(uint16_t half);
