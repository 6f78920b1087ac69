// corv run in the test process: past the start-up screen's key, "map
// sample" from a command file loads the
// level behind the loading screen, which waits for a key; the level's
// welcome line then types into the HUD ticker; closing the window asks the
// exit question, Escape goes back to the level, and a second close (once the
// briefing, which would take a key as its skip, has ended) is answered by
// Enter, the first navigation key since the load: it turns the focus
// highlight on and presses Exit as well, and the program ends with status 0.
#include "ProgramScenario.h"

#include "app/System.h"
#include "ui/UIFormsManager.h"

#include <gtest/gtest.h>

namespace
{
// The sample level's welcome line, typed in full.
const char* const kWelcome = "Welcome to the yard.";
// The objective the briefing's end adds, typed in full.
const char* const kObjective = "Clear the way through the crates";
} // namespace

TEST(ProgramLevelExitScenario, TheLoadEndsOnAKeyAndTheExitQuestionGuardsTheClose)
{
    CProgramScenario scenario;
    // The question is drawn once its dialog stands and takes keys.
    const auto asksToExit = [](SProgramFrame& f) { return TopMenu(f) == "exit" && DrewText(f, "Quit the game?"); };
    const std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); },
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_SPACE, win::SCAN_SPACE); }},
        {"the loading screen waits for its key", [](SProgramFrame& f) { return LoadingState(f) == 7; },
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_SPACE, win::SCAN_SPACE); }},
        {"the level runs and the ticker shows the welcome line",
         [](SProgramFrame& f) { return LoadingState(f) == 0 && DrewText(f, kWelcome); },
         [](SProgramFrame& f, win::ScriptedBackend& w) { PostClose(f, w); }},
        {"the close asks the exit question", asksToExit,
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_ESCAPE, win::SCAN_ESCAPE); }},
        {"Escape returns to the level",
         [](SProgramFrame& f) { return TopMenu(f) != "exit" && !DrewText(f, "Quit the game?"); }, nullptr},
        // The yard's briefing takes a key as its skip: the second close waits
        // for its end, which adds the crates objective to the ticker.
        {"the briefing ends and the ticker shows its objective",
         [](SProgramFrame& f) { return DrewText(f, kObjective); },
         [](SProgramFrame& f, win::ScriptedBackend& w) { PostClose(f, w); }},
        {"the second close asks again", asksToExit, nullptr},
        {"the question stands", AfterFrames(30),
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_RETURN, win::SCAN_ENTER); }},
    };
    const SScenarioResult result = scenario.Run("map sample\n", steps, 3000);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps);
    EXPECT_EQ(result.status, 0);
    // The one Enter answered the question: the run ended well before its
    // budget.
    EXPECT_LT(result.frames, 3000) << "texts seen:\n" << TextsSeen(result);
}
