// The combo box's measure and drawing: the bar with the current option's
// label (or swatch) and the arrow box, from the skin's styles or, without
// them, outlines and a triangle of three lines.
#include "ui/controls/UIControlComboBox.h"

#include "ui/UIFormsManager.h"
#include "ui/UIHelpers.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"

namespace
{
// A swatch text reads as a colour only with its "0x" prefix; anything else
// is black. The swatch is opaque either way.
uint32_t SwatchColour(const UniString& text)
{
    const char16_t* chars = text.GetText();
    // The length is tested first, so both characters read here exist, and a bare "0x" without
    // digits is black too.
    if (text.Length() < 3 || chars[0] != u'0' || (chars[1] != u'x' && chars[1] != u'X'))
        return 0xFF000000u;
    // The two prefix characters are skipped and the alpha bits forced on, so "0x102030" gives
    // 0xFF102030 and an alpha written in the text has no effect.
    return text.Mid(2, -1).ToHex() | 0xFF000000u;
}

// The text when it fits the room; else its start and its end around "...",
// each as long as the room allows (names that differ only at their ends,
// two monitors of one adapter, stay told apart).
UniString ElideMiddle(const UniString& text, float room, const String& font)
{
    // A text up to one unit wider than the room still counts as fitting.
    if (MeasureTextWidth(text, font) <= room + 1.0f)
        return text;
    const UniString dots(u"...");
    const float left = room - MeasureTextWidth(dots, font);
    // Not even the dots fit, so they are cut themselves and no part of the text is shown.
    if (left <= 0.0f)
        return TruncateTextToWidth(dots, room, font);
    const int32_t length = text.Length();
    // The head gets at most half of the space, and the tail gets what the head really left over.
    // With 100 units left and a head that ends at 47, the tail may take 53.
    const int32_t head = FitTextPrefix(text.GetText(), length, left * 0.5f, font, 0);
    const float tailRoom = left - MeasureTextWidth(text.Mid(0, head), font);
    int32_t tail = 0;
    // The tail grows backwards from the end, one character at a time, and stops at the head, so no
    // character is shown twice.
    while (tail < length - head && MeasureTextWidth(text.Mid(length - tail - 1, tail + 1), font) <= tailRoom)
        ++tail;
    // A surrogate pair is never split.
    if (tail > 0 && tail < length && IsSurrogatePairAt(text.GetText(), length - tail - 1))
        --tail;
    return text.Mid(0, head) + dots + text.Mid(length - tail, tail);
}
} // namespace

// Looks for the label in steps: the option with exactly this value, in colour mode an option that
// differs only in case, and last the value itself.
UniString CUIControlComboBox::GetShownText() const
{
    const UniString value = GetValueAsText();
    const int32_t i = FindValueRow(m_options, value);
    if (i >= 0)
        return m_options[uint32_t(i)].second;
    if (colourMode)
    {
        // Colour texts may differ in the case of their digits: "0xff00aa" finds the option
        // "0xFF00AA". The first match in option order wins.
        const CUniStringBuffer upper = value.GetBuffer().ToUpper();
        for (const TPair<UniString, UniString>& option : m_options)
            if (CUniStringBuffer::Compare(option.first.GetBuffer().ToUpper(), upper) == 0)
                return option.second;
    }
    return value;
}

bool CUIControlComboBox::Measure()
{
    if (!CUIItem::Measure())
        return false;
    // Render takes its margin from this static and not from the skin, so a measure has to come
    // before the draw that should show a new skin margin.
    s_margin = GetSkinMargin();
    const float M = s_margin;
    const String font = GetSkinFontName();
    const float L = CUIFormsManager::GetUILineHeight(font), C = CUIFormsManager::GetUICharWidth(font);
    // The side of the square arrow box and the height of the bar: with a margin of 4 and a line of
    // 16 it is 24.
    const float A = 2.0f * M + L;
    if (!showText)
    {
        // Without text only the arrow box remains, and at this size Render's T comes out as 0.
        m_preferredSize = m_minimumSize = Vec2(A, A);
        m_maximumSize = Vec2(-1.0f, -1.0f);
        return true;
    }
    const int32_t k = m_measureChars > 4 ? m_measureChars : 4;
    // A swatch has no label to measure, so colour mode reserves k characters. Text starts from
    // four, which keeps a box with no options or very short ones usable.
    float widest = colourMode ? C * float(k) : 4.0f * C;
    if (!colourMode)
        for (const TPair<UniString, UniString>& option : m_options)
        {
            const float w = CUIFormsManager::MeasureUIText(option.second.Mid(0, k).GetText(), font);
            widest = w > widest ? w : widest;
        }
    // The arrow box takes L + 2M, and the other 3M surround the text. With L 16, M 4 and a widest
    // label of 80 the result is 116: 24 for the arrow and 92 for the bar.
    const float preferred = L + 5.0f * M + widest;
    m_preferredSize = Vec2(preferred > m_minWidth ? preferred : m_minWidth, A);
    const float least = L + 5.0f * M + 4.0f * C;
    // Without the keep switch the box may shrink to four characters, but not below m_minWidth.
    m_minimumSize = m_keepPreferredAsMinimum ? m_preferredSize : Vec2(m_minWidth > least ? m_minWidth : least, A);
    m_maximumSize = m_keepPreferredAsMaximum ? m_preferredSize : Vec2(-1.0f, -1.0f);
    return true;
}

void CUIControlComboBox::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    // While the box has the focus its value is not refreshed from the binding, so a choice in
    // progress is not replaced by the draw.
    if (!IsFocused())
        CUIControl::RefreshFromBinding();
    static const String primary(SkinColourNames.Of(ESkinColourName::Primary)),
        focusKey(SkinColourNames.Of(ESkinColourName::PrimaryFocus)),
        readOnly(SkinColourNames.Of(ESkinColourName::PrimaryROComboBox)),
        focusFill(SkinColourNames.Of(ESkinColourName::Focus)), barStyle(SkinStyleNames.Of(ESkinStyleName::ComboBoxBg)),
        arrowStyle(SkinStyleNames.Of(ESkinStyleName::ComboBoxArrowBg)),
        markStyle(SkinStyleNames.Of(ESkinStyleName::ComboBoxArrowMark));
    // Disabled is tested before focused, so a disabled box shows the read-only colour even with
    // the focus.
    const uint32_t frame = ApplyTransparency(GetSkinColor(IsDisabled() ? readOnly : IsFocused() ? focusKey : primary));
    const String font = GetSkinFontName();
    const float M = s_margin, L = CUIFormsManager::GetUILineHeight(font);
    const float A = 2.0f * M + L, T = size.x - A;
    // A box given more height than it needs centres its bar: 40 high with a bar of 24 puts it 8
    // down. The members keep this placement until the next draw.
    m_barOffsetY = (size.y - A) * 0.5f;
    const Vec2 at(position.x, position.y + m_barOffsetY);
    m_barPosition = at;
    m_barWidth = size.x;

    const Ptr<CUIWindowSkin> skin = GetSkin();
    const uint32_t plain = GetSkinColor(primary);
    const uint32_t pulsed = skin ? skin->GetFocusPulseColor(this, IsFocused(), plain, false) : plain;
    // This one result decides between skin and fallback: when the bar style is not drawn, the
    // arrow styles are not tried and the outlines and lines below take over.
    const bool barDrawn = DrawStyle(barStyle, at, Vec2(T, A), pulsed);
    if (barDrawn)
    {
        DrawStyle(arrowStyle, Vec2(at.x + T, at.y), Vec2(A, A), pulsed);
        DrawStyle(markStyle, Vec2(at.x + T, at.y), Vec2(A, A), IsDisabled() ? GetSkinColor(readOnly) : plain);
    }
    else if (IsFocused())
        FillUIRect(GetSkinColor(focusFill), at, at + size);

    if (showText)
    {
        if (!barDrawn)
            OutlineUIRect(frame, at, Vec2(at.x + T, at.y + A));
        String textFont = font;
        UniString shown = GetShownText();
        if (fitText && !colourMode)
        {
            // Shrinking comes first and may change textFont. The elision then measures in that
            // font, so it cuts only what the smaller font could not fit.
            FitTextScaleToWidth(T - M, textFont, 1.0f, shown, -1.0f, 0);
            shown = ElideMiddle(shown, T - M, textFont);
        }
        else
            shown = TruncateTextToWidth(shown, T - M, textFont);
        if (colourMode)
        {
            // The swatch stands 2 units inside the margins, so a line of 16 gives a swatch 12
            // high.
            const Vec2 a(at.x + M + 2.0f, at.y + M + 2.0f), b(at.x + T - M - 2.0f, at.y + M + L - 2.0f);
            FillUIRect(SwatchColour(shown), a, b);
            OutlineUIRect(frame, a, b);
        }
        else
        {
            // A smaller font stands centred on the bar's line.
            const float lower = textFont == font ? 0.0f : (L - CUIFormsManager::GetUILineHeight(textFont)) * 0.5f;
            DrawTextLine(Vec2(at.x + M, at.y + M + lower), frame, shown, textFont, 1.0f,
                         skin ? skin->captionTextShift : 0.0f, false);
        }
    }
    if (!barDrawn)
    {
        OutlineUIRect(frame, Vec2(at.x + T, at.y), Vec2(at.x + size.x, at.y + A));
        // With M 4 and L 16 the upper corners lie 6 and 18 into the arrow box at height 6, and the
        // tip at 12 across and 18 down.
        const Vec2 left(at.x + T + 1.5f * M, at.y + 1.5f * M), right(at.x + T + A - 1.5f * M, at.y + 1.5f * M),
            tip(at.x + T + M + L * 0.5f, at.y + A - 1.5f * M);
        DrawUILine(frame, left, right);
        DrawUILine(frame, right, tip);
        DrawUILine(frame, tip, left);
    }
    // Cleared only at the end of a draw, so ToggleDropDown refuses to reopen until one draw has
    // followed the close.
    m_closedThisFrame = false;
}
