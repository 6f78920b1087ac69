#include "resources/TextLayout.h"
#include "resources/TextLayoutCache.h"

#include "support/BitmapFontWriter.h"

#include <gtest/gtest.h>

namespace
{
// A two-page font: 'A' and space on page 0, 'V' and 0xD6 on page 1, kerning
// A-V -3 and A-0xD6 +5.
class CTextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBitmapFontWriter w;
        w.lineHeight = 20;
        w.pages = {"p0.dds", "p1.dds"};
        w.AddChar(' ', 0, 0, 0, 0, 0, 0, 5);
        w.AddChar('A', 0, 0, 10, 12, 1, 2, 11);
        w.AddChar('V', 20, 0, 10, 12, 0, 2, 10, 1);
        w.AddChar(0xD6, 40, 0, 10, 12, 0, 2, 9, 1);
        w.kerning = {{'A', 'V', -3}, {'A', 0xD6, 5}};
        std::vector<uint8_t> bytes = w.Write();
        SBitmapFontFile file;
        ASSERT_TRUE(ReadBitmapFontFile(bytes.data(), bytes.size(), file));
        m_glyphs.Build(file);
    }

    CTextLayout Layout(float scale = 1.0f, bool ui = false, STextSettings settings = {}) const
    {
        return CTextLayout(STextFont{&m_glyphs, scale, ui}, settings);
    }

    CFontGlyphTable m_glyphs;
};

class CPictures : public ITextPictures
{
public:
    bool GetPicture(uint32_t index, STextPicture& out) override
    {
        requested.push_back(index);
        out.uvMin = {0.25f, 0.5f};
        out.uvMax = {0.75f, 1.0f};
        out.width = 64.0f;
        out.height = 32.0f;
        return true;
    }
    std::vector<uint32_t> requested;
};

TEST_F(CTextFixture, MeasuresWithKerningAndScale)
{
    EXPECT_EQ(Layout().MeasureLine(U"AV", false), 11.0f - 3.0f + 10.0f);
    float scale = 55.0f / 59.0f;
    EXPECT_FLOAT_EQ(Layout(scale).MeasureLine(U"AV", false), (11.0f - 3.0f + 10.0f) * scale);
    // Fillers measure as blanks; unknown characters take the default glyph (space).
    EXPECT_EQ(Layout().MeasureLine(U"A\xFE", false), 16.0f);
    EXPECT_EQ(Layout().MeasureLine(U"A\xAC", true), 16.0f);
    EXPECT_EQ(Layout().MeasureLine(U"?", false), 5.0f);
    // 8-bit text compares bytes; wide text only matches codes below 128.
    EXPECT_EQ(Layout().MeasureLine(U"A\xD6", false), 11.0f + 5.0f + 9.0f);
    EXPECT_EQ(Layout().MeasureLine(U"A\xD6", true), 11.0f + 9.0f);
    EXPECT_EQ(Layout().MeasureLine(U"AV", true), 18.0f);
    STextSettings settings;
    settings.rescaleKerning = 2.0f;
    EXPECT_EQ(Layout(1.0f, true, settings).MeasureLine(U"AV", false), 36.0f);
    EXPECT_EQ(Layout(1.0f, false, settings).MeasureLine(U"AV", false), 18.0f);
}

// The pen before each character stands where the drawn line puts that
// character's quad (less its glyph offset), with the pen flags' start and
// the line's scale; the width of the text before a character misses its
// kerning to that character.
TEST_F(CTextFixture, PenPositionsAreWhereTheDrawnLinePlacesEachCharacter)
{
    const std::u32string text = U"AVA";
    // The glyphs' x offsets: A 1, V 0.
    const float offsets[] = {1.0f, 0.0f, 1.0f};
    for (int32_t flags : {0, CTextLayout::kFlagOutline, CTextLayout::kFlagPen})
        for (float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(std::to_string(flags) + " at " + std::to_string(scale));
            std::vector<STextBatch> out;
            STextLine line;
            line.position = {100.0f, 50.0f};
            line.flags = flags;
            line.scale = scale;
            Layout().DrawLine(line, text, false, nullptr, out);
            ASSERT_EQ(out.size(), 2u);
            // Page 0 holds both A quads, page 1 the V.
            const float drawn[] = {out[0].vertices[0].x, out[1].vertices[0].x, out[0].vertices[6].x};
            for (size_t i = 0; i < text.size(); ++i)
                EXPECT_FLOAT_EQ(Layout().PenPosition(text, false, i, flags, scale),
                                drawn[i] - 100.0f - offsets[i] * scale)
                    << i;
            EXPECT_FLOAT_EQ(Layout().PenPosition(text, false, 3, flags, scale),
                            Layout().PenPosition(text, false, 2, flags, scale) + 11.0f * scale);
            EXPECT_FLOAT_EQ(Layout().PenPosition(text, false, 9, flags, scale),
                            Layout().PenPosition(text, false, 3, flags, scale))
                << "past the end: after the last";
        }
    EXPECT_EQ(Layout().PenPosition(text, false, 1, 0, 1.0f), 8.0f);
    EXPECT_EQ(Layout().MeasureLine(U"A", false), 11.0f) << "the kerning to the V is the prefix's measure's miss";
}

TEST_F(CTextFixture, MeasuresBlocks)
{
    float width = 0, height = 0;
    uint32_t empty = 0;
    Layout().MeasureBlock(U"A\n\nAV\n", false, width, height, &empty);
    EXPECT_EQ(width, 18.0f);
    EXPECT_EQ(height, 60.0f);
    EXPECT_EQ(empty, 1u);
    STextSettings settings;
    settings.verticalMargin = 0.25f;
    EXPECT_EQ(Layout(1.0f, true, settings).GetLineHeight(), 30.0f);
}

TEST_F(CTextFixture, GlyphBatchesPerPageWithFillers)
{
    std::vector<STextBatch> out;
    STextLine line;
    line.position = {100.0f, 50.0f};
    EXPECT_EQ(Layout().DrawLine(line, U"A\xFEVA", false, nullptr, out), 2u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].page, 0u);
    EXPECT_EQ(out[0].vertices.size(), 18u);   // A, blank, A
    EXPECT_EQ(out[1].vertices.size(), 6u);    // V
    EXPECT_EQ(out[0].stateCode, 8);
    // First quad (A at pen 0): corners 0, 2, 1, 1, 2, 3.
    EXPECT_EQ(out[0].vertices[0].x, 101.0f);
    EXPECT_EQ(out[0].vertices[0].y, 48.0f);
    EXPECT_EQ(out[0].vertices[1].y, 36.0f);
    EXPECT_EQ(out[0].vertices[2].x, 111.0f);
    EXPECT_EQ(out[0].vertices[5].x, 111.0f);
    EXPECT_EQ(out[0].vertices[5].y, 36.0f);
    EXPECT_FLOAT_EQ(out[0].vertices[5].u, 10.0f / 256.0f);
    // The last A sits after A (11), the blank (5) and V (10).
    EXPECT_EQ(out[0].vertices[12].x, 100.0f + 26.0f + 1.0f);
    EXPECT_EQ(out[1].vertices[0].x, 100.0f + 16.0f);
    EXPECT_TRUE(Layout().DrawLine(line, U"", false, nullptr, out) == 0);
}

TEST_F(CTextFixture, SnapOutlineLayerAndAlpha)
{
    std::vector<STextBatch> out;
    STextLine line;
    line.position = {10.7f, -3.2f};
    line.flags = CTextLayout::kFlagSnap | CTextLayout::kFlagOutline;
    line.layer = 48;
    line.colour = 0x80112233;
    line.alphaMultiplier = 0.5f;
    Layout().DrawLine(line, U"A", false, nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].vertices[0].x, 10.0f + 1.0f + 1.0f);   // snapped, glyph offset 1, pen 1
    EXPECT_EQ(out[0].vertices[0].y, -4.0f - 2.0f);
    EXPECT_TRUE(out[0].outline);
    EXPECT_EQ(out[0].stateCode, 1);
    EXPECT_EQ(out[0].vertices[0].colour, 0x40112233u);
}

TEST_F(CTextFixture, ItalicShearsTopAndBottom)
{
    std::vector<STextBatch> out;
    STextLine line;
    const uint32_t attributes[] = {33u << 24};
    line.attributes = attributes;
    Layout().DrawLine(line, U"A", false, nullptr, out);
    float t = 0.12f * 20.0f;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].vertices[0].x, 1.0f + t);    // corner 0
    EXPECT_FLOAT_EQ(out[0].vertices[1].x, 1.0f - t);    // corner 2
    EXPECT_FLOAT_EQ(out[0].vertices[2].x, 11.0f + t);   // corner 1
}

TEST_F(CTextFixture, PadPictureRunKeepsAspect)
{
    CPictures pictures;
    std::vector<STextBatch> out;
    STextLine line;
    line.position = {0.0f, 100.0f};
    line.colour = 0xFF00FF00;
    std::vector<uint32_t> attributes(4, (12u << 24) | 0x0000FF);
    line.attributes = attributes.data();
    EXPECT_EQ(Layout().DrawLine(line, U"\xAC\xAC\xAC\xAC", true, &pictures, out), 2u);
    ASSERT_EQ(pictures.requested, std::vector<uint32_t>{11});
    const STextBatch& picture = out[0];
    ASSERT_TRUE(picture.isPicture);
    EXPECT_EQ(picture.page, 11u);
    EXPECT_EQ(picture.stateCode, 2);
    ASSERT_EQ(picture.vertices.size(), 6u);
    const float P = 20.0f;
    float top = 100.0f + 0.07f * P, bottom = 100.0f - 1.07f * P;
    float centre = (0.0f + (20.0f - 0.13f * P)) / 2.0f;
    float half = (top - bottom) * 64.0f / 32.0f * 0.5f;
    EXPECT_FLOAT_EQ(picture.vertices[0].x, centre - half);
    EXPECT_FLOAT_EQ(picture.vertices[0].y, top);
    EXPECT_FLOAT_EQ(picture.vertices[5].x, centre + half);
    EXPECT_FLOAT_EQ(picture.vertices[5].y, bottom);
    EXPECT_EQ(picture.vertices[0].u, 0.25f);
    EXPECT_EQ(picture.vertices[5].v, 1.0f);
    EXPECT_EQ(picture.vertices[0].colour, 0xFF00FF00u);
    // The blanks under the picture take the attribute colour and the text alpha.
    EXPECT_EQ(out[1].vertices[0].colour, 0xFF0000FFu);
}

// On the screen's layers the cap is drawn first and its name blended over
// it. Into the 2D animations' text target the glyphs are written as they
// are (no blending), so the cap, blended under what the target holds, must
// come after them: drawn first, each glyph quad would cut a hole into it.
TEST_F(CTextFixture, ACapIsDrawnUnderItsNameOnEveryLayer)
{
    const struct
    {
        int32_t layer;
        size_t capAt;
        uint8_t capState;
        uint8_t glyphState;
    } rows[] = {{0, 0, 2, 8}, {48, 1, 18, 1}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.layer);
        CPictures pictures;
        std::vector<STextBatch> out;
        STextLine line;
        line.layer = row.layer;
        std::vector<uint32_t> attributes(3, 1u << 24);
        line.attributes = attributes.data();
        ASSERT_EQ(Layout().DrawLine(line, U"\xAC" U"A" U"\xAC", true, &pictures, out), 2u);
        EXPECT_TRUE(out[row.capAt].isPicture);
        EXPECT_EQ(out[row.capAt].stateCode, row.capState);
        EXPECT_FALSE(out[1 - row.capAt].isPicture);
        EXPECT_EQ(out[1 - row.capAt].stateCode, row.glyphState);
    }
}

// A key's cap pads its name with fillers. A blank has no pixels, but the
// fonts place its empty rectangle at the baseline: the cap's uneven scaling
// of its characters must leave it empty, or it opens onto the texels beside
// it and specks show inside the cap.
TEST(TextLayoutCaps, ABlankInACapStaysEmptyAndItsNameShrinksAboutItsCentre)
{
    CBitmapFontWriter w;
    w.lineHeight = 20;
    w.pages = {"p0.dds"};
    w.AddChar(' ', 0, 0, 6, 0, 0, 16, 6);
    w.AddChar('E', 10, 0, 10, 12, 1, 4, 11);
    const std::vector<uint8_t> bytes = w.Write();
    SBitmapFontFile file;
    ASSERT_TRUE(ReadBitmapFontFile(bytes.data(), bytes.size(), file));
    CFontGlyphTable glyphs;
    glyphs.Build(file);
    const CTextLayout layout(STextFont{&glyphs, 1.0f, false}, STextSettings{});
    CPictures pictures;
    std::vector<STextBatch> out;
    STextLine line;
    line.colour = 0xFFFFFFFFu;
    const std::vector<uint32_t> attributes(3, (1u << 24) | 0x202020u);
    line.attributes = attributes.data();
    ASSERT_EQ(layout.DrawLine(line, U"\xAC" U"E" U"\xAC", true, &pictures, out), 2u);
    const STextBatch& text = out[1];
    ASSERT_EQ(text.vertices.size() % 6, 0u);
    // Only the name's quad has an area: the blanks' stay flat.
    int withArea = 0;
    float left = 1e9f, right = -1e9f;
    for (size_t quad = 0; quad < text.vertices.size(); quad += 6)
    {
        float top = text.vertices[quad].y, bottom = top;
        for (size_t k = quad; k < quad + 6; ++k)
        {
            top = std::max(top, text.vertices[k].y);
            bottom = std::min(bottom, text.vertices[k].y);
        }
        if (top == bottom)
            continue;
        ++withArea;
        // The name itself is drawn smaller, in the cap's ink.
        for (size_t k = quad; k < quad + 6; ++k)
        {
            left = std::min(left, text.vertices[k].x);
            right = std::max(right, text.vertices[k].x);
            EXPECT_EQ(text.vertices[k].colour, 0xFF202020u);
        }
    }
    EXPECT_EQ(withArea, 1);
    EXPECT_LT(right - left, 10.0f);
}

TEST_F(CTextFixture, RunsPastSixteenDrawnPlain)
{
    CPictures pictures;
    std::u32string text;
    std::vector<uint32_t> attributes;
    for (int run = 0; run < 20; ++run)
    {
        text += U"A ";
        attributes.push_back(1u << 24);   // generic button spans the run
        attributes.push_back(0);
    }
    std::vector<STextBatch> out;
    STextLine line;
    line.attributes = attributes.data();
    Layout().DrawLine(line, text, false, &pictures, out);
    uint32_t pictureBatches = 0;
    for (const STextBatch& b : out)
        pictureBatches += b.isPicture ? 1 : 0;
    EXPECT_EQ(pictureBatches, 16u);
    // The 17th run's A keeps the text colour.
    const STextBatch& glyphs = out.back();
    EXPECT_EQ(glyphs.vertices[6 * 32].colour, 0xFFFFFFFFu);
    EXPECT_EQ(glyphs.vertices[0].colour, 0xFF000000u);
}

TEST_F(CTextFixture, BlockAlignment)
{
    std::vector<STextBatch> out;
    STextLine line;
    line.position = {0.0f, 0.0f};
    // Centred: each line offset by half the difference to the widest line.
    EXPECT_EQ(Layout().DrawBlock(line, U"AV\nA", false, 1, 1.0f, 0, nullptr, out), 3u);
    float widest = 18.0f, second = 11.0f;
    EXPECT_EQ(out[2].vertices[0].x, (widest - second) * 0.5f + 1.0f);
    EXPECT_EQ(out[2].vertices[0].y, -20.0f - 2.0f);

    // Bottom alignment with an empty middle line: half a step lower, then
    // steps of 1 and 0.5.
    out.clear();
    EXPECT_EQ(Layout().DrawBlock(line, U"A\n\nA", false, 0, 1.0f, 3, nullptr, out), 2u);
    const float S = 20.0f;
    EXPECT_EQ(out[0].vertices[0].y, -0.5f * S - 2.0f);
    EXPECT_EQ(out[1].vertices[0].y, -0.5f * S - 1.5f * S - 2.0f);

    // Attributes follow the characters across lines.
    out.clear();
    const uint32_t attributes[] = {0, 0, 33u << 24};
    line.attributes = attributes;
    Layout().DrawBlock(line, U"A\nA", false, 0, 1.0f, 0, nullptr, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].vertices[0].x, 1.0f);
    EXPECT_NE(out[1].vertices[0].x, 1.0f);
}

// Lines placed from kept shapes give exactly the batches of a fresh layout,
// whatever they hold (kerning across pages, fillers, italics, pictures, runs
// past the limit, blocks) and however they differ from the line the shape was
// made for (position, snapping, colour, alpha, layer); lines that differ in
// what a shape is made of (scale, pen flags, attributes, settings) get shapes
// of their own.
TEST_F(CTextFixture, KeptShapesPlaceLikeAFreshLayout)
{
    std::u32string manyRuns;
    std::vector<uint32_t> manyAttributes;
    for (int run = 0; run < 18; ++run)
    {
        manyRuns += U"A ";
        manyAttributes.insert(manyAttributes.end(), {1u << 24, 0});
    }
    const std::vector<uint32_t> italic = {33u << 24, 0, 33u << 24, 0};
    const std::vector<uint32_t> picture = {(12u << 24) | 0xFF, (12u << 24) | 0xFF, 0, 0};
    const std::vector<uint32_t> otherColour = {(12u << 24) | 0xFF00, (12u << 24) | 0xFF00, 0, 0};
    STextSettings wide;
    wide.rescaleWidth = 1.25f;
    wide.verticalMargin = 0.1f;
    struct SCase
    {
        std::u32string text;
        const std::vector<uint32_t>* attributes;
        Vec2 position;
        int32_t flags;
        uint32_t colour;
        float alpha;
        float scale;
        int32_t layer;
        bool ui;
        STextSettings settings;
        int block;   // -1 one line, else the horizontal alignment
    };
    const SCase cases[] = {
        {U"AVA\xD6 A", nullptr, {3.0f, 40.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, -1},
        // The same shape again with one placement input changed at a time.
        {U"AVA\xD6 A", nullptr, {4.0f, 40.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {4.0f, 39.5f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {4.0f, 39.5f}, 0, 0xFF00FFFF, 1.0f, 1.0f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {4.0f, 39.5f}, 0, 0xFF00FFFF, 0.5f, 1.0f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {4.0f, 39.5f}, 0, 0xFF00FFFF, 0.5f, 1.0f, 48, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {3.7f, 41.2f}, CTextLayout::kFlagSnap, 0x80FF0000, 0.5f, 1.0f, 48, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {-17.3f, 0.1f}, CTextLayout::kFlagOutline, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {3.0f, 40.0f}, 0, 0xFFFFFFFF, 1.0f, 2.5f, 41, false, {}, -1},
        {U"AVA\xD6 A", nullptr, {3.0f, 40.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, true, wide, -1},
        {U"A\xFEVA", &italic, {9.5f, 9.5f}, CTextLayout::kFlagPen, 0xFF00FF00, 1.0f, 1.0f, 41, false, {}, -1},
        {U"\xFE\xFEAV", &picture, {1.0f, 100.0f}, 0, 0xFF00FF00, 1.0f, 1.0f, 41, true, {}, -1},
        {U"\xFE\xFEAV", &otherColour, {2.0f, 90.0f}, 0, 0xFF00FF00, 0.7f, 1.0f, 48, true, {}, -1},
        {manyRuns, &manyAttributes, {0.0f, 0.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, -1},
        {U"AV\nA\n\nVA", nullptr, {5.0f, 5.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, 1},
        {U"AV\nA\n\nVA", nullptr, {6.5f, 2.0f}, 0, 0xFFFFFFFF, 1.0f, 1.0f, 41, false, {}, 2},
    };
    const auto draw = [&](const SCase& c, ITextShapes* shapes) {
        CPictures pictures;
        STextLine line;
        line.position = c.position;
        line.flags = c.flags;
        line.colour = c.colour;
        line.alphaMultiplier = c.alpha;
        line.scale = c.scale;
        line.layer = c.layer;
        line.attributes = c.attributes ? c.attributes->data() : nullptr;
        CTextLayout layout = Layout(1.0f, c.ui, c.settings);
        layout.SetShapes(shapes);
        std::vector<STextBatch> out;
        if (c.block < 0)
            layout.DrawLine(line, c.text, false, &pictures, out);
        else
            layout.DrawBlock(line, c.text, false, c.block, 1.0f, 3, &pictures, out);
        std::vector<float> flat;
        for (const STextBatch& b : out)
        {
            flat.insert(flat.end(), {float(b.isPicture), float(b.page), float(b.stateCode), float(b.outline)});
            for (const STextVertex& v : b.vertices)
                flat.insert(flat.end(), {v.x, v.y, v.z, float(v.colour >> 8), float(v.colour & 0xFF), v.u, v.v});
        }
        return flat;
    };
    CTextShapeCache shapes;
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            const std::vector<float> fresh = draw(cases[i], nullptr);
            EXPECT_FALSE(fresh.empty()) << i;
            EXPECT_EQ(draw(cases[i], &shapes), fresh) << "case " << i << " pass " << pass;
            // Drawn again unchanged (a still menu's next frame), the kept
            // placement gives the same vertices.
            EXPECT_EQ(draw(cases[i], &shapes), fresh) << "case " << i << " pass " << pass << " again";
        }
    // One shape placed at two and at three places in turn (a caption and
    // its shadow; more than the shape keeps).
    for (const size_t turns : {size_t(2), size_t(3)})
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < turns; ++i)
                EXPECT_EQ(draw(cases[i], &shapes), draw(cases[i], nullptr))
                    << "case " << i << " of " << turns << " in turn, round " << round;
    EXPECT_GT(shapes.GetCount(), 0u);
    shapes.Clear();
    EXPECT_EQ(shapes.GetCount(), 0u);
}

// The cache keeps lines still drawn across its turnovers and lets go of the
// rest: it never grows past two generations.
TEST(TextShapeCache, BoundedAndKeepsLinesStillDrawn)
{
    CTextShapeCache cache;
    STextShapeKey kept;
    kept.text = U"kept";
    cache.Store(kept, STextShape{});
    for (uint32_t i = 0; i < 10 * CTextShapeCache::kGenerationSize; ++i)
    {
        STextShapeKey key;
        key.text = U"line " + std::u32string(1, char32_t('a' + i % 26)) + std::u32string(i / 26 + 1, U'x');
        if (!cache.Find(key))
            cache.Store(key, STextShape{});
        if (i % 64 == 0)
        {
            EXPECT_NE(cache.Find(kept), nullptr) << i;
        }
        EXPECT_LE(cache.GetCount(), 2 * CTextShapeCache::kGenerationSize);
    }
    STextShapeKey other = kept;
    other.scale = 2.0f;
    EXPECT_EQ(cache.Find(other), nullptr);
}
}
