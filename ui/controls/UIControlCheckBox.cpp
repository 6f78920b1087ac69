/*
 * A square from the skin, with a mark while the value is true, is toggled by a press or a key.
 * Measure fixes its side from the font and margin; Render centres it in the given area and keeps
 * the offset. OnMouseButton tests presses against that offset, so hits follow the last draw. Both
 * input handlers go through Toggle, which leaves the store and the notification to SetChecked.
 */
#include "ui/controls/UIControlCheckBox.h"

#include "ui/UIFormsManager.h"
#include "ui/UINames.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlDraw.h"
#include "ui/UIKeys.h"

namespace
{
using namespace ui_keys;
} // namespace

CUIControlCheckBox::CUIControlCheckBox(bool checked) : CUIControl(CONTROL_VALUE_BOOL)
{
    *m_bool = checked;
}

bool CUIControlCheckBox::SetChecked(bool checked)
{
    if (m_bool == nullptr || *m_bool == checked || IsDisabled())
        return false;
    *m_bool = checked;
    OnValueChanged();
    return true;
}

void CUIControlCheckBox::Toggle()
{
    // Both callers have already turned a disabled box away, so no sound plays for a change that
    // SetChecked would refuse.
    PlaySkinSound(ESkinSoundName::CheckBoxClicked);
    SetChecked(!GetValueBool());
}

void CUIControlCheckBox::SetColorOverride(uint32_t colour)
{
    colourOverride = colour;
    useColourOverride = true;
}

bool CUIControlCheckBox::Measure()
{
    if (!CUIItem::Measure())
        return false;
    const float side = CUIFormsManager::GetUILineHeight(GetSkinFontName()) + 2.0f * GetSkinMargin();
    m_preferredSize = Vec2(side, side);
    m_minimumSize = Vec2(side, side);
    m_maximumSize = Vec2(side, -1.0f);
    return true;
}

void CUIControlCheckBox::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    CUIItem::Render(position, size, clip);
    RefreshFromBinding();
    const uint32_t colour = useColourOverride ? colourOverride : GetStateColor();
    // An element of 40 by 24 with a square of 24 gives the offset (8, 0).
    boxOffset = (size - m_preferredSize) * 0.5f;
    const Vec2 box = position + boxOffset;
    const Vec2 boxEnd = box + m_preferredSize;
    if (IsFocused() && IsHighlightMode())
        if (const Ptr<CUIWindowSkin> skin = GetSkin())
            FillUIRect(skin->GetPulsingFocusColor(this), box, boxEnd);
    static const String background(SkinStyleNames.Of(ESkinStyleName::CheckBoxBg)),
        mark(SkinStyleNames.Of(ESkinStyleName::CheckBoxMark));
    if (!DrawStyle(background, box, m_preferredSize, colour))
        OutlineUIRect(colour, box, boxEnd);
    if (!GetValueBool())
        return;
    if (!DrawStyle(mark, box, m_preferredSize, colour))
    {
        // The fallback mark leaves the margin free on each side, which makes it one line height
        // square.
        const float m = GetSkinMargin();
        FillUIRect(colour, box + Vec2(m, m), boxEnd - Vec2(m, m));
    }
}

bool CUIControlCheckBox::OnMouseButton(const Vec2& position, bool down)
{
    CUIControl::OnMouseButton(position, down);
    if (IsDisabled())
        return false;
    if (!down)
        return true;
    const Vec2 end = boxOffset + m_preferredSize;
    // A press beside the square changes nothing but still counts as handled.
    if (position.x >= boxOffset.x && position.x <= end.x && position.y >= boxOffset.y && position.y <= end.y)
        Toggle();
    return true;
}

bool CUIControlCheckBox::OnChar(int32_t character)
{
    if (CUIControl::OnChar(character))
        return true;
    if (IsDisabled())
        return false;
    if (character != kKeySpace && character != kKeyEnter && character != kKeyPadAccept)
        return false;
    Toggle();
    return true;
}
