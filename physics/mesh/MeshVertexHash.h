#pragma once
// The vertex hash of the physics mesh de-duplication: Bob Jenkins's 96-bit
// mix (the mixing step of his lookup2 hash) of the three coordinates' bit
// patterns, a = x, b = y, c = z; the hash is the final c. Equal positions
// hash equal; +0 and -0 differ, and so are kept apart.

#include <cstdint>
#include <cstring>

inline uint32_t MixVertexBits(uint32_t a, uint32_t b, uint32_t c)
{
    a -= b; a -= c; a ^= c >> 13;
    b -= c; b -= a; b ^= a << 8;
    c -= a; c -= b; c ^= b >> 13;
    a -= b; a -= c; a ^= c >> 12;
    b -= c; b -= a; b ^= a << 16;
    c -= a; c -= b; c ^= b >> 5;
    a -= b; a -= c; a ^= c >> 3;
    b -= c; b -= a; b ^= a << 10;
    c -= a; c -= b; c ^= b >> 15;
    return c;
}

inline uint32_t HashVertexPosition(const float position[3])
{
    uint32_t bits[3];
    std::memcpy(bits, position, sizeof(bits));
    return MixVertexBits(bits[0], bits[1], bits[2]);
}
