/*
 * Compares MurmurHash2 with fixed results and checks that length and seed both change the hash.
 */
#include "core/MurmurHash2.h"

#include <gtest/gtest.h>

TEST(MurmurHash2, KnownValuesWithTheInternSeed)
{
    const uint32_t seed = 0x8f4aa814;
    EXPECT_EQ(MurmurHash2("abc", 3, seed), 0xc61003e8u);
    EXPECT_EQ(MurmurHash2("", 0, seed), 0xe84f5848u);
    EXPECT_EQ(MurmurHash2(nullptr, 0, seed), 0xe84f5848u);
    const char16_t wide[] = u"abc";
    // The length is in bytes: three char16_t units make 6.
    EXPECT_EQ(MurmurHash2(wide, 6, seed), 0x15cb190bu);
}

TEST(MurmurHash2, EveryTailLengthAndSeedMatters)
{
    const char text[] = "abcdefgh";
    // Lengths 1 to 8 cover each remainder modulo 4 twice.
    for (int n = 1; n <= 8; ++n)
    {
        EXPECT_NE(MurmurHash2(text, n, 0), MurmurHash2(text, n - 1, 0)) << n;
        EXPECT_NE(MurmurHash2(text, n, 0), MurmurHash2(text, n, 1)) << n;
    }
}
