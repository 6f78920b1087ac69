#pragma once

#include <cstdint>
#include <type_traits>

// Per triangle: the neighbours across edges 0-1, 1-2 and 2-0 (kNone when
// missing) and the triangle's island number within its chunk. Neighbours and
// islands never cross chunk borders.
struct STriangleAdjacency
{
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    uint32_t neighbours[3] = {kNone, kNone, kNone};
    uint32_t island = kNone;
};
static_assert(sizeof(STriangleAdjacency) == 16 && std::is_trivially_copyable_v<STriangleAdjacency>);
