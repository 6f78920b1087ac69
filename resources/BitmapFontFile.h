#pragma once

// Parser of bitmap font files in the binary BMFont format, version 3: the
// magic "BMF" 3, then blocks {u8 type, u32 size, size bytes} up to the end of
// the file: 1 info, 2 common, 3 page names, 4 characters (20 bytes each),
// 5 kerning pairs (10 bytes each). The parser validates everything against
// the bytes present: a block running past the end, an info block under 14
// bytes, a common block under 15, a characters or kerning block whose size is
// not a whole number of records, or more than kMaxPages page names make the
// file unreadable. Blocks of other types are skipped by their size.

#include "core/String.h"

#include <cstdint>
#include <string>
#include <vector>

struct SBitmapFontChar
{
    uint32_t id = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xoffset = 0, yoffset = 0, xadvance = 0;
    uint8_t page = 0;
    uint8_t channel = 0;
};

struct SBitmapFontKerning
{
    uint32_t first = 0;
    uint32_t second = 0;
    int16_t amount = 0;
};

struct SBitmapFontFile
{
    static constexpr uint32_t kMaxPages = 256;

    uint8_t infoFixed[14] = {};
    String fontName;
    uint16_t lineHeight = 0;
    uint16_t base = 0;
    uint16_t scaleW = 0;
    uint16_t scaleH = 0;
    uint16_t pageCount = 0;
    uint8_t commonFlags = 0;
    uint8_t channels[4] = {};
    std::vector<String> pageNames;
    std::vector<SBitmapFontChar> chars;
    std::vector<SBitmapFontKerning> kerning;
};

// Parses size bytes at data into out (which it resets first). False for an
// empty file, a wrong magic or a damaged file; out is then left empty and
// why, when given, says which.
bool ReadBitmapFontFile(const uint8_t* data, size_t size, SBitmapFontFile& out, std::string* why = nullptr);
