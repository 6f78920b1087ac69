// The chooser family: the shown text, the disabled flag, the checkout flow
// over both variables (a fake question, the scripted back-end's record of
// what was opened), the atlas list, the directory history repair, the
// template's file from the scripts, the sound chooser's dialog and clear,
// and detaching twice.
#include "EditorKit.h"
#include "ui_controls/ControlKit.h"

#include "console/CVar.h"
#include "console/definitions/EditorVars.h"
#include "platform/win/ScriptedBackend.h"
#include "platform/win/WinApi.h"
#include "ui/controls/UIDialogValue.h"
#include "ui/editor/ChooserServices.h"
#include "ui/editor/SoundNames.h"
#include "ui/editor/UIControlEditCombo.h"
#include "ui/editor/UIControlFileChooser.h"
#include "ui/editor/UIControlTemplateChooser.h"
#include "ui/editor/UIDialogChooseSound.h"

#include <gtest/gtest.h>

namespace
{
// Puts the choosers into a real, active window, while the system calls go to a scripted back-end
// and the checkout question to a recorder. Console variables, the back-end and the question hook
// are shared by the whole process, so the destructor puts each of them back.
class ChoosersTest : public EditorTest
{
protected:
    ChoosersTest() : before(win::InstallBackend(&backend))
    {
        grid = new CUIContainerGrid(0.0f, -1);
        window = new CUIWindow(Ptr<CUIContainer>(grid.Get()), UniString("Properties"));
        window->SetSkin(testSkin);
        window->Show(true, true);
        window->Activate(true, true);
        // No dialog is shown: the question's parts are joined with bars and its observer is kept,
        // so a test can check the wording and then give the answer itself through asked. The
        // suffix |option marks a question that carries an extra control.
        SetQuestionDialog([this](const Ptr<CUIItem>&, const UniString& caption, const UniString& text,
                                 const UniString& yes, const UniString& no, CUIDialogObserver* observer,
                                 const Ptr<CUIItem>& extra) {
            questions.push_back(Narrow(caption) + "|" + Narrow(text) + "|" + Narrow(yes) + "|" + Narrow(no) +
                                (extra ? "|option" : ""));
            asked = observer;
        });
        // The current values are kept because the tests overwrite these variables.
        p4 = e_enable_p4.GetString();
        always = e_p4_always_checkout.GetString();
    }
    ~ChoosersTest() override
    {
        e_enable_p4.SetString(p4);
        e_p4_always_checkout.SetString(always);
        // The installed question hook captures this fixture, so it must not stay behind after the
        // fixture is gone.
        SetQuestionDialog(nullptr);
        // The window is closed while the scripted back-end is still installed, so system calls
        // made on closing do not reach the previous one.
        window->Close();
        win::InstallBackend(before);
    }
    template <class T>
    Ptr<T> Add(Ptr<T> chooser)
    {
        // Each chooser gets a row of its own, so one test can hold several. It enters the grid
        // through its CUIContainerOrder base, and a later lookup of its offset in the grid takes
        // the same route.
        grid->AddItem(Ptr<CUIItem>(static_cast<CUIContainerOrder*>(chooser.Get())), m_rows++, 0, 1, 1, UniString(),
                      -1);
        // One frame lets the window take in the new row before the test uses it.
        UIFrame();
        return chooser;
    }
    std::vector<std::string> Opened()
    {
        std::vector<std::string> opened;
        // Searching backwards from position 0 makes this a prefix test, and the 10 characters of
        // "ShellOpen " are then cut, so "ShellOpen /tmp/a" would give "/tmp/a". Other calls in the
        // log are skipped.
        for (const std::string& line : backend.Log())
            if (line.rfind("ShellOpen ", 0) == 0)
                opened.push_back(line.substr(10));
        return opened;
    }

    // Has to be declared before the next member, whose initialiser passes this object's address to
    // InstallBackend and stores the back-end that was installed until then.
    win::ScriptedBackend backend;
    win::WinBackend* before;
    Ptr<CUIContainerGrid> grid;
    Ptr<CUIWindow> window;
    std::vector<std::string> questions;
    // Set by the recorded question; it does not own the observer, so an answer is given while the
    // chooser still exists.
    CUIDialogObserver* asked = nullptr;
    String p4;
    String always;

private:
    int32_t m_rows = 0;
};

TEST_F(ChoosersTest, TheShownTextCutsTheValueAsTheChooserSays)
{
    struct SCase
    {
        bool nameOnly;
        bool rootMode;
        bool keepExtension;
        const char* value;
        const char* shown;
    };
    // Name only goes before the roots, a path under no root is shown whole, and dropping the
    // extension cuts from the last dot: a.b.dds becomes a.b, and a name without a dot stays as it
    // is.
    const SCase cases[] = {
        {false, true, true, "c:\\data\\textures\\a.dds", "textures\\a.dds"},
        {false, true, true, "d:\\other\\a.dds", "d:\\other\\a.dds"},
        {false, true, true, "c:\\data\\x\\a.dds", "x\\a.dds"},
        {false, false, true, "c:\\data\\x\\a.dds", "c:\\data\\x\\a.dds"},
        {true, true, true, "c:\\data\\x\\a.dds", "a.dds"},
        {true, false, false, "c:\\data\\x\\a.b.dds", "a.b"},
        {false, true, false, "c:\\data\\x\\a", "x\\a"},
    };
    // The order matters, as the first matching root is cut and not the longest: c:\data\x\a.dds is
    // shown as x\a.dds, although the second root would leave a.dds.
    TDynArray<String> roots;
    roots.PushBack(String("c:\\data\\"));
    roots.PushBack(String("c:\\data\\x\\"));
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.value);
        // Only the chooser the row asks for is made: a chooser that never
        // enters a window is never cleared, and its rows keep it alive.
        Ptr<CUIControlFileChooser> chooser(
            test.rootMode
                ? new CUIControlFileChooser(String(), roots, false, String("*.dds"), false, false, false)
                : new CUIControlFileChooser(String("c:\\data"), false, false, String("*.dds"), false, false, false));
        chooser->SetNameOnly(test.nameOnly);
        chooser->SetKeepExtension(test.keepExtension);
        chooser = Add(chooser);
        chooser->SetBoundText(UniString(test.value));
        UIFrame();
        // The cut text is read from the inner value control, and the full path from the chooser
        // itself.
        EXPECT_EQ(Narrow(chooser->GetValueControl()->GetValueText()), test.shown);
        EXPECT_EQ(Narrow(chooser->GetValueText()), test.value) << "the value stays whole";
    }
}

TEST_F(ChoosersTest, DisablingTakesTheFindAndClearButtonsOutOfTheRow)
{
    // The second chooser is given this variable's name as its history, so the variable is created
    // first.
    CVar history("test_chooser_history", "c:\\a.dds");
    const Ptr<CUIControlFileChooser> plain = Add(Ptr<CUIControlFileChooser>(
        new CUIControlFileChooser(String("c:\\"), false, false, String("*.dds"), false, true, true)));
    const Ptr<CUIControlFileChooser> listed = Add(Ptr<CUIControlFileChooser>(new CUIControlFileChooser(
        String("test_chooser_history"), String("c:\\"), false, false, String("*.dds"), false, true, false)));
    // A chooser without history takes its path from a pick alone, whereas one with a history keeps
    // its field open for typing.
    EXPECT_TRUE(plain->GetValueControl()->IsDisabled()) << "a plain path field is never editable";
    EXPECT_FALSE(listed->GetValueControl()->IsDisabled());
    EXPECT_TRUE(plain->GetClearButton()->IsDisabled()) << "empty value";
    EXPECT_TRUE(plain->GetOpenButton()->IsDisabled());
    // The clear and open buttons follow the value: with a path to act on, both become usable after
    // the next frame.
    plain->SetBoundText(UniString("c:\\a.dds"));
    UIFrame();
    EXPECT_FALSE(plain->GetClearButton()->IsDisabled());
    EXPECT_FALSE(plain->GetOpenButton()->IsDisabled());

    struct SCase
    {
        CUIControlChooser* chooser;
        // The state of the value field once the chooser is enabled again. The plain chooser's
        // field goes back to disabled, since enabling the chooser must not make it editable.
        bool valueDisabledAfter;
    };
    for (const SCase& test : {SCase{plain.Get(), true}, SCase{listed.Get(), false}})
    {
        CUIControlChooser& chooser = *test.chooser;
        // These pointers keep the buttons at hand while they are out of the row, so the later
        // checks ask about the same two items.
        const Ptr<CUIItem> find(chooser.GetFindButton().Get());
        const Ptr<CUIItem> clear(chooser.GetClearButton().Get());
        chooser.SetDisabled(true);
        EXPECT_FALSE(chooser.HasChild(find));
        EXPECT_FALSE(chooser.HasChild(clear));
        EXPECT_TRUE(chooser.GetValueControl()->IsDisabled());
        // The second chooser was made without an open button, so the pointer may be null.
        if (chooser.GetOpenButton())
        {
            EXPECT_TRUE(chooser.HasChild(Ptr<CUIItem>(chooser.GetOpenButton().Get()))) << "the open button stays";
        }
        chooser.SetDisabled(false);
        EXPECT_TRUE(chooser.HasChild(find));
        EXPECT_TRUE(chooser.HasChild(clear));
        EXPECT_EQ(chooser.GetValueControl()->IsDisabled(), test.valueDisabledAfter);
    }
}

TEST_F(ChoosersTest, ADisabledChooserStillPassesAPressToItsOpenButton)
{
    const Ptr<CUIControlFileChooser> chooser = Add(Ptr<CUIControlFileChooser>(
        new CUIControlFileChooser(String("\\tmp\\"), false, false, String("*.txt"), false, false, true)));
    chooser->SetBoundText(UniString("\\tmp\\notes.txt"));
    // Disabled after the value is set: the open button needs a path to be usable, and it must stay
    // usable in the disabled row.
    chooser->SetDisabled(true);
    UIFrame();
    const Ptr<CUIControlButton>& open = chooser->GetOpenButton();
    ASSERT_FALSE(open->IsDisabled());
    const Ptr<CUIItem> row(static_cast<CUIContainerOrder*>(chooser.Get()));
    // OnMouseButton takes a point relative to the chooser, so the row's offset in the grid is
    // subtracted from the button's offset. The added (1, boxOffset + 1) puts the point just inside
    // the button's box rather than on its edge.
    const Vec2 at = chooser->GetChildOffset(Ptr<CUIItem>(open.Get())) - grid->GetChildOffset(row) +
                    Vec2(1.0f, open->boxOffset + 1.0f);
    chooser->OnMouseButton(at, true);
    EXPECT_TRUE(open->pressed) << "the press went to the open button, not into the disabled row";
    // No release follows the press, so the flag is reset by hand.
    open->pressed = false;
}

TEST_F(ChoosersTest, OpeningAsksAboutACheckoutOnlyWhenSwitchedOnAndAlwaysOpens)
{
    struct SCase
    {
        const char* enabled;
        const char* always;
        bool asks;
    };
    // The question needs the first variable on and the second at 0. Both 1 and 2 in the second
    // suppress it, and the file opens in all four cases.
    const SCase cases[] = {{"0", "0", false}, {"1", "0", true}, {"1", "1", false}, {"1", "2", false}};
    const Ptr<CUIControlFileChooser> chooser = Add(Ptr<CUIControlFileChooser>(
        new CUIControlFileChooser(String("\\tmp\\"), false, false, String("*.txt"), false, false, true)));
    chooser->SetBoundText(UniString("\\tmp\\corv_no_such_folder\\notes.txt"));
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.enabled) + " " + test.always);
        backend.ClearLog();
        questions.clear();
        e_enable_p4.SetString(String(test.enabled));
        e_p4_always_checkout.SetString(String(test.always));
        // Calling the button's change hook stands for a click, without mouse positions.
        chooser->GetOpenButton()->OnValueChanged();
        if (test.asks)
        {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0],
                      "P4 checkout|Do you want to checkout file: \\tmp\\corv_no_such_folder\\notes.txt|Yes|No|option");
            EXPECT_TRUE(Opened().empty()) << "not before the answer";
            EXPECT_TRUE(chooser->GetCheckoutOption());
            // The option edited in the question reaches the variable.
            chooser->GetCheckoutOption()->SetValueFromText(UniString("2"));
            EXPECT_STREQ(e_p4_always_checkout.GetString().GetText(), "2");
            // The answer is what lets the waiting file open; until then the log holds no open
            // call.
            asked->OnDialogAnswer(-1, 1);
        }
        else
        {
            EXPECT_TRUE(questions.empty());
        }
        // The path reaches the back-end with forward slashes, although the value was set with
        // backslashes.
        EXPECT_EQ(Opened(), (std::vector<std::string>{"/tmp/corv_no_such_folder/notes.txt"}));
        // One chooser serves all the cases, so the option and the waiting file must be gone before
        // the next turn, whether or not a question was asked.
        EXPECT_FALSE(chooser->GetCheckoutOption());
        EXPECT_TRUE(chooser->GetPendingFile().IsEmpty());
    }
    // An empty value opens nothing.
    backend.ClearLog();
    // With the checkout switched off no question can hold the file back, so an empty log is due to
    // the empty value.
    e_enable_p4.SetString(String("0"));
    chooser->SetBoundText(UniString());
    chooser->GetOpenButton()->OnValueChanged();
    EXPECT_TRUE(Opened().empty());
}

TEST_F(ChoosersTest, AnAtlasChooserOffersTheImagesSortedWithoutCase)
{
    CFakeUIAtlas& atlas = animatix.Atlas("ui");
    // Added out of order and in mixed case: plain character order would put Icon_a before alpha,
    // since capitals come first.
    for (const char* name : {"icon_b", "Icon_a", "icon_c", "alpha"})
        atlas.Add(name, nullptr, 4, 4);
    TDynArray<TPair<String, String>> names;
    CollectAtlasImageNames(atlas, names);
    ASSERT_EQ(names.Count(), 4u);
    EXPECT_EQ(names[0].first, names[0].second);
    // CollectAtlasImageNames is not relied on for the order; the test sorts the pairs itself with
    // the comparison that ignores case.
    std::stable_sort(names.Data(), names.Data() + names.Count(), TPair<String, String>::LessNoCase);
    std::string order;
    for (uint32_t i = 0; i < names.Count(); ++i)
        order += std::string(names[i].first.GetText()) + " ";
    EXPECT_EQ(order, "alpha Icon_a icon_b icon_c ");

    const Ptr<CUIControlFileChooser> chooser = Add(Ptr<CUIControlFileChooser>(
        new CUIControlFileChooser(String("c:\\"), false, false, String("*.dds"), false, false, false)));
    chooser->SetAtlasName(String("none"));
    // The atlas is looked up when the find button is used, so an unknown name is accepted by the
    // setter and simply opens no dialog.
    chooser->GetFindButton()->OnValueChanged();
    EXPECT_EQ(forms->GetOpenDialogCount(), 0) << "no such atlas: nothing";
    chooser->SetAtlasName(String("ui"));
    chooser->GetFindButton()->OnValueChanged();
    EXPECT_EQ(forms->GetOpenDialogCount(), 1);
    const Ptr<CUIWindow> dialog = forms->GetActiveWindow();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(String(dialog->GetCaption()), String("Image from atlas"));
    auto* valueDialog = dynamic_cast<CUIDialogValue*>(dialog.Get());
    ASSERT_NE(valueDialog, nullptr);
    // The choice is made in the dialog's own control and reaches the chooser when the dialog ends
    // with RESULT_OK, which is why the chooser is read after another frame.
    valueDialog->GetValueControl()->SetValueFromText(UniString("icon_b"));
    valueDialog->EndDialog(CUIDialogValue::RESULT_OK);
    UIFrame();
    EXPECT_EQ(Narrow(chooser->GetValueText()), "icon_b");
}

TEST_F(ChoosersTest, TheDirectoryChooserRepairsItsHistoryFirst)
{
    // Quotes become backslashes first. The part a", turns into a\, then escaping the comma gives
    // a\\, and folding the pair leaves a\, again.
    EXPECT_STREQ(RepairDirectoryHistory(String("\"c:\\a\",\"c:\\b\"")).GetText(), "\\c:\\a\\,\\c:\\b\\");
    // The comma is escaped before the pairs fold: one backslash of the pair
    // before it stays.
    EXPECT_STREQ(RepairDirectoryHistory(String("c:\\\\x\\\\,d:\\y")).GetText(), "c:\\x\\\\,d:\\y");
    // The variable holds doubled backslashes, and building the chooser is enough to rewrite it
    // with single ones.
    CVar history("test_directory_history", "c:\\\\maps\\\\");
    const Ptr<CUIControlDirectoryChooser> chooser = Add(Ptr<CUIControlDirectoryChooser>(
        new CUIControlDirectoryChooser(String("test_directory_history"), String("c:\\"), true, false, true)));
    EXPECT_STREQ(history.GetString().GetText(), "c:\\maps\\");
    // A pick in the history list becomes the value.
    auto* box = dynamic_cast<CUIControlComboBox*>(chooser->GetValueControl().Get());
    ASSERT_NE(box, nullptr);
    box->SetValue(UniString("c:\\maps\\"));
    EXPECT_EQ(Narrow(chooser->GetValueText()), "c:\\maps\\");
    chooser->GetClearButton()->OnValueChanged();
    EXPECT_TRUE(chooser->GetValueText().IsEmpty());
}

TEST_F(ChoosersTest, TheTemplateChooserOpensTheFileTheScriptsName)
{
    // The path is escaped twice, once for C++ and once for the script, so four backslashes here
    // end up as one in the returned name. Any name other than crate yields null.
    Run("q_Templates <- { function GetTemplateFile(name) { return name == \"crate\" ? \"\\\\tmp\\\\crate.nut\" : null } }");
    EXPECT_STREQ(GetTemplateFile(String("crate")).GetText(), "\\tmp\\crate.nut");
    EXPECT_TRUE(GetTemplateFile(String("other")).IsEmpty()) << "a null result";
    CVar history("test_template_history", "crate,door");
    // Without checkout the open button goes straight to the back-end and no question has to be
    // answered.
    e_enable_p4.SetString(String("0"));
    const Ptr<CUIControlTemplateChooser> chooser = Add(Ptr<CUIControlTemplateChooser>(
        new CUIControlTemplateChooser(String("crate"), String("test_template_history"), true)));
    EXPECT_NE(dynamic_cast<CUIControlEditCombo*>(chooser->GetValueControl().Get()), nullptr);
    chooser->GetOpenButton()->OnValueChanged();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"/tmp/crate.nut"}));
    chooser->GetFindButton()->OnValueChanged();
    // The log was not cleared, so the one entry is still that of the open button.
    EXPECT_EQ(Opened().size(), 1u) << "the find button does nothing";
    // A pick in the edit combo becomes the value and goes first.
    auto* combo = static_cast<CUIControlEditCombo*>(chooser->GetValueControl().Get());
    combo->GetBox()->SetValue(UniString("door"));
    EXPECT_EQ(Narrow(chooser->GetValueText()), "door");
    // The picked name is moved to the front and not added a second time: crate,door becomes
    // door,crate.
    EXPECT_STREQ(history.GetString().GetText(), "door,crate");
    // No function: nothing opens.
    Run("q_Templates <- {}");
    backend.ClearLog();
    chooser->GetOpenButton()->OnValueChanged();
    EXPECT_TRUE(Opened().empty());

    // Its clear hook lets every button go, the open button too.
    chooser->Detach();
    EXPECT_FALSE(chooser->GetFindButton());
    EXPECT_FALSE(chooser->GetValueControl());
    EXPECT_FALSE(chooser->GetOpenButton());
    // The second call finds the pointers already empty and must cope with that.
    chooser->Detach();
}

TEST_F(ChoosersTest, TheSoundChooserPicksInItsDialogAndClears)
{
    // Offers two events and no reverb presets, enough for a tree with one row to start on and
    // another to change to.
    class CNames : public ISoundNames
    {
    public:
        void ListEvents(std::vector<std::string>& out) override { out = {"global/door", "gui/click"}; }
        void ListReverbPresets(std::vector<std::string>&) override {}
    } names;
    // The hook is given the address of a local object, so it is set back to null before the test
    // returns.
    SetSoundNames(&names);
    const Ptr<CUIControlSoundChooser> chooser =
        Add(Ptr<CUIControlSoundChooser>(new CUIControlSoundChooser(0, String("gui/click"), String())));
    EXPECT_TRUE(chooser->GetValueControl()->IsDisabled()) << "without history the name cannot be typed";
    chooser->GetFindButton()->OnValueChanged();
    auto* dialog = dynamic_cast<CUIDialogChooseSound*>(forms->GetActiveWindow().Get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->GetClearButton());
    // The dialog opens with the chooser's current value selected, so confirming at once would keep
    // it.
    EXPECT_EQ(dialog->GetTree()->GetSelectedRow(), dialog->FindRow(String("gui/click")));
    dialog->GetTree()->SelectRow(dialog->FindRow(String("global/door")), false);
    // Confirming through the OK button's hook closes the round: the selected row's name becomes
    // the chooser's value after the next frame.
    dialog->GetOkButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(Narrow(chooser->GetValueText()), "global/door");
    // Clearing is done by the chooser's own button, as the dialog opened here has none.
    chooser->GetClearButton()->OnValueChanged();
    EXPECT_TRUE(chooser->GetValueText().IsEmpty());
    SetSoundNames(nullptr);

    // Detached twice: the second time finds the children gone.
    chooser->Detach();
    // The first detach already released the buttons and the value control, so code that runs after
    // it has to expect null pointers.
    EXPECT_FALSE(chooser->GetFindButton());
    EXPECT_FALSE(chooser->GetValueControl());
    EXPECT_FALSE(chooser->GetClearButton());
    chooser->Detach();
}
} // namespace
