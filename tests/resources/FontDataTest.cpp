/*
 * Tests the path of a bitmap font from bytes to look-ups. CBitmapFontWriter builds an image in
 * memory, ReadBitmapFontFile parses it into an SBitmapFontFile, and CFontGlyphTable::Build turns
 * that into glyph corners, kerning ranges and a default glyph. Most table tests therefore go
 * through the parser too, and a parser fault shows up in them as a failed ASSERT. The remap table
 * is tested on its own, since it needs no font file.
 */
#include "resources/FontGlyphTable.h"
#include "resources/FontRemapTable.h"

#include "support/BitmapFontWriter.h"

#include <gtest/gtest.h>

namespace
{
// The shared sample mixes the cases the tests need: a page name with and one without an extension,
// a glyph on the second page, the box 0x25AF, and two kerning pairs for 'A'. The tests below rely
// on its counts and order, so a new character or pair changes their expected numbers.
CBitmapFontWriter SampleFont()
{
    CBitmapFontWriter w;
    w.pages = {"sample_0.dds", "sample_1"};
    w.AddChar(' ', 0, 0, 0, 0, 0, 0, 8);
    w.AddChar('A', 10, 20, 16, 24, 1, 4, 18);
    w.AddChar('V', 30, 20, 16, 24, 0, 4, 17, 1);
    w.AddChar(0x25AF, 60, 0, 12, 20, 2, 2, 14);
    w.kerning.push_back({'A', 'V', -3});
    w.kerning.push_back({'A', 0x156, 2});   // second character above 255: low byte 0x56 ('V')
    return w;
}

bool Parse(const std::vector<uint8_t>& bytes, SBitmapFontFile& out)
{
    return ReadBitmapFontFile(bytes.data(), bytes.size(), out);
}

TEST(BitmapFontFile, ParsesEveryBlock)
{
    SBitmapFontFile file;
    ASSERT_TRUE(Parse(SampleFont().Write(), file));
    EXPECT_EQ(file.fontName, String("Test Sans"));
    EXPECT_EQ(file.lineHeight, 32);
    EXPECT_EQ(file.scaleW, 256);
    ASSERT_EQ(file.pageNames.size(), 2u);
    EXPECT_EQ(file.pageNames[1], String("sample_1"));
    ASSERT_EQ(file.chars.size(), 4u);
    EXPECT_EQ(file.chars[2].page, 1);
    ASSERT_EQ(file.kerning.size(), 2u);
    EXPECT_EQ(file.kerning[0].amount, -3);
}

TEST(BitmapFontFile, RejectsDamagedFiles)
{
    std::vector<uint8_t> good = SampleFont().Write();
    SBitmapFontFile file;
    // The same file object is reused for each cut. A refused parse must therefore also empty what
    // an earlier, accepted prefix left in it.
    for (size_t cut = 0; cut < good.size(); ++cut)
    {
        std::vector<uint8_t> prefix(good.begin(), good.begin() + cut);
        bool ok = Parse(prefix, file);
        // Only prefixes that end exactly between blocks parse.
        if (ok)
            EXPECT_GE(cut, 4u);
        else
            EXPECT_TRUE(file.chars.empty());
    }

    std::vector<uint8_t> wrongMagic = good;
    // The fourth byte of the header is the version; only 3 is accepted.
    wrongMagic[3] = 2;
    EXPECT_FALSE(Parse(wrongMagic, file));

    CBitmapFontWriter shortChars = SampleFont();
    std::vector<uint8_t> bytes = shortChars.Write();
    // Shrink the chars block size by one byte: not a whole number of records.
    CBitmapFontWriter noKerning = SampleFont();
    // Without kerning the chars block comes last, so its header can be found by counting back from
    // the end.
    noKerning.kerning.clear();
    bytes = noKerning.Write();
    // Four records of 20 bytes, preceded by a 5-byte header: one byte of block type and four of
    // size. The ASSERT on type 4 confirms the position before the size is changed.
    size_t charsHeader = bytes.size() - 4 * 20 - 5;
    ASSERT_EQ(bytes[charsHeader], 4);
    // The low size byte goes from 80 to 79. The last byte is dropped as well, so the block still
    // ends with the file and the record size is the only thing wrong.
    bytes[charsHeader + 1] -= 1;
    bytes.pop_back();
    EXPECT_FALSE(Parse(bytes, file));

    // Each refusal says why, for the one line that names the file.
    const std::vector<uint8_t> empty;
    const std::vector<uint8_t> cut(good.begin(), good.begin() + good.size() / 2);
    // The rows hold references, so the vectors must be named objects that outlive the loop. Each
    // text is searched for as a part of the message, which leaves the wording around it free.
    const struct
    {
        const std::vector<uint8_t>& bytes;
        std::string why;
    } reasons[] = {
        {empty, "the file is empty"},
        {wrongMagic, "no bitmap font of version 3 (it does not start with \"BMF\" 3)"},
        {cut, "runs past the end of the file (" + std::to_string(cut.size()) + " bytes)"},
        {bytes, "block 4 at byte " + std::to_string(charsHeader) + " is damaged (79 bytes)"},
    };
    for (const auto& r : reasons)
    {
        std::string why;
        EXPECT_FALSE(ReadBitmapFontFile(r.bytes.data(), r.bytes.size(), file, &why));
        EXPECT_NE(why.find(r.why), std::string::npos) << why;
    }
}

TEST(BitmapFontFile, SkipsUnknownBlocksAndRefusesTooManyPages)
{
    CBitmapFontWriter w = SampleFont();
    w.extraBlock = {1, 2, 3, 4, 5};
    SBitmapFontFile file;
    EXPECT_TRUE(Parse(w.Write(), file));
    EXPECT_EQ(file.chars.size(), 4u);

    w.pages.clear();
    // Names p0 to p255 make 256 pages, which still parse; one more is refused, so the limit is
    // tested on both sides.
    for (int i = 0; i < 256; ++i)
        w.pages.push_back("p" + std::to_string(i) + ".dds");
    EXPECT_TRUE(Parse(w.Write(), file));
    w.pages.push_back("p256.dds");
    EXPECT_FALSE(Parse(w.Write(), file));
}

TEST(FontGlyphTable, GlyphsAdvancesAndPages)
{
    SBitmapFontFile file;
    ASSERT_TRUE(Parse(SampleFont().Write(), file));
    CFontGlyphTable table;
    table.Build(file);
    EXPECT_EQ(table.GetGlyphCount(), 4u);
    EXPECT_EQ(table.GetLargestAdvance(), 18);
    EXPECT_EQ(table.GetLineHeight(), 32.0f);
    EXPECT_TRUE(table.HasGlyph('A'));
    EXPECT_FALSE(table.HasGlyph('B'));

    // Corner 0 is the offset with y negated, (1, -4). Corner 3 adds the size 16 by 24, giving (17,
    // -28). Texture coordinates are pixels divided by the page size, so the lower edge is (20 +
    // 24) / 128.
    const SFontGlyph& a = table.GetGlyph('A');
    EXPECT_EQ(a.corners[0].x, 1.0f);
    EXPECT_EQ(a.corners[0].y, -4.0f);
    EXPECT_EQ(a.corners[3].x, 17.0f);
    EXPECT_EQ(a.corners[3].y, -28.0f);
    EXPECT_FLOAT_EQ(a.corners[0].u, 10.0f / 256.0f);
    EXPECT_FLOAT_EQ(a.corners[3].v, 44.0f / 128.0f);
    EXPECT_EQ(a.advance, 18);
    EXPECT_EQ(table.GetGlyphPage('V'), 1);

    ASSERT_EQ(table.GetPageTextureNames().size(), 2u);
    // The extension is dropped from the name, while a name without one stays as it was.
    EXPECT_EQ(table.GetPageTextureNames()[0], String("sample_0"));
    EXPECT_EQ(table.GetPageTextureNames()[1], String("sample_1"));
}

TEST(FontGlyphTable, KerningByLowByte)
{
    SBitmapFontFile file;
    ASSERT_TRUE(Parse(SampleFont().Write(), file));
    CFontGlyphTable table;
    table.Build(file);
    // The 9s make sure that GetGlyph really writes both values. They form a half-open range into
    // GetKerning(): 'A' owns pairs 0 and 1, hence 0 and 2.
    uint16_t first = 9, end = 9;
    table.GetGlyph('A', &first, &end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 2);
    ASSERT_EQ(table.GetKerning().size(), 2u);
    EXPECT_EQ(table.GetKerning()[0].second, 'V');
    EXPECT_EQ(table.GetKerning()[0].amount, -3);
    EXPECT_EQ(table.GetKerning()[1].second, 0x56);
    table.GetGlyph('V', &first, &end);
    EXPECT_EQ(first, end);
    // 'Q' is not in the font; the default glyph that stands in for it must bring no kerning along.
    table.GetGlyph('Q', &first, &end);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
}

TEST(FontGlyphTable, KerningPastLimitIsIgnored)
{
    CBitmapFontWriter w = SampleFont();
    w.kerning.clear();
    // The space gets exactly the first 32767 pairs and 'A' the rest. The table keeps 32767, so the
    // space has its full range and that of 'A' is empty.
    for (uint32_t i = 0; i < 40000; ++i)
        w.kerning.push_back({i < 32767 ? uint32_t(' ') : uint32_t('A'), i, 1});
    SBitmapFontFile file;
    ASSERT_TRUE(Parse(w.Write(), file));
    CFontGlyphTable table;
    table.Build(file);
    EXPECT_EQ(table.GetKerning().size(), 32767u);
    uint16_t first = 0, end = 0;
    table.GetGlyph(' ', &first, &end);
    EXPECT_EQ(end, 32767);
    table.GetGlyph('A', &first, &end);
    EXPECT_EQ(first, end);
}

TEST(FontGlyphTable, DefaultGlyphChoice)
{
    struct SCase
    {
        std::vector<uint32_t> codes;
        int16_t expectedAdvance;
    };
    // Advances encode the character: box 14, space 8, others 20 + index.
    const SCase cases[] = {
        {{' ', 'A', 0x25AF}, 14},
        {{0x25AF, ' '}, 14},
        {{'A', ' '}, 8},
        {{'B', 'A'}, 20},
        {{}, 0},
    };
    for (const SCase& c : cases)
    {
        CBitmapFontWriter w;
        for (size_t i = 0; i < c.codes.size(); ++i)
        {
            uint32_t code = c.codes[i];
            int16_t advance = code == 0x25AF ? 14 : (code == ' ' ? 8 : int16_t(20 + i));
            w.AddChar(code, 0, 0, 4, 4, 0, 0, advance);
        }
        SBitmapFontFile file;
        ASSERT_TRUE(Parse(w.Write(), file));
        CFontGlyphTable table;
        table.Build(file);
        EXPECT_EQ(table.GetGlyph('~').advance, c.expectedAdvance);
    }
}

// Look-ups agree with the file's characters wherever they sit: unsorted
// input, neighbours on a page the font holds, pages it does not hold, codes
// past UTF-16 and a code listed twice (its first entry wins).
TEST(FontGlyphTable, LookUpAcrossPagesAndCodeRanges)
{
    CBitmapFontWriter w;
    // The advance is 10 plus the index, so it tells which entry was found: 'z' must give 11 from
    // its first entry, not 15 from its second.
    const uint32_t codes[] = {0x4E2D, 'z', 0x1F600, 0x00FF, 0x0100, 'z', 0xFFFF, 0};
    for (size_t i = 0; i < std::size(codes); ++i)
        w.AddChar(codes[i], 0, 0, 4, 4, 0, 0, int16_t(10 + i));
    SBitmapFontFile file;
    ASSERT_TRUE(Parse(w.Write(), file));
    CFontGlyphTable table;
    table.Build(file);
    // 0x10000 and 0xFFFFFFFF share their low 16 bits with the held codes 0 and 0xFFFF, so a
    // look-up that cut codes to 16 bits would wrongly find them. For absent codes the advance is
    // not compared, since GetGlyph returns the default glyph there.
    const struct
    {
        uint32_t code;
        bool present;
        int16_t advance;
    } cases[] = {
        {0x4E2D, true, 10}, {'z', true, 11}, {0x1F600, true, 12}, {0x00FF, true, 13}, {0x0100, true, 14},
        {0xFFFF, true, 16}, {0, true, 17},   {'y', false, 0},     {0x4E2E, false, 0}, {0x0200, false, 0},
        {0x1F601, false, 0}, {0x10000, false, 0}, {0xFFFFFFFF, false, 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(table.HasGlyph(c.code), c.present) << std::hex << c.code;
        if (c.present)
        {
            EXPECT_EQ(table.GetGlyph(c.code).advance, c.advance) << std::hex << c.code;
        }
    }
    table.Clear();
    EXPECT_FALSE(table.HasGlyph('z'));
}

TEST(FontRemapTable, RuleAndTargets)
{
    CFontRemapTable table;
    // The count fits the sizes 21 to 59, which are 39, less the four real sizes 30, 40, 50 and 59.
    EXPECT_EQ(table.Count(), 35u);
    const CFontRemapTable::SRemapEntry* e = table.Find(String("tobrin_jp_55"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->target, String("tobrin_jp_59"));
    // The scale is the size asked for divided by the size of the font used, which brings the
    // larger glyphs down to the requested size.
    EXPECT_EQ(e->scale, 55.0f / 59.0f);
    e = table.Find(String("tobrin_jp_21"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->target, String("tobrin_jp_30"));
    for (const char* name : {"tobrin_jp_20", "tobrin_jp_60", "tobrin_jp_30", "tobrin_jp_40", "tobrin_jp_50",
                             "tobrin_jp_59", "tobrin"})
        EXPECT_EQ(table.Find(String(name)), nullptr) << name;
    TDynArray<String> names;
    table.GetSourceNames(names);
    EXPECT_EQ(names.Count(), 35u);
}
}
