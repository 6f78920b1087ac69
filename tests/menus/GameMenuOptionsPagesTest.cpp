// The audio, game and controls options pages: the speaker mode and the
// force-stereo restart, the difficulty row with its question and the
// world's difficulty on closing, the katana and language rows, the pad rows
// that follow the pad and the sub-page buttons that keep the changes.

#include "OptionsPageTestSupport.h"

#include "app/EventManager.h"
#include "console/definitions/GameVars.h"
#include "console/definitions/SystemVars.h"
#include "menus/options/GameMenuOptionsAudio.h"
#include "menus/options/GameMenuOptionsControls.h"
#include "menus/options/GameMenuOptionsGame.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIDialogContainer.h"

#include <algorithm>

namespace
{

// Adds what these three pages need to the shared fixture: a scripted world difficulty, a
// descriptor for g_difficulty and a bus clock the test moves by hand. A test sets the area, the
// script user and the variables first and builds its page afterwards, because several rows are
// chosen or disabled while the page is built. Each page a test opens is detached before the test
// ends.
class GameMenuOptionsPagesTest : public OptionsPageTest
{
protected:
    GameMenuOptionsPagesTest() : OptionsPageTest({&g_difficulty})
    {
        // The world's difficulty and its setter, noted in the log.
        h.Run("::__worldDifficulty <- 1;"
              "::q_World.GetDifficulty <- function() { return ::__worldDifficulty; };"
              "::q_World.SetDifficulty <- function(d) { ::__menuNote(\"SetDifficulty \" + d); };"
              "::q_World.qm_User.IsKatanaEnabled <- function() { return false; };");
        // The difficulty row takes its choices from this descriptor. Value and caption are the
        // same text, so a row showing "1" also stands for the value 1.
        CVarDescriptor difficulties(UniString("difficulty"), CVT_OPTIONS);
        for (const char* value : {"0", "1", "2", "3"})
            difficulties.options.PushBack(CVarOption(UniString(value), UniString(value)));
        g_difficulty.SetDescriptor(difficulties);
        // The bus's real time is the test's.
        h.events.SetClock([this] { return now; });
    }
    // The clock's lambda holds this fixture and reads its member now, while the harness belongs to
    // the base and outlives it. Clearing the clock here keeps the bus from reading a destroyed
    // member.
    ~GameMenuOptionsPagesTest() override { h.events.SetClock({}); }

    // Builds the page directly, without telling the manager that it is open. Tests that depend on
    // the manager knowing the page call SetOpenPage themselves.
    template <class TPage>
    Ptr<TPage> Open()
    {
        return Ptr<TPage>(new TPage(*h.manager));
    }
    // The rows the page has, of the variables given.
    static std::vector<std::string> Rows(CGameMenuOptionsBase& page, std::initializer_list<CVar*> variables)
    {
        std::vector<std::string> out;
        // A variable without a control on the page is skipped, so the size of the result tells how
        // many of the rows were built.
        for (CVar* variable : variables)
            if (Control(page, *variable) != nullptr)
                out.push_back(variable->GetName().GetText());
        return out;
    }

    // Seconds as the event bus sees them. Set it before h.Frame(), which is when delayed events
    // are expected to fall due.
    float now = 0.0f;
};

} // namespace

// The page asks for the speaker mode while it is built. If the answer is unknown in the front end,
// it restarts the sound once and asks again; in a level it accepts the unknown answer, since a
// restart is not done there.
TEST_F(GameMenuOptionsPagesTest, AudioNamesTheSpeakerModeRestartingOnlyAnUnknownOneInTheFrontEnd)
{
    struct Case
    {
        const char* name;
        bool inLevel;
        // The answers the host gives, in order. With an empty list the page still asks twice and
        // ends with the unknown label.
        std::vector<std::string> modes;
        MenuLog calls;
        const char* label;
    };
    const Case cases[] = {
        {"known", false, {"sound_speakermode_stereo"}, {"speaker mode"}, "sound_speakermode_stereo"},
        {"unknown, then known",
         false,
         {"sound_speakermode_unknown", "sound_speakermode_51"},
         {"speaker mode", "sound restart", "speaker mode"},
         "sound_speakermode_51"},
        {"no sound engine", false, {}, {"speaker mode", "sound restart", "speaker mode"}, "sound_speakermode_unknown"},
        {"unknown in a level", true, {"sound_speakermode_unknown"}, {"speaker mode"}, "sound_speakermode_unknown"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.SetArea(c.inLevel);
        h.optionsHost.speakerModes = c.modes;
        // Drops the lines of the setup, so that the log taken after Open holds just what building
        // the page caused.
        h.TakeLog();
        Ptr<CGameMenuOptionsAudio> page = Open<CGameMenuOptionsAudio>();
        const MenuLog log = h.TakeLog();
        MenuLog calls;
        // Keeps the order of the two kinds of line, because the restart has to lie between the two
        // questions: for the second case "speaker mode", "sound restart", "speaker mode".
        for (const std::string& line : log)
            if (line == "speaker mode" || line == "sound restart")
                calls.push_back(line);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(CMenuHarness::Narrow(page->GetSpeakerModeLabel()->GetValueText()), c.label);
        // The force-stereo row can be edited in the front end only; in a level it is disabled.
        EXPECT_EQ(Disabled(*page, s_sound_forcestereo), c.inLevel);
        page->Detach();
    }
}

// The edit sets the variable at once, but the restart waits while the page is disabled under a
// message. When the delay is over the sound restarts once, the message goes and the page can be
// used again.
TEST_F(GameMenuOptionsPagesTest, ForceStereoInTheFrontEndRestartsTheSoundAfterRealTimeAlsoWhilePaused)
{
    h.SetArea(false);
    Ptr<CGameMenuOptionsAudio> page = Open<CGameMenuOptionsAudio>();
    // With the game fully stopped, game time could not bring the delayed restart. It has to come
    // from the bus's real time, which the test supplies through now.
    h.application.pauseFlags = IGameMenuApplication::kPauseFullStop;
    h.TakeLog();
    Edit(*page, s_sound_forcestereo, "1");
    EXPECT_EQ(Value(s_sound_forcestereo), "1");
    EXPECT_TRUE(page->IsDisabled());
    ASSERT_TRUE(page->GetChangingMessage());
    EXPECT_EQ(CMenuHarness::Narrow(page->GetChangingMessage()->GetDisplayedText()), "UI_info_changing");

    // The two times enclose the delay: at 0.1 s the restart must still be pending, at 0.25 s it
    // must have happened.
    now = 0.1f;
    h.Frame();
    EXPECT_TRUE(Lines(h.TakeLog(), "sound restart").empty());
    EXPECT_TRUE(page->IsDisabled());
    now = 0.25f;
    h.Frame();
    EXPECT_EQ(Lines(h.TakeLog(), "sound restart"), (MenuLog{"sound restart"}));
    EXPECT_FALSE(page->IsDisabled());
    EXPECT_FALSE(page->GetChangingMessage());
    page->Detach();
}

TEST_F(GameMenuOptionsPagesTest, ForceStereoInALevelOnlyTellsThePlayerExceptWhileReverting)
{
    h.SetArea(true);
    // Set before the page opens, so that 1 is the value Cancel returns to and Default, which is 0,
    // makes a real change.
    s_sound_forcestereo.SetInt(1);
    Ptr<CGameMenuOptionsAudio> page = Open<CGameMenuOptionsAudio>();
    h.TakeLog();
    // Default reaches the disabled row.
    Press(*page, page->GetDefaultButton());
    EXPECT_EQ(Value(s_sound_forcestereo), "0");
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(h.TopQuestion()->dialogId, CGameMenuOptionsAudio::kQuestionRestartNeeded);
    EXPECT_TRUE(Lines(h.TakeLog(), "sound restart").empty());
    // The message only informs: after its answer the page is usable again and the value stays 0
    // until Cancel.
    h.Answer(0);
    h.Frame();
    EXPECT_FALSE(page->IsDisabled());

    // Cancel reverts the change: no message then.
    Press(*page, page->GetCancelButton());
    EXPECT_EQ(Value(s_sound_forcestereo), "1");
    EXPECT_EQ(h.TopQuestion(), nullptr);
    page->Detach();
}

TEST_F(GameMenuOptionsPagesTest, DifficultyRowIsOfferedOnlyInANormalLevelBelowTheHighestDifficulty)
{
    struct Case
    {
        const char* name;
        bool inLevel;
        // Script source for the user's survival slot: "null" means no survival game, a table means
        // one is running.
        const char* survival;
        // The limit lies between the last two cases: a world at 3 still offers the row, a world at
        // 4 does not.
        int32_t world;
        bool offered;
    };
    const Case cases[] = {
        {"front end", false, "null", 1, false},
        {"survival game", true, "{}", 1, false},
        {"world difficulty 4", true, "null", 4, false},
        {"normal level", true, "null", 3, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        h.SetArea(c.inLevel);
        h.SetUser("survival", c.survival);
        // The fixture's GetDifficulty reads this slot on each call, so it has to be set before the
        // page is built.
        h.Run("::__worldDifficulty <- " + std::to_string(c.world) + ";");
        Ptr<CGameMenuOptionsGame> page = Open<CGameMenuOptionsGame>();
        EXPECT_EQ(Control(*page, g_difficulty) != nullptr, c.offered);
        // The language is fixed while a level runs.
        EXPECT_EQ(Disabled(*page, s_language), c.inLevel);
        page->Detach();
    }
}

TEST_F(GameMenuOptionsPagesTest, KatanaRowFollowsTheUser)
{
    for (const bool katana : {false, true})
    {
        SCOPED_TRACE(katana);
        // Replaces the script function before the page is built, as the page decides then whether
        // the katana row exists.
        h.SetUser("IsKatanaEnabled", katana ? "function() { return true; }" : "function() { return false; }");
        Ptr<CGameMenuOptionsGame> page = Open<CGameMenuOptionsGame>();
        EXPECT_EQ(Rows(*page, {&g_katana_mouse_direction}).size(), katana ? 1u : 0u);
        page->Detach();
    }
}

// Starts with variable and world both at 1. Choosing 2 sets the variable at once and then asks;
// the second answer returns it to 1, the first keeps 2. The world's setter is called only when the
// page detaches.
TEST_F(GameMenuOptionsPagesTest, NewDifficultyAsksAndCancelPutsTheWorldsBack)
{
    h.SetArea(true);
    g_difficulty.SetInt(1);
    Ptr<CGameMenuOptionsGame> page = Open<CGameMenuOptionsGame>();
    h.manager->SetOpenPage(String("options/game"), Ptr<CUIWindow>(page.Get()));
    Edit(*page, g_difficulty, "2");
    EXPECT_EQ(Value(g_difficulty), "2");
    // The question comes a frame later, with both difficulties.
    EXPECT_EQ(h.TopQuestion(), nullptr);
    h.Frame();
    h.Frame();
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(h.TopQuestion()->dialogId, CGameMenuOptionsGame::kQuestionDifficulty);
    // The difficulty in force first, then the chosen one.
    const std::string expected = "From " + CMenuHarness::Narrow(h.manager->GetDifficultyText(1)) + " to " +
                                 CMenuHarness::Narrow(h.manager->GetDifficultyText(2)) + "?";
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), expected);
    h.Answer(1);
    EXPECT_EQ(Value(g_difficulty), "1");
    // The row must follow the variable back, or the page would show 2 while 1 is in force.
    EXPECT_EQ(Shown(*page, g_difficulty), "1");

    // OK keeps it; the world hears of it only when the page goes away.
    Edit(*page, g_difficulty, "2");
    h.Frame();
    h.Frame();
    h.TakeLog();
    h.Answer(0);
    EXPECT_EQ(Value(g_difficulty), "2");
    EXPECT_TRUE(Lines(h.TakeLog(), "SetDifficulty").empty());
    // The manager lets go of the page first, then Detach passes the difficulty on and reloads the
    // options, each exactly once.
    h.manager->SetOpenPage(String(), Ptr<CUIWindow>());
    page->Detach();
    const MenuLog log = h.TakeLog();
    EXPECT_EQ(Lines(log, "SetDifficulty"), (MenuLog{"SetDifficulty 2"}));
    EXPECT_EQ(Lines(log, "load options"), (MenuLog{"load options false"}));
    // A listener left behind after Detach would let a later event reach a closed page.
    EXPECT_EQ(h.events.CountListeners(String("diff_changed")), 0u);
}

TEST_F(GameMenuOptionsPagesTest, ClosingWithoutADifficultyChangeLeavesTheWorldAlone)
{
    h.SetArea(true);
    g_difficulty.SetInt(1);
    Ptr<CGameMenuOptionsGame> page = Open<CGameMenuOptionsGame>();
    // Building the page registers its one listener. Closing reloads the options even without a
    // change; only the call to SetDifficulty depends on one.
    EXPECT_EQ(h.events.CountListeners(String("diff_changed")), 1u);
    h.TakeLog();
    page->Detach();
    const MenuLog log = h.TakeLog();
    EXPECT_TRUE(Lines(log, "SetDifficulty").empty());
    EXPECT_EQ(Lines(log, "load options"), (MenuLog{"load options false"}));
}

TEST_F(GameMenuOptionsPagesTest, PadRowsFollowTheConnectionEveryFrame)
{
    CVar* const padRows[] = {&s_pad_autoaim, &s_pad_look_sensitivity_x, &s_pad_look_sensitivity_y,
                             &s_pad_look_invert, &s_pad_vibration};
    h.optionsHost.padConnected = false;
    Ptr<CGameMenuOptionsControls> page = Open<CGameMenuOptionsControls>();
    // Going from off to on and back to off checks that the rows are enabled and also disabled
    // again on the same page.
    for (const bool connected : {false, true, false})
    {
        SCOPED_TRACE(connected);
        h.optionsHost.padConnected = connected;
        // Drawing alone must bring the rows up to date: the host's state changes here without an
        // event to the page.
        page->Render(Vec2(), Vec2(), Vec4());
        for (CVar* row : padRows)
            EXPECT_EQ(Disabled(*page, *row), !connected) << row->GetName().GetText();
        EXPECT_EQ(page->GetPadLayoutButton()->IsDisabled(), !connected);
        EXPECT_FALSE(page->GetKeysButton()->IsDisabled());
        EXPECT_FALSE(Disabled(*page, s_mouse_invert));
    }
    page->Detach();
}

TEST_F(GameMenuOptionsPagesTest, KeyBindingButtonKeepsTheChangesBeforeItsPageOpens)
{
    h.SetStack({"main", "options", "options/controls"});
    h.manager->SetOpenPage(String("options/controls"), Ptr<CUIWindow>());
    Ptr<CGameMenuOptionsControls> page = Open<CGameMenuOptionsControls>();
    h.manager->SetOpenPage(String("options/controls"), Ptr<CUIWindow>(page.Get()));
    Edit(*page, s_mouse_invert, "1");
    h.TakeLog();
    // A button press reaches the page as a value change of that button.
    page->OnValueChanged(Ptr<CUIControl>(page->GetKeysButton().Get()));
    EXPECT_EQ(Value(s_mouse_invert), "1");
    const MenuLog log = h.TakeLog();
    const auto saved = std::find(log.begin(), log.end(), "config save");
    const auto pushed = std::find(log.begin(), log.end(), "Push options/controls/keys 0");
    ASSERT_NE(saved, log.end());
    // The push may still be waiting for a later frame, so a missing line is accepted. If it is
    // there, the save must come before it.
    EXPECT_TRUE(pushed == log.end() || saved < pushed);
    EXPECT_TRUE(page->IsDisabled());
    // The hint names the page being left, so that the page below can focus the button leading to
    // it. The end of this test uses the same rule with the keys page.
    EXPECT_EQ(h.manager->GetFocusHint(), String("options/controls"));
    // Lets the pending page change finish before the stack is read.
    h.Settle();
    EXPECT_EQ(h.Stack().back(), "options/controls/keys");

    // Coming back focuses the button that led away.
    Ptr<CGameMenuOptionsControls> again = Open<CGameMenuOptionsControls>();
    h.manager->SetFocusHint(String("options/controls/keys"));
    h.Frame();
    h.Frame();
    EXPECT_TRUE(again->GetKeysButton()->IsFocused());
    again->Detach();
}
