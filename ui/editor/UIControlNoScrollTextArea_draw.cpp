/*
 * Draws the text area frame by frame: focus background, bevel and text lines, then the selection
 * and the blinking caret while the control has the focus. Render brings the text model up to date
 * before it draws, because the line loop, the clamped caret and DrawSelection all work on m_lines.
 * Text, bands and caret share one grid of cell size, margin and line spacing, so a change to that
 * arithmetic has to be made in all three. Drawing also changes state: the blink time advances
 * here.
 */
#include "ui/editor/UIControlNoScrollTextArea.h"

#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"

#include <algorithm>

namespace
{
// The caret shows for the first 0.4 s of every 0.6 s.
constexpr float kBlinkShown = 0.4f;
constexpr float kBlinkCycle = 0.6f;
} // namespace

void CUIControlNoScrollTextArea::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIControl::Render(position, size, clip);
    // The bound value is pulled in only while unfocused, and m_shift is dropped so that it cannot
    // carry over into the next focus.
    if (!IsFocused())
    {
        RefreshFromBinding();
        m_shift = false;
    }
    // Comparing with the cached text catches a change from whatever source. The split comes first
    // because ScrollToCursor pulls the caret inside the new lines.
    if (GetValueText() != m_cachedText)
    {
        UpdateLines();
        ScrollToCursor();
    }
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    if (forms == nullptr)
        return;
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        readOnly(SkinColourNames.Of(ESkinColourName::PrimaryRO)),
        selection(SkinColourNames.Of(ESkinColourName::Selection)), cursor(SkinColourNames.Of(ESkinColourName::Cursor)),
        focus(SkinColourNames.Of(ESkinColourName::Focus));
    const uint32_t textColour = ApplyTransparency(GetSkinColor(IsDisabled() ? readOnly : primary));
    if (IsFocused())
        FillUIRect(GetSkinColor(focus), position, position + size);
    if (m_frame)
        DrawUIBevel(textColour, textColour, position, position + size);

    const String font = GetSkinFontName();
    const Vec2 cell = CellSize();
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const float shift = cell.y * (skin ? skin->captionTextShift : 0.0f);
    if (CFontManager* fonts = forms->GetDrawing().fonts)
    {
        const float screenHeight = forms->GetScreenHeight();
        // Only the lines the clip leaves in view: a long text in a small
        // text area draws its view, not its whole length.
        const float pitch = cell.y + m_lineSpacing;
        uint32_t first = 0, end = m_lines.Count();
        // A clip of four zeros counts as no clip, and then the whole text is drawn.
        const bool clipped = clip.x != 0.0f || clip.y != 0.0f || clip.z != 0.0f || clip.w != 0.0f;
        if (clipped && pitch > 0.0f)
        {
            const float top = (clip.y - position.y - m_margin - shift) / pitch - 1.0f;
            const float bottom = (clip.w - position.y - m_margin - shift) / pitch + 1.0f;
            first = top > 0.0f ? uint32_t(std::min(top, float(end))) : 0u;
            end = bottom < 0.0f ? 0u : uint32_t(std::min(bottom + 1.0f, float(end)));
        }
        for (uint32_t i = first; i < end; ++i)
        {
            const Vec2 at(position.x + m_margin, position.y + m_margin + float(i) * (cell.y + m_lineSpacing) + shift);
            fonts->DrawTextW(UIPointToScreen(at, false, screenHeight), textColour, m_lines[i].GetText(), font, 0,
                             kUIDrawLayer);
        }
    }
    if (!IsFocused())
        return;
    if (HasSelection())
        DrawSelection(position, ApplyTransparency(GetSkinColor(selection)));

    m_blink += forms->GetClocks().GetRealDelta();
    // The frame that completes the cycle restarts it and still shows no caret.
    if (m_blink >= kBlinkCycle)
    {
        m_blink = 0.0f;
        return;
    }
    if (m_blink > kBlinkShown)
        return;
    const STextPosition caret = Clamped(m_caret);
    // The caret is 2 pixels wide and centred on the column's left edge: column 3 with 8 pixel
    // cells and margin 4 covers 27 to 29.
    const Vec2 at(position.x + m_margin + float(caret.column) * cell.x - 1.0f,
                  position.y + m_margin + float(caret.line) * (cell.y + m_lineSpacing) - 1.0f);
    FillUIRect(ApplyTransparency(GetSkinColor(cursor)), at, at + Vec2(2.0f, cell.y + 2.0f));
}

void CUIControlNoScrollTextArea::DrawSelection(const Vec2& position, uint32_t colour)
{
    const Vec2 cell = CellSize();
    // The ends as they fall in the current lines, in order.
    STextPosition start = Clamped(m_selectionStart), end = Clamped(m_selectionEnd);
    if (end.line < start.line || (end.line == start.line && end.column < start.column))
        std::swap(start, end);
    // Fills columns from (inclusive) to to (exclusive) of one line; the line spacing below stays
    // unfilled.
    auto band = [&](int32_t line, int32_t from, int32_t to) {
        const float top = position.y + m_margin + float(line) * (cell.y + m_lineSpacing);
        FillUIRect(colour, Vec2(position.x + m_margin + float(from) * cell.x, top),
                   Vec2(position.x + m_margin + float(to) * cell.x, top + cell.y));
    };
    if (start.line == end.line)
    {
        band(start.line, start.column, end.column);
        return;
    }
    const int32_t startLength = m_lines[uint32_t(start.line)].Length();
    if (start.column < startLength)
        band(start.line, start.column, startLength);
    for (int32_t line = start.line + 1; line < end.line; ++line)
        band(line, 0, m_lines[uint32_t(line)].Length());
    if (end.column >= 1)
        band(end.line, 0, end.column);
}
