/*
 * Turns text into batches of textured triangles in two stages. ShapeLine computes what does not
 * depend on where a line stands or on its colour: pen positions, picture runs over the limit and
 * scaled glyph quads grouped by page. PlaceLine then adds position, colour and pictures. DrawLine
 * joins the two and, when a shape cache is set, looks the shape up by a key made of the inputs
 * that ShapeLine reads, so a line that only moves or fades is not shaped again. DrawBlock splits
 * text at newlines, aligns the pieces and sends each through DrawLine.
 */
#include "resources/TextLayout.h"

#include <algorithm>
#include <iterator>
#include <bit>
#include <cmath>

namespace
{
constexpr uint32_t kFiller8 = 0xFE;
constexpr uint32_t kFillerWide = 0xAC;
constexpr uint32_t kNewline = '\n';
// Lies just past the picture markers 1 to 32, so a character is either slanted or part of a
// picture run, not both.
constexpr uint8_t kItalicMarker = 33;
// Two triangles, 0-2-1 and 1-2-3, that share the edge between corners 1 and 2 and wind the same
// way. Corners 0 and 1 form one horizontal edge of the quad, 2 and 3 the other.
constexpr int kQuadCorners[6] = {0, 2, 1, 1, 2, 3};

// An attribute holds the marker in its top byte and a colour in the lower three: 0x05FF8040 is
// marker 5 with colour FF8040. Index i counts from the start of the piece being drawn, hence the
// added attributeStart.
uint32_t Marker(const STextLine& line, size_t i)
{
    return line.attributes ? line.attributes[line.attributeStart + i] >> 24 : 0;
}

bool IsPictureMarker(uint32_t m)
{
    return m >= 1 && m <= 32;
}

// Bits are compared because a cache key must equal itself: with == a NaN setting would never match
// and its shape could not be found again. The price is that 0.0 and -0.0 count as different.
bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A setting that ShapeLine starts to read has to be compared here too, or lines would keep shapes
// made with its old value.
bool SameSettings(const STextSettings& a, const STextSettings& b)
{
    return SameBits(a.rescaleWidth, b.rescaleWidth) && SameBits(a.rescaleHeight, b.rescaleHeight) &&
           SameBits(a.rescaleKerning, b.rescaleKerning) && SameBits(a.multilineGap, b.multilineGap) &&
           SameBits(a.verticalMargin, b.verticalMargin) && SameBits(a.verticalShift, b.verticalShift) &&
           a.buttonMode == b.buttonMode;
}
}

bool STextShapeParams::SameAs(const STextShapeParams& other) const
{
    return glyphGeneration == other.glyphGeneration && wide == other.wide && penFlags == other.penFlags &&
           SameBits(scale, other.scale) && SameBits(fontScale, other.fontScale) && isUiFont == other.isUiFont &&
           SameSettings(settings, other.settings);
}

bool operator==(const STextShapeKeyView& a, const STextShapeKeyView& b)
{
    // The four-iterator form of std::equal also compares lengths. A line without attributes has an
    // empty span, so it does not share a shape with the same text drawn with attributes.
    return a.SameAs(b) && a.text == b.text &&
           std::equal(a.attributes.begin(), a.attributes.end(), b.attributes.begin(), b.attributes.end());
}

STextShapeKey::STextShapeKey(const STextShapeKeyView& view)
    : STextShapeParams(view), text(view.text), attributes(view.attributes.begin(), view.attributes.end())
{
}

STextShapeKey::operator STextShapeKeyView() const
{
    // The returned view's attribute span points into this key, so it must not be used after the
    // key is changed or destroyed. Assigning through the base reference copies the shared
    // parameters in one step, including ones added later; SameAs has to be extended by hand.
    STextShapeKeyView view;
    static_cast<STextShapeParams&>(view) = *this;
    view.text = text;
    view.attributes = attributes;
    return view;
}

// The filler takes the space's glyph and advance. Each text kind has its own filler code, so 0xAC
// in 8-bit text remains an ordinary character.
uint32_t CTextLayout::Blank(uint32_t code, bool wide) const
{
    return code == (wide ? kFillerWide : kFiller8) ? uint32_t(' ') : code;
}

// Searches the range of pairs that GetGlyph reported for the first character and returns the first
// match in unscaled font units, or 0 if there is none. The test against table.size() guards
// against a range that runs past the table.
float CTextLayout::Kerning(const SFontGlyph&, uint16_t first, uint16_t end, uint32_t next, bool wide) const
{
    const std::vector<SFontKerningEntry>& table = m_font.glyphs->GetKerning();
    for (uint32_t k = first; k < end && k < table.size(); ++k)
    {
        // In wide text the stored code is read as a signed byte: 0x41 matches 'A', but an entry of
        // 0x80 or more turns negative and equals no ordinary code point. In 8-bit text the test
        // next < 256 stops 0x141 from matching through its low byte 0x41.
        bool match = wide ? static_cast<int32_t>(next) == static_cast<int32_t>(static_cast<int8_t>(table[k].second))
                          : (next & 0xFF) == table[k].second && next < 256;
        if (match)
            return static_cast<float>(table[k].amount);
    }
    return 0.0f;
}

// Kerning depends on the following character, so the last one of a piece gets none. As DrawBlock
// passes pieces without their newline, nothing is kerned across a line break.
float CTextLayout::Advance(std::u32string_view text, size_t i, bool wide, float factor) const
{
    uint16_t first = 0, end = 0;
    const SFontGlyph& glyph = m_font.glyphs->GetGlyph(Blank(text[i], wide), &first, &end);
    float width = 0.0f;
    if (i + 1 < text.size())
        width += Kerning(glyph, first, end, text[i + 1], wide) * factor;
    width += static_cast<float>(glyph.advance) * factor;
    return width;
}

float CTextLayout::AdvanceFactor(float scale) const
{
    const float base = m_font.scale * scale;
    return m_font.isUiFont ? base * m_settings.rescaleKerning : base;
}

// An outlined or pen-flagged line starts one unit to the right. This is why these two flags, and
// no others, go into the shape key.
float CTextLayout::PenStart(int32_t flags)
{
    return (flags & (kFlagOutline | kFlagPen)) ? 1.0f : 0.0f;
}

// Gives the same value as the pen array built by ShapeLine, because both start at PenStart and add
// the same advances in order; the two must be changed together. An index past the end yields the
// position after the last character.
float CTextLayout::PenPosition(std::u32string_view text, bool wide, size_t index, int32_t flags, float scale) const
{
    float pen = PenStart(flags);
    if (!m_font.glyphs)
        return pen;
    const float factor = AdvanceFactor(scale);
    for (size_t i = 0; i < index && i < text.size(); ++i)
        pen += Advance(text, i, wide, factor);
    return pen;
}

// Leaves out both the line's own scale and the start offset from PenStart. DrawBlock multiplies
// the result by the scale.
float CTextLayout::MeasureLine(std::u32string_view text, bool wide) const
{
    if (!m_font.glyphs)
        return 0.0f;
    float k = m_font.scale * (m_font.isUiFont ? m_settings.rescaleKerning : 1.0f);
    float width = 0.0f;
    for (size_t i = 0; i < text.size(); ++i)
        width += Advance(text, i, wide, k);
    return width;
}

float CTextLayout::GetLineHeight() const
{
    if (!m_font.glyphs)
        return 0.0f;
    float h = m_font.glyphs->GetLineHeight() * m_font.scale;
    return m_font.isUiFont ? h * (1.0f + 2.0f * m_settings.verticalMargin) : h;
}

// Counts lines the way DrawBlock splits them, apart from a final newline. "a\n\nb" gives three
// lines with one empty, "a\n" gives one line, and an empty string still gives one line of height.
// The results do not include the line's scale.
void CTextLayout::MeasureBlock(std::u32string_view text, bool wide, float& width, float& height,
                               uint32_t* emptyLines) const
{
    width = 0.0f;
    uint32_t lines = 0, empty = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(static_cast<char32_t>(kNewline), start);
        bool last = end == std::u32string_view::npos;
        if (last)
            end = text.size();
        if (last && start == text.size() && lines > 0)
            break;   // a newline at the very end starts no line
        float w = MeasureLine(text.substr(start, end - start), wide);
        width = std::max(width, w);
        ++lines;
        // The last line is left out because no further line follows it, so DrawBlock takes no
        // shortened step after it.
        if (!last && w == 0.0f)
            ++empty;
        if (last)
            break;
        start = end + 1;
    }
    height = GetLineHeight() * static_cast<float>(lines);
    if (emptyLines)
        *emptyLines = empty;
}

uint32_t CTextLayout::DrawLine(const STextLine& line, std::u32string_view text, bool wide, ITextPictures* pictures,
                               std::vector<STextBatch>& out) const
{
    // The zero returned here tells DrawBlock that a piece was blank. A non-empty piece with a
    // glyph table adds at least one batch, since each character gets a quad.
    if (text.empty() || !m_font.glyphs)
        return 0;
    if (!m_shapes)
    {
        STextShape shape;
        ShapeLine(line, text, wide, shape);
        return PlaceLine(shape, line, text, pictures, out);
    }
    const STextShapeKeyView key = MakeShapeKey(line, text, wide);
    if (const STextShape* shape = m_shapes->Find(key))
        return PlaceLine(*shape, line, text, pictures, out);
    STextShape shape;
    ShapeLine(line, text, wide, shape);
    return PlaceLine(m_shapes->Store(key, std::move(shape)), line, text, pictures, out);
}

// Position, colour, alpha and layer are left out on purpose, as PlaceLine applies them. If
// ShapeLine comes to depend on another input, that input must enter the key, or a cached shape
// would be used for the wrong line.
STextShapeKeyView CTextLayout::MakeShapeKey(const STextLine& line, std::u32string_view text, bool wide) const
{
    STextShapeKeyView key;
    key.text = text;
    key.wide = wide;
    key.glyphGeneration = m_font.glyphs ? m_font.glyphs->GetGeneration() : 0;
    key.fontScale = m_font.scale;
    key.isUiFont = m_font.isUiFont;
    key.settings = m_settings;
    key.penFlags = line.flags & (kFlagOutline | kFlagPen);
    key.scale = line.scale;
    // The span starts at this piece's first attribute, so equal text with equal attributes matches
    // wherever it stands in a block.
    if (line.attributes)
        key.attributes = std::span<const uint32_t>(line.attributes + line.attributeStart, text.size());
    return key;
}

void CTextLayout::ShapeLine(const STextLine& line, std::u32string_view text, bool wide, STextShape& out) const
{
    const CFontGlyphTable& glyphs = *m_font.glyphs;
    const bool ui = m_font.isUiFont;
    const float base = m_font.scale * line.scale;
    const float hs = ui ? base * m_settings.rescaleWidth : base;
    const float vs = ui ? base * m_settings.rescaleHeight : base;
    // Advances use the kerning factor while glyph outlines use the width factor, so a UI font can
    // be spaced more tightly or loosely than it is drawn.
    const float ks = AdvanceFactor(line.scale);
    const float L = GetLineHeight() * line.scale * (ui ? m_settings.multilineGap : 1.0f);
    const float penStart = PenStart(line.flags);

    // Pen position before each character.
    out.pen.assign(text.size() + 1, 0.0f);
    out.pen[0] = penStart;
    for (size_t i = 0; i < text.size(); ++i)
        out.pen[i + 1] = out.pen[i] + Advance(text, i, wide, ks);

    // Characters of picture runs past the limit are drawn plainly.
    out.plain.assign(text.size(), 0);
    if (line.attributes)
    {
        uint32_t runs = 0;
        size_t i = 0;
        while (i < text.size())
        {
            if (!IsPictureMarker(Marker(line, i)))
            {
                ++i;
                continue;
            }
            // A run is an unbroken stretch of picture markers, even if their values differ.
            // PlaceLine finds runs by the same rule, so both have to agree on where one ends.
            size_t end = i;
            while (end < text.size() && IsPictureMarker(Marker(line, end)))
                ++end;
            if (++runs > kMaxPictureRuns)
                std::fill(out.plain.begin() + i, out.plain.begin() + end, 1);
            i = end;
        }
    }

    // Glyph quads, one batch per page in page order, scaled but not placed.
    const float italic = 0.12f * L;
    out.pages.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const SFontGlyph& g = glyphs.GetGlyph(Blank(text[i], wide));
        // Pages are added as glyphs call for them, so a page that no character uses can sit in
        // between as an empty list; PlaceLine skips it.
        if (out.pages.size() <= g.page)
            out.pages.resize(size_t(g.page) + 1);
        // Clearing the marker makes a character over the limit look like ordinary text: it keeps
        // the line's colour and its normal size.
        uint32_t m = out.plain[i] ? 0 : Marker(line, i);
        STextShape::SQuad quad;
        quad.index = uint32_t(i);
        for (int k = 0; k < 4; ++k)
        {
            float x = g.corners[k].x;
            float y = g.corners[k].y;
            // Moves one horizontal edge right and the other left by the same amount, so the glyph
            // leans about its middle. It happens before the scaling below, which therefore
            // stretches the slant as well.
            if (m == kItalicMarker)
                x += (k < 2) ? italic : -italic;
            quad.corners[k] = {x, y, 0.0f, 0, g.corners[k].u, g.corners[k].v};
        }
        // A glyph without pixels (a blank, the filler that pads a key's cap)
        // keeps its empty quad: scaled unevenly it would open onto the
        // texels beside its empty rectangle and draw specks inside the cap.
        const bool empty = g.corners[0].x == g.corners[3].x || g.corners[0].y == g.corners[3].y;
        // The flag is stored instead of the colour, since the final colour also needs the line's
        // alpha, known only in PlaceLine.
        if (IsPictureMarker(m) && m_settings.buttonMode == 0)
            quad.attributeColour = true;
        if (IsPictureMarker(m) && m_settings.buttonMode == 0 && !empty)
        {
            // Corners are scaled by 1.1 and 0.9 about the origin and shifted so that their
            // midpoint stays put. Edges at 0 and 20 give R = 1 and move to 1 and 19; edges at 20
            // and 0 give -1 and move to 21 and -1; the middle is 10 each time. An empty glyph with
            // both edges at 10 would open to 11 and 9.
            float R = 0.05f * (g.corners[3].x - g.corners[0].x);
            float Q = 0.05f * (g.corners[3].y - g.corners[0].y);
            for (int k = 0; k < 4; ++k)
            {
                float x = g.corners[k].x, y = g.corners[k].y;
                quad.corners[k].x = ((k == 0 || k == 2) ? 1.1f : 0.9f) * x + R;
                quad.corners[k].y = ((k == 0 || k == 1) ? 1.1f : 0.9f) * y + Q;
            }
        }
        for (STextVertex& c : quad.corners)
        {
            c.x = c.x * hs;
            c.y = c.y * vs;
        }
        out.pages[g.page].push_back(quad);
    }
}

// Adds its batches to the end of out and returns how many. It updates the shape's kept placements
// even though the shape is const, so two threads must not place the same shape at once.
uint32_t CTextLayout::PlaceLine(const STextShape& shape, const STextLine& line, std::u32string_view text,
                                ITextPictures* pictures, std::vector<STextBatch>& out) const
{
    const CFontGlyphTable& glyphs = *m_font.glyphs;
    const bool ui = m_font.isUiFont;
    const size_t before = out.size();
    const std::vector<float>& pen = shape.pen;

    uint32_t alpha = line.colour >> 24;
    // Adding 0.5 before truncation rounds to the nearest value: alpha 255 with a multiplier of 0.5
    // becomes 128.
    alpha = static_cast<uint32_t>(std::trunc(static_cast<float>(alpha) * line.alphaMultiplier + 0.5f)) & 0xFF;
    const uint32_t colour = (alpha << 24) | (line.colour & 0xFFFFFF);
    Vec2 pos = line.position;
    // Snapping happens here, after DrawBlock has added its alignment offset, so each line of a
    // block lands on whole units by itself.
    if (line.flags & kFlagSnap)
        pos = {std::floor(pos.x), std::floor(pos.y)};
    const float L = GetLineHeight() * line.scale * (ui ? m_settings.multilineGap : 1.0f);

    // Pictures over the runs within the limit.
    size_t pictureBatches = 0;
    if (line.attributes)
    {
        const float P = (ui && m_settings.buttonMode == 0) ? m_settings.multilineGap * L * (1.0f - m_settings.verticalShift) : L;
        const float d = P * m_settings.verticalShift;
        size_t i = 0;
        while (i < text.size())
        {
            uint32_t m = Marker(line, i);
            // Testing the first character is enough, because ShapeLine flags a run as a whole.
            if (!IsPictureMarker(m) || shape.plain[i])
            {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < text.size() && IsPictureMarker(Marker(line, end)))
                ++end;
            // The first marker of the run selects the picture, and marker 1 means picture 0. If
            // the lookup fails, the run's glyphs are still drawn.
            uint32_t index = m - 1;
            Vec2 start{pos.x + pen[i], pos.y + d + 0.07f * P};
            Vec2 stop{pos.x + pen[end] - 0.13f * P, pos.y + d - 1.07f * P};
            STextPicture picture;
            if (pictures && pictures->GetPicture(index, picture))
            {
                float left = start.x, right = stop.x;
                // Picture 0 is stretched across the whole run. The others keep their proportions
                // and are centred on it: with P = 100 the height is 114, so a 64 x 32 picture gets
                // w = 114, half of its full width of 228. The height test prevents a division by
                // zero.
                if (index > 0 && picture.height > 0.0f)
                {
                    float c = (start.x + stop.x) / 2.0f;
                    float w = (start.y - stop.y) * picture.width / picture.height * 0.5f;
                    left = c - w;
                    right = c + w;
                }
                const STextVertex corners[4] = {
                    {left, start.y, 0.0f, colour, picture.uvMin.x, picture.uvMin.y},
                    {right, start.y, 0.0f, colour, picture.uvMax.x, picture.uvMin.y},
                    {left, stop.y, 0.0f, colour, picture.uvMin.x, picture.uvMax.y},
                    {right, stop.y, 0.0f, colour, picture.uvMax.x, picture.uvMax.y},
                };
                STextBatch batch;
                batch.isPicture = true;
                batch.page = index;
                batch.stateCode = line.layer == kAnimationLayer ? 18 : 2;
                for (int k : kQuadCorners)
                    batch.vertices.push_back(corners[k]);
                out.push_back(std::move(batch));
                ++pictureBatches;
            }
            i = end;
        }
    }

    const float K = (m_settings.buttonMode != 0 ? 1.0f : -1.0f) * m_settings.verticalMargin * glyphs.GetLineHeight();
    const uint8_t stateCode = line.layer == kAnimationLayer ? 1 : 8;
    const bool outline = (line.flags & kFlagOutline) != 0;
    // Without attributes every quad takes the line's colour and no picture
    // is drawn: the glyph vertices follow from the shape and these alone.
    STextShape::SPlacement* placement = nullptr;
    // A shape keeps the finished vertices of two placements, so a line drawn in turn at two
    // positions or in two colours finds both. Lines with attributes are excluded, because their
    // pictures have to be asked for on each draw.
    if (line.attributes == nullptr)
    {
        for (uint8_t kept = 0; kept < std::size(shape.placed); ++kept)
        {
            const STextShape::SPlacement& p = shape.placed[kept];
            if (!(p.valid && p.origin.x == pos.x && p.origin.y == pos.y && p.colour == colour &&
                  p.verticalOffset == K && p.pages.size() == shape.pages.size()))
                continue;
            // Marks this slot as the recent one, so the next miss overwrites the other.
            shape.lastPlaced = kept;
            for (uint32_t page = 0; page < p.pages.size(); ++page)
            {
                if (p.pages[page].empty())
                    continue;
                STextBatch batch;
                batch.page = page;
                batch.stateCode = stateCode;
                batch.outline = outline;
                batch.vertices = p.pages[page];
                out.push_back(std::move(batch));
            }
            return static_cast<uint32_t>(out.size() - before);
        }
        static_assert(sizeof(STextShape::placed) == 2 * sizeof(STextShape::SPlacement), "the other of two is replaced");
        shape.lastPlaced = uint8_t(1 - shape.lastPlaced);
        placement = &shape.placed[shape.lastPlaced];
        // The slot stays invalid until each page has been stored, so an exception during filling
        // cannot leave a partial placement that looks usable.
        placement->valid = false;
        placement->pages.resize(shape.pages.size());
    }
    for (uint32_t page = 0; page < shape.pages.size(); ++page)
    {
        const std::vector<STextShape::SQuad>& quads = shape.pages[page];
        // Cleared before the empty check, otherwise a reused slot would keep vertices of its
        // previous placement for a page that has no quads now.
        if (placement != nullptr)
            placement->pages[page].clear();
        if (quads.empty())
            continue;
        STextBatch batch;
        batch.page = page;
        batch.stateCode = stateCode;
        batch.outline = outline;
        batch.vertices.resize(quads.size() * 6);
        STextVertex* v = batch.vertices.data();
        for (const STextShape::SQuad& quad : quads)
        {
            // Alpha comes from the line, so marked characters fade together with it. Reading the
            // attributes needs no null check: attributeColour requires a non-zero marker, which
            // exists only when there are attributes.
            const uint32_t charColour =
                quad.attributeColour ? (colour & 0xFF000000u) | (line.attributes[line.attributeStart + quad.index] & 0xFFFFFF)
                                     : colour;
            STextVertex corners[4];
            for (int k = 0; k < 4; ++k)
            {
                corners[k] = quad.corners[k];
                corners[k].x = quad.corners[k].x + pos.x + pen[quad.index];
                corners[k].y = quad.corners[k].y + pos.y + K;
                corners[k].colour = charColour;
            }
            for (int k : kQuadCorners)
                *v++ = corners[k];
        }
        // The copy has to be taken before the batch is moved into out, which leaves its vertices
        // unspecified.
        if (placement != nullptr)
            placement->pages[page] = batch.vertices;
        out.push_back(std::move(batch));
    }
    if (placement != nullptr)
    {
        placement->valid = true;
        placement->origin = pos;
        placement->colour = colour;
        placement->verticalOffset = K;
    }
    // The text target is cleared to transparent, its glyphs are written
    // without blending and a picture is blended under what the target
    // already holds (by the target's alpha): drawn first, the picture would
    // be cut away by every glyph quad over it, leaving a hole where a key's
    // name should stand on its cap. So there the pictures follow the glyphs.
    if (line.layer == kAnimationLayer && pictureBatches > 0)
        std::rotate(out.begin() + std::ptrdiff_t(before), out.begin() + std::ptrdiff_t(before + pictureBatches),
                    out.end());
    return static_cast<uint32_t>(out.size() - before);
}

// Draws the pieces from top to bottom, with y decreasing. The line's x is the left edge of the
// block, whose width is that of its widest piece.
uint32_t CTextLayout::DrawBlock(const STextLine& line, std::u32string_view text, bool wide, int32_t horizontalAlign,
                                float lineSpacing, int32_t verticalAlign, ITextPictures* pictures,
                                std::vector<STextBatch>& out) const
{
    const float S = GetLineHeight() * line.scale * lineSpacing * (m_font.isUiFont ? m_settings.multilineGap : 1.0f);
    float W = 0.0f;
    STextLine current = line;
    // Left-aligned text that needs no vertical correction skips the measuring pass, and W then
    // stays 0 unused.
    if (horizontalAlign != 0 || verticalAlign == 2 || verticalAlign == 3)
    {
        float width = 0.0f, height = 0.0f;
        uint32_t empty = 0;
        MeasureBlock(text, wide, width, height, &empty);
        W = width * line.scale;
        // Blank lines take half a step when verticalAlign is not 0, so each shortens the block by
        // 0.5 S. Mode 2 moves the start down by half of that and mode 3 by all of it. For "a\n\nb"
        // with S = 20, b lies 30 below a, and the block starts 5 or 10 lower.
        if (verticalAlign == 2)
            current.position.y -= static_cast<float>(empty) * 0.25f * S;
        else if (verticalAlign == 3)
            current.position.y -= static_cast<float>(empty) * 0.5f * S;
    }
    uint32_t added = 0;
    size_t start = 0;
    for (;;)
    {
        size_t end = text.find(static_cast<char32_t>(kNewline), start);
        bool last = end == std::u32string_view::npos;
        if (last)
            end = text.size();
        std::u32string_view piece = text.substr(start, end - start);
        float offset = 0.0f;
        // With a block width of 100, a piece 60 wide is moved by 20 in mode 1 and by 40 in mode 2.
        if (horizontalAlign == 1)
            offset = (W - MeasureLine(piece, wide) * line.scale) * 0.5f;
        else if (horizontalAlign == 2)
            offset = W - MeasureLine(piece, wide) * line.scale;
        STextLine one = current;
        one.position.x = line.position.x + offset;
        // Newlines occupy an attribute entry as well: in "ab\ncd" the second piece starts at entry
        // 3.
        one.attributeStart = line.attributeStart + start;
        uint32_t drawn = DrawLine(one, piece, wide, pictures, out);
        added += drawn;
        if (last)
            break;
        current.position.y -= (drawn == 0 && verticalAlign != 0) ? 0.5f * S : S;
        start = end + 1;
    }
    return added;
}
