#pragma once

// Paints the atlas's procedural sprites: every kind of the description, as
// straight (not premultiplied) 8-bit RGBA, edges smoothed by 4 x 4 samples
// a texel.

#include <cstdint>
#include <vector>

#include "tools/uidata/AtlasSource.h"

struct SRgbaPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    // Rows top down, 4 bytes a texel.
    std::vector<uint8_t> rgba;
};

// A picture of the sprite's size; the sprite was checked by the reader.
SRgbaPicture PaintSprite(const SSpriteSource& sprite);
