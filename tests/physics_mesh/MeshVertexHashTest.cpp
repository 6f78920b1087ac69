// The de-duplication's vertex hash against the published lookup2 mix.
#include "physics/mesh/MeshVertexHash.h"

#include "Lookup2Reference.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// The published macro on 32-bit words, as on the machines it was written
// for.
uint32_t ReferenceMix(uint32_t x, uint32_t y, uint32_t z)
{
    uint32_t a = x, b = y, c = z;
    mix(a, b, c);
    return c;
}

TEST(MeshVertexHash, MatchesThePublishedMix)
{
    uint32_t seed = 0x9E3779B9u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < 10000; ++i)
    {
        const uint32_t a = next(), b = next(), c = next();
        ASSERT_EQ(MixVertexBits(a, b, c), ReferenceMix(a, b, c)) << a << " " << b << " " << c;
    }
    EXPECT_EQ(MixVertexBits(0, 0, 0), ReferenceMix(0, 0, 0));
}

TEST(MeshVertexHash, EqualPositionsHashEqualAndSignedZerosApart)
{
    const float p[3] = {1.5f, -2.25f, 1e-3f}, q[3] = {1.5f, -2.25f, 1e-3f};
    EXPECT_EQ(HashVertexPosition(p), HashVertexPosition(q));
    const float zero[3] = {0.0f, 0.0f, 0.0f}, negative[3] = {-0.0f, 0.0f, 0.0f};
    EXPECT_NE(HashVertexPosition(zero), HashVertexPosition(negative));
}
} // namespace

#undef mix
