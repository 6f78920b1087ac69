// The one-line text drawer labels and buttons share: the text through the
// font manager, and the three glyph characters drawn as strokes.
#include "ui/controls/UIControl.h"

#include "core/DynArray.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"

namespace
{
constexpr int32_t kMaxLineCharacters = 1024;
constexpr char16_t kGlyphDown = 1;
constexpr char16_t kGlyphUp = 2;
constexpr char16_t kGlyphEllipsis = 3;
} // namespace

// Draws a line in one of two ways. Text that fits the limit and holds no glyph character goes to
// the font manager from its own buffer. Otherwise a copy is made with spaces in place of the glyph
// characters, the copy is drawn, and the glyphs follow as line strokes.
void CUIControl::DrawTextLine(const Vec2& position, uint32_t colour, const UniString& text, const String& font,
                              float scale, float offsetFactor, bool outline)
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    CFontManager* fonts = forms != nullptr ? forms->GetDrawing().fonts : nullptr;
    if (fonts == nullptr)
        return;
    // Declared outside the if because drawFont refers to it, without copying, for the rest of the
    // method.
    String skinFont;
    if (font.IsEmpty())
        skinFont = GetSkinFontName();
    const String& drawFont = font.IsEmpty() ? skinFont : font;
    const int32_t count = text.Length() < kMaxLineCharacters ? text.Length() : kMaxLineCharacters;
    const char16_t* source = text.GetText();
    const float screenHeight = forms->GetScreenHeight();
    // Most lines hold no glyph character and fit: they are drawn as they are.
    bool plain = count == text.Length();
    // A text that had to be cut starts out as not plain, since drawing from source would run past
    // the limit; the copy further down ends at 1024 characters.
    for (int32_t i = 0; i < count && plain; ++i)
        plain = source[i] != kGlyphDown && source[i] != kGlyphUp && source[i] != kGlyphEllipsis;
    if (plain)
    {
        const float lineHeight = offsetFactor != 0.0f ? fonts->GetLineHeight(drawFont) : 0.0f;
        fonts->DrawTextW(UIPointToScreen(Vec2(position.x, position.y + lineHeight * offsetFactor), false, screenHeight),
                         colour, source, drawFont, outline ? 2 : 0, kUIDrawLayer, scale);
        return;
    }
    char16_t line[kMaxLineCharacters + 1];

    // Glyph strokes in UI pixels; converted once all are known.
    TDynArray<SLineSegment2D> strokes;
    const float w = fonts->GetCharHeight(drawFont);
    const float h = fonts->GetLineHeight(drawFont);
    const float y = position.y;
    auto stroke = [&](float x0, float y0, float x1, float y1) {
        SLineSegment2D segment;
        segment.from = Vec2(x0, y0);
        segment.to = Vec2(x1, y1);
        strokes.PushBack(segment);
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const char16_t c = source[i];
        line[i] = c;
        if (c != kGlyphDown && c != kGlyphUp && c != kGlyphEllipsis)
            continue;
        // The space keeps the characters after the glyph in their places.
        line[i] = u' ';
        // Each character counts as w wide: from x 100 with w 12, index 3 stands at 136.
        const float x = position.x + w * float(i);
        if (c == kGlyphEllipsis)
        {
            const float dashY = y + h - 3.0f;
            // With x 136 and w 12 the three dashes run from 138 to 140, 142 to 144 and 146 to 148.
            stroke(x + w / 6.0f, dashY, x + 2.0f * w / 6.0f, dashY);
            stroke(x + 3.0f * w / 6.0f, dashY, x + 4.0f * w / 6.0f, dashY);
            stroke(x + 5.0f * w / 6.0f, dashY, x + w, dashY);
        }
        else
        {
            stroke(x, y + 2.0f, x, y + h - 2.0f);
            // With y 50 and h 20 the shaft spans 52 to 68; a down arrow has its tip at 68 and its
            // wings end at 64, an up arrow has 52 and 56.
            const float tipY = c == kGlyphDown ? y + h - 2.0f : y + 2.0f;
            const float wingY = c == kGlyphDown ? y + h - 6.0f : y + 6.0f;
            stroke(x, tipY, x - 4.0f, wingY);
            stroke(x, tipY, x + 4.0f, wingY);
        }
    }
    line[count] = 0;

    fonts->DrawTextW(UIPointToScreen(Vec2(position.x, y + h * offsetFactor), false, screenHeight), colour, line,
                     drawFont, outline ? 2 : 0, kUIDrawLayer, scale);
    // Without a line renderer the text is still drawn and the glyphs' places stay blank.
    if (strokes.Count() == 0 || forms->GetDrawing().lines == nullptr)
        return;
    for (SLineSegment2D& segment : strokes)
    {
        segment.from = UIPointToScreen(segment.from, false, screenHeight);
        segment.to = UIPointToScreen(segment.to, false, screenHeight);
    }
    forms->GetDrawing().lines->DrawLines2D(colour, strokes.Data(), strokes.Count(), false);
}
