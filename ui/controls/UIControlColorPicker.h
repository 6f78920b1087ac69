#pragma once

// CUIControlColorPicker: the full colour editor, a composite (a grid and a
// UINT control at once) around one packed ARGB colour: a colour circle, a
// preview over a checkerboard, rows for red, green, blue, hue, saturation
// and lightness (0..255 each), optionally alpha, the colour as hexadecimal
// text ("Html"), and optionally an intensity (1 to 10, a multiplier of red,
// green and blue that only the preview and the owner apply).
//
// Every row, the Html text and the circle edit the one colour; a change in
// any of them brings the others in step (the Html text at the next draw
// when the change came from a channel row) and the picker reports a value
// change in every case. Hue, saturation and lightness typed in the rows go
// to the circle as they are, so a grey keeps its hue there. The Html text
// reads one optional "#" and then a hexadecimal number whose lower 24 bits
// are red, green and blue; the alpha stays; a text that does not start with
// a hexadecimal number reads as 0. Main thread only.

#include "ui/UIContainerGrid.h"
#include "ui/UIHelpers.h"
#include "ui/controls/UIControlComposite.h"

class CUIControlColorCircle;
class CUIControlLabel;
class CUIControlLineEdit;
class CUIControlLineEditWithSlider;

class CUIControlColorPicker : public TUIControlComposite<CUIContainerGrid>
{
public:
    enum ERow : int32_t
    {
        ROW_RED,
        ROW_GREEN,
        ROW_BLUE,
        ROW_HUE,
        ROW_SATURATION,
        ROW_LIGHTNESS,
        ROW_ALPHA,
        ROW_INTENSITY,
        ROW_COUNT
    };

    // Raises nothing.
    CUIControlColorPicker(bool showAlpha, bool showIntensity, SPackedColor colour);
    const char* GetClassName() const override { return "CUIControlColor"; }
    const String& GetControlType() const override { return control_type::ColorPicker(); }

    // Brings the rows in line with the value: rgb the red, green, blue and
    // alpha values and the Html text, hsl the hue, saturation and lightness
    // values; the preview always.
    void UpdateRows(bool rgb, bool hsl);

    uint32_t GetColour() const { return m_uint != nullptr ? *m_uint : 0; }
    float GetIntensity() const { return m_intensity; }
    bool HasAlphaRow() const { return m_showAlpha; }
    bool HasIntensityRow() const { return m_showIntensity; }
    // Empty for the alpha and intensity rows when they are not shown.
    const Ptr<CUIControlLineEditWithSlider>& GetRow(ERow row) const { return m_rows[row]; }
    // The value a channel row (ROW_RED .. ROW_ALPHA) is bound to.
    uint32_t GetChannel(ERow row) const { return m_channels[row]; }
    const Ptr<CUIControlLineEdit>& GetHtmlRow() const { return m_html; }
    const Ptr<CUIControlColorCircle>& GetCircle() const { return m_circle; }
    const Ptr<CUIControlLabel>& GetPreview() const { return m_preview; }

    // ---- Composite answers
    // A row, the Html text or the circle changed.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;
    // The circle follows the picker's variable (which may now be outside).
    void RefreshFromBinding() override;
    void OnHintChanged() override;
    void OnStateChanged() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    void Detach() override;

private:
    Ptr<CUIControlLineEditWithSlider> m_rows[ROW_COUNT];
    uint32_t m_channels[ROW_INTENSITY] = {};
    Ptr<CUIControlLineEdit> m_html;
    Ptr<CUIControlColorCircle> m_circle;
    uint32_t m_lastColour = 0;
    float m_intensity = 1.0f;
    bool m_showAlpha;
    bool m_showIntensity;
    Ptr<CUIControlLabel> m_preview;
};
