// The line edit's measure, drawing (frame, text, selection, the blinking
// cursor, the horizontal scroll that keeps the cursor in view) and its
// mouse placement and drag selection.
#include "ui/controls/UIControlLineEdit.h"

#include "ui/UIFormsManager.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/ControlValueText.h"
#include "ui/UIKeys.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>

namespace
{
using namespace ui_keys;
constexpr int32_t kAllFits = 999999;
// The cursor shows for the first 0.4 s of every 0.6 s.
constexpr float kBlinkShown = 0.4f;
// The remaining 0.2 s hide the cursor; on reaching 0.6 s the clock starts again from zero.
constexpr float kBlinkCycle = 0.6f;
} // namespace

bool CUIControlLineEdit::Measure()
{
    if (!CUIItem::Measure())
        return false;
    // Kept for Render and the mouse methods, which place the text by the same margin.
    m_margin = GetSkinMargin();
    const String font = GetSkinFontName();
    const float lineHeight = CUIFormsManager::GetUILineHeight(font);
    const float charWidth = CUIFormsManager::GetUICharWidth(font);
    const float height = lineHeight + 2.0f * m_margin;
    // The two extra pixels match those Render reserves for the cursor. With a margin of 4 and
    // characters 8 wide, 16 characters ask for 138 pixels; Render then has 130 of room, exactly
    // 128 of text plus 2.
    const float frame = 2.0f * m_margin + 2.0f;
    if (widthChars == -1)
    {
        m_preferredSize = Vec2(charWidth * 16.0f + frame, height);
        m_minimumSize = Vec2(charWidth * 8.0f + frame, height);
        m_maximumSize = Vec2(-1.0f, -1.0f);
        return true;
    }
    m_preferredSize = Vec2(charWidth * float(widthChars) + frame, height);
    // A field narrower than 8 characters cannot shrink: 5 gives a minimum of 5, while 20 may go
    // down to 8.
    m_minimumSize = Vec2(charWidth * float(widthChars < 8 ? widthChars : 8) + frame, height);
    m_maximumSize = Vec2(m_preferredSize.x, -1.0f);
    return true;
}

UniString CUIControlLineEdit::DisplayText()
{
    UniString shown = GetEditText();
    // An empty number field stays empty and is not shown as a zero.
    const bool number = editType == CONTROL_VALUE_FLOAT && !shown.IsEmpty();
    // A focused field keeps the digits as typed, since formatting them would alter the text under
    // the cursor.
    if (!IsFocused() && number && decimals != -1)
        shown = UniString(CUniStringBuffer::FromFloat(ParseControlFloat(shown.GetText()), decimals, false));
    // Unlike the decimals, this form also applies while focused. It parses the stored text again,
    // so rounding cannot leak in: "0.29" with one decimal gives 28%, where the rounded "0.3" would
    // give 30%.
    if (percent && number)
    {
        // From the float widened to double: 0.29 shows as 28 per cent, as in
        // float arithmetic, and huge values print without overflow.
        char text[352];
        std::snprintf(text, sizeof text, "%.0f%%", std::floor(double(ParseControlFloat(GetEditText().GetText())) * 100.0));
        shown = UniString(text);
    }
    return shown;
}

void CUIControlLineEdit::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    // Copies only the settings base of the control, for HoldsLastDraw to compare with later.
    m_drawnSettings = *this;
    // Both flags are cleared first because the method has several early returns, and each must
    // leave them telling what was really drawn.
    m_blinkRan = false;
    m_caretShown = false;
    if (!IsFocused())
        CUIControl::RefreshFromBinding();
    UniString shown = DisplayText();
    const String font = GetSkinFontName();
    const float lineHeight = CUIFormsManager::GetUILineHeight(font);
    const float room = size.x - 2.0f * m_margin;

    // The visible count: the characters from the first visible one whose
    // width, with two pixels for the cursor, fits the room.
    const UniString rest = shown.Mid(m_firstVisible, -1);
    if (MeasureTextWidth(rest, font) + 2.0f <= room)
        m_visibleCount = kAllFits;
    else
        m_visibleCount = FindFittingTextLength(rest, room - 2.0f, font, 0, rest.Length());
    ClampCursor();

    const float frameHeight = lineHeight + 2.0f * m_margin;
    // Centres the frame in the given height (40 high with a frame of 28 gives 6) and is kept for
    // OnMouseButton's hit test.
    m_verticalOffset = (size.y - frameHeight) * 0.5f;
    const Vec2 at(position.x, position.y + m_verticalOffset);
    const bool editing = IsFocused() && !readOnly;
    const uint32_t colour = GetStateColor();
    static const String style(SkinStyleNames.Of(ESkinStyleName::TextEdit)),
        focus(SkinColourNames.Of(ESkinColourName::Focus)), cursorKey(SkinColourNames.Of(ESkinColourName::Cursor)),
        selectionKey(SkinColourNames.Of(ESkinColourName::Selection));
    const Ptr<CUIWindowSkin> skin = GetSkin();
    const uint32_t pulsed = skin ? skin->GetFocusPulseColor(this, editing, colour, false) : colour;
    const Vec2 frameEnd(at.x + size.x, at.y + frameHeight);
    // When no style is drawn, a plain outline stands in, with a focus fill behind it while
    // editing.
    if (!DrawStyle(style, at, Vec2(size.x, frameHeight), pulsed))
    {
        if (editing)
            FillUIRect(GetSkinColor(focus), at, frameEnd);
        OutlineUIRect(colour, at, frameEnd);
    }

    if (caseMode == CASE_CAPITALISED)
        shown = UniString(shown.GetBuffer().Capitalize());
    else if (caseMode == CASE_UPPER)
        shown = UniString(shown.GetBuffer().ToUpper());
    // From here on, offsets count from the first visible character: first visible 3 and a count of
    // 5 draw characters 3 to 7.
    const UniString drawn = shown.Mid(m_firstVisible, m_visibleCount);
    const float textWidth = MeasureTextWidth(drawn, font);
    // The selection, the caret and PositionAt all measure from the left margin, so an editable
    // field needs the left alignment.
    const float x = alignment == 2   ? position.x + (size.x - textWidth) * 0.5f
                    : alignment == 4 ? position.x + size.x - m_margin - textWidth
                                     : position.x + m_margin;
    DrawTextLine(Vec2(x, at.y + m_margin), colour, drawn, font, 1.0f, skin ? skin->captionTextShift : 0.0f, false);
    if (!editing)
        return;

    const float band = GetSkinMargin();
    const float left = position.x + m_margin;
    // Turns a text offset into one within the drawn part. With first visible 4 and a count of 3, a
    // selection 2..9 becomes 0..3; one wholly scrolled out gives two equal ends and is not
    // painted.
    auto limit = [this](int32_t i) { return i < 0 ? 0 : i > m_visibleCount ? m_visibleCount : i; };
    if (HasSelection())
    {
        const int32_t a = limit(m_selectionStart - m_firstVisible), b = limit(m_selectionEnd - m_firstVisible);
        if (a != b)
            FillUIRect(ApplyTransparency(GetSkinColor(selectionKey)),
                       Vec2(left + MeasureTextWidth(drawn.Mid(0, a), font), at.y + band),
                       Vec2(left + MeasureTextWidth(drawn.Mid(0, b), font) + 1.0f, at.y + frameHeight - band));
    }
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    m_blink += forms != nullptr ? forms->GetClocks().GetRealDelta() : 0.0f;
    m_blinkRan = true;
    // The draw that completes the cycle still shows no caret; the next one starts the visible
    // phase.
    if (m_blink >= kBlinkCycle)
    {
        m_blink = 0.0f;
        return;
    }
    if (m_blink > kBlinkShown)
        return;
    // The caret is three pixels wide, one left of the position and two right of it, which is why
    // the visible count leaves two pixels free.
    const float cx = left + MeasureTextWidth(drawn.Mid(0, m_cursor - m_firstVisible), font);
    FillUIRect(ApplyTransparency(GetSkinColor(cursorKey)), Vec2(cx - 1.0f, at.y + band),
               Vec2(cx + 2.0f, at.y + frameHeight - band));
    m_caretShown = true;
}

bool CUIControlLineEdit::HoldsLastDraw()
{
    // A class of its own draws more than the line edit answers for.
    if (typeid(*this) != typeid(CUIControlLineEdit))
        return false;
    if (HasOutsideBinding() || (IsFocused() && !readOnly && IsHighlightMode()))
        return false;
    if (!(static_cast<const SLineEditSettings&>(*this) == m_drawnSettings))
        return false;
    if (!m_blinkRan)
        return true;
    // The blink as this frame's draw would take it.
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    // Computed without storing, because the clock must advance once a frame: Render does it when
    // the answer is no, LastDrawGivenAgain when the last draw is reused. From 0.39 with a delta of
    // 0.02 the result is 0.41, so a caret that was shown must go and the draw does not hold.
    const float blink = m_blink + (forms != nullptr ? forms->GetClocks().GetRealDelta() : 0.0f);
    const bool shown = !(blink >= kBlinkCycle) && !(blink > kBlinkShown);
    return shown == m_caretShown;
}

void CUIControlLineEdit::LastDrawGivenAgain()
{
    if (!m_blinkRan)
        return;
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    m_blink += forms != nullptr ? forms->GetClocks().GetRealDelta() : 0.0f;
    if (m_blink >= kBlinkCycle)
        m_blink = 0.0f;
}

int32_t CUIControlLineEdit::PositionAt(float x)
{
    const UniString& text = GetEditText();
    // The text may have become shorter than the scroll position; limiting it keeps the remaining
    // length from going negative.
    const int32_t first = m_firstVisible < text.Length() ? m_firstVisible : text.Length();
    const int32_t kept = FitTextPrefix(text.GetText() + first, text.Length() - first, x, GetSkinFontName());
    const int32_t position = first + kept;
    return position < 0 ? 0 : position > text.Length() ? text.Length() : position;
}

bool CUIControlLineEdit::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    // Any press or release ends a running drag; -1 means none.
    m_dragAnchor = -1;
    if (!down)
        return true;
    const float lineHeight = CUIFormsManager::GetUILineHeight(GetSkinFontName());
    // A press outside the text area leaves cursor and selection alone and sets no anchor, so later
    // movement selects nothing.
    if (position.x < m_margin || position.y < m_verticalOffset - m_margin ||
        position.y > m_verticalOffset + lineHeight + m_margin)
        return false;
    m_cursor = PositionAt(position.x - m_margin);
    ClearSelection();
    // The anchor stays where the press landed while OnMouseMove moves the cursor away from it.
    m_dragAnchor = m_cursor;
    return true;
}

bool CUIControlLineEdit::OnMouseMove(const Vec2& position, const Vec2& movement)
{
    CUIControl::OnMouseMove(position, movement);
    if (!IsKeyHeld(kKeyMouseLeft) || m_dragAnchor == -1)
        return true;
    float x = position.x - m_margin;
    // A pointer left of the margin counts as 0, which lets a drag past the edge reach the
    // scrolling step below.
    x = x < 0.0f ? 0.0f : x > 99999.0f ? 99999.0f : x;
    m_cursor = PositionAt(x);
    // At the left edge every movement scrolls back one character.
    if (m_firstVisible > 0 && m_cursor == m_firstVisible)
    {
        --m_firstVisible;
        --m_cursor;
    }
    // Start is kept at or below end whichever way the drag goes: anchor 7 and cursor 3 select
    // 3..7, with the cursor at the moving end.
    m_selectionStart = m_dragAnchor < m_cursor ? m_dragAnchor : m_cursor;
    m_selectionEnd = m_dragAnchor < m_cursor ? m_cursor : m_dragAnchor;
    if (m_selectionStart == m_selectionEnd)
        ClearSelection();
    return true;
}
