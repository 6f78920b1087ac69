/*
 * Checks the conversion between floats and 16-bit halves, and the packing of a vector into
 * 10-10-10-2 bits. Both are tested by a table of exact bit patterns and by sweeps that go there
 * and back. The sweeps lean on the tables, because a round trip alone would also pass if both
 * directions were wrong in the same way.
 */
#include "resources/FloatPacking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct SHalfCase
{
    float value;
    uint16_t half;
};

TEST(FloatPacking, HalfTable)
{
    // Halves near the top are 32 apart, so 65504 + 16 = 65520 is the first value that would round
    // up; from there on the result stays at the largest finite half of that sign.
    const SHalfCase cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65519.0f, 0x7BFF},             // rounds down to the largest half
        {65520.0f, 0x7BFF},             // would round to infinity: saturates
        {1.0e6f, 0x7BFF},
        {-1.0e6f, 0xFBFF},
        {std::numeric_limits<float>::infinity(), 0x7BFF},
        {-std::numeric_limits<float>::infinity(), 0xFBFF},
        {6.103515625e-05f, 0x0400},     // smallest normal
        {5.9604644775390625e-08f, 0x0001}, // smallest denormal
        {2.98023223876953125e-08f, 0x0000}, // half of it: tie to even (0)
        {8.940696716308594e-08f, 0x0002},   // 1.5 denormal units: tie to even (2)
        {1.0009765625f, 0x3C01},
        {1.00048828125f, 0x3C00},       // exactly between 0x3C00 and 0x3C01: even
        {1.00146484375f, 0x3C02},       // between 0x3C01 and 0x3C02: even
        {0.1f, 0x2E66},
        {1.0e-10f, 0x0000},
        {1.0e-40f, 0x0000},             // float denormal
    };
    for (const SHalfCase& c : cases)
        EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
    // The sign bit is masked off, so a NaN of either sign is accepted.
    EXPECT_EQ(FloatToHalf(std::nanf("")) & 0x7FFF, 0x7E00);
}

TEST(FloatPacking, EveryFiniteHalfRoundTrips)
{
    for (uint32_t h = 0; h < 0x10000; ++h)
    {
        // All exponent bits set means infinity or NaN. Infinity saturates to 0x7BFF on the way
        // back, so these patterns cannot round-trip.
        if ((h & 0x7C00) == 0x7C00)
            continue;
        float f = HalfToFloat(static_cast<uint16_t>(h));
        EXPECT_EQ(FloatToHalf(f), h) << h;
    }
    EXPECT_TRUE(std::isinf(HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
    EXPECT_FLOAT_EQ(HalfToFloat(0x7BFF), 65504.0f);
}

TEST(FloatPacking, HalfRoundsToNearest)
{
    // Sweep floats between neighbouring halves: the chosen half is never
    // farther from the value than the other neighbour.
    for (uint32_t h = 0x0001; h < 0x7BFF; h += 37)
    {
        float lo = HalfToFloat(static_cast<uint16_t>(h));
        float hi = HalfToFloat(static_cast<uint16_t>(h + 1));
        for (int step = 1; step < 8; ++step)
        {
            float v = lo + (hi - lo) * static_cast<float>(step) / 8.0f;
            float got = HalfToFloat(FloatToHalf(v));
            // Step 4 is the exact midpoint, where both neighbours are equally far, so equality
            // must be allowed.
            EXPECT_LE(std::fabs(got - v), std::fabs((got == lo ? hi : lo) - v)) << v;
        }
    }
}

struct SPackCase
{
    Vec3 vector;
    uint32_t w;
    uint32_t packed;
};

TEST(FloatPacking, UnitVectorTable)
{
    // The fields equal (v + 1) * 511.5 cut to an integer: 0 gives 511, and 0.5 gives 767 from
    // 767.25. Components beyond 1 or -1 end at 1023 or 0, NaN packs as 0, and a w of 7 ends as 3
    // in its two bits.
    const SPackCase cases[] = {
        {{0.0f, 0.0f, 0.0f}, 0, 511u | (511u << 10) | (511u << 20)},
        {{1.0f, -1.0f, 0.0f}, 3, 1023u | (0u << 10) | (511u << 20) | (3u << 30)},
        {{2.0f, -2.0f, 0.5f}, 0, 1023u | (0u << 10) | (767u << 20)},
        {{0.0f, 0.0f, 1.0f}, 1, 511u | (511u << 10) | (1023u << 20) | (1u << 30)},
        {{-0.5f, 0.25f, -0.25f}, 2, 255u | (639u << 10) | (383u << 20) | (2u << 30)},
        {{std::nanf(""), 0.0f, 0.0f}, 7, 0u | (511u << 10) | (511u << 20) | (3u << 30)},
    };
    for (const SPackCase& c : cases)
        EXPECT_EQ(PackUnitVector1010102(c.vector, c.w), c.packed) << c.vector.x << " " << c.vector.y;
}

TEST(FloatPacking, UnitVectorRoundTripWithinOneStep)
{
    for (float x = -1.0f; x <= 1.0f; x += 0.0625f)
    {
        Vec3 v{x, -x, x * 0.5f};
        Vec3 back = UnpackUnitVector1010102(PackUnitVector1010102(v, 0));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], v[i], 2.0f / 512.0f);
    }
    // Zero packs to 511, and unpacking must give exactly 0 rather than a value half a step beside
    // it.
    EXPECT_EQ(UnpackUnitVector1010102(511u).x, 0.0f);
}
}
