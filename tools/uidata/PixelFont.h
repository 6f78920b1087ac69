#pragma once

// A 5 x 7 pixel font for the labels of the atlas's button glyphs.

#include <cstdint>

constexpr uint32_t kPixelGlyphWidth = 5;
constexpr uint32_t kPixelGlyphHeight = 7;

// Seven rows, top first, the leftmost pixel in bit 4; null for a character
// the font lacks (it has "A".."Z", "0".."9", "+", "-", "<", ">" and "=").
const uint8_t* PixelGlyph(char c);
