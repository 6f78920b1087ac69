#pragma once

#include <cstdint>
#include <type_traits>

// The 32-byte skinned vertex of the ".qns" file, the CPU copy and the GPU
// buffer: half-float position with w = 1, packed tangent (2-bit w: the
// bitangent sign, 3 or 0), white colour, packed normal, half-float u and
// 1 - v, four weights in descending order and their bone indices.
struct SSkinnedVertex
{
    uint16_t position[4] = {};
    uint32_t tangent = 0;
    uint32_t colour = 0;
    uint32_t normal = 0;
    uint16_t texCoord[2] = {};
    uint8_t weights[4] = {};
    uint8_t bones[4] = {};
};
static_assert(sizeof(SSkinnedVertex) == 32 && std::is_trivially_copyable_v<SSkinnedVertex>);
