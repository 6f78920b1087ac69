// corv run in the test process for a player with a profile: "map sample"
// from a command file, the player walks for a second once the briefing ends, Escape opens the pause
// menu and its save button writes a save; "Return to main menu" and its
// question's Yes lead to the main menu, whose load row opens the load page;
// the newest save's load button and the question the running level asks
// first load the save, and the level runs again with the player where the
// save left them and looking where they looked. Every page is reached by
// keys; the pause menu's first Enter, the first navigation key since the
// level loaded, saves at once.
#include "ProgramScenario.h"

#include "agents/CreatureMoveBehavior.h"
#include "agents/MoveAgent.h"
#include "app/System.h"
#include "script/ScriptObject.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
std::optional<Vec3> PlayerPosition()
{
    const CScriptObject player = CScriptObject::GetRootTable().GetValue("q_LevelPlayer");
    if (g_World == nullptr || !player.IsTable() || !player.Exists("Id"))
        return std::nullopt;
    const auto* agent = dynamic_cast<const CMoveAgent*>(g_World->GetAgent(int32_t(player.GetValue("Id").ToInteger())));
    return agent != nullptr ? std::optional<Vec3>(agent->GetPosition()) : std::nullopt;
}

// The player's view: yaw and aim pitch in radians.
std::optional<std::pair<float, float>> PlayerView()
{
    const CScriptObject player = CScriptObject::GetRootTable().GetValue("q_LevelPlayer");
    if (g_World == nullptr || !player.IsTable() || !player.Exists("Id"))
        return std::nullopt;
    auto* agent = dynamic_cast<CMoveAgent*>(g_World->GetAgent(int32_t(player.GetValue("Id").ToInteger())));
    auto* creature = agent != nullptr ? dynamic_cast<CCreatureMoveBehavior*>(agent->GetBehavior()) : nullptr;
    return creature != nullptr ? std::optional<std::pair<float, float>>({agent->GetYaw(), creature->GetAimPitch()})
                               : std::nullopt;
}

// A game save (not a profile) was written whole below the profile folder.
bool SaveWritten(const std::filesystem::path& profile)
{
    std::error_code failed;
    for (const auto& entry : std::filesystem::directory_iterator(profile, failed))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("save_", 0) == 0 && name.find(".part") == std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST(ProgramSaveLoadScenario, APauseMenuSaveLoadedFromTheLoadPageRestoresThePlayer)
{
    CProgramScenario scenario;
    scenario.MakeActiveProfile("tester");
    const std::filesystem::path profile = scenario.Home() / "Documents" / "Corvane" / "profiles" / "tester";

    const auto space = KeyStroke(win::VK_SPACE, win::SCAN_SPACE);
    const auto enter = KeyStroke(win::VK_RETURN, win::SCAN_ENTER);
    const auto up = KeyStroke(win::VK_UP, win::SCAN_UP);
    const auto down = KeyStroke(win::VK_DOWN, win::SCAN_DOWN);
    const auto levelRuns = [](SProgramFrame& f) { return LoadingState(f) == 0 && TopMenu(f).empty() && PlayerPosition(); };
    std::optional<Vec3> spawned, saved, loaded;
    std::optional<std::pair<float, float>> spawnView, savedView, loadedView;
    const std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); }, space},
        {"the loading screen waits for its key", [](SProgramFrame& f) { return LoadingState(f) == 7; }, space},
        {"the level runs", levelRuns, nullptr},
        // The yard's briefing holds the player until it ends, which adds the
        // crates objective to the ticker.
        {"the briefing has ended", [](SProgramFrame& f) { return DrewText(f, "Clear the way through the crates"); },
         [&](SProgramFrame& f, win::ScriptedBackend&) {
             spawned = PlayerPosition();
             spawnView = PlayerView();
             // The mouse turns the view right and down while the player walks.
             f.system.PushInputEvent(ESET_MOUSE, 400, 120, 0);
             f.system.GetServices().console->ExecuteLine("+move_forward");
         }},
        {"the player has walked a second", AfterFrames(50),
         [](SProgramFrame& f, win::ScriptedBackend&) { f.system.GetServices().console->ExecuteLine("-move_forward"); }},
        {"the player stands", AfterFrames(50),
         [&](SProgramFrame& f, win::ScriptedBackend& w) {
             saved = PlayerPosition();
             savedView = PlayerView();
             StrokeKey(f, w, win::VK_ESCAPE, win::SCAN_ESCAPE);
         }},
        {"the pause menu stands with the focus on its save button",
         [](SProgramFrame& f) { return TopMenu(f) == "ingame" && FocusedButton() == "Save game"; }, nullptr},
        // The level waits under the page, its HUD lines with it: the ticker's
        // objective line is not drawn over the page.
        {"the level is paused under the page without its HUD lines",
         [](SProgramFrame& f) {
             return f.system.GetPauseFlags() != 0 && !DrewText(f, "Clear the way through the crates");
         },
         nullptr},
        {"the pause menu has stood a while", AfterFrames(30), enter},
        {"the save is written", [&](SProgramFrame&) { return SaveWritten(profile); }, nullptr},
        {"the save has settled", AfterFrames(30), up},
        {"back to game has the focus", FocusAfterFrames("Back to game"), up},
        {"return to main menu has the focus", FocusAfterFrames("Return to main menu"), enter},
        {"the question stands", AfterFrames(60), enter},
        {"the main menu stands", [](SProgramFrame& f) { return TopMenu(f) == "main"; }, nullptr},
        {"the main menu has stood a while", AfterFrames(60), down},
        {"the focus moved once", AfterFrames(10), down},
        {"load game has the focus", FocusAfterFrames("Load game"), enter},
        {"the load page stands", [](SProgramFrame& f) { return TopMenu(f) == "load_game"; }, nullptr},
        {"the load page lists the save with the focus on its load button", FocusAfterFrames("Load", 60), enter},
        {"the load question stands", AfterFrames(60), enter},
        {"the save's loading screen waits for its key", [](SProgramFrame& f) { return LoadingState(f) == 7; }, space},
        {"the loaded level runs", levelRuns, nullptr},
        {"the loaded level has run a while", AfterFrames(20),
         [&](SProgramFrame& f, win::ScriptedBackend&) {
             loaded = PlayerPosition();
             loadedView = PlayerView();
             f.system.RequestQuit(true);
         }},
    };
    const SScenarioResult result = scenario.Run("map sample\n", steps, 4000);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps) << "focus: " << FocusedButton();
    EXPECT_EQ(result.status, 0);
    ASSERT_TRUE(spawned && saved && loaded);
    const auto distance = [](const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); };
    EXPECT_GT(distance(*spawned, *saved), 0.5f) << "the player walked before the save";
    EXPECT_LT(distance(*saved, *loaded), 0.05f) << "the load put the player where the save left them";
    ASSERT_TRUE(spawnView && savedView && loadedView);
    EXPECT_GT(std::fabs(savedView->first - spawnView->first), 0.3f) << "the view turned before the save";
    EXPECT_GT(std::fabs(savedView->second - spawnView->second), 0.05f) << "and looked down";
    EXPECT_NEAR(loadedView->first, savedView->first, 0.01f) << "the load kept the yaw";
    EXPECT_NEAR(loadedView->second, savedView->second, 0.01f) << "and the pitch";
}
