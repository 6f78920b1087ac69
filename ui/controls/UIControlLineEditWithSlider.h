#pragma once

// CUIControlLineEditWithSlider: one number shown twice, as a line edit in
// which it can be typed and, beside (or below) it, a slider. For an INT,
// UINT or FLOAT composite both children edit the composite's variable (its
// own, or the outside one it is bound to) directly: dragging the slider
// shows in the edit at the next draw while the edit is not focused, and a
// committed edit (range and decimals applied) moves the slider at its next
// draw. Every value change a child reports reaches the composite's
// observers with the composite as the control. A TEXT or BOOL composite
// builds children that are not connected.
//
// The composite takes input while disabled (its children, disabled with
// it, decide); its hint and disabled flag go to the slider, then the edit.
// Main thread only.

#include "ui/UIContainerOrder.h"
#include "ui/controls/UIControlComposite.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlSlider.h"

class CUIControlLineEditWithSlider : public TUIControlComposite<CUIContainerOrder>
{
public:
    // initial: INT truncated toward zero, UINT truncated through 64 bits
    // (low 32 bits kept), FLOAT as it is. editDisabled: the edit starts
    // disabled.
    CUIControlLineEditWithSlider(EControlValueType type, float initial, float minimum, float maximum, bool vertical,
                                 int32_t widthChars, int32_t decimals, bool editDisabled);

    const char* GetClassName() const override { return "CUIControlLineEditWithSlider"; }
    const String& GetControlType() const override;
    void Detach() override;

    void SetRange(float minimum, float maximum);
    const Ptr<CUIControlSlider>& GetSlider() const { return m_slider; }
    const Ptr<CUIControlLineEdit>& GetEdit() const { return m_edit; }

    // The children are bound to the composite's variable of the value type.
    void RefreshFromBinding() override;
    void OnHintChanged() override;
    void OnStateChanged() override;
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override;

    // A child's value changed: the composite's observers hear it.
    void OnValueChanged(const Ptr<CUIControl>& control) override;
    using CUIControl::OnValueChanged;

private:
    // Points the children at the composite's variable of the value type.
    void ShareVariable();

    Ptr<CUIControlSlider> m_slider;
    Ptr<CUIControlLineEdit> m_edit;
};
