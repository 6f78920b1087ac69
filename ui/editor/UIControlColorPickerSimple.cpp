/*
 * Keeps one packed ARGB value in step with a colour circle, an alpha slider and a preview. The
 * circle is bound to the same m_uint, while the slider holds only the alpha, so a slider change is
 * merged with the red, green and blue that Show last split off. Show must therefore run after a
 * change of the value, and Render calls it when the value differs from the one noted in m_shown.
 */
#include "ui/editor/UIControlColorPickerSimple.h"

#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlColorCircle.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIControlSlider.h"

namespace
{
constexpr int32_t kAlignTop = 1024;
} // namespace

CUIControlColorPickerSimple::CUIControlColorPickerSimple(const SPackedColor& colour, const Ptr<CUIItem>& extra)
    : TUIControlComposite<CUIContainerGrid>(CONTROL_VALUE_UINT, 0.0f, -1)
{
    const float lineHeight = GetLineHeight(GetSkin());
    SetSpacing(lineHeight, 0.0f);

    m_circle = new CUIControlColorCircle(colour.argb);
    m_circle->AddObserver(this);
    m_circle->BindUInt(m_uint);
    m_circle->RefreshFromBinding();
    m_slider = new CUIControlSlider(CONTROL_VALUE_INT, 0.0f, 0.0f, 255.0f);
    m_slider->AddObserver(this);
    m_preview = new CUIControlLabel(UniString(), 0u, 1u, -1, true);
    m_preview->checkerboard = true;
    m_preview->ownMargin = true;
    m_preview->SetMargin(lineHeight);

    const bool withExtra = extra.Get() != nullptr;
    // The circle fills the left column beside the right column's rows: the preview and the slider,
    // plus the extra item when there is one, hence a span of 2 or 3.
    AddItem(Ptr<CUIItem>(m_circle.Get()), 0, 0, withExtra ? 3 : 2, 1, UniString(), withExtra ? kAlignTop : -1);
    AddItem(Ptr<CUIItem>(m_preview.Get()), 0, 1, 1, 1, UniString(), withExtra ? -1 : kAlignTop);
    AddItem(Ptr<CUIItem>(m_slider.Get()), 1, 1, 1, 1, UniString("Alpha"), withExtra ? -1 : kAlignBottom);
    if (withExtra)
        AddItem(extra, 2, 1, 1, 1, UniString(), kAlignBottom);
    SetColumnFlag(0, false);
    if (withExtra)
    {
        SetRowFlag(0, false);
        SetRowFlag(1, false);
    }
    *m_uint = colour.argb;
    m_shown = colour.argb;
    Show(colour.argb);
    m_circle->RefreshFromBinding();
    // Show has just set m_alpha, so this has to follow it.
    m_slider->SetValueFromInt(m_alpha);
}

const String& CUIControlColorPickerSimple::GetControlType() const
{
    return control_type::ColorPicker();
}

void CUIControlColorPickerSimple::Show(uint32_t colour)
{
    // For 0x80FF4000 this gives alpha 128, red 255, green 64 and blue 0.
    m_alpha = int32_t(colour >> 24);
    m_red = int32_t((colour >> 16) & 0xFFu);
    m_green = int32_t((colour >> 8) & 0xFFu);
    m_blue = int32_t(colour & 0xFFu);
    if (m_preview)
    {
        m_preview->backgroundColour = colour;
        m_preview->drawBackground = true;
    }
}

void CUIControlColorPickerSimple::OnValueChanged(const Ptr<CUIControl>& control)
{
    m_shown = GetColour();
    // With the slider at 128 and pure red held, the sum is 0x80000000 + 0x00FF0000 = 0x80FF0000.
    if (m_uint != nullptr && control && m_slider && control.Get() == m_slider.Get())
    {
        *m_uint = (uint32_t(m_slider->GetValueInt()) << 24) + (uint32_t(m_red) << 16) + (uint32_t(m_green) << 8) +
                  uint32_t(m_blue);
        Show(*m_uint);
        m_circle->RefreshFromBinding();
    }
    else if (m_uint != nullptr && control && m_circle && control.Get() == m_circle.Get())
    {
        uint32_t value = 0;
        m_circle->GetValueUInt(value, false);
        *m_uint = value;
        Show(value);
    }
    // Passed on whichever control reported, after the value has been stored, so observers read the
    // new colour.
    CUIControl::OnValueChanged();
}

void CUIControlColorPickerSimple::RefreshFromBinding()
{
    CUIControl::RefreshFromBinding();
    if (m_circle && m_uint != nullptr)
    {
        // Binding again on each refresh lets the circle follow m_uint if that pointer has changed.
        m_circle->BindUInt(m_uint);
        m_circle->RefreshFromBinding();
    }
}

void CUIControlColorPickerSimple::OnStateChanged()
{
    if (m_slider)
        PassDisabled(*m_slider);
    if (m_circle)
        PassDisabled(*m_circle);
}

void CUIControlColorPickerSimple::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    RefreshFromBinding();
    if (GetColour() != m_shown)
    {
        m_shown = GetColour();
        Show(m_shown);
    }
    CUIContainerGrid::Render(position, size, clip);
}

void CUIControlColorPickerSimple::Detach()
{
    TUIControlComposite<CUIContainerGrid>::Detach();
    // The pointers are null after the first call, so a second Detach skips the children.
    if (m_slider)
        m_slider->Detach();
    m_slider = nullptr;
    if (m_preview)
        m_preview->Detach();
    m_preview = nullptr;
    if (m_circle)
        m_circle->Detach();
    m_circle = nullptr;
}
