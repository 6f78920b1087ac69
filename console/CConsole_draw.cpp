/*
 * Draws the console for one frame and advances its slide. Closed and at rest, it shows just the
 * newest lines below the top edge; otherwise it moves the offset first, since the heights depend
 * on it, then paints background, cursor, input row, output rows from the newest upwards and the
 * scroll bar. On the way it stores the track's ends, which the mouse handling uses for hit tests
 * and drags, so those follow the last frame drawn.
 */
#include "console/CConsole.h"

#include "console/definitions/SystemVars.h"

#include <algorithm>
#include <cmath>

namespace
{
// The opening slide eases from full speed down to cos(kSlideEase) of it.
constexpr float kSlideEase = 1.4922565f;
}  // namespace

void CConsole::DrawClosedLines()
{
    int32_t wanted = std::min(s_console_lines_always_visible.GetInt(), kMaxLinesWhileClosed);
    if (m_closedAtLine == m_currentLine || wanted <= 0 || m_currentLine < 0)
        return;
    // wanted is capped at this array's size above, so the walk back from the newest line cannot
    // overrun it.
    int32_t shown[kMaxLinesWhileClosed];
    int32_t count = 0;
    for (int32_t index = m_currentLine; count < wanted && index != m_closedAtLine && m_lines[index].written;
         index = index == 0 ? kLineCount - 1 : index - 1)
        shown[count++] = index;
    IConsoleDrawer& drawer = *m_services.drawer;
    float lineHeight = GetLineHeight();
    // The newest line goes lowest: three lines of height 10 in a 600 pixel viewport are placed at
    // 578, 588 and 598.
    float y = float(GetViewportHeight()) - lineHeight * float(count - 1) - 2.0f;
    for (int32_t i = 0; i < count; ++i, y += lineHeight)
    {
        const SLine& line = m_lines[shown[i]];
        drawer.DrawText(Vec2(2.0f, y), line.colour, line.text.c_str(), String(kFont), kTextFlags, kClosedTextFlags,
                        1.0f);
    }
}

void CConsole::Draw()
{
    if (!m_open && m_slideDirection == 0.0f)
    {
        DrawClosedLines();
        return;
    }
    IConsoleDrawer& drawer = *m_services.drawer;
    float full = GetFullHeight();
    m_slideOffset += m_slideDirection * kSlideSpeed * m_services.application->GetRealTimeStep();
    if (m_slideDirection > 0.0f)
    {
        if (m_slideOffset > full)
        {
            m_slideDirection = 0.0f;
            return;
        }
    }
    else if (m_slideDirection < 0.0f)
    {
        if (m_slideOffset < 0.0f)
            m_slideOffset = 0.0f;
        // Offset 0 is fully down. With full at 240 the speed factor is 1 at offset 240, about 0.73
        // at 120 and about 0.08 at 0; since it does not reach 0, the clamp above is what holds the
        // open console in place.
        m_slideDirection = full > 0.0f ? -std::cos((full - m_slideOffset) / full * kSlideEase) : -1.0f;
    }

    float width = float(m_services.renderer->GetViewportWidth());
    float height = float(GetViewportHeight());
    float lineHeight = GetLineHeight();
    float y0 = height - float(m_visibleLines - 1) * lineHeight + m_slideOffset - 2.0f;
    m_trackBottom = y0 + 2.0f;
    m_trackTop = height - 2.0f;

    float textureWidth = float(drawer.GetTextureWidth(m_background));
    float textureHeight = float(drawer.GetTextureHeight(m_background));
    float scale = textureWidth > 0.0f ? std::max(width / textureWidth, textureHeight / textureWidth) : 0.0f;
    drawer.DrawTexturedRect2D(m_background, kColourWhite, Vec2(0.0f, y0), Vec2(width, y0 + textureHeight * scale),
                              kDrawFlags);

    const String inputRow = String("> ") + m_input;
    if (m_cursorBlink)
    {
        // The caret covers the character at the cursor where the row draws
        // it (the font is proportional: a fixed advance per character runs
        // ahead of the text); at the row's end it takes an underscore's
        // width.
        const int32_t at = m_cursor + 2;
        const float left = 2.0f + drawer.GetPenPosition(inputRow.GetText(), at, String(kFont), kTextFlags, 1.0f);
        const String under = at < inputRow.Length() ? inputRow.Mid(at, 1) : String("_");
        const float width = drawer.GetPenPosition(under.GetText(), 1, String(kFont), kTextFlags, 1.0f);
        drawer.FillRect2D(kColourCursor, Vec2(left, y0 - lineHeight - 3.0f), Vec2(left + width, y0 + 2.0f),
                          kDrawFlags);
    }

    drawer.DrawText(Vec2(2.0f, y0), kColourEcho, inputRow.GetText(), String(kFont), kTextFlags, kDrawFlags, 1.0f);

    float y = y0 + lineHeight + 2.0f;
    int32_t index = ((m_currentLine - m_scroll) % kLineCount + kLineCount) % kLineCount;
    for (int32_t drawn = 0; drawn < m_visibleLines - 1; ++drawn, y += lineHeight)
    {
        const SLine& line = m_lines[index];
        // Running out of written lines ends the frame here, before the scroll bar, which therefore
        // appears once the rows are full.
        if (!line.written)
            return;
        drawer.DrawText(Vec2(2.0f, y), line.colour, line.text.c_str(), String(kFont), kTextFlags, kDrawFlags, 1.0f);
        index = index == 0 ? kLineCount - 1 : index - 1;
    }

    float thumbStart = m_trackBottom + kBarMargin + GetThumbOffset();
    drawer.DrawRect2D(kColourWhite, Vec2(width - 16.0f, m_trackBottom), Vec2(width - 2.0f, m_trackTop), kDrawFlags);
    drawer.DrawRect2D(kColourWhite, Vec2(width - 14.0f, thumbStart), Vec2(width - 4.0f, thumbStart + GetThumbLength()),
                      kDrawFlags);
}
