// corv run in the test process with the cheats page switched on from the
// command file, for a player whose profile is already made: the main menu
// offers the cheats row; on the cheats page the entry of the scripts' level
// "sample" runs its cheat line on Enter, which loads the level behind the
// loading screen; its key ends the load and the level runs. The console keeps
// d_enable_cheats_menu read-only, so the command file has the debug script
// set it, as a developer does.
#include "ProgramScenario.h"

#include "app/System.h"
#include "menus/pages/GameMenuCheats.h"
#include "ui/UIFormsManager.h"

#include <gtest/gtest.h>

namespace
{
// The cheats page is the top window and its list's selected entry is `title`.
std::function<bool(SProgramFrame&)> CheatSelected(const char* title)
{
    return [=](SProgramFrame& f) {
        CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        auto* page = forms != nullptr ? dynamic_cast<CGameMenuCheats*>(forms->GetTopWindow().Get()) : nullptr;
        return TopMenu(f) == "cheats" && page != nullptr &&
               page->GetListBox()->GetSelectedText() == UniString(title);
    };
}
} // namespace

TEST(ProgramCheatLineScenario, TheSampleLevelsEntryLoadsTheLevel)
{
    CProgramScenario scenario;
    scenario.MakeActiveProfile("tester");

    const auto down = KeyStroke(win::VK_DOWN, win::SCAN_DOWN);
    const auto enter = KeyStroke(win::VK_RETURN, win::SCAN_ENTER);
    const std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); },
         KeyStroke(win::VK_SPACE, win::SCAN_SPACE)},
        // The command file runs once the main menu stands; the page built
        // again on the way back from the extras page has the cheats row. The
        // focus starts on "New game"; the first arrow key skips the disabled
        // resume and load rows.
        {"the main menu stands", [](SProgramFrame& f) { return TopMenu(f) == "main" && DrewText(f, "  Exit  "); },
         nullptr},
        {"the main menu stands with the focus on new game", FocusAfterFrames("New game", 30), down},
        {"profile has the focus", FocusAfterFrames("Profile"), down},
        {"options has the focus", FocusAfterFrames("Options"), KeyStroke(win::VK_RIGHT, win::SCAN_RIGHT)},
        {"extras has the focus", FocusAfterFrames("Extras"), enter},
        {"the extras page stands", [](SProgramFrame& f) { return TopMenu(f) == "extras"; }, nullptr},
        {"the extras page has stood a while", AfterFrames(30), KeyStroke(win::VK_ESCAPE, win::SCAN_ESCAPE)},
        // Back on the extras button, which led away; the cheats row lies
        // below it.
        {"the main menu offers the cheats row",
         [](SProgramFrame& f) { return TopMenu(f) == "main" && DrewText(f, "CHEATS"); }, nullptr},
        {"the main menu stands again with the focus on extras", FocusAfterFrames("Extras"), down},
        {"cheats has the focus", FocusAfterFrames("CHEATS"), enter},
        // No level is loaded: the safe-region entries, then one per level.
        {"the cheats page lists the sample level",
         [](SProgramFrame& f) { return TopMenu(f) == "cheats" && DrewText(f, "MAP SAMPLE"); }, nullptr},
        // Nothing is selected at first: Down selects the first entry.
        {"the cheats page stands", AfterFrames(30), down},
        {"safe region on is selected", CheatSelected("SAFE REGION ON"), down},
        {"safe region off is selected", CheatSelected("SAFE REGION OFF"), down},
        {"the sample level's entry is selected", CheatSelected("MAP SAMPLE"), enter},
        {"the loading screen waits for its key", [](SProgramFrame& f) { return LoadingState(f) == 7; },
         KeyStroke(win::VK_SPACE, win::SCAN_SPACE)},
        {"the level runs and the ticker shows its welcome line",
         [](SProgramFrame& f) { return LoadingState(f) == 0 && DrewText(f, "Welcome to the yard."); },
         [](SProgramFrame& f, win::ScriptedBackend&) { f.system.RequestQuit(true); }},
    };
    const SScenarioResult result = scenario.Run("sqrun set_later d_enable_cheats_menu 1 0\n", steps, 3000);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps);
    EXPECT_EQ(result.status, 0);
}
