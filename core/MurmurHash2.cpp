/*
 * Hashes a byte range to 32 bits: mixes whole four-byte blocks, folds in a tail of one to three
 * bytes, then scrambles the result.
 */
#include "core/MurmurHash2.h"

uint32_t MurmurHash2(const void* data, int32_t length, uint32_t seed)
{
    constexpr uint32_t m = 0x5bd1e995;
    constexpr int r = 24;
    if (length < 0)
        length = 0;
    uint32_t h = seed ^ uint32_t(length);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (length >= 4)
    {
        // Assembled byte by byte, so data needs no alignment and the host's byte order does not
        // matter.
        uint32_t k = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        k *= m;
        k ^= k >> r;
        k *= m;
        h *= m;
        h ^= k;
        p += 4;
        length -= 4;
    }
    switch (length)
    {
    case 3:
        h ^= uint32_t(p[2]) << 16;
        [[fallthrough]];
    case 2:
        h ^= uint32_t(p[1]) << 8;
        [[fallthrough]];
    case 1:
        h ^= uint32_t(p[0]);
        h *= m;
    }
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
