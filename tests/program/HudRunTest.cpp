// corv's sample level tells its story through the HUD: the welcome line is
// typed into the ticker once the level stands, its "MessageShown" brings
// the yard's briefing, and the briefing's "BriefingEnd" adds the crates
// objective (two more ticker lines); the dusk's flashlight hint, a ticker
// line of its own, comes between and the briefing waits for it: seen in the
// HUD script's lines and the "menus" report section's HUD counts. The cutscene helper plays the
// intro movie to its end. A save made once the player was welcomed and
// briefed loads without either again; crates cleared while the briefing
// still tells the player to break them end it.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "SaveHome.h"

#include <gtest/gtest.h>

TEST(ProgramHudRun, TheWelcomeLineLeadsToTheBriefingAndTheObjective)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.1"},
                                          {"CORV_AUTO_QUIT_FRAMES", "400"}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t shown = run.output.find("hud: MessageShown");
    const size_t ended = run.output.find("hud: BriefingEnd");
    ASSERT_NE(shown, std::string::npos) << run.output;
    ASSERT_NE(ended, std::string::npos) << run.output;
    EXPECT_LT(shown, ended);
    EXPECT_TRUE(run.Has("menus: hud lines shown 4, briefings shown 1, cutscenes played 0")) << run.output;
    EXPECT_FALSE(run.Has("script errors 1")) << run.output;
}

// The cutscene helper plays the intro with its letterbox; the menus report
// its end to the helper ("VideoStopped", then "VideoDone"), which calls the
// script back.
TEST(ProgramHudRun, ACutsceneEndsWithItsAgentEventsAndTheScriptsCallback)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.1"},
                                          {"CORV_AUTO_QUIT_FRAMES", "120"}},
                                         "map sample\nsqrun cutscene_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("cutscene_probe: started true")) << run.output;
    const size_t stopped = run.output.find("cutscene: VideoStopped");
    const size_t done = run.output.find("cutscene_probe: done");
    ASSERT_NE(stopped, std::string::npos) << run.output;
    ASSERT_NE(done, std::string::npos) << run.output;
    EXPECT_LT(stopped, done);
    EXPECT_TRUE(run.Has("cutscenes played 1")) << run.output;
}

TEST(ProgramHudRun, ALoadedSaveNeitherWelcomesNorBriefsThePlayerAgain)
{
    const SSaveHome home;
    home.WithProfile();
    const auto frames = [](const char* quit) -> std::map<std::string, std::string> {
        return {{"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.1"}, {"CORV_AUTO_QUIT_FRAMES", quit}};
    };
    const SCorvRun saved = home.Run("map sample\nsqrun command_when_saved 22 save\n", frames("450"));
    ASSERT_EQ(saved.status, 0) << saved.output;
    ASSERT_TRUE(saved.Has("hud: BriefingEnd")) << saved.output;
    ASSERT_TRUE(saved.Has("command_when_saved: save")) << saved.output;
    const SCorvRun loaded = home.Run("load save_quicksave\n", frames("250"));
    ASSERT_EQ(loaded.status, 0) << loaded.output;
    ASSERT_TRUE(loaded.Has("save game: restored sample")) << loaded.output;
    EXPECT_FALSE(loaded.Has("hud: MessageShown")) << loaded.output;
    EXPECT_TRUE(loaded.Has("briefings shown 0")) << loaded.output;
}

// The chest, then the four crates of the pile broken by two shots each,
// while the briefing is still on screen.
TEST(ProgramHudRun, CratesClearedWhileTheBriefingTellsToBreakThemEndIt)
{
    SKeyPlay keys;
    keys.Wait(10).Turn(-487).Hold("w", 9).Turn(0, 300).Wait(3).Press("e").Wait(5);
    constexpr int kAims[4][2] = {{301, -228}, {-38, -28}, {-55, 34}, {4, -19}};
    for (const auto& aim : kAims)
        keys.Turn(aim[0], aim[1]).Press("mouse_left", 2).Wait(4);
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.066667"},
                                          {"CORV_AUTO_QUIT_FRAMES", std::to_string(keys.frame + 200)},
                                          {"CORV_PLAY_INPUT", keys.text}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.Has("level mission: crates done")) << run.output;
    EXPECT_TRUE(run.Has("hud: briefing over, the crates are cleared")) << run.output;
    EXPECT_FALSE(run.Has("hud: BriefingEnd")) << run.output;
    EXPECT_EQ(run.After("report: menus: hud lines on screen: ").find("The crates hide the way"), std::string::npos)
        << run.output;
}
