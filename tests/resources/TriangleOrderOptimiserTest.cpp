/*
 * Checks a triangle reorderer and the vertex cache model that scores it. Index lists are built by
 * small mesh helpers, passed through the optimiser and then compared as whole triangles or
 * measured with CountCacheMisses. The model pinned down here is a first-in, first-out cache of
 * fourteen vertices, with two units taking turns every 256 triangles. Further tests fix the random
 * number step, the order in which blocks are interleaved, and the in-place variant for 16-bit
 * indices.
 */
#include "resources/TriangleOrderOptimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace
{
using Triangle = std::array<uint32_t, 3>;

std::vector<Triangle> AsTriangles(const std::vector<uint32_t>& indices)
{
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3)
        out.push_back({indices[i], indices[i + 1], indices[i + 2]});
    return out;
}

// Rows hold width + 1 vertices, and the two triangles of a cell share the edge b-c. For a 2x1 grid
// the first cell gives {0, 1, 3} and {1, 4, 3}.
std::vector<uint32_t> GridMesh(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> indices;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint32_t a = y * (width + 1) + x;
            uint32_t b = a + 1;
            uint32_t c = a + width + 1;
            uint32_t d = c + 1;
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    return indices;
}

TEST(TriangleOrderOptimiser, NextRandomSequence)
{
    uint32_t state = 1;
    EXPECT_EQ(NextRandom(&state), 279470273u);
    // The product is formed in 64 bits because it exceeds 32 bits before the remainder is taken.
    uint64_t expected = (uint64_t(279470273u) * 279470273u) % 4294967291u;
    EXPECT_EQ(NextRandom(&state), static_cast<uint32_t>(expected));
    expected = (expected * 279470273u) % 4294967291u;
    EXPECT_EQ(NextRandom(&state), static_cast<uint32_t>(expected));
    // Zero is a fixed point of the multiplication, so a generator seeded with zero would return
    // zero forever.
    uint32_t zero = 0;
    EXPECT_EQ(NextRandom(&zero), 0u);
}

TEST(TriangleOrderOptimiser, OutputIsPermutationOfInputTriangles)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 40; ++round)
    {
        uint32_t vertices = 3 + random() % 200;
        // Can be 0, and corners are drawn independently, so empty meshes, degenerate triangles and
        // repeated triangles may all occur.
        uint32_t triangles = random() % 900;
        std::vector<uint32_t> indices(3 * triangles);
        for (uint32_t& i : indices)
            i = random() % vertices;
        // The filler is larger than any vertex number used here, so a slot the optimiser failed to
        // write shows up in the comparison.
        std::vector<uint32_t> output(indices.size(), 0xDEADBEEF);
        uint32_t trials = round % 3;
        uint32_t misses = OptimizeTriangleOrder(indices.data(), triangles, &trials, output.data(), 256);
        EXPECT_EQ(misses, CountCacheMisses(output.data(), triangles));

        auto in = AsTriangles(indices);
        auto out = AsTriangles(output);
        // Sorting removes the triangle order but keeps the corner order within each triangle, so a
        // rotated or flipped triangle would fail, as would a lost or doubled one.
        std::sort(in.begin(), in.end());
        std::sort(out.begin(), out.end());
        EXPECT_EQ(in, out) << "round " << round;
    }
}

TEST(TriangleOrderOptimiser, EmptyAndSingleTriangle)
{
    // With zero triangles, null is accepted for the indices, the trials and the output.
    EXPECT_EQ(OptimizeTriangleOrder(nullptr, 0, nullptr, nullptr, 256), 0u);
    const uint32_t one[] = {4, 5, 6};
    uint32_t out[3] = {};
    uint32_t trials = 1;
    EXPECT_EQ(OptimizeTriangleOrder(one, 1, &trials, out, 256), 3u);
    EXPECT_EQ(out[0], 4u);
    EXPECT_EQ(out[2], 6u);
}

TEST(TriangleOrderOptimiser, DegenerateMissingCornerCountsTwice)
{
    const uint32_t degenerate[] = {7, 7, 8};
    // Corners are tested against the cache as it stood before the triangle, so 7 misses twice and
    // 8 once. In the second case 7 and 8 then hit and only 9 is added, making 4.
    EXPECT_EQ(CountCacheMisses(degenerate, 1), 3u);
    const uint32_t twice[] = {7, 7, 8, 7, 8, 9};
    EXPECT_EQ(CountCacheMisses(twice, 2), 4u);
}

TEST(TriangleOrderOptimiser, CacheEvictsOldestOfFourteen)
{
    // 5 triangles of fresh vertices fill 15 pushes; vertex 0 has left the cache.
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 15; ++i)
        indices.push_back(i);
    indices.insert(indices.end(), {1, 2, 0});
    // After vertices 0 to 14 the cache holds 1 to 14, so 1 and 2 hit and 0 misses: 15 + 1. A
    // larger cache would give 15, a smaller one more than 16.
    EXPECT_EQ(CountCacheMisses(indices.data(), 6), 16u);
}

TEST(TriangleOrderOptimiser, UnitsAlternateEvery256Triangles)
{
    // The same triangle 257 times: unit 0 misses it once, unit 1 once more.
    std::vector<uint32_t> indices;
    for (int i = 0; i < 257; ++i)
        indices.insert(indices.end(), {0, 1, 2});
    // Triangles 0 to 255 cost 3 misses on the first unit; triangle 256 starts the second unit with
    // an empty cache and costs 3 more.
    EXPECT_EQ(CountCacheMisses(indices.data(), 257), 6u);
}

// Triangles that identify their own position, so that the block order of
// the interleave is visible: triangle t uses vertices t*3.. only when each
// triangle is isolated; the fans then keep input order.
std::vector<uint32_t> IsolatedTriangles(uint32_t count)
{
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < count; ++t)
        indices.insert(indices.end(), {3 * t, 3 * t + 1, 3 * t + 2});
    return indices;
}

std::vector<uint32_t> BlockOrder(uint32_t triangles, uint32_t blockSize)
{
    auto indices = IsolatedTriangles(triangles);
    std::vector<uint32_t> output(indices.size());
    OptimizeTriangleOrderWithWeights(indices.data(), triangles, STriangleOrderWeights{}, output.data(), blockSize);
    std::vector<uint32_t> blocks;
    for (uint32_t t = 0; t < triangles; t += blockSize)
        blocks.push_back(output[3 * t] / 3 / blockSize);
    return blocks;
}

TEST(TriangleOrderOptimiser, BlockInterleave)
{
    // The two halves of the block list are dealt out in turn. Of four blocks, 0 and 1 take the
    // even places; of five, 0 and 1 take the odd places and 2, 3 and 4 the even ones. The last
    // block stays last, even when it is partial, like the 10 triangles below. With blocks of 256,
    // each half falls to one cache unit.
    EXPECT_EQ(BlockOrder(4 * 4, 4), (std::vector<uint32_t>{0, 2, 1, 3}));
    EXPECT_EQ(BlockOrder(5 * 4, 4), (std::vector<uint32_t>{2, 0, 3, 1, 4}));
    EXPECT_EQ(BlockOrder(2 * 256 + 10, 256), (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(BlockOrder(3, 256), (std::vector<uint32_t>{0}));
}

TEST(TriangleOrderOptimiser, IsolatedTrianglesKeepInputOrderWithinBlock)
{
    auto indices = IsolatedTriangles(10);
    std::vector<uint32_t> output(indices.size());
    // Ten triangles fit into one block, so no interleaving hides the order and the output can be
    // compared directly.
    OptimizeTriangleOrderWithWeights(indices.data(), 10, STriangleOrderWeights{}, output.data(), 256);
    EXPECT_EQ(output, indices);
}

TEST(TriangleOrderOptimiser, QuadStripKnownMissCount)
{
    // A 1x2 strip of quads: 6 vertices, every vertex missed once.
    auto indices = GridMesh(2, 1);
    std::vector<uint32_t> output(indices.size());
    uint32_t trials = 1;
    // Six is the lowest possible count: each vertex has to be loaded once, and all six fit in the
    // cache together.
    EXPECT_EQ(OptimizeTriangleOrder(indices.data(), 4, &trials, output.data(), 256), 6u);
}

TEST(TriangleOrderOptimiser, GridDoesNotGetWorseThanShuffled)
{
    auto indices = GridMesh(20, 20);
    uint32_t triangles = static_cast<uint32_t>(indices.size() / 3);
    auto shuffled = AsTriangles(indices);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    std::vector<uint32_t> flat;
    for (auto& t : shuffled)
        flat.insert(flat.end(), t.begin(), t.end());
    std::vector<uint32_t> output(flat.size());
    uint32_t trials = 1;
    // The 800 triangles span four blocks, so the gain has to survive interleaving as well.
    uint32_t misses = OptimizeTriangleOrder(flat.data(), triangles, &trials, output.data(), 256);
    EXPECT_LT(misses, CountCacheMisses(flat.data(), triangles));
}

TEST(TriangleOrderOptimiser, IndexBufferInPlace)
{
    // The count passed is in indices, not triangles. Eight make two triangles and a remainder of
    // two, which has to stay where it is.
    std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3, 9, 9};
    OptimizeIndexBuffer(static_cast<uint32_t>(indices.size()), indices.data());
    std::vector<Triangle> tris = {{indices[0], indices[1], indices[2]}, {indices[3], indices[4], indices[5]}};
    // Either triangle may come first, so they are sorted before comparing; the corner order {2, 1,
    // 3} must survive unchanged.
    std::sort(tris.begin(), tris.end());
    EXPECT_EQ(tris[0], (Triangle{0, 1, 2}));
    EXPECT_EQ(tris[1], (Triangle{2, 1, 3}));
    EXPECT_EQ(indices[6], 9);
}
}
