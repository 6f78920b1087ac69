#pragma once

// The glyph data of one bitmap font, built from a parsed font file: glyph
// quads in pixels (y up) with their texture coordinates, advances, pages and
// kerning ranges, the default glyph and the page texture names.
//
// Kerning entries keep only the low byte of the pair's second character and
// of its amount, so pairs whose second characters share a low byte collide
// (the drawing code compares bytes). Entry indices are signed 16-bit: pairs
// past the 32,767th are dropped.

#include "resources/BitmapFontFile.h"

#include <cstdint>
#include <vector>

struct SFontGlyphVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float reserved = 0.0f;   // left to the text drawing
    float u = 0.0f;
    float v = 0.0f;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
struct SFontGlyph
{
    SFontGlyphVertex corners[4];
    int16_t advance = 0;
    uint8_t page = 0;
    uint16_t kerningFirst = 0;
    uint16_t kerningEnd = 0;
};

struct SFontKerningEntry
{
    uint8_t second = 0;   // low byte of the second character
    int8_t amount = 0;    // low byte of the amount
};

class CFontGlyphTable
{
public:
    static constexpr uint32_t kMaxKerningEntries = 32767;
    static constexpr uint32_t kDefaultGlyphCode = 0x25AF;

    // Rebuilds everything from a parsed file. Characters are kept ascending by
    // code whatever their file order. The default glyph is U+25AF when
    // present, else the space, else the first character of the file; all
    // zero for a file without characters.
    void Build(const SBitmapFontFile& file);
    void Clear();

    bool HasGlyph(uint32_t code) const { return Find(code) != nullptr; }
    // The glyph of the code and its kerning range; the default glyph with an
    // empty range (0, 0) for a code without one.
    const SFontGlyph& GetGlyph(uint32_t code, uint16_t* kerningFirst = nullptr, uint16_t* kerningEnd = nullptr) const;
    uint8_t GetGlyphPage(uint32_t code) const { return GetGlyph(code).page; }

    const std::vector<SFontKerningEntry>& GetKerning() const { return m_kerning; }
    // Page names cut at their last '.', in page order.
    const std::vector<String>& GetPageTextureNames() const { return m_pageTextures; }
    uint32_t GetGlyphCount() const { return static_cast<uint32_t>(m_glyphs.size()); }
    int16_t GetLargestAdvance() const { return m_largestAdvance; }
    float GetLineHeight() const { return m_lineHeight; }
    uint16_t GetTextureWidth() const { return m_textureWidth; }
    uint16_t GetTextureHeight() const { return m_textureHeight; }
    // Changes with every Build and Clear, and no two tables share a value:
    // what a layout made from this table was made from.
    uint64_t GetGeneration() const { return m_generation; }
    // The last generation any table took: it moves whenever any table is
    // built or cleared (any thread).
    static uint64_t LatestGeneration();

private:
    struct SEntry
    {
        uint32_t code;
        SFontGlyph glyph;
    };

    // Codes below kIndexedCodes (every 8-bit and UTF-16 unit) are found in
    // constant time through a two-level index: 256 pages of 256 codes, a
    // page's slots only where the font has a glyph on that page. Higher codes
    // are found by binary search over the sorted glyphs.
    static constexpr uint32_t kIndexedCodes = 0x10000;
    static constexpr uint32_t kPageBits = 8;
    static constexpr int32_t kNone = -1;

    void BuildIndex();
    const SFontGlyph* Find(uint32_t code) const;
    SFontGlyph* Find(uint32_t code);

    std::vector<SEntry> m_glyphs;
    // Per page: the first of its 256 slots in m_slots, or kNone.
    std::vector<int32_t> m_pageSlots;
    // Per indexed code on a present page: the first entry of that code in
    // m_glyphs, or kNone.
    std::vector<int32_t> m_slots;
    SFontGlyph m_default;
    std::vector<SFontKerningEntry> m_kerning;
    std::vector<String> m_pageTextures;
    int16_t m_largestAdvance = 0;
    float m_lineHeight = 1.0f;
    uint16_t m_textureWidth = 0;
    uint16_t m_textureHeight = 0;
    uint64_t m_generation = 0;
};
