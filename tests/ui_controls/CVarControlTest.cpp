// The control a console variable builds for itself, for every type and
// style, and the copies between variable and control: reading each type
// back (a colour without alpha made opaque), writing into an enabled and a
// disabled control, refreshing an option list, and round trips through
// SetString.
#include "ControlKit.h"

#include "console/CVar.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlColor.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIControlSlider.h"

namespace
{
// Gives count options valued "o0" up to "o" plus count-1, so three options give "o0", "o1" and
// "o2". The values used by the option rows in both case tables must lie within the three options
// built there.
CVarDescriptor OptionsDescriptor(int count)
{
    CVarDescriptor d(UniString("Pick one"), CVT_OPTIONS);
    for (int i = 0; i < count; ++i)
    {
        const std::string value = "o" + std::to_string(i);
        // The first argument is the value a variable stores and reads back, such as "o2"; the
        // second, "Option o2", is a separate text.
        d.options.PushBack(CVarOption(UniString(value.c_str()), UniString(("Option " + value).c_str())));
    }
    return d;
}

struct SControlCase
{
    const char* name;
    int32_t type;
    // Both -1 in the rows that want no range. The range decides the control: an int with 0 to 10
    // gets an edit with a slider, the same int with -1 and -1 a plain line edit.
    float min, max;
    const char* value;
    bool editor;
    int32_t sliderStyle;
    // Returns a reference to the control's type string; the test compares its address, so an equal
    // text held elsewhere would not match.
    const String& (*tag)();
    EControlValueType valueType;
    // The edit part's settings (the edit itself or the composite's); -1: no
    // edit part.
    int readOnly;
    // Like percent, compared only when readOnly is not -1; the 0 and false in rows without an edit
    // part are filler.
    int32_t alignment;
    bool percent;
    // The slider part's step; 0: no slider part.
    float step;
};

// Rows of one type differ in a single choice where possible. The float rows with a range show that
// the editor flag gives a writable edit with step -1 even at style 1, while without it styles 0 to
// 2 give a read-only edit with step 0.05, style 1 adding percent. Style 4 drops the edit, but only
// with a range: without one it is still a line edit.
const SControlCase kCases[] = {
    {"bool", CVT_BOOL, -1, -1, "1", false, 0, control_type::CheckBox, CONTROL_VALUE_BOOL, -1, 0, false, 0},
    {"int range editor", CVT_INT, 0, 10, "4", true, 0, control_type::LineEditWithSlider, CONTROL_VALUE_INT, 0, 1,
     false, -1},
    {"int range page", CVT_INT, 0, 10, "4", false, 0, control_type::LineEditWithSlider, CONTROL_VALUE_INT, 1, 2,
     false, -1},
    {"int", CVT_INT, -1, -1, "4", false, 0, control_type::LineEdit, CONTROL_VALUE_TEXT, 0, 1, false, 0},
    {"float range editor", CVT_FLOAT, 0, 1, "0.5", true, 1, control_type::LineEditWithSlider, CONTROL_VALUE_FLOAT,
     0, 1, false, -1},
    {"float range style 0", CVT_FLOAT, 0, 1, "0.5", false, 0, control_type::LineEditWithSlider, CONTROL_VALUE_FLOAT,
     1, 2, false, 0.05f},
    {"float range percent", CVT_FLOAT, 0, 1, "0.5", false, 1, control_type::LineEditWithSlider, CONTROL_VALUE_FLOAT,
     1, 2, true, 0.05f},
    {"float range style 2", CVT_FLOAT, 0, 1, "0.5", false, 2, control_type::LineEditWithSlider, CONTROL_VALUE_FLOAT,
     1, 2, false, 0.05f},
    {"float range bare", CVT_FLOAT, 0, 1, "0.5", false, 4, control_type::Slider, CONTROL_VALUE_FLOAT, -1, 0, false,
     -1},
    {"float", CVT_FLOAT, -1, -1, "0.5", false, 4, control_type::LineEdit, CONTROL_VALUE_TEXT, 0, 1, false, 0},
    {"colour", CVT_COLOR, -1, -1, "0xFF102030", false, 0, control_type::Color, CONTROL_VALUE_UINT, -1, 0, false, 0},
    {"colour alpha", CVT_COLOR_ALPHA, -1, -1, "0x80102030", true, 0, control_type::Color, CONTROL_VALUE_UINT, -1, 0,
     false, 0},
    {"options", CVT_OPTIONS, -1, -1, "o1", false, 0, control_type::ComboBox, CONTROL_VALUE_TEXT, -1, 0, false, 0},
    {"text", CVT_TEXT, -1, -1, "hello", true, 0, control_type::LineEdit, CONTROL_VALUE_TEXT, 0, 1, false, 0},
};

// An options row ignores its min and max and gets three options, which makes its value "o1" a
// valid one.
CVarDescriptor DescriptorOf(const SControlCase& c)
{
    if (c.type == CVT_OPTIONS)
        return OptionsDescriptor(3);
    return CVarDescriptor(UniString("A setting"), c.type, c.min, c.max);
}
} // namespace

class CVarControlTest : public ControlTest
{
};

TEST_F(CVarControlTest, EachTypeAndStyleBuildsItsControl)
{
    for (const SControlCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        CVar variable(String("test_control_variable"), String(c.value), 0, DescriptorOf(c));
        const Ptr<CUIControl> control = variable.CreateEditControl(c.editor, c.sliderStyle);
        ASSERT_TRUE(control);
        EXPECT_EQ(&control->GetControlType(), &c.tag());
        EXPECT_EQ(control->GetValueType(), c.valueType);
        EXPECT_EQ(Narrow(control->GetHint()), c.editor ? "A setting" : "") << "the hint with the editor style only";
        // Compared as text, so the trip through the control must also keep the notation: "0.5" and
        // "0xFF102030" have to come back in the form GetString gives.
        EXPECT_EQ(variable.ReadControl(control.Get()), variable.GetString()) << "the control shows the value";

        // At most one of these two casts succeeds for a plain edit or a bare slider. A composite
        // is neither itself, so its parts are fetched below, and the later checks work alike for
        // both shapes.
        CUIControlLineEdit* edit = dynamic_cast<CUIControlLineEdit*>(control.Get());
        CUIControlSlider* slider = dynamic_cast<CUIControlSlider*>(control.Get());
        if (auto* composite = dynamic_cast<CUIControlLineEditWithSlider*>(control.Get()))
        {
            edit = composite->GetEdit().Get();
            slider = composite->GetSlider().Get();
            EXPECT_EQ(slider->minimum, c.min);
            EXPECT_EQ(slider->maximum, c.max);
        }
        if (c.readOnly >= 0)
        {
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->readOnly, c.readOnly == 1);
            EXPECT_EQ(edit->alignment, c.alignment);
            EXPECT_EQ(edit->percent, c.percent);
        }
        // A step of -1 is a real expectation and is compared; just 0 skips the check.
        if (c.step != 0.0f)
        {
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->step, c.step);
        }
        if (auto* combo = dynamic_cast<CUIControlComboBox*>(control.Get()))
        {
            EXPECT_EQ(combo->dropDownRows, 8);
            EXPECT_EQ(combo->GetOptions().Count(), 3u);
        }
        if (auto* swatch = dynamic_cast<CUIControlColor*>(control.Get()))
        {
            // Holds for both colour rows, so the alpha of 0x80 in the second does not lower the
            // intensity.
            EXPECT_FLOAT_EQ(swatch->GetIntensity(), 1.0f);
        }
        // A composite and its children hold each other until cleared.
        control->Detach();
    }
}

TEST_F(CVarControlTest, ValuesTravelBothWaysAndADisabledControlStaysDisabled)
{
    const struct
    {
        int32_t type;
        const char* start;
        const char* edited;    // stored into the control as text (colours as a number)
        const char* read;      // what ReadControl gives for it
    } cases[] = {
        {CVT_BOOL, "0", "1", "1"},
        {CVT_INT, "3", "12", "12"},
        {CVT_FLOAT, "0.25", "0.75", "0.75"},
        {CVT_TEXT, "a", "b c", "b c"},
        {CVT_COLOR, "0xFF000000", "0x80FF0000", "0xFFFF0000"},
        {CVT_COLOR_ALPHA, "0xFF000000", "0x80FF0000", "0x80FF0000"},
        {CVT_OPTIONS, "o0", "o2", "o2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const CVarDescriptor d = c.type == CVT_OPTIONS ? OptionsDescriptor(3) : CVarDescriptor(UniString(), c.type);
        CVar variable(String("test_control_variable"), String(c.start), 0, d);
        const Ptr<CUIControl> control = variable.CreateEditControl(false, 0);
        // Colours are handed over as a number. 0x80FF0000 does not fit a signed 32-bit integer,
        // hence the unsigned parse; base 16 accepts the 0x prefix.
        if (c.type == CVT_COLOR || c.type == CVT_COLOR_ALPHA)
            control->SetValueFromUInt(uint32_t(std::stoul(c.edited, nullptr, 16)));
        else
            control->SetValueFromText(UniString(c.edited));
        EXPECT_EQ(std::string(variable.ReadControl(control.Get()).GetText()), c.read);
        // What was read must be accepted by SetString and come back unchanged. For the colour
        // without alpha that is 0xFFFF0000, not the 0x80FF0000 put into the control.
        variable.SetString(variable.ReadControl(control.Get()));
        EXPECT_STREQ(variable.GetString().GetText(), c.read);

        // Written back after the variable moves on, also while disabled.
        variable.SetString(String(c.start));
        for (bool disabled : {false, true})
        {
            // Puts the edited value back first, so that WriteControl has a difference to overwrite
            // in each pass. It comes before SetDisabled because a disabled control may refuse
            // changes, as the check box does.
            control->SetValueFromText(UniString(c.edited));
            control->SetDisabled(disabled);
            variable.WriteControl(control.Get());
            EXPECT_EQ(control->IsDisabled(), disabled);
            // The variable holds the start value here, so a write that the disabled state blocked
            // would still read as the edited one and fail.
            EXPECT_STREQ(variable.ReadControl(control.Get()).GetText(), variable.GetString().GetText());
            control->SetDisabled(false);
        }
    }
    // Without a control the value reads as 0.
    EXPECT_EQ(GetControlValueUInt(nullptr), 0u);
}

TEST_F(CVarControlTest, RefreshingOptionsSetsTheDropDownRowsForFiveToSeven)
{
    CVar variable(String("test_control_variable"), String("o0"), 0, OptionsDescriptor(3));
    const Ptr<CUIControl> control = variable.CreateEditControl(false, 0);
    auto* combo = static_cast<CUIControlComboBox*>(control.Get());
    // The order matters, as the rows carry over. From the 8 a new combo box starts with, 4 options
    // leave 8, 6 set 6, 8 options keep that 6 instead of returning to 8, and 5 set 5.
    for (int count : {4, 6, 8, 5})
    {
        SCOPED_TRACE(count);
        // Taken before the refresh, since counts outside five to seven must leave this number as
        // it was.
        const int32_t rowsBefore = combo->dropDownRows;
        variable.SetDescriptor(OptionsDescriptor(count));
        variable.RefreshOptionControl(control.Get());
        EXPECT_EQ(combo->GetOptions().Count(), uint32_t(count));
        EXPECT_EQ(combo->dropDownRows, count >= 5 && count <= 7 ? count : rowsBefore);
    }
    // Other types and controls are left alone.
    CVar text(String("test_control_text"), String("x"));
    const Ptr<CUIControl> edit = text.CreateEditControl(false, 0);
    // First a text variable with its own edit, then the options variable with a control that is no
    // combo box: the refresh must do nothing in either case, and the edit keeps "x".
    text.RefreshOptionControl(edit.Get());
    variable.RefreshOptionControl(edit.Get());
    EXPECT_EQ(Narrow(edit->GetValueText()), "x");
}
