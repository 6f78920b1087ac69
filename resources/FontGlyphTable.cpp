/*
 * Turns a parsed font file into glyph quads that can be looked up by character code. Build first
 * clears the table, then converts the characters, picks the default glyph, sorts, indexes, and
 * lastly attaches kerning ranges through Find, which needs the finished index. Lookups use the
 * two-level index for low codes and a binary search for the rest, and both depend on the sorted
 * order. Each Clear, and so each Build, draws a fresh number from a counter shared by all tables.
 */
#include "resources/FontGlyphTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace
{
std::atomic<uint64_t> g_generations{0};

uint64_t NextGeneration()
{
    // The increment comes before the value is returned, so the first number handed out is 1 and 0
    // stays the mark of a table that was never built or cleared.
    return ++g_generations;
}

SFontGlyph MakeGlyph(const SBitmapFontChar& c, float scaleW, float scaleH)
{
    SFontGlyph g;
    float left = c.xoffset;
    float right = static_cast<float>(c.xoffset) + static_cast<float>(c.width);
    // File offsets grow downwards while the quad's y grows upwards, hence the signs: a yoffset of
    // 4 with a height of 10 gives top -4 and bottom -14.
    float top = -static_cast<float>(c.yoffset);
    float bottom = -(static_cast<float>(c.yoffset) + static_cast<float>(c.height));
    // A texture size of zero yields zero coordinates instead of a division by zero.
    float u0 = scaleW > 0.0f ? static_cast<float>(c.x) / scaleW : 0.0f;
    float u1 = scaleW > 0.0f ? (static_cast<float>(c.x) + c.width) / scaleW : 0.0f;
    float v0 = scaleH > 0.0f ? static_cast<float>(c.y) / scaleH : 0.0f;
    float v1 = scaleH > 0.0f ? (static_cast<float>(c.y) + c.height) / scaleH : 0.0f;
    g.corners[0] = {left, top, 0.0f, 0.0f, u0, v0};
    g.corners[1] = {right, top, 0.0f, 0.0f, u1, v0};
    g.corners[2] = {left, bottom, 0.0f, 0.0f, u0, v1};
    g.corners[3] = {right, bottom, 0.0f, 0.0f, u1, v1};
    g.advance = c.xadvance;
    g.page = c.page;
    return g;
}

String CutAtLastDot(const String& name)
{
    const char* text = name.GetText();
    const char* dot = std::strrchr(text, '.');
    return dot ? String(text, static_cast<int32_t>(dot - text)) : name;
}
}

uint64_t CFontGlyphTable::LatestGeneration()
{
    // Relaxed order is enough for comparing numbers, but seeing a new value here does not mean
    // another thread's glyph data is visible yet.
    return g_generations.load(std::memory_order_relaxed);
}

void CFontGlyphTable::Clear()
{
    m_glyphs.clear();
    m_pageSlots.clear();
    m_slots.clear();
    m_default = SFontGlyph{};
    m_kerning.clear();
    m_pageTextures.clear();
    m_largestAdvance = 0;
    m_lineHeight = 1.0f;
    m_textureWidth = 0;
    m_textureHeight = 0;
    m_generation = NextGeneration();
}

void CFontGlyphTable::Build(const SBitmapFontFile& file)
{
    Clear();
    m_textureWidth = file.scaleW;
    m_textureHeight = file.scaleH;
    m_glyphs.reserve(file.chars.size());
    bool haveSpace = false;
    bool haveBox = false;
    for (const SBitmapFontChar& c : file.chars)
    {
        SEntry entry{c.id, MakeGlyph(c, file.scaleW, file.scaleH)};
        m_largestAdvance = std::max(m_largestAdvance, c.xadvance);
        if (c.id == kDefaultGlyphCode)
        {
            // This is a copy taken before the kerning ranges are assigned, so the default glyph's
            // own range stays 0, 0. The box replaces a space chosen earlier, while a space never
            // replaces the box.
            m_default = entry.glyph;
            haveBox = true;
        }
        else if (c.id == ' ' && !haveBox && !haveSpace)
        {
            m_default = entry.glyph;
            haveSpace = true;
        }
        m_glyphs.push_back(entry);
    }
    // Has to run before the sort, while the front entry is still the first character of the file.
    if (!haveBox && !haveSpace && !file.chars.empty())
        m_default = m_glyphs.front().glyph;
    // The stable sort keeps entries with the same code in file order, which the index and the
    // binary search both rely on to agree on the first one.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(),
                     [](const SEntry& a, const SEntry& b) { return a.code < b.code; });
    BuildIndex();
    m_lineHeight = static_cast<float>(file.lineHeight);

    size_t pairs = std::min<size_t>(file.kerning.size(), kMaxKerningEntries);
    m_kerning.resize(pairs);
    size_t run = 0;
    while (run < pairs)
    {
        // Entries with the same first character must be adjacent to share a range. First
        // characters 65, 65, 66 give code 65 the range 0 to 2 and code 66 the range 2 to 3, the
        // end being exclusive. A later separate run of the same character replaces its earlier
        // range.
        size_t end = run;
        while (end < pairs && file.kerning[end].first == file.kerning[run].first)
        {
            m_kerning[end].second = static_cast<uint8_t>(file.kerning[end].second & 0xFF);
            // Going through uint8_t keeps the bit pattern of the low byte: -2 is stored as 0xFE
            // and reads back as -2.
            m_kerning[end].amount = static_cast<int8_t>(static_cast<uint8_t>(file.kerning[end].amount & 0xFF));
            ++end;
        }
        if (SFontGlyph* glyph = Find(file.kerning[run].first))
        {
            glyph->kerningFirst = static_cast<uint16_t>(run);
            glyph->kerningEnd = static_cast<uint16_t>(end);
        }
        run = end;
    }

    for (const String& page : file.pageNames)
        m_pageTextures.push_back(CutAtLastDot(page));
}

void CFontGlyphTable::BuildIndex()
{
    constexpr uint32_t pageSize = 1u << kPageBits;
    m_pageSlots.assign(kIndexedCodes >> kPageBits, kNone);
    m_slots.clear();
    // Walked backwards so that, for a code the file lists twice, the slot
    // ends on its first entry, the one a lower-bound search finds.
    for (size_t i = m_glyphs.size(); i-- > 0;)
    {
        const uint32_t code = m_glyphs[i].code;
        if (code >= kIndexedCodes)
            continue;
        int32_t& page = m_pageSlots[code >> kPageBits];
        if (page == kNone)
        {
            // The page is remembered as an offset rather than a pointer because later resizes can
            // move m_slots.
            page = static_cast<int32_t>(m_slots.size());
            m_slots.resize(m_slots.size() + pageSize, kNone);
        }
        m_slots[size_t(page) + (code & (pageSize - 1))] = static_cast<int32_t>(i);
    }
}

const SFontGlyph* CFontGlyphTable::Find(uint32_t code) const
{
    if (code < kIndexedCodes)
    {
        // The page table is empty after Clear and before the first Build, so it must be tested
        // before it is indexed.
        if (m_pageSlots.empty())
            return nullptr;
        // For code 0x25AF the page is 0x25 and the slot within it 0xAF.
        const int32_t page = m_pageSlots[code >> kPageBits];
        if (page == kNone)
            return nullptr;
        const int32_t entry = m_slots[size_t(page) + (code & ((1u << kPageBits) - 1))];
        return entry == kNone ? nullptr : &m_glyphs[size_t(entry)].glyph;
    }
    auto it = std::lower_bound(m_glyphs.begin(), m_glyphs.end(), code,
                               [](const SEntry& e, uint32_t c) { return e.code < c; });
    return (it != m_glyphs.end() && it->code == code) ? &it->glyph : nullptr;
}

SFontGlyph* CFontGlyphTable::Find(uint32_t code)
{
    return const_cast<SFontGlyph*>(static_cast<const CFontGlyphTable*>(this)->Find(code));
}

const SFontGlyph& CFontGlyphTable::GetGlyph(uint32_t code, uint16_t* kerningFirst, uint16_t* kerningEnd) const
{
    const SFontGlyph* glyph = Find(code);
    if (kerningFirst)
        *kerningFirst = glyph ? glyph->kerningFirst : 0;
    if (kerningEnd)
        *kerningEnd = glyph ? glyph->kerningEnd : 0;
    return glyph ? *glyph : m_default;
}
