#pragma once

// CUIControlColorPickerSimple: one packed ARGB colour (an unsigned value)
// edited with a colour circle (sharing the value) and an alpha slider, shown
// in a preview over a checkerboard; an optional extra item sits below the
// slider. Either child's change becomes the picker's value and a value
// change. Disabling the picker disables the slider and the circle. Main
// thread only.

#include "ui/UIContainerGrid.h"
#include "ui/UIHelpers.h"
#include "ui/controls/UIControlComposite.h"

class CUIControlColorCircle;
class CUIControlLabel;
class CUIControlSlider;

class CUIControlColorPickerSimple : public TUIControlComposite<CUIContainerGrid>
{
public:
    // The colour's ARGB is taken (its intensity is not).
    CUIControlColorPickerSimple(const SPackedColor& colour, const Ptr<CUIItem>& extra);

    const char* GetClassName() const override { return "CUIControlColor"; }
    const String& GetControlType() const override;
    // The composite's clear step, then the slider's, the label's and the
    // circle's hooks, each dropped after its own.
    void Detach() override;

    uint32_t GetColour() const { return m_uint != nullptr ? *m_uint : 0u; }
    const Ptr<CUIControlSlider>& GetSlider() const { return m_slider; }
    const Ptr<CUIControlColorCircle>& GetCircle() const { return m_circle; }
    const Ptr<CUIControlLabel>& GetPreview() const { return m_preview; }

    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;
    void RefreshFromBinding() override;
    void OnStateChanged() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

private:
    // The channels and the preview follow the value.
    void Show(uint32_t colour);

    int32_t m_red = 0;
    int32_t m_green = 0;
    int32_t m_blue = 0;
    int32_t m_alpha = 0;
    Ptr<CUIControlSlider> m_slider;
    Ptr<CUIControlColorCircle> m_circle;
    uint32_t m_shown = 0;
    Ptr<CUIControlLabel> m_preview;
};
