#pragma once

// CUIControlCheckBox: the control of a yes/no value (a BOOL control): a
// square box from the skin with a mark inside while the value is true. A
// press inside the square (edges included) and the codes 32, 13 and 182
// typed toggle it; the value may be bound to an outside variable, whose
// changes show at the next frame without notifying anyone.
//
// An owner that shows a state in its own colour writes colourOverride and
// sets useColourOverride (or calls SetColorOverride). Main thread only.

#include "ui/controls/UIControl.h"

class CUIControlCheckBox : public CUIControl
{
public:
    explicit CUIControlCheckBox(bool checked);

    const char* GetClassName() const override { return "CUIControlCheckBox"; }
    const String& GetControlType() const override { return control_type::CheckBox(); }

    // False when the value is already that or the check box is disabled;
    // otherwise stores it, copies it to the bound variable, tells the
    // observers and answers true.
    bool SetChecked(bool checked);
    bool IsChecked() const { return GetValueBool(); }
    void SetColorOverride(uint32_t colour) override;

    // ---- The element protocol
    bool Measure() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;
    bool OnChar(int32_t character) override;
    bool OnMouseButton(const Vec2& position, bool down) override;
    bool CanTakeFocus(bool focus, bool scroll) override { return !IsDisabled(); }

    // Where the last draw put the square inside the element; hits use it.
    Vec2 boxOffset;
    bool useColourOverride = false;
    uint32_t colourOverride = 0;

private:
    void Toggle();
};
