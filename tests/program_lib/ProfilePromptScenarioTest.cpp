// corv run in the test process on a fresh user folder: past the start-up
// screen's key the main menu asks for a profile name; typing a name and
// Enter makes the profile, whose name the main page's caption shows.
#include "ProgramScenario.h"

#include "app/System.h"

#include <gtest/gtest.h>

TEST(ProgramProfilePromptScenario, ATypedNameMakesTheProfileShownInTheCaption)
{
    CProgramScenario scenario;
    const std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); },
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_SPACE, win::SCAN_SPACE); }},
        {"the main menu asks for a profile name",
         [](SProgramFrame& f) { return DrewText(f, "Enter a name for your profile:") && DrewText(f, "No profile"); },
         nullptr},
        {"the prompt stands", AfterFrames(30),
         [](SProgramFrame& f, win::ScriptedBackend& w) {
             for (char c : std::string("Tester"))
                 w.Push(f.system.GetWindow(), win::WM_CHAR, win::WPARAM(c));
         }},
        {"the name is typed", AfterFrames(10),
         [](SProgramFrame& f, win::ScriptedBackend& w) { StrokeKey(f, w, win::VK_RETURN, win::SCAN_ENTER); }},
        // The prompt lower-cases the name; the caption shows it in capitals.
        {"the caption names the profile", [](SProgramFrame& f) { return DrewText(f, "Profile: TESTER"); },
         [](SProgramFrame& f, win::ScriptedBackend&) { f.system.RequestQuit(true); }},
    };
    const SScenarioResult result = scenario.Run("", steps, 1500);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps);
    EXPECT_EQ(result.status, 0);
    // The profile is on disk under its lower-cased name.
    EXPECT_TRUE(std::filesystem::is_directory(scenario.Home() / "Documents" / "Corvane" / "profiles" / "tester"));
}
