// Controls bound to console variables in a window of the program's UI
// service, driven by the application object's input ring through the
// program's input adapters: Space toggles the check box, Tab moves to the
// slider, the right arrow steps it, and each change reaches its variable
// through the control's value text, as the options pages copy values back.
// A pasted line break never reaches a text variable: ctrl+V and Enter as
// key records paste the scripted clipboard's text into a line edit without
// its line breaks.
#include "UIInputRig.h"

#include "console/definitions/EditorVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlSlider.h"

#include <gtest/gtest.h>

namespace
{
// Copies a control's value into its console variable on every change.
class CVariableWriter : public CUIItemObserver
{
public:
    CVariableWriter(CUIControl& control, CVar& variable) : m_control(control), m_variable(variable)
    {
        m_control.AddObserver(this);
    }
    ~CVariableWriter() override { m_control.RemoveObserver(this); }
    void OnValueChanged(const Ptr<CUIControl>& control) override
    {
        m_variable.SetString(GetControlValueString(control.Get()));
        ++changes;
    }
    int changes = 0;

private:
    CUIControl& m_control;
    CVar& m_variable;
};
} // namespace

TEST(ProgramUIControls, KeysFromTheInputRingChangeTheBoundVariables)
{
    const String modalBefore = ui_enable_modal.GetString();
    const String transparencyBefore = ui_transparency.GetString();
    ui_enable_modal.SetInt(1);
    ui_transparency.SetFloat(0.7f);
    {
        SUIInputRig rig;
        CSystem& system = rig.system;

        // The controls hold the variables' values; the writers copy them back.
        bool modal = ui_enable_modal.GetInt() != 0;
        float transparency = ui_transparency.GetFloat();
        Ptr<CUIControlCheckBox> checkBox(new CUIControlCheckBox(false));
        checkBox->BindBool(&modal);
        Ptr<CUIControlSlider> slider(new CUIControlSlider(0.0f, 0.0f, 1.0f));
        slider->BindFloat(&transparency);
        slider->step = 0.05f;
        CVariableWriter modalWriter(*checkBox, ui_enable_modal);
        CVariableWriter transparencyWriter(*slider, ui_transparency);
        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0.0f, -1));
        grid->AddItemAt(Ptr<CUIItem>(checkBox.Get()), 0, 0, UniString("Modal windows"), -1);
        grid->AddItemAt(Ptr<CUIItem>(slider.Get()), 1, 0, UniString("Transparency"), -1);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Options")));
        window->Show(true, true);
        window->Activate(true, true);
        ASSERT_TRUE(checkBox->GrabFocus());

        system.PushInputEvent(ESET_KEY, 32, 1, ' ');
        system.PushInputEvent(ESET_CHAR, 32, 0, 0);
        system.PushInputEvent(ESET_KEY, 32, 0, ' ');
        system.ProcessInputEvents();
        EXPECT_EQ(ui_enable_modal.GetInt(), 0);
        EXPECT_FALSE(modal);

        system.PushInputEvent(ESET_CHAR, 9, 0, 0);
        system.ProcessInputEvents();
        EXPECT_TRUE(slider->IsFocused());

        system.PushInputEvent(ESET_KEY, 135, 1, 0);
        system.PushInputEvent(ESET_KEY, 135, 0, 0);
        system.PushInputEvent(ESET_KEY, 135, 1, 0);
        system.PushInputEvent(ESET_KEY, 135, 0, 0);
        system.ProcessInputEvents();
        EXPECT_NEAR(ui_transparency.GetFloat(), 0.8f, 1e-5f);
        EXPECT_EQ(transparencyWriter.changes, 2);
        EXPECT_EQ(modalWriter.changes, 1);
        rig.ui.Clear();
    }
    ui_enable_modal.SetString(modalBefore);
    ui_transparency.SetString(transparencyBefore);
}

TEST(ProgramUIControls, APasteIntoALineEditKeepsOneLine)
{
    const String before = e_max_scripts.GetString();
    e_max_scripts.SetString(String("scripts/"));
    {
        SUIInputRig rig;
        CSystem& system = rig.system;
        Ptr<CUIControlLineEdit> edit(new CUIControlLineEdit(UniString(e_max_scripts.GetString()), -1));
        CVariableWriter writer(*edit, e_max_scripts);
        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0.0f, -1));
        grid->AddItemAt(Ptr<CUIItem>(edit.Get()), 0, 0, UniString("Scripts"), -1);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Options")));
        window->Show(true, true);
        window->Activate(true, true);
        ASSERT_TRUE(edit->GrabFocus());
        edit->SetCursor(8);
        rig.window.backend.SetClipboardText(u"x\r\nexec other.cfg");

        // ctrl+V arrives as the key "v" and the control character 22.
        system.PushInputEvent(ESET_KEY, 137, 1, 0);
        system.PushInputEvent(ESET_KEY, 118, 1, 22);
        system.PushInputEvent(ESET_CHAR, 22, 0, 0);
        system.PushInputEvent(ESET_KEY, 118, 0, 22);
        system.PushInputEvent(ESET_KEY, 137, 0, 0);
        system.PushInputEvent(ESET_KEY, 13, 1, 13);
        system.PushInputEvent(ESET_CHAR, 13, 0, 0);
        system.PushInputEvent(ESET_KEY, 13, 0, 13);
        system.ProcessInputEvents();
        EXPECT_STREQ(e_max_scripts.GetString().GetText(), "scripts/xexec other.cfg");
        EXPECT_EQ(writer.changes, 1) << "one paste, one commit";
        rig.ui.Clear();
    }
    e_max_scripts.SetString(before);
}
