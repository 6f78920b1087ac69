#pragma once

// Pictures for the generated movies: 8-bit 4:2:0 planar frames.

#include <cstdint>
#include <vector>

namespace moviegen
{

// Tight planes: Y of width x height, U and V of width / 2 x height / 2.
struct SPlanarFrame
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
};

// A gradient moving right by 4 pixels a frame with the frame number drawn as
// a band across the top: 16 blocks, bit 15 first, white for a set bit.
// Width and height must be even.
SPlanarFrame MakeGradientFrame(uint32_t width, uint32_t height, uint32_t number);

// The frame's colour turned towards a hue: every chroma sample moves by
// (u, v), clamped to the 16..240 range of video chroma.
void TintFrame(SPlanarFrame& frame, int32_t u, int32_t v);

// A frame of one flat value per plane.
SPlanarFrame MakeFlatFrame(uint32_t width, uint32_t height, uint8_t y, uint8_t u, uint8_t v);

// The number a gradient frame's band shows (from its Y plane; a lossy
// frame reads right as long as each block stays nearer its value).
uint32_t ReadFrameBand(const uint8_t* y, uint32_t width, uint32_t height);

} // namespace moviegen
