#pragma once

// Measuring and laying out text in bitmap fonts: widths with kerning, lines
// and blocks with alignment, glyph quads batched per texture page and pad
// button pictures drawn over runs of characters.
//
// Coordinates are back-buffer pixels with y growing upward; a text's
// position is the top-left corner of its first line and further lines go
// downward. Text is a sequence of character codes: 8-bit text (bytes, the
// filler 0xFE) or wide text (UTF-16 units, the filler U+00AC); fillers are
// measured and drawn as blanks and reserve the width of pad pictures.
//
// Character attributes (optional, one u32 per character of the whole text):
// low 24 bits an RGB colour, top byte 0 plain, 1..32 part of a run showing
// pad picture (marker - 1), 33 italic. A line draws at most kMaxPictureRuns
// picture runs; later runs are drawn as plain text.
//
// The layout keeps no state between calls and owns nothing; any thread may
// use it on fonts that do not change meanwhile. Given shapes (SetShapes),
// lines reuse the shapes of earlier lines with the same text, font, settings,
// scale, pen flags and attributes, and only place them: a line drawn again
// at another position or in another colour costs no glyph look-up. Placing
// a shape gives exactly the vertices of a fresh layout.

#include "resources/FontGlyphTable.h"

#include "core/Vec2.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One font as the layout sees it.
struct STextFont
{
    const CFontGlyphTable* glyphs = nullptr;   // null: draws and measures nothing
    float scale = 1.0f;                        // remap scale of the font
    bool isUiFont = false;                     // name begins with the UI font prefix
};

// The UI adjustments (console variables of the UI font).
struct STextSettings
{
    float rescaleWidth = 1.0f;
    float rescaleHeight = 1.0f;
    float rescaleKerning = 1.0f;
    float multilineGap = 1.0f;
    float verticalMargin = 0.0f;
    float verticalShift = 0.0f;
    int32_t buttonMode = 0;

    bool operator==(const STextSettings&) const = default;
};

// A pad picture: its UV rectangle and size in texels.
struct STextPicture
{
    Vec2 uvMin;
    Vec2 uvMax;
    float width = 0.0f;
    float height = 0.0f;
};

// Answers which pad pictures are loaded; index 0..26.
class ITextPictures
{
public:
    virtual ~ITextPictures() = default;
    virtual bool GetPicture(uint32_t index, STextPicture& out) = 0;
};

struct STextVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    uint32_t colour = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// One draw record's worth of triangles.
struct STextBatch
{
    bool isPicture = false;
    uint32_t page = 0;           // texture page (glyphs) or picture index
    uint8_t stateCode = 0;       // 1 / 8 glyphs, 18 / 2 pictures (layer 48 / other)
    bool outline = false;        // glyph batch drawn with the outline shader
    std::vector<STextVertex> vertices;   // triangle list, 6 per quad
};

// The part of one line's layout that neither its position nor its colour
// changes: pen positions, which picture-run characters are drawn plainly and
// the glyph quads per page, scaled but not placed.
struct STextShape
{
    struct SQuad
    {
        uint32_t index = 0;             // the character
        bool attributeColour = false;   // RGB from the character's attribute
        STextVertex corners[4];         // x, y scaled, relative to the pen; u, v
    };
    std::vector<float> pen;          // before each character, and after the last
    std::vector<uint8_t> plain;      // per character
    std::vector<std::vector<SQuad>> pages;

    // The shape's last placements without attributes (no pictures, one
    // colour): each page's glyph vertices for one pen origin, colour and
    // vertical offset (the batches' state code and outline are the line's).
    // A line placed again where it was (every frame of a still menu) copies
    // them rather than placing every quad again; two are kept, as a caption
    // and its shadow place one shape twice a frame. Written while placing,
    // so under the same hold as the shape's look-up (the owner of the
    // shapes serialises draws).
    struct SPlacement
    {
        bool valid = false;
        Vec2 origin;
        uint32_t colour = 0;
        float verticalOffset = 0.0f;
        std::vector<std::vector<STextVertex>> pages;
    };
    mutable SPlacement placed[2];
    mutable uint8_t lastPlaced = 0;   // the placement used last; the other is replaced first
};

// What a line's shape is made from besides its characters and attributes;
// floats compare by their bits.
struct STextShapeParams
{
    bool wide = false;
    uint64_t glyphGeneration = 0;   // the glyph table's (CFontGlyphTable::GetGeneration)
    float fontScale = 1.0f;
    bool isUiFont = false;
    STextSettings settings;
    int32_t penFlags = 0;           // the line's outline and pen flags
    float scale = 1.0f;

    bool SameAs(const STextShapeParams& other) const;
};

// A shape's key over the caller's text and attributes: what a look-up is
// made from, so that finding a kept shape copies nothing. Valid while the
// text and attributes it views are.
struct STextShapeKeyView : STextShapeParams
{
    std::u32string_view text;
    std::span<const uint32_t> attributes;   // one per character, or empty
};

// The key a kept shape is stored under: the view's text and attributes
// copied.
struct STextShapeKey : STextShapeParams
{
    std::u32string text;
    std::vector<uint32_t> attributes;   // one per character, or empty

    STextShapeKey() = default;
    explicit STextShapeKey(const STextShapeKeyView& view);
    // Look-ups take views; a key is one.
    operator STextShapeKeyView() const;
};

bool operator==(const STextShapeKeyView& a, const STextShapeKeyView& b);

// Shapes kept by the caller between layouts. Find's and Store's results stay
// valid until the next call.
class ITextShapes
{
public:
    virtual ~ITextShapes() = default;
    virtual const STextShape* Find(const STextShapeKeyView& key) = 0;
    virtual const STextShape& Store(const STextShapeKeyView& key, STextShape shape) = 0;
};

struct STextLine
{
    Vec2 position;
    uint32_t colour = 0xFFFFFFFF;   // ARGB
    int32_t flags = 0;              // 1 snap to pixels, 2 outline and pen +1, 4 pen +1
    int32_t layer = 41;
    float scale = 1.0f;
    float alphaMultiplier = 1.0f;
    const uint32_t* attributes = nullptr;   // indexed from attributeStart
    size_t attributeStart = 0;
};

class CTextLayout
{
public:
    static constexpr uint32_t kMaxPictureRuns = 16;
    static constexpr int32_t kAnimationLayer = 48;
    static constexpr int32_t kFlagSnap = 1;
    static constexpr int32_t kFlagOutline = 2;
    static constexpr int32_t kFlagPen = 4;

    CTextLayout(const STextFont& font, const STextSettings& settings) : m_font(font), m_settings(settings) {}

    const STextFont& GetFont() const { return m_font; }
    // Not owned; null: every line is shaped afresh.
    void SetShapes(ITextShapes* shapes) { m_shapes = shapes; }

    // Width of one line (a newline is measured like any other character).
    float MeasureLine(std::u32string_view text, bool wide) const;
    // Largest line width, lines x line height (a newline at the very end
    // starts no line) and the count of empty lines other than the last.
    void MeasureBlock(std::u32string_view text, bool wide, float& width, float& height, uint32_t* emptyLines) const;
    // Line height x scale, x (1 + 2 x vertical margin) for the UI font.
    float GetLineHeight() const;
    // Where a line drawn with these flags and scale puts the pen before the
    // character at index (the text's length: after the last), relative to
    // the line's position: the pen flags' start, then each character's
    // advance with its kerning to the next. A caret or a mark drawn beside
    // the text stands there; the width of the text before the character
    // (MeasureLine) misses that character's kerning to the one before it.
    float PenPosition(std::u32string_view text, bool wide, size_t index, int32_t flags, float scale) const;

    // Appends the batches of one line to out; returns how many it added.
    uint32_t DrawLine(const STextLine& line, std::u32string_view text, bool wide, ITextPictures* pictures,
                      std::vector<STextBatch>& out) const;
    // Multi-line text: horizontal alignment 0 left, 1 centre, 2 right;
    // vertical alignment 2 centre and 3 bottom lower the start by a quarter
    // or half step per empty line; any non-zero vertical alignment halves the
    // step after a line that drew nothing. Returns the batches added.
    uint32_t DrawBlock(const STextLine& line, std::u32string_view text, bool wide, int32_t horizontalAlign,
                       float lineSpacing, int32_t verticalAlign, ITextPictures* pictures,
                       std::vector<STextBatch>& out) const;

private:
    STextShapeKeyView MakeShapeKey(const STextLine& line, std::u32string_view text, bool wide) const;
    void ShapeLine(const STextLine& line, std::u32string_view text, bool wide, STextShape& out) const;
    uint32_t PlaceLine(const STextShape& shape, const STextLine& line, std::u32string_view text,
                       ITextPictures* pictures, std::vector<STextBatch>& out) const;
    uint32_t Blank(uint32_t code, bool wide) const;
    float Kerning(const SFontGlyph& glyph, uint16_t first, uint16_t end, uint32_t next, bool wide) const;
    float Advance(std::u32string_view text, size_t i, bool wide, float factor) const;
    // The advance and kerning factor and the pen's start of a line drawn at
    // that scale with those flags.
    float AdvanceFactor(float scale) const;
    static float PenStart(int32_t flags);

    STextFont m_font;
    STextSettings m_settings;
    ITextShapes* m_shapes = nullptr;
};
