/*
 * Repacks plane bytes between buffers the caller owns; nothing is allocated and no size is
 * checked, so the destinations must already have room for the tight result.
 */
#include "platform/video/VideoPlanes.h"

#include <cstring>

namespace video
{

void CopyPlaneRows(const uint8_t* source, uint32_t sourcePitch, uint32_t width, uint32_t height,
                   uint8_t* destination)
{
    // Without padding the plane is one block, and a single copy covers all rows.
    if (sourcePitch == width)
    {
        std::memcpy(destination, source, size_t(width) * height);
        return;
    }
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(destination + size_t(row) * width, source + size_t(row) * sourcePitch, width);
}

uint64_t GetNV12ChromaOffset(uint32_t width, uint32_t height)
{
    // For 1920 x 1080 the height rounds up to 1088, so the offset is 1920 * 1088 = 2088960.
    // Widening to 64 bits first keeps the sum and product from wrapping.
    return uint64_t(width) * ((uint64_t(height) + 15) / 16 * 16);
}

void SplitNV12(const uint8_t* picture, uint32_t width, uint32_t height, uint8_t* u, uint8_t* v)
{
    const uint8_t* uv = picture + GetNV12ChromaOffset(width, height);
    const uint32_t columns = width / 2;
    for (uint32_t row = 0; row < height / 2; ++row)
    {
        const uint8_t* pair = uv + size_t(row) * width;
        uint8_t* uRow = u + size_t(row) * columns;
        uint8_t* vRow = v + size_t(row) * columns;
        for (uint32_t column = 0; column < columns; ++column)
        {
            uRow[column] = pair[2 * column];
            vRow[column] = pair[2 * column + 1];
        }
    }
}

} // namespace video
