/*
 * Converts between 32-bit floats and 16-bit halves by working on their bit patterns. Narrowing
 * changes the exponent bias and rounds the significand once, while widening loses nothing.
 */
#include "core/HalfFloat.h"

#include <cstring>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Rounds value >> shift to nearest, ties to even.
uint64_t ShiftRoundEven(uint64_t value, uint32_t shift)
{
    if (shift == 0)
        return value;
    // The significand passed in has 24 bits, so a shift this large leaves nothing to round up;
    // returning here also keeps the shifts below in range.
    if (shift >= 63)
        return 0;
    uint64_t quotient = value >> shift;
    uint64_t rest = value & ((uint64_t(1) << shift) - 1);
    uint64_t half = uint64_t(1) << (shift - 1);
    if (rest > half || (rest == half && (quotient & 1)))
        ++quotient;
    return quotient;
}

constexpr uint16_t kLargestHalf = 0x7BFF;
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits = FloatBits(value);
    uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    uint32_t exponent = (bits >> 23) & 0xFF;
    uint32_t mantissa = bits & 0x7FFFFF;

    if (exponent == 0xFF)
        return mantissa != 0 ? static_cast<uint16_t>(sign | 0x7E00) : static_cast<uint16_t>(sign | kLargestHalf);
    if (exponent == 0)
        return sign; // float denormals are far below the smallest half denormal

    // 127 and 15 are the two exponent biases. For 1.0 the exponent 127 becomes 15, and the result
    // is 0x3C00 once the - 0x400 below cancels the leading one bit.
    int32_t halfExponent = static_cast<int32_t>(exponent) - 127 + 15;
    uint64_t full = mantissa | 0x800000u;
    uint64_t magnitude;
    if (halfExponent >= 1)
    {
        // Rounding may carry into the exponent field, which is what we want.
        magnitude = (static_cast<uint64_t>(halfExponent) << 10) + ShiftRoundEven(full, 13) - 0x400;
    }
    else
    {
        // A half denormal has no exponent to lower, so the shift grows instead: 2^-24 has
        // halfExponent -9, shift 23 and result 1.
        magnitude = ShiftRoundEven(full, static_cast<uint32_t>(14 - halfExponent));
    }
    // Also catches values that overflow only through rounding, such as 65520.
    if (magnitude >= 0x7C00)
        magnitude = kLargestHalf;
    return static_cast<uint16_t>(sign | magnitude);
}

float HalfToFloat(uint16_t half)
{
    uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    uint32_t exponent = (half >> 10) & 0x1F;
    uint32_t mantissa = half & 0x3FF;
    if (exponent == 0x1F)
        return BitsFloat(sign | 0x7F800000u | (mantissa << 13));
    if (exponent == 0)
    {
        // Denormal (or zero): mantissa * 2^-24, exact in a float.
        float magnitude = static_cast<float>(mantissa) * BitsFloat(0x33800000u);
        return sign ? -magnitude : magnitude;
    }
    // 112 is 127 - 15, the difference between the biases.
    return BitsFloat(sign | ((exponent + 112) << 23) | (mantissa << 13));
}
