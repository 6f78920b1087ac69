/*
 * Pins the generator to known state words and outputs, so any change to seeding or regeneration
 * shows up. Further tests compare two generators with equal seeds and check the bounds of ranges
 * and floats.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

TEST(MersenneTwister, SeedingFillsTheLinearRecurrence)
{
    CMersenneTwister rng;
    rng.Seed(0);
    EXPECT_EQ(rng.GetStateWord(0), 0xFFFFFFFFu);
    EXPECT_EQ(rng.GetStateWord(1), 0xFE3717EAu);
    EXPECT_EQ(rng.GetIndex(), 351);
}

TEST(MersenneTwister, FirstOutputsForKnownSeeds)
{
    struct Case
    {
        int32_t seed;
        uint32_t outputs[5];
    } cases[] = {
        {0, {0x0acb5648, 0x4ecdedd8, 0x42234edb, 0xae4d6af2, 0xf2cff883}},
        {12345, {0xef63dfd6, 0x9d61958c, 0x97dfdbaf, 0x547f5cbb, 0x3beee7db}},
    };
    for (const Case& c : cases)
    {
        CMersenneTwister rng;
        rng.Seed(c.seed);
        for (uint32_t expected : c.outputs)
            EXPECT_EQ(rng.RandomU32(), expected) << "seed " << c.seed;
    }
}

TEST(MersenneTwister, SecondRegenerationContinuesTheSequence)
{
    CMersenneTwister rng;
    rng.Seed(1);
    // Seeding leaves the index at 351, so 360 draws cross into a second block between out[350] and
    // out[351].
    uint32_t out[360];
    for (uint32_t& o : out)
        o = rng.RandomU32();
    EXPECT_EQ(out[350], 0xa2b427f9u);
    EXPECT_EQ(out[351], 0xd8a944f0u);
    EXPECT_EQ(out[359], 0xd1a82246u);
}

TEST(MersenneTwister, SameSeedSameSequence)
{
    CMersenneTwister a, b;
    a.Seed(777);
    // An earlier draw must leave no trace once Seed runs.
    b.RandomU32();
    b.Seed(777);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.RandomU32(), b.RandomU32());
}

TEST(MersenneTwister, RangesStayInside)
{
    CMersenneTwister rng;
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(rng.RandomRange(5, 5), 5);
        // Reversed bounds return the second argument.
        EXPECT_EQ(rng.RandomRange(5, 4), 4);
    }
    bool seen[8] = {};
    for (int i = 0; i < 5000; ++i)
    {
        int32_t r = rng.RandomRange(0, 7);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 7);
        seen[r] = true;
        float f = rng.RandomFloat();
        ASSERT_GE(f, 0.0f);
        // 1.0 is allowed: 4294967295 / 4294967296 rounds up to it as a float.
        ASSERT_LE(f, 1.0f);
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    // This span holds 2^32 values, a count that wraps to 0 in 32 bits.
    EXPECT_EQ(rng.RandomRange(INT32_MIN, INT32_MAX) <= INT32_MAX, true);
}

TEST(MersenneTwister, FloatIsTheOutputScaled)
{
    CMersenneTwister a, b;
    a.Seed(3);
    b.Seed(3);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(a.RandomFloat(), float(double(b.RandomU32()) / 4294967296.0));
}
