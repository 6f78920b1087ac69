// The option pages' controls as the program builds them: a window of the
// controls every ui_ variable makes for itself, in the program's UI service
// on the application object's input ring. Right-arrow key records move the
// transparency slider and the change goes back into its variable through
// ReadControl; then a value dialog opened over the window is accepted by
// Enter, and the open-dialog count is back to 0.
#include "UIInputRig.h"

#include "console/CVarRegistry.h"
#include "console/definitions/UserInterfaceVars.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIItemObserver.h"
#include "ui/controls/UIControlLineEditWithSlider.h"
#include "ui/controls/UIDialogValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Copies the control's value into its variable on every change, as the
// option pages do.
class CVariableReader : public CUIItemObserver
{
public:
    CVariableReader(const Ptr<CUIControl>& control, CVar& variable) : m_control(control), m_variable(variable)
    {
        m_control->AddObserver(this);
    }
    ~CVariableReader() override { m_control->RemoveObserver(this); }
    void OnValueChanged(const Ptr<CUIControl>& control) override
    {
        m_variable.SetString(m_variable.ReadControl(control.Get()));
        ++changes;
    }
    int changes = 0;

private:
    Ptr<CUIControl> m_control;
    CVar& m_variable;
};

class CAnswers : public CUIDialogObserver
{
public:
    void OnDialogValueAccepted(int32_t id, const Ptr<CUIControl>& control) override
    {
        accepted.push_back(String(control->GetValueText()).GetText());
    }
    std::vector<std::string> accepted;
};

// Whether the text reads as the variable's value (the int, float and, for
// texts and options, the text itself), through a scratch variable of the
// same descriptor.
bool ReadsAsValue(const CVar& variable, const String& text)
{
    CVar scratch(String("test_scratch_variable"), text, 0, variable.GetDescriptor());
    const bool textual = variable.GetType() == CVT_TEXT || variable.GetType() == CVT_OPTIONS;
    return scratch.GetInt() == variable.GetInt() && scratch.GetFloat() == variable.GetFloat() &&
           (!textual || scratch.GetString() == variable.GetString());
}

void PushKey(CSystem& system, int32_t key, int32_t character)
{
    system.PushInputEvent(ESET_KEY, key, 1, character);
    if (character != 0)
        system.PushInputEvent(ESET_CHAR, character, 0, 0);
    system.PushInputEvent(ESET_KEY, key, 0, character);
}
} // namespace

TEST(ProgramUIVariableControls, EveryUiVariableBuildsAControlAndKeysReachTheVariable)
{
    const String transparencyBefore = ui_transparency.GetString();
    ui_transparency.SetString(String("0.5"));
    {
        SUIInputRig rig;
        CSystem& system = rig.system;
        CUIFormsManager& forms = rig.ui.GetForms();

        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0.0f, -1));
        Ptr<CUIControl> transparency;
        int32_t row = 0;
        const CVarRegistry& registry = CVarRegistry::Global();
        for (CVarRegistry::Map::Iterator it(registry.GetVariables()); !it.AtEnd(); it.Next())
        {
            CVar& variable = *it->value;
            if (std::strncmp(variable.GetName().GetText(), "ui_", 3) != 0)
                continue;
            const Ptr<CUIControl> control = variable.CreateEditControl(false, 0);
            ASSERT_TRUE(control) << variable.GetName().GetText();
            EXPECT_TRUE(ReadsAsValue(variable, variable.ReadControl(control.Get()))) << variable.GetName().GetText();
            grid->AddItemAt(Ptr<CUIItem>(control.Get()), row++, 0, UniString(variable.GetName()), -1);
            if (&variable == &ui_transparency)
                transparency = control;
        }
        EXPECT_GT(row, 10);
        ASSERT_TRUE(transparency);
        Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Options")));
        window->Show(true, true);
        window->Activate(true, true);

        CVariableReader reader(transparency, ui_transparency);
        auto* composite = dynamic_cast<CUIControlLineEditWithSlider*>(transparency.Get());
        ASSERT_NE(composite, nullptr);
        ASSERT_TRUE(composite->GetSlider()->GrabFocus());
        PushKey(system, 135, 0);
        PushKey(system, 135, 0);
        system.ProcessInputEvents();
        EXPECT_NEAR(ui_transparency.GetFloat(), 0.6f, 1e-5f);
        EXPECT_EQ(reader.changes, 2);
        EXPECT_STREQ(ui_transparency.ReadControl(transparency.Get()).GetText(), ui_transparency.GetString().GetText());

        CAnswers answers;
        Ptr<CUIDialogValue> dialog = CUIDialogValue::Create(window, UniString("Name"), UniString("Profile"),
                                                            CONTROL_VALUE_TEXT, UniString("player"), &answers,
                                                            Ptr<CUIWindowSkin>());
        EXPECT_EQ(forms.GetOpenDialogCount(), 1);
        EXPECT_EQ(forms.GetActiveWindow().Get(), static_cast<CUIWindow*>(dialog.Get()));
        PushKey(system, 13, 13);
        system.ProcessInputEvents();
        rig.ui.DestroyDeferredItems();
        EXPECT_EQ(answers.accepted, std::vector<std::string>{"player"});
        EXPECT_EQ(forms.GetOpenDialogCount(), 0);
        EXPECT_FALSE(forms.IsRegistered(Ptr<CUIWindow>(dialog.Get())));
        EXPECT_EQ(forms.GetActiveWindow().Get(), window.Get()) << "the options window is active again";
        rig.ui.Clear();
    }
    ui_transparency.SetString(transparencyBefore);
}
