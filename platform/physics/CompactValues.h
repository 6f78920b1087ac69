#pragma once
// The compact forms in which the kit keeps some body values, so that what
// the engine reads back is what the kit uses, not what it was given.
//
// Halves (dampings, gravity factor): the upper 16 bits of the float after
// multiplying it by 1.00390625, which makes the cut of the lower bits round
// to nearest instead of towards zero; unpacking appends 16 zero bits.
//
// Velocity limits: an 8-bit code of our own. Code 0 is 0; codes 1 to 240
// are m * 10^e with e = (code - 1) / 24 - 4 (10^-4 .. 10^5) and m the
// ((code - 1) % 24)-th of the 24 mantissas
//   1.0 1.1 1.2 1.3 1.4 1.5 1.6 1.8 2.0 2.2 2.5 2.8
//   3.0 3.3 3.6 4.0 4.5 5.0 5.5 6.0 6.5 7.0 8.0 9.0
// (steps of at most 12.5%); codes 241 to 255 read as the largest, 9.0e5.
// Encoding takes the smallest code whose value is at least the limit (a
// limit between two codes rounds up, one above the largest saturates, zero
// and below give 0), so 10, 25, 50, 100, 200 and 100000 read back exactly.

#include <cstdint>

namespace kit
{

uint16_t PackHalf(float value);
float UnpackHalf(uint16_t half);

uint8_t EncodeVelocityLimit(float value);
float DecodeVelocityLimit(uint8_t code);

} // namespace kit
