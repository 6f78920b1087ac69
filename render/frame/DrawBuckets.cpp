/*
 * Supplies the list of buckets to sort and the functions that turn a draw record into a 64-bit
 * sort key. Both depth keys start from DepthAlong() and remap the float's bits so that unsigned
 * comparison follows the depth's order.
 */
#include "render/frame/DrawBuckets.h"

#include <cstring>

const SBucketSort kBucketSorts[] = {
    {1, ESortKind::NearFirstMirror}, {2, ESortKind::NearFirstMirror}, {3, ESortKind::State},
    {4, ESortKind::State},           {5, ESortKind::NearFirstMain},   {6, ESortKind::NearFirstMain},
    {8, ESortKind::NearFirstMain},   {9, ESortKind::NearFirstMain},   {10, ESortKind::NearFirstMain},
    {14, ESortKind::State},          {24, ESortKind::State},          {29, ESortKind::FarFirst},
    {30, ESortKind::FarFirst},       {31, ESortKind::FarFirst},       {34, ESortKind::FarFirst},
    {35, ESortKind::FarFirst},       {26, ESortKind::FarFirst},       {19, ESortKind::State},
    {12, ESortKind::State},          {13, ESortKind::State},          {15, ESortKind::Existing},
    {22, ESortKind::Existing},       {23, ESortKind::Existing},
};
const uint32_t kBucketSortCount = sizeof(kBucketSorts) / sizeof(kBucketSorts[0]);
static_assert(sizeof(kBucketSorts) / sizeof(kBucketSorts[0]) == 23, "23 buckets are sorted");

namespace
{
float DepthAlong(const SDrawRecord& record, const float row[4])
{
    float dot = 0.0f;
    for (int i = 0; i < 3; ++i)
        dot += (record.boundsMin[i] + record.boundsMax[i]) * 0.5f * row[i];
    return dot + row[3];
}

// Copies the bits, as reading a float through an integer pointer would be undefined behaviour.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}
} // namespace

uint64_t StateSortKey(const SDrawRecord& record)
{
    // Each field is widened before its shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    return uint64_t(record.instanceGeometry) << 48 | uint64_t(record.constantBuffer) << 32 |
           uint64_t(record.shaderProgram) << 16 | uint64_t(record.geometry);
}

uint64_t NearFirstDepthKey(const SDrawRecord& record, const float row[4])
{
    // The negation makes this order the reverse of the far-first one. The bias is added after it,
    // so in both keys a larger bias draws the record later.
    const float depth = -DepthAlong(record, row) + record.depthBias;
    uint32_t bits = Bits(depth);
    // Negative depths flip their top ten bits, positive ones the sign: the
    // top ten bits then order like the values they come from.
    bits ^= (bits & 0x80000000u) != 0 ? 0xFFC00000u : 0x80000000u;
    // Ten bits keep the sign, the exponent and one fraction bit: 1.0 gives 766, 1.5 gives 767 and
    // 2.0 gives 768. Depths in one step are ordered by state instead.
    return uint64_t(bits >> 22) << 48 | uint64_t(record.instanceGeometry) << 32 |
           uint64_t(record.constantBuffer) << 16 | uint64_t(record.shaderProgram);
}

uint64_t FarFirstDepthKey(const SDrawRecord& record, const float row[4])
{
    const float depth = DepthAlong(record, row) + record.depthBias;
    uint32_t bits = Bits(depth);
    // Flipping all bits of a negative depth reverses its magnitude order, so -10 sorts before -2
    // and both before any positive depth.
    bits ^= (bits & 0x80000000u) != 0 ? 0xFFFFFFFFu : 0x80000000u;
    return uint64_t(bits);
}
