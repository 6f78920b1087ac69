#pragma once

// A font for tests of text users: printable ASCII, one page, glyph width
// size / 2, advance size / 2 + 1, line height size, and the kerning pair
// A-V of -2. FakeFontImage gives the BMFont file image; write it as
// "data/fonts_unicode/<name>.fnt" under a test's data root.

#include "support/BitmapFontWriter.h"

#include <string>
#include <vector>

inline std::vector<uint8_t> FakeFontImage(uint16_t size, const std::string& pageName = "fake_font_0.dds")
{
    CBitmapFontWriter writer;
    writer.lineHeight = size;
    writer.pages = {pageName};
    uint16_t width = static_cast<uint16_t>(size / 2);
    for (uint32_t c = 32; c < 127; ++c)
    {
        uint16_t column = static_cast<uint16_t>((c - 32) % 16);
        uint16_t row = static_cast<uint16_t>((c - 32) / 16);
        writer.AddChar(c, static_cast<uint16_t>(column * size), static_cast<uint16_t>(row * size),
                       c == ' ' ? 0 : width, c == ' ' ? 0 : size, 0, 0, static_cast<int16_t>(width + 1));
    }
    writer.kerning.push_back({'A', 'V', -2});
    return writer.Write();
}
