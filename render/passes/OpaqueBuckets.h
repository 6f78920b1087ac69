#pragma once

// The opaque draw buckets in pairs: each object draws its normals in a
// bucket of the G-buffer pass and its material in the paired bucket of the
// compose pass (decals with a normal map draw into both 15 and 22; those
// without only into 22). Producers pick their buckets by this table.

#include <cstdint>

struct SOpaqueBucketPair
{
    uint8_t normalPass;
    uint8_t materialPass;
};

inline constexpr SOpaqueBucketPair kOpaqueBucketPairs[] = {
    {7, 18},  // weapon
    {5, 16},  // weapon, stencil-marked
    {6, 17},  // weapon, after its decals
    {14, 24}, // weapon decals
    {9, 19},  // world
    {10, 19},
    {11, 19},
    {28, 20}, // screen-space water
    {15, 21}, // decals
    {15, 22},
};
static_assert(sizeof(kOpaqueBucketPairs) / sizeof(kOpaqueBucketPairs[0]) == 10);
