// The console variable's control operations: which control edits a
// variable, and the copies between the two.
#include "console/CVar.h"

#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlColor.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIControlSlider.h"

#include <cstdio>

namespace
{
// The option pages' slider styles of a ranged float.
constexpr int32_t kSliderPercent = 1;
// This style gives the slider alone, without the number display beside it.
constexpr int32_t kSliderBare = 4;
constexpr float kOptionSliderStep = 0.05f;
// The row count at creation; RefreshOptionControl may replace it later.
constexpr int32_t kOptionDropDownRows = 8;
constexpr int32_t kOptionMeasureChars = 999;
// Centred text in the line edit.
constexpr int32_t kCentredText = 2;

// The option pages' ranged number: a narrow centred value display beside
// the slider.
Ptr<CUIControl> OptionSlider(EControlValueType type, float value, const CVarDescriptor& d, int32_t decimals)
{
    // The limits go in unchecked, so callers test HasRange first.
    Ptr<CUIControlLineEditWithSlider> control(
        new CUIControlLineEditWithSlider(type, value, d.min, d.max, false, 3, decimals, false));
    // The edit only displays the number; the value is changed with the slider.
    control->GetEdit()->readOnly = true;
    control->GetEdit()->alignment = kCentredText;
    return Ptr<CUIControl>(control.Get());
}

// Unlike OptionSlider, this leaves the edit as the constructor made it, without forcing it to
// read-only or centred.
Ptr<CUIControl> EditorSlider(EControlValueType type, float value, const CVarDescriptor& d)
{
    return Ptr<CUIControl>(new CUIControlLineEditWithSlider(type, value, d.min, d.max, true, -1, -1, false));
}

// Gives null for another kind of control and for a null pointer, so callers test the result before
// looking at its colour mode.
const CUIControlComboBox* AsComboBox(const CUIControl* control)
{
    return dynamic_cast<const CUIControlComboBox*>(control);
}

String FormatColour(uint32_t colour)
{
    // Ten characters and the terminator fit. The padding keeps all eight digits: 255 becomes
    // 0x000000FF.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", colour);
    return String(text);
}
} // namespace

// The variable's type picks the control, which starts with the current value. The editor style
// takes precedence over the slider style, and the latter matters only for a float with a range.
Ptr<CUIControl> CVar::CreateEditControl(bool editorStyle, int32_t sliderStyle) const
{
    const CVarDescriptor& d = m_descriptor;
    Ptr<CUIControl> control;
    switch (d.type)
    {
    case CVT_BOOL:
        // Only exactly 1 shows as checked; a value of 2 shows unchecked.
        control = new CUIControlCheckBox(GetInt() == 1);
        break;
    case CVT_INT:
        if (!d.HasRange())
        {
            control = new CUIControlLineEdit(CONTROL_VALUE_INT, -1, -1);
            // This constructor takes no value, so it is set in a second step, unlike in the slider
            // cases.
            control->SetValueFromInt(GetInt());
        }
        else if (editorStyle)
            control = EditorSlider(CONTROL_VALUE_INT, float(GetInt()), d);
        else
            control = OptionSlider(CONTROL_VALUE_INT, float(GetInt()), d, -1);
        break;
    case CVT_FLOAT:
        if (!d.HasRange())
        {
            control = new CUIControlLineEdit(CONTROL_VALUE_FLOAT, -1, -1);
            control->SetValueFromFloat(GetFloat());
        }
        else if (editorStyle)
            control = EditorSlider(CONTROL_VALUE_FLOAT, GetFloat(), d);
        else if (sliderStyle == kSliderBare)
            control = new CUIControlSlider(CONTROL_VALUE_FLOAT, GetFloat(), d.min, d.max);
        else
        {
            // Style 0 asks for two decimals and the others pass -1; of these, only style 1 also
            // turns on the percent display.
            control = OptionSlider(CONTROL_VALUE_FLOAT, GetFloat(), d, sliderStyle == 0 ? 2 : -1);
            // The cast holds because OptionSlider constructs exactly this type.
            auto* composite = static_cast<CUIControlLineEditWithSlider*>(control.Get());
            composite->GetEdit()->percent = sliderStyle == kSliderPercent;
            composite->GetSlider()->step = kOptionSliderStep;
        }
        break;
    case CVT_COLOR:
    case CVT_COLOR_ALPHA:
        // The integer's bits are taken as the packed colour, so a stored -1 becomes 0xFFFFFFFF.
        control = new CUIControlColor(d.type == CVT_COLOR_ALPHA, false, SPackedColor{uint32_t(GetInt()), 1.0f}, -1);
        break;
    case CVT_OPTIONS:
    {
        // Kept under its own type until the combo box settings are made, then handed on as a plain
        // control.
        Ptr<CUIControlComboBox> combo(new CUIControlComboBox(d.options, UniString(GetString())));
        combo->dropDownRows = kOptionDropDownRows;
        combo->SetMeasureChars(kOptionMeasureChars);
        control = Ptr<CUIControl>(combo.Get());
        break;
    }
    default:
        control = new CUIControlLineEdit(UniString(GetString()), -1);
        break;
    }
    if (editorStyle)
        control->SetHint(d.description);
    return control;
}

// Returns the control's value as text and leaves the variable unchanged; storing it is up to the
// caller.
String CVar::ReadControl(const CUIControl* control) const
{
    switch (m_descriptor.type)
    {
    case CVT_COLOR:
    {
        const CUIControlComboBox* combo = AsComboBox(control);
        // A combo box in colour mode gives its text as it stands, without being turned into a
        // hexadecimal number.
        if (combo != nullptr && combo->colourMode)
            return GetControlValueString(control);
        // The variable has no alpha: whatever the control holds reads opaque.
        return FormatColour(GetControlValueUInt(control) | 0xFF000000u);
    }
    case CVT_COLOR_ALPHA:
        // The alpha is part of this type's value, so it is kept: 0x8012FF34 stays as it is, where
        // the case above would give 0xFF12FF34.
        return FormatColour(GetControlValueUInt(control));
    default:
        return GetControlValueString(control);
    }
}

void CVar::WriteControl(CUIControl* control) const
{
    if (control == nullptr)
        return;
    // A disabled control refuses new values (a list, a combo box): it is
    // enabled for the write and disabled again after it.
    const bool disabled = control->IsDisabled();
    control->SetDisabled(false);
    const int32_t type = m_descriptor.type;
    const CUIControlComboBox* combo = AsComboBox(control);
    // Colours go over as packed numbers, except to a combo box in colour mode, which takes the
    // variable's text just as ReadControl takes its text back.
    if ((type == CVT_COLOR || type == CVT_COLOR_ALPHA) && !(combo != nullptr && combo->colourMode))
        control->SetValueFromUInt(uint32_t(GetInt()));
    else
        control->SetValueFromText(UniString(GetString()));
    // Puts back the state found on entry, so a control that was enabled stays enabled.
    control->SetDisabled(disabled);
}

// Brings an existing combo box up to the variable's present option list; other variable types and
// other controls are left alone.
void CVar::RefreshOptionControl(CUIControl* control) const
{
    if (m_descriptor.type != CVT_OPTIONS)
        return;
    auto* combo = dynamic_cast<CUIControlComboBox*>(control);
    if (combo == nullptr)
        return;
    combo->SetOptions(m_descriptor.options);
    const uint32_t count = m_descriptor.options.Count();
    // With 5 to 7 options the list gets one row for each, so 6 options give 6 rows. Outside that
    // range the row count stays as it was.
    if (count >= 5 && count <= 7)
        combo->dropDownRows = int32_t(count);
}
