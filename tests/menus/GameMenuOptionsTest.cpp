// The options page base: the buttons' states, Apply with the keep-changes
// countdown, Revert, Cancel, Default, the manager's commit and discard, the
// presets and the dialogs that close with the page.

#include "support/menus/TestOptionsPage.h"

#include "core/StringTranslator.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace
{

using Log = std::vector<std::string>;

// Returns the key itself for a text it does not know, so the tests can compare captions and
// questions with their keys. Only the countdown text needs a real entry, because its number has to
// be formatted.
class CTestTranslator : public IStringTranslator
{
public:
    UniString Translate(const String& key) const override
    {
        const auto found = texts.find(key.GetText());
        return found != texts.end() ? UniString(found->second.c_str()) : UniString(key);
    }
    // Public so that a test can replace a text before it opens its page.
    std::map<std::string, std::string> texts{{"UI_question_keep_changes_time", "Keep? %d"}};
};

// The lines of a settings file; each ends in CR LF.
std::multiset<std::string> Lines(const std::string& text)
{
    // A multiset ignores the order of the lines but counts repeats, so a variable written twice
    // does not pass as one line.
    std::multiset<std::string> lines;
    for (size_t start = 0; start < text.size();)
    {
        // Every line needs its CR LF; a rest without one fails the test and ends the loop. For
        // "a\r\nb\r\n" the ends are found at 1 and 4, start moves to 3 and then 6, which is the
        // size, and the loop stops.
        const size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << text;
        if (end == std::string::npos)
            break;
        lines.insert(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// A changed variable's line as the save system writes it: the name, one
// blank, the value in double quotes.
std::string ConfigLine(const CVar& variable)
{
    return std::string(variable.GetName().GetText()) + " \"" + variable.GetString().GetText() + "\"";
}

// A button the page does not have counts as disabled, so callers need no null check of their own.
bool Enabled(const Ptr<CUIControlButton>& button)
{
    return button && !button->IsDisabled();
}

// Runs a test page against the menu harness with a set of variables that differ in how a change
// takes effect. A test edits controls through the page, presses its buttons, answers the top
// question through the harness and then compares the variables, the stored values and the harness
// log. TakeLog also empties the log, so a call before an action limits the next check to that
// action.
class GameMenuOptionsTest : public ::testing::Test
{
protected:
    GameMenuOptionsTest()
    {
        // Installed before the harness starts and before a page is built, so texts made from then
        // on come from the test's table.
        m_previous = SetStringTranslator(&translator);
        h.Start();
        h.SetStack({"main", "options"});
    }
    ~GameMenuOptionsTest() override
    {
        // Releases the page while the harness, the variables and the translator still exist, and
        // before the previous translator returns.
        page = nullptr;
        SetStringTranslator(m_previous);
    }
    // Builds the page ready for use. Tests that must set something up first pass false as the
    // third argument and call the page's own Open afterwards.
    void Open() { page = new CTestOptionsPage(h, vars); }
    void Press(const Ptr<CUIControlButton>& button)
    {
        // A failed assertion here leaves only this helper, not the calling test; the press is then
        // not delivered.
        ASSERT_TRUE(Enabled(button));
        page->OnValueChanged(Ptr<CUIControl>(button.Get()));
    }
    // One drawn frame of the given real time.
    void Draw(float delta)
    {
        // The countdown runs on the application's real frame time, which is read while the page is
        // drawn, so the time is set before Render.
        h.application.realDelta = delta;
        page->Render(Vec2(), Vec2(), Vec4());
    }
    std::string QuestionText()
    {
        CUIDialogQuestion* question = h.TopQuestion();
        // No open question gives an empty text, which a test can compare without checking for
        // null.
        return question ? CMenuHarness::Narrow(question->GetDisplayedText()) : "";
    }
    std::string Value(CVar& variable) { return variable.GetString().GetText(); }
    Log Events(const Log& log, const char* prefix)
    {
        Log out;
        for (const std::string& line : log)
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        return out;
    }

    // The order of these members matters: they are destroyed in reverse, so the variables and the
    // harness go before the translator whose texts they may use.
    CTestTranslator translator;
    CMenuHarness h;
    STestOptionVariables vars;
    Ptr<CTestOptionsPage> page;

private:
    const IStringTranslator* m_previous = nullptr;
};

} // namespace

// OK follows the difference from the stored values, Apply the edits not yet applied and Default
// the difference from the defaults. The page's own settings count for OK and Default but not for
// Apply.
TEST_F(GameMenuOptionsTest, ButtonsFollowTheControlsTheAppliedValuesAndTheOwnSettings)
{
    struct Case
    {
        const char* name;
        // A pointer to a member, so that each case edits its own fresh set of variables. Null
        // means that the case makes no edit.
        CVar STestOptionVariables::*variable;
        const char* edit;
        bool applyFirst;
        bool ownChanged;
        bool ownDefault;
        bool ok;
        bool apply;
        bool defaults;
    };
    const Case cases[] = {
        {"nothing", nullptr, nullptr, false, false, true, false, false, false},
        {"immediate edit", &STestOptionVariables::immediate, "b", false, false, true, true, false, true},
        {"deferred edit", &STestOptionVariables::confirm, "b", false, false, true, true, true, true},
        {"deferred edit back", &STestOptionVariables::confirm, "a", false, false, true, false, false, false},
        // Applied behind the open keep-changes question, not stored yet.
        {"applied, not stored", &STestOptionVariables::restart, "b", true, false, true, true, false, true},
        {"volume one step", &STestOptionVariables::volume, "0.51", false, false, true, true, false, true},
        {"own changes", nullptr, nullptr, false, true, true, true, false, false},
        {"own settings not default", nullptr, nullptr, false, false, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        STestOptionVariables fresh;
        // Opening is put off until the page's own flags are set, so they already hold when the
        // page is built up.
        Ptr<CTestOptionsPage> built(new CTestOptionsPage(h, fresh, false));
        built->ownChanged = c.ownChanged;
        built->ownDefault = c.ownDefault;
        built->Open();
        if (c.variable != nullptr)
            built->Edit(fresh.*c.variable, c.edit);
        // Apply sets the variable but leaves the keep question open. The value now differs only
        // from the stored one, so OK stays enabled while Apply goes off.
        if (c.applyFirst)
            built->OnValueChanged(Ptr<CUIControl>(built->GetApplyButton().Get()));
        built->UpdateButtons();
        EXPECT_EQ(Enabled(built->GetOkButton()), c.ok);
        EXPECT_EQ(Enabled(built->GetApplyButton()), c.apply);
        EXPECT_EQ(Enabled(built->GetDefaultButton()), c.defaults);
        EXPECT_TRUE(Enabled(built->GetCancelButton()));
        built->Detach();
    }
}

// An immediate variable is set by the edit itself. Another one keeps its value "a" until Apply,
// and the page is only told of the edit with the new value "c".
TEST_F(GameMenuOptionsTest, EditsSetImmediateVariablesAtOnceAndReportTheOthers)
{
    Open();
    h.TakeLog();
    page->Edit(vars.immediate, "b");
    page->Edit(vars.restart, "c");
    EXPECT_EQ(Value(vars.immediate), "b");
    EXPECT_EQ(Value(vars.restart), "a");
    EXPECT_EQ(h.TakeLog(), (Log{"changed test_opt_immediate", "deferred test_opt_restart c"}));
}

// Apply sets both variables and opens the question. When the time runs out, the variable that
// needs a device restart goes back, while the one applied on confirmation keeps its new value.
TEST_F(GameMenuOptionsTest, UnansweredKeepQuestionCountsDownAndReverts)
{
    Open();
    page->Edit(vars.restart, "b");
    page->Edit(vars.confirm, "b");
    h.TakeLog();
    Press(page->GetApplyButton());
    EXPECT_EQ(Value(vars.restart), "b");
    ASSERT_TRUE(page->GetKeepQuestion());
    EXPECT_EQ(page->GetKeepQuestion()->dialogId, CGameMenuOptionsBase::kQuestionKeepChanges);
    EXPECT_EQ(QuestionText(), "UI_question_keep_changes");

    // The first frame is not counted, however long.
    Draw(5.0f);
    // The first frame may contain the time of the device restart, so counting it could use up the
    // player's time before the question is seen.
    EXPECT_EQ(page->GetCountdown(), 0.0f);
    EXPECT_EQ(QuestionText(), "UI_question_keep_changes");
    Draw(0.05f);
    EXPECT_EQ(QuestionText(), "Keep? 20");
    // A long frame counts only the cap.
    Draw(2.0f);
    // The frame of 2 s adds no more than 0.1 s: 0.05 + 0.1 = 0.15. A single stall therefore cannot
    // end the countdown.
    EXPECT_FLOAT_EQ(page->GetCountdown(), 0.15f);
    EXPECT_EQ(QuestionText(), "Keep? 20");
    // At most 200 frames of 0.1 s add 20 s to the 0.15 already counted, so the question must be
    // gone by then; the bound keeps a countdown that never ends from hanging the test.
    for (int i = 0; i < 200 && page->GetKeepQuestion(); ++i)
        Draw(0.1f);
    EXPECT_FALSE(page->GetKeepQuestion());
    EXPECT_EQ(Value(vars.restart), "a");
    EXPECT_EQ(page->Shown(vars.restart), "a");
    // On confirm: an applied value stays.
    EXPECT_EQ(Value(vars.confirm), "b");
    // One device restart comes from Apply and one from the revert.
    EXPECT_EQ(Events(h.TakeLog(), "device"), (Log{"device false", "device false"}));
    EXPECT_FALSE(page->IsDisabled());
}

// RevertUnkeptChanges acts like a countdown that ran out, but only while the keep question is
// open. Once the question has been answered with keep, the call changes nothing.
TEST_F(GameMenuOptionsTest, QuittingUndoesOnlyAChangeStillAwaitingTheKeepAnswer)
{
    Open();
    page->Edit(vars.restart, "b");
    page->Edit(vars.confirm, "b");
    Press(page->GetApplyButton());
    ASSERT_TRUE(page->GetKeepQuestion());
    // Drops the device restart made by Apply, so the single line expected below is the one made by
    // the revert.
    h.TakeLog();
    page->RevertUnkeptChanges();
    // As the countdown's end: reverted, the device put back, nothing saved.
    EXPECT_FALSE(page->GetKeepQuestion());
    EXPECT_EQ(Value(vars.restart), "a");
    EXPECT_EQ(Value(vars.confirm), "b");
    const Log log = h.TakeLog();
    EXPECT_EQ(Events(log, "device"), (Log{"device false"}));
    EXPECT_EQ(Events(log, "config"), Log{});

    // A kept change is the player's: quitting leaves it.
    page->Edit(vars.restart, "c");
    Press(page->GetApplyButton());
    h.Answer(0);
    page->RevertUnkeptChanges();
    EXPECT_EQ(Value(vars.restart), "c");
}

// Keeping copies the applied value to the stored one and saves the configuration. With nothing
// left to store, OK is disabled again.
TEST_F(GameMenuOptionsTest, KeepingChangesStoresAndSavesTheConfiguration)
{
    Open();
    page->Edit(vars.full, "b");
    h.TakeLog();
    Press(page->GetApplyButton());
    h.Answer(0);
    EXPECT_EQ(Value(vars.full), "b");
    EXPECT_EQ(page->FindVariable(&vars.full)->storedValue, String("b"));
    const Log log = h.TakeLog();
    // This variable asks for the device restart with true, where the restart variable in the other
    // tests gives false.
    EXPECT_EQ(Events(log, "device"), (Log{"device true"}));
    EXPECT_EQ(Events(log, "config"), (Log{"config save"}));
    EXPECT_FALSE(Enabled(page->GetOkButton()));
}

// A change that needs a new start of the game cannot be tried out, so instead of the keep question
// the player gets a message. Its answer stores and saves the value.
TEST_F(GameMenuOptionsTest, AGameRestartChangeTellsThePlayerAfterApply)
{
    Open();
    page->Edit(vars.game, "b");
    h.TakeLog();
    Press(page->GetApplyButton());
    EXPECT_EQ(QuestionText(), "UI_info_changes_requires_restart");
    h.Answer(0);
    EXPECT_EQ(Events(h.TakeLog(), "config"), (Log{"config save"}));
    EXPECT_EQ(page->FindVariable(&vars.game)->storedValue, String("b"));
}

TEST_F(GameMenuOptionsTest, FailuresShowTheirMessagesAndTheRevertFailureClosesAClosingPage)
{
    Open();
    // Makes each device restart fail until it is set back, the one for Apply and also the one for
    // the revert.
    page->deviceResult = false;
    page->Edit(vars.restart, "b");
    Press(page->GetApplyButton());
    EXPECT_EQ(QuestionText(), "UI_info_changes_error");
    // The answer reverts; putting the device back fails too.
    h.Answer(0);
    // The variable goes back although the device could not be restored; the second message reports
    // only the device.
    EXPECT_EQ(Value(vars.restart), "a");
    EXPECT_EQ(QuestionText(), "UI_info_restore_changes_error");
    h.Answer(0);
    EXPECT_FALSE(page->IsDisabled());

    // Cancel whose revert fails closes after the message.
    page->deviceResult = true;
    page->Edit(vars.restart, "c");
    Press(page->GetApplyButton());
    // Apply has succeeded and its keep question is open. From here on the restart fails, so it is
    // the revert made by Cancel that goes wrong.
    page->deviceResult = false;
    Press(page->GetCancelButton());
    EXPECT_EQ(QuestionText(), "UI_info_restore_changes_error");
    // Cancel does not close the page yet: it waits for the answer to the message, which then
    // disables the page and pops it once.
    EXPECT_FALSE(page->IsDisabled());
    h.TakeLog();
    h.Answer(0);
    EXPECT_TRUE(page->IsDisabled());
    EXPECT_EQ(Events(h.TakeLog(), "Pop"), (Log{"Pop"}));
}

// Cancel undoes the immediate edit and the device restart change. The values applied on
// confirmation or for a game restart stay, even though none of them was stored.
TEST_F(GameMenuOptionsTest, CancelAfterApplyKeepsConfirmAndGameRestartValues)
{
    Open();
    for (CVar* v : {&vars.confirm, &vars.game, &vars.immediate, &vars.restart})
        page->Edit(*v, "b");
    Press(page->GetApplyButton());
    // The keep question stays unanswered: nothing is stored.
    ASSERT_TRUE(page->GetKeepQuestion());
    Press(page->GetCancelButton());
    EXPECT_EQ(Value(vars.confirm), "b");
    EXPECT_EQ(Value(vars.game), "b");
    EXPECT_EQ(Value(vars.immediate), "a");
    EXPECT_EQ(Value(vars.restart), "a");
    EXPECT_TRUE(page->IsDisabled());
}

TEST_F(GameMenuOptionsTest, EscapeWithChangesAsksWithoutCountdown)
{
    Open();
    page->Edit(vars.immediate, "b");
    // Key 27 is Escape. True tells the caller that the page has used the key.
    EXPECT_TRUE(page->OnKey(27, true));
    EXPECT_EQ(QuestionText(), "UI_question_keep_changes");
    // GetKeepQuestion gives only the question with the countdown. The one opened by Escape has the
    // same text but waits without a limit.
    EXPECT_FALSE(page->GetKeepQuestion());
    h.Answer(1);
    EXPECT_EQ(Value(vars.immediate), "a");
    EXPECT_FALSE(page->IsDisabled());

    // OK stores, saves and closes; an edit never applied is dropped.
    page->Edit(vars.immediate, "c");
    page->Edit(vars.confirm, "c");
    EXPECT_TRUE(page->OnKey(27, true));
    h.TakeLog();
    h.Answer(0);
    const Log log = h.TakeLog();
    EXPECT_EQ(Events(log, "config"), (Log{"config save"}));
    // Escape's OK keeps what is already set; it does not apply pending edits, so this variable
    // never left "a".
    EXPECT_EQ(Value(vars.confirm), "a");
    EXPECT_EQ(page->FindVariable(&vars.immediate)->storedValue, String("c"));
    EXPECT_TRUE(page->IsDisabled());
    h.Frame();

    // Without changes Escape is Cancel.
    STestOptionVariables fresh;
    // A page of its own with unchanged variables, because the first one is already closing.
    Ptr<CTestOptionsPage> clean(new CTestOptionsPage(h, fresh));
    EXPECT_TRUE(clean->OnKey(27, true));
    EXPECT_TRUE(clean->IsDisabled());
    EXPECT_EQ(h.TopQuestion(), nullptr);
}

// The variables are moved away from their default "a" before the page is built. Default then sets
// the immediate and the deferred one without a press of Apply, and leaves the excluded one alone
// in the variable and in its control.
TEST_F(GameMenuOptionsTest, DefaultSkipsExcludedVariablesAndAppliesTheRest)
{
    vars.immediate.SetString(String("x"));
    vars.confirm.SetString(String("x"));
    vars.game.SetString(String("x"));
    STestOptionVariables& v = vars;
    page = new CTestOptionsPage(h, v, false);
    // Set before Open, so the page knows the exclusion from the start.
    page->excluded = &vars.game;
    page->Open();
    Press(page->GetDefaultButton());
    EXPECT_EQ(Value(vars.immediate), "a");
    EXPECT_EQ(Value(vars.confirm), "a");
    EXPECT_EQ(Value(vars.game), "x");
    EXPECT_EQ(page->Shown(vars.game), "x");
}

TEST_F(GameMenuOptionsTest, TheManagerCommitsOrDiscardsAClosingPage)
{
    Open();
    h.TakeLog();
    // Nothing changed: OK is disabled and nothing is saved.
    page->CommitChanges();
    EXPECT_TRUE(Events(h.TakeLog(), "config").empty());

    page->Edit(vars.confirm, "b");
    // True acts like OK: the pending edit is applied and saved. False, used further down, acts
    // like Cancel: the immediate edit is put back and nothing is saved.
    page->ApplyOnClose(true);
    EXPECT_EQ(Value(vars.confirm), "b");
    EXPECT_EQ(Events(h.TakeLog(), "config"), (Log{"config save"}));

    page->Edit(vars.immediate, "b");
    page->ApplyOnClose(false);
    EXPECT_EQ(Value(vars.immediate), "a");
    EXPECT_TRUE(Events(h.TakeLog(), "config").empty());
}

TEST_F(GameMenuOptionsTest, AQuestionOpenWhenThePageClosesAnswersNoOne)
{
    Open();
    page->Edit(vars.restart, "b");
    // Applies the edit, which needs the device, and so leaves the keep question open.
    page->CommitChanges();
    CUIDialogQuestion* question = h.TopQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->GetDialogObserver(), static_cast<CUIDialogObserver*>(page.Get()));
    page->Detach();
    // The question refers to the page by a plain pointer. Detach has to clear it, or an answer
    // given after the page is gone would call a destroyed object.
    EXPECT_EQ(question->GetDialogObserver(), nullptr);
    page = nullptr;
    h.Frame();
    EXPECT_EQ(h.TopQuestion(), nullptr);
    // The applied value stays.
    EXPECT_EQ(Value(vars.restart), "b");
}

TEST_F(GameMenuOptionsTest, ACountdownFormatThatMismatchesShowsLiterally)
{
    // The countdown passes a whole number, which %s does not accept. The text must then appear as
    // it is instead of being formatted with the wrong type.
    translator.texts["UI_question_keep_changes_time"] = "Keep? %s";
    Open();
    page->Edit(vars.restart, "b");
    Press(page->GetApplyButton());
    // The first frame is not counted and keeps the plain question; the second brings the countdown
    // text.
    Draw(0.0f);
    Draw(0.05f);
    EXPECT_EQ(QuestionText(), "Keep? %s");
}

TEST_F(GameMenuOptionsTest, PresetsShowTheMatchingOneAndDisableItsRows)
{
    // Adds its preset row before Open. "low" sets only confirm to "a"; "high" sets confirm and
    // immediate to "h". The variables a preset names are the rows it disables.
    struct CPresetPage : CTestOptionsPage
    {
        CPresetPage(CMenuHarness& h, STestOptionVariables& v) : CTestOptionsPage(h, v, false)
        {
            TPresets presets;
            // Insert gives back the entry, new or already there, so the calls can go through it to
            // the preset and on to the value of one variable.
            presets.Insert(UniString("low")).value->value.Insert(&v.confirm).value->value = UniString("a");
            presets.Insert(UniString("high")).value->value.Insert(&v.confirm).value->value = UniString("h");
            TPreset& high = presets.Find(UniString("high"))->value;
            high.Insert(&v.immediate).value->value = UniString("h");
            // The combo box takes its order from this list, not from the map.
            TDynArray<UniString> order;
            order.PushBack(UniString("low"));
            order.PushBack(UniString("high"));
            AddPresetRow(UniString("quality"), presets, order);
            Open();
        }
    };
    Ptr<CPresetPage> presets(new CPresetPage(h, vars));
    auto disabled = [&](CVar& v) { return presets->FindVariable(&v)->control->IsDisabled(); };
    const Ptr<CUIControlComboBox>& combo = presets->GetPresetCombo();
    ASSERT_TRUE(combo);
    // Confirm still has its default "a", which matches "low". Immediate is not part of "low" and
    // does not hinder the match, so its row stays enabled.
    EXPECT_EQ(CMenuHarness::Narrow(combo->GetValueText()), "low");
    EXPECT_TRUE(disabled(vars.confirm));
    EXPECT_FALSE(disabled(vars.immediate));

    combo->SetValue(UniString("high"));
    // The page hears of the new selection only through this call, as it would from the control.
    presets->OnValueChanged(Ptr<CUIControl>(combo.Get()));
    EXPECT_TRUE(disabled(vars.confirm));
    EXPECT_TRUE(disabled(vars.immediate));
    EXPECT_EQ(Value(vars.immediate), "h");
    // Confirm is deferred, so the preset is checked in its control; the immediate variable above
    // is already set.
    EXPECT_EQ(presets->Shown(vars.confirm), "h");

    // An empty value stands for custom: the rows can be edited again and keep the values the last
    // preset gave them.
    combo->SetValue(UniString());
    presets->OnValueChanged(Ptr<CUIControl>(combo.Get()));
    EXPECT_FALSE(disabled(vars.confirm));
    EXPECT_FALSE(disabled(vars.immediate));
    EXPECT_EQ(presets->Shown(vars.confirm), "h");

    // Nothing matches: custom.
    presets->Edit(vars.confirm, "z");
    presets->SyncPresetSelection();
    EXPECT_EQ(CMenuHarness::Narrow(combo->GetValueText()), "");
    const uint32_t count = presets->GetVariableCount();
    // Building again must replace the rows, not add each variable a second time.
    presets->Build();
    EXPECT_EQ(presets->GetVariableCount(), count);
    presets->Detach();
}

TEST_F(GameMenuOptionsTest, TheNoPadMessageOpensOnceUntilTheUserChanges)
{
    Open();
    // The event only requests the dialog or its closing; the frame after it carries that out.
    auto post = [&](const char* name) {
        page->OnEvent(String(name), nullptr, 0, 0.0f);
        h.Frame();
    };
    post("no_pad_connected");
    CUIDialogQuestion* first = h.TopQuestion();
    ASSERT_NE(first, nullptr);
    post("no_pad_connected");
    // The same dialog as before: a repeated event opens no second one. The change of user closes
    // it and lets the next event open a new one.
    EXPECT_EQ(h.TopQuestion(), first);
    post("xbox_user_changed");
    EXPECT_EQ(h.TopQuestion(), nullptr);
    post("no_pad_connected");
    EXPECT_NE(h.TopQuestion(), nullptr);
}

TEST_F(GameMenuOptionsTest, KeepingChangesRewritesTheProfilesConfigFile)
{
    // The save system is started before the page opens, so that keeping the changes writes a real
    // file in the profile folder.
    h.StartSaveSystem({&vars.immediate, &vars.confirm, &vars.restart, &vars.full, &vars.game, &vars.volume});
    const std::string config = std::string(CMenuHarness::kProfileFolder) + "/config.cfg";
    Open();
    page->Edit(vars.full, "b");
    page->Edit(vars.volume, "0.53");
    Press(page->GetApplyButton());
    EXPECT_EQ(Lines(h.ReadFile(config)).count(ConfigLine(vars.full)), 0u) << "nothing is saved before the answer";
    // The question's first button, "UI_label_ok", has the focus.
    const CMenuHarness::SDialogView question = h.TopDialog();
    EXPECT_EQ(question.id, CGameMenuOptionsBase::kQuestionKeepChanges);
    EXPECT_EQ(question.buttons, (Log{"UI_label_ok", "UI_label_undo"}));
    // Key 13 is Enter, which presses the focused button and so keeps the changes.
    h.PressKey(13);
    h.Frame();
    EXPECT_FALSE(h.TopDialog().open);
    EXPECT_EQ(Value(vars.full), "b");
    // The whole file is compared: only the two changed variables are in it, once each, and the
    // four untouched ones are absent. The volume takes effect without Apply but is saved by the
    // same answer.
    EXPECT_EQ(Lines(h.ReadFile(config)), (std::multiset<std::string>{ConfigLine(vars.full), ConfigLine(vars.volume)}));
}

TEST_F(GameMenuOptionsTest, EscapeKeysAskAndTheDialogsBackKeyUndoes)
{
    Open();
    // Both sides are compared as CUIItem pointers, so the caption must lead to the very control
    // the page keeps for the variable.
    ASSERT_EQ(h.FindByCaption("UI_opt_confirm"), static_cast<CUIItem*>(page->FindVariable(&vars.confirm)->control.Get()));
    EXPECT_EQ(h.FindByCaption("UI_label_cancel"), static_cast<CUIItem*>(page->GetCancelButton().Get()));
    page->Edit(vars.immediate, "b");
    h.PressKey(27);
    h.Frame();
    const CMenuHarness::SDialogView question = h.TopDialog();
    EXPECT_EQ(question.id, CGameMenuOptionsBase::kQuestionKeepChanges);
    EXPECT_EQ(question.text, "UI_question_keep_changes");
    EXPECT_FALSE(page->GetKeepQuestion());
    // Escape on a two-button question answers the second: Undo.
    h.PressKey(27);
    h.Frame();
    EXPECT_FALSE(h.TopDialog().open);
    EXPECT_EQ(Value(vars.immediate), "a");
    EXPECT_FALSE(page->IsDisabled());
    // The pad's back key without changes cancels: the page closes.
    h.PressKey(183, -1);
    h.Frame();
    EXPECT_TRUE(page->IsDisabled());
}

TEST_F(GameMenuOptionsTest, APageTheManagerClosesUnderItsKeepQuestionHearsNoAnswer)
{
    Open();
    // CloseMenu acts on the page the manager knows as open, so the page has to be registered
    // first.
    h.manager->SetOpenPage(String("options/video"), Ptr<CUIWindow>(page.Get()));
    page->Edit(vars.restart, "b");
    // Apply on close opens the keep question and leaves it to the player.
    h.manager->CloseMenu(true, true);
    ASSERT_EQ(h.TopDialog().id, CGameMenuOptionsBase::kQuestionKeepChanges);
    // Holds the question beyond its closing, so that its observer can still be read and an answer
    // tried. The page's own reference is dropped right after.
    const Ptr<CUIDialogQuestion> question(h.TopQuestion());
    page = nullptr;
    h.Frame();
    // The page is gone and its question closed with it, answering no one.
    EXPECT_EQ(question->GetDialogObserver(), nullptr);
    EXPECT_FALSE(h.TopDialog().open);
    h.PressKey(13);
    h.Frame();
    // A late answer to the closed question must find no observer and change nothing.
    question->Answer(0);
    // Unanswered: the applied value stays for the next store.
    EXPECT_EQ(Value(vars.restart), "b");
}
