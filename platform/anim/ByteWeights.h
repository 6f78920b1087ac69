#pragma once
// Float weights turned into the kit's byte weights (255 = full, the
// blend's divisor; see Blending.h): the weight kept within [0, 1], NaN
// counting as 0, times 255, truncated. Every active blend-tree leaf writes
// one byte per bone of its rig in every step, so runs of weights go in
// wide steps, inline in the caller; each byte is ToByteWeight's to the
// bit, whatever the float (negative, above 1, infinite, NaN). The GCC and
// Clang vector extension (Lanes.h); plain functions, any thread.

#include "platform/anim/Lanes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace anim
{

inline uint8_t ToByteWeight(float w)
{
    w = w > 0.0f ? w : 0.0f;
    w = w < 1.0f ? w : 1.0f;
    return uint8_t(int32_t(w * 255.0f));
}

// Four weights' bytes, one in the low bits of each int lane: ToByteWeight's
// selects lane by lane (a NaN fails both compares), the same product, and
// the conversion truncating as int32_t(float) does for these values (0 to
// 255).
inline TUIntLanes ToByteWeightLanes(TLanes w)
{
    const TLanes zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const TLanes one = {1.0f, 1.0f, 1.0f, 1.0f};
    w = w > zero ? w : zero;
    w = w < one ? w : one;
    return TUIntLanes(__builtin_convertvector(w * 255.0f, TIntLanes));
}

static_assert(std::endian::native == std::endian::little, "byte r of an int lane is its r-th byte in memory");

// bytes[0 .. 15] for weights[0 .. 15]. Narrowing int lanes to bytes in
// order takes saturating packs, which the vector extension does not offer
// (GCC's vectoriser built the narrowing from masks and unpacks: about 190
// instructions for sixteen weights); the lanes are transposed instead, so
// that lane k of row r holds weight 4k + r, and row r's bytes are shifted
// into byte r of every lane: int lane k then holds the bytes of weights 4k
// to 4k + 3 in memory order. About 70 instructions with GCC (its selects
// take four each), 43 with Clang (minps and maxps).
inline void ToByteWeights16(const float* weights, uint8_t* bytes)
{
    TLanes a, b, c, d;
    std::memcpy(&a, weights, sizeof a);
    std::memcpy(&b, weights + 4, sizeof b);
    std::memcpy(&c, weights + 8, sizeof c);
    std::memcpy(&d, weights + 12, sizeof d);
    const TLanes ab0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const TLanes ab1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const TLanes cd0 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const TLanes cd1 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    const TUIntLanes r0 = ToByteWeightLanes(__builtin_shufflevector(ab0, cd0, 0, 1, 4, 5));
    const TUIntLanes r1 = ToByteWeightLanes(__builtin_shufflevector(ab0, cd0, 2, 3, 6, 7));
    const TUIntLanes r2 = ToByteWeightLanes(__builtin_shufflevector(ab1, cd1, 0, 1, 4, 5));
    const TUIntLanes r3 = ToByteWeightLanes(__builtin_shufflevector(ab1, cd1, 2, 3, 6, 7));
    const TUIntLanes packed = r0 | r1 << 8 | r2 << 16 | r3 << 24;
    std::memcpy(bytes, &packed, sizeof packed);
}

// bytes[i] = ToByteWeight(weights[i]) for i below count; the two runs must
// not overlap. The last count % 16 one by one.
inline void ToByteWeights(const float* weights, uint32_t count, uint8_t* bytes)
{
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16)
        ToByteWeights16(weights + i, bytes + i);
    for (; i < count; ++i)
        bytes[i] = ToByteWeight(weights[i]);
}

} // namespace anim
