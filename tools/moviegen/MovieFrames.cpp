/*
 * Draws 4:2:0 test pictures and reads the frame number back out of them. MakeGradientFrame writes
 * the band and ReadFrameBand samples it, sharing BandRows, kBandBits and the same block width
 * formula, so a change to the band's geometry must reach both. TintFrame leaves Y alone, so a
 * tinted frame still shows its number.
 */
#include "tools/moviegen/MovieFrames.h"

#include <cstddef>

namespace moviegen
{
namespace
{
constexpr uint32_t kBandBits = 16;

uint32_t BandRows(uint32_t height)
{
    // 180 rows give a band of 22; heights below 8 still get one row.
    return height / 8 > 0 ? height / 8 : 1;
}
} // namespace

SPlanarFrame MakeGradientFrame(uint32_t width, uint32_t height, uint32_t number)
{
    SPlanarFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.resize(size_t(width) * height);
    frame.u.resize(size_t(width / 2) * (height / 2));
    frame.v.resize(frame.u.size());
    const uint32_t band = BandRows(height);
    const uint32_t block = width / kBandBits > 0 ? width / kBandBits : 1;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
        {
            // In frame 0 at 320 x 180 this runs from 16 at the top left to 126 + 95 + 16 = 237 at
            // the bottom right.
            uint8_t value = uint8_t((column + 4 * number) * 255 / (width + 1) / 2 + row * 96 / height + 16);
            if (row < band)
            {
                const uint32_t bit = column / block;
                // Number 5 lights blocks 13 and 15. Columns right of the sixteenth block stay
                // black.
                value = bit < kBandBits && (number >> (kBandBits - 1 - bit)) & 1 ? 235 : 16;
            }
            frame.y[size_t(row) * width + column] = value;
        }
    for (uint32_t row = 0; row < height / 2; ++row)
        for (uint32_t column = 0; column < width / 2; ++column)
        {
            const size_t at = size_t(row) * (width / 2) + column;
            // Both chroma formulas stay within 64..191, which leaves room for a tint before the
            // clamp.
            frame.u[at] = uint8_t(64 + (column * 2 + number) % 128);
            frame.v[at] = uint8_t(64 + (row * 2 * 128 / (height + 1)) % 128);
        }
    return frame;
}

void TintFrame(SPlanarFrame& frame, int32_t u, int32_t v)
{
    const auto shift = [](std::vector<uint8_t>& plane, int32_t by) {
        for (uint8_t& sample : plane)
        {
            const int32_t moved = int32_t(sample) + by;
            sample = uint8_t(moved < 16 ? 16 : moved > 240 ? 240 : moved);
        }
    };
    shift(frame.u, u);
    shift(frame.v, v);
}

SPlanarFrame MakeFlatFrame(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v)
{
    SPlanarFrame frame;
    frame.width = width;
    frame.height = height;
    frame.y.assign(size_t(width) * height, y);
    frame.u.assign(size_t(width / 2) * (height / 2), u);
    frame.v.assign(frame.u.size(), v);
    return frame;
}

uint32_t ReadFrameBand(const uint8_t* y, uint32_t width, uint32_t height)
{
    // Samples the centre of each block, away from edges that compression blurs: row 11 and columns
    // 10, 30 ... 310 at 320 x 180.
    const uint32_t row = BandRows(height) / 2;
    const uint32_t block = width / kBandBits > 0 ? width / kBandBits : 1;
    uint32_t number = 0;
    for (uint32_t bit = 0; bit < kBandBits; ++bit)
    {
        const uint32_t column = bit * block + block / 2;
        // 125 lies midway between 16 and 235. In a picture narrower than 16, the missing blocks
        // read as 0.
        const bool set = column < width && y[size_t(row) * width + column] > 125;
        number = number << 1 | (set ? 1u : 0u);
    }
    return number;
}

} // namespace moviegen
