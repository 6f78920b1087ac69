/*
 * Squeezes floats into 16-bit halves by copying bits, and speed limits into one-byte codes through
 * a table built at compile time. Encoder and decoder share that table, offset by one because code
 * 0 has no entry. The binary search needs the table ascending, so the mantissas must stay sorted.
 */
#include "platform/physics/CompactValues.h"

#include <array>
#include <cstring>

namespace kit
{
namespace
{

constexpr int MantissaCount = 24;
constexpr int DecadeCount = 10;
constexpr int LowestExponent = -4;
constexpr int CodeCount = MantissaCount * DecadeCount;

constexpr double Mantissas[MantissaCount] = {1.0, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.8, 2.0, 2.2, 2.5, 2.8,
                                             3.0, 3.3, 3.6, 4.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 8.0, 9.0};

constexpr double PowerOfTen(int e)
{
    double r = 1.0;
    for (int i = 0; i < (e < 0 ? -e : e); ++i)
        r *= 10.0;
    return e < 0 ? 1.0 / r : r;
}

// Value of codes 1 .. 240, computed in double and rounded once to float, so
// a limit that is exactly a float reads back exactly.
constexpr std::array<float, CodeCount> MakeTable()
{
    std::array<float, CodeCount> table{};
    for (int i = 0; i < CodeCount; ++i)
        table[size_t(i)] = float(Mantissas[i % MantissaCount] * PowerOfTen(i / MantissaCount + LowestExponent));
    return table;
}

constexpr std::array<float, CodeCount> Table = MakeTable();
static_assert(CodeCount <= 255, "the velocity-limit codes fit a byte");

} // namespace

uint16_t PackHalf(float value)
{
    // For 1.0 the bits 3F800000 become 3F808000, and the cut leaves 3F80, which unpacks to exactly
    // 1.0.
    const float scaled = value * 1.00390625f;
    uint32_t bits;
    std::memcpy(&bits, &scaled, sizeof(bits));
    return uint16_t(bits >> 16);
}

float UnpackHalf(uint16_t half)
{
    const uint32_t bits = uint32_t(half) << 16;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint8_t EncodeVelocityLimit(float value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0.0f))
        return 0;
    // The smallest code at or above the value (binary search of the table).
    int low = 0;
    int high = CodeCount - 1;
    if (value > Table[size_t(high)])
        return uint8_t(CodeCount);
    while (low < high)
    {
        const int mid = (low + high) / 2;
        // A limit of 23 falls between 22 at index 129 and 25 at index 130, so the search ends at
        // 130 and the code is 131.
        if (Table[size_t(mid)] >= value)
            high = mid;
        else
            low = mid + 1;
    }
    return uint8_t(low + 1);
}

float DecodeVelocityLimit(uint8_t code)
{
    if (code == 0)
        return 0.0f;
    const int index = code > CodeCount ? CodeCount - 1 : code - 1;
    return Table[size_t(index)];
}

} // namespace kit
