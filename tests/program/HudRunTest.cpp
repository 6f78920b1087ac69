// corv's sample level tells its story through the HUD: the welcome line is
// typed into the ticker once the level stands, its "MessageShown" brings
// the yard's briefing, and the briefing's "BriefingEnd" adds the crates
// objective (two more ticker lines); the dusk's flashlight hint, a ticker
// line of its own, comes between and the briefing waits for it: seen in the
// HUD script's lines and the "menus" report section's HUD counts. The cutscene helper plays the
// intro movie to its end.
#include "CorvRun.h"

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
