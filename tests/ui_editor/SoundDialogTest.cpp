// The sound dialog: rows from "/" paths sharing their group rows, Ok only
// on a leaf, the current name opening its groups, Clear and Cancel, and an
// empty tree without a sound source.
#include "ui_controls/DialogKit.h"

#include "ui/editor/SoundNames.h"
#include "ui/editor/UIDialogChooseSound.h"

#include <gtest/gtest.h>

namespace
{
// Tests the sound dialog with a fixed set of names in place of a real sound source. The fixture
// registers CFakeSoundNames through SetSoundNames before a dialog is made, and the dialog turns
// the "/" paths into tree rows. Tests find rows by path, select them and press buttons through
// OnValueChanged. The outcome is read from CSoundLog after UIFrame, where a choice, a cleared
// choice and a cancel leave different lines.
class CFakeSoundNames : public ISoundNames
{
public:
    void ListEvents(std::vector<std::string>& out) override
    {
        out = {"global/steps/stone", "global/steps/wood", "global/door", "gui/click"};
    }
    void ListReverbPresets(std::vector<std::string>& out) override { out = {"cave", "hall"}; }
};

class CSoundLog : public CUIDialogObserver
{
public:
    // Clear arrives here too, with an empty text. It is logged as "sound " with the trailing
    // space, which tells it apart from "cancelled".
    void OnDialogText(int32_t, const String& text) override { log.push_back("sound " + std::string(text.GetText())); }
    void OnDialogCancelled(int32_t) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

class SoundDialogTest : public DialogTest
{
protected:
    SoundDialogTest() { SetSoundNames(&names); }
    // The registered pointer leads to a member of this fixture. The destructor's body runs before
    // members are destroyed, so it is taken back while names still exists.
    ~SoundDialogTest() override { SetSoundNames(nullptr); }
    CFakeSoundNames names;
    CSoundLog sounds;
};

TEST_F(SoundDialogTest, PathsShareTheirGroupRowsAndOnlyALeafEnablesOk)
{
    // The flag before the observer asks for a Clear button; the test of the current name passes
    // false and finds none.
    const Ptr<CUIDialogChooseSound> dialog =
        CUIDialogChooseSound::Create(window, CUIDialogChooseSound::KIND_EVENT, String(), true, &sounds);
    EXPECT_EQ(String(dialog->GetCaption()), String("Choose sound"));
    EXPECT_TRUE(dialog->IsModal());
    const CUIContainerTree& tree = *dialog->GetTree();
    // global, steps, stone, wood, door, gui, click.
    EXPECT_EQ(tree.GetRows().Count(), 7u);
    // The roots are global and gui. Three paths begin with global but share one row, and stone and
    // wood likewise share steps.
    EXPECT_EQ(tree.GetRootRows().Count(), 2u);
    const int32_t steps = dialog->FindRow(String("global/steps"));
    EXPECT_EQ(tree.FindRowRecord(dialog->FindRow(String("global/steps/wood")))->parent, steps);
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled());
    // A group row can be selected, but it names no sound, so Ok has to stay disabled.
    dialog->GetTree()->SelectRow(steps, false);
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled()) << "a group row";
    dialog->GetTree()->SelectRow(dialog->FindRow(String("global/door")), false);
    EXPECT_FALSE(dialog->GetOkButton()->IsDisabled());
    dialog->GetOkButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"sound global/door"}));
}

TEST_F(SoundDialogTest, TheCurrentNameOpensItsGroups)
{
    const Ptr<CUIDialogChooseSound> dialog = CUIDialogChooseSound::Create(
        window, CUIDialogChooseSound::KIND_EVENT, String("global/steps/wood"), false, &sounds);
    const CUIContainerTree& tree = *dialog->GetTree();
    const int32_t wood = dialog->FindRow(String("global/steps/wood"));
    EXPECT_EQ(tree.GetSelectedRow(), wood);
    // Both ancestors must be open, since a closed group would hide the selected row.
    EXPECT_TRUE(tree.FindRowRecord(dialog->FindRow(String("global/steps")))->open);
    EXPECT_TRUE(tree.FindRowRecord(dialog->FindRow(String("global")))->open);
    EXPECT_FALSE(dialog->GetClearButton());
    // A name that is not in the tree selects nothing.
    const Ptr<CUIDialogChooseSound> other = CUIDialogChooseSound::Create(
        window, CUIDialogChooseSound::KIND_REVERB, String("nowhere"), false, &sounds);
    EXPECT_EQ(String(other->GetCaption()), String("Choose reverb"));
    // -1 stands for no selection. The two presets hold no "/", so each makes a single row.
    EXPECT_EQ(other->GetTree()->GetSelectedRow(), -1);
    EXPECT_EQ(other->GetTree()->GetRows().Count(), 2u);
}

TEST_F(SoundDialogTest, ClearAndCancelReportOnceAndCloseTheDialog)
{
    const int32_t before = OpenDialogs();
    Ptr<CUIDialogChooseSound> dialog =
        CUIDialogChooseSound::Create(window, CUIDialogChooseSound::KIND_EVENT, String(), true, &sounds);
    EXPECT_EQ(OpenDialogs(), before + 1);
    // Ok without a selection does nothing.
    dialog->GetOkButton()->OnValueChanged();
    // Shows that the Ok before it had no effect: the log ends with one entry, the empty name that
    // Clear reports.
    dialog->GetClearButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"sound "}));
    EXPECT_EQ(OpenDialogs(), before);
    dialog = CUIDialogChooseSound::Create(window, CUIDialogChooseSound::KIND_EVENT, String(), false, &sounds);
    dialog->GetCancelButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"sound ", "cancelled"}));
    EXPECT_TRUE(window->IsActive());
}

// A dialog made for one caller hears the choice through its own hook,
// ahead of the observer; Cancel chooses nothing.
class CChoosingDialog : public CUIDialogChooseSound
{
public:
    // The same log serves as the observer and as the hook's target. With two separate logs the
    // order of the calls could not be seen.
    CChoosingDialog(const Ptr<CUIWindow>& owner, CSoundLog& log)
        : CUIDialogChooseSound(owner, KIND_EVENT, String(), true, &log), m_log(log)
    {
    }
    void OnSoundChosen(String name) override { m_log.log.push_back("chosen " + std::string(name.GetText())); }

private:
    CSoundLog& m_log;
};

TEST_F(SoundDialogTest, TheChosenNameReachesTheDialogsHookBeforeTheObserver)
{
    // For ok and clear the hook's line comes first and the observer's second, both with the same
    // name. For cancel the hook must stay silent.
    const struct
    {
        const char* press;
        std::vector<std::string> log;
    } cases[] = {
        {"ok", {"chosen global/door", "sound global/door"}},
        {"clear", {"chosen ", "sound "}},
        {"cancel", {"cancelled"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press);
        // The cases share one log, so lines of the previous press have to go first.
        sounds.log.clear();
        const Ptr<CChoosingDialog> dialog(new CChoosingDialog(window, sounds));
        // A leaf is selected in all three cases. The empty name in the clear case thus comes from
        // the button and not from a missing selection, and cancel is shown to ignore the selected
        // row.
        dialog->GetTree()->SelectRow(dialog->FindRow(String("global/door")), false);
        const std::string press = c.press;
        (press == "ok" ? dialog->GetOkButton() : press == "clear" ? dialog->GetClearButton() : dialog->GetCancelButton())
            ->OnValueChanged();
        UIFrame();
        EXPECT_EQ(sounds.log, c.log);
    }
}

TEST_F(SoundDialogTest, WithoutASoundSourceTheTreeIsEmpty)
{
    // The source has to be removed before Create, as the rows are expected to be missing as soon
    // as the dialog exists. The current name then finds no row either.
    SetSoundNames(nullptr);
    const Ptr<CUIDialogChooseSound> dialog =
        CUIDialogChooseSound::Create(window, CUIDialogChooseSound::KIND_EVENT, String("gui/click"), false, &sounds);
    EXPECT_EQ(dialog->GetTree()->GetRows().Count(), 0u);
    EXPECT_TRUE(dialog->GetOkButton()->IsDisabled());
    dialog->GetCancelButton()->OnValueChanged();
    UIFrame();
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"cancelled"}));
}
} // namespace
