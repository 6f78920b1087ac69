/*
 * Ties a slider and a line edit together by binding both to one variable of the composite, so this
 * code passes no value from one child to the other. The constructor creates the children, binds
 * them, writes the initial value and only then observes them. RefreshFromBinding binds them again,
 * so they follow the composite to another variable. A change reported by either child goes on to
 * the composite's observers.
 */
#include "ui/controls/UIControlLineEditWithSlider.h"

#include "ui/UIWindowSkin.h"
#include "ui/controls/ControlValueText.h"

namespace
{
// A centred vertical placement in the slider's cell.
constexpr int32_t kAlignCentredVertically = 0x800;
} // namespace

CUIControlLineEditWithSlider::CUIControlLineEditWithSlider(EControlValueType type, float initial, float minimum,
                                                           float maximum, bool vertical, int32_t widthChars,
                                                           int32_t decimals, bool editDisabled)
    : TUIControlComposite<CUIContainerOrder>(type, vertical, 0.0f, -1)
{
    takeInputWhileDisabled = true;
    SetSpacing(GetLineHeight(Ptr<CUIWindowSkin>()));
    m_slider = new CUIControlSlider(initial, minimum, maximum);
    m_edit = new CUIControlLineEdit(type, widthChars, decimals);
    m_edit->minimum = minimum;
    m_edit->maximum = maximum;
    m_edit->SetDisabled(editDisabled);
    // The children get the variable's address, so the initial value written below reaches them
    // through it.
    ShareVariable();
    if (m_int != nullptr && type == CONTROL_VALUE_INT)
        *m_int = TruncateFloatToInt(initial);
    else if (m_uint != nullptr && type == CONTROL_VALUE_UINT)
        *m_uint = TruncateFloatToUIntBits(initial);
    else if (m_float != nullptr && type == CONTROL_VALUE_FLOAT)
        *m_float = initial;
    Append(Ptr<CUIItem>(m_edit.Get()), UniString(), -1, true);
    InsertAt(Ptr<CUIItem>(m_slider.Get()), kAlignCentredVertically, -1, true);
    m_slider->AddObserver(this);
    m_edit->AddObserver(this);
}

const String& CUIControlLineEditWithSlider::GetControlType() const
{
    return control_type::LineEditWithSlider();
}

void CUIControlLineEditWithSlider::ShareVariable()
{
    for (CUIControl* child : {static_cast<CUIControl*>(m_slider.Get()), static_cast<CUIControl*>(m_edit.Get())})
    {
        if (m_valueType == CONTROL_VALUE_INT && m_int != nullptr)
            child->BindInt(m_int);
        else if (m_valueType == CONTROL_VALUE_UINT && m_uint != nullptr)
            child->BindUInt(m_uint);
        else if (m_valueType == CONTROL_VALUE_FLOAT && m_float != nullptr)
            child->BindFloat(m_float);
    }
}

void CUIControlLineEditWithSlider::RefreshFromBinding()
{
    // The children are built before any outside binding; until then the
    // base's own refresh is all there is to do.
    if (!m_slider || !m_edit)
        return;
    ShareVariable();
}

void CUIControlLineEditWithSlider::SetRange(float minimum, float maximum)
{
    // Only the limits change here: with 80 stored and a new range of 0..50, 80 is still stored on
    // return.
    m_slider->minimum = minimum;
    m_slider->maximum = maximum;
    m_edit->minimum = minimum;
    m_edit->maximum = maximum;
}

void CUIControlLineEditWithSlider::OnHintChanged()
{
    PassHint(*m_slider);
    PassHint(*m_edit);
}

void CUIControlLineEditWithSlider::OnStateChanged()
{
    PassDisabled(*m_slider);
    PassDisabled(*m_edit);
}

void CUIControlLineEditWithSlider::Detach()
{
    // The children are reached through the composite's own members, so they are detached even if
    // the base has let go of them.
    TUIControlComposite<CUIContainerOrder>::Detach();
    m_slider->Detach();
    m_edit->Detach();
}

void CUIControlLineEditWithSlider::Render(const Vec2& position, const Vec2& size, const Vec4& clip)
{
    // The qualified call runs the base's refresh and not the override above, so drawing does not
    // bind the children again from here.
    CUIControl::RefreshFromBinding();
    CUIContainerOrder::Render(position, size, clip);
}

void CUIControlLineEditWithSlider::OnValueChanged(const Ptr<CUIControl>& control)
{
    NotifyValueChanged();
}
