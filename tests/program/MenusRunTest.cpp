// The game menu manager in the running program: from the press-any-key
// screen the scripts' page stack shows the main page, which the report
// names with the active profile, and the menus are no longer a stand-in;
// keys reach the cheats page, whose level entry loads the sample level.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(MenusRun, TheMainPageOpensThroughTheScriptsPageStack)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "20"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: stack: "), "[\"main\"]") << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "main") << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main") << run.output;
    // A fresh home has no profile: the page asks for a name.
    EXPECT_EQ(run.After("report: menus: active profile: "), "none") << run.output;
    const std::string standIns = run.After("Stand-ins: ");
    EXPECT_EQ(standIns.find("menus"), std::string::npos) << standIns;
}

// A new player's name prompt takes 16 characters: typing into the middle
// of a full name refuses the characters and keeps the name's end, which
// becomes the profile's name with Enter.
TEST(MenusRun, TypingIntoAFullProfileNameKeepsItsEnd)
{
    std::string input = "30 text abcdefghijklmnop";
    for (int i = 0; i < 8; ++i)
        input += "; " + std::to_string(40 + 3 * i) + " key arrow_left down; " + std::to_string(41 + 3 * i) +
                 " key arrow_left up";
    input += "; 66 text xyz; 75 key enter down; 76 key enter up";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.05"},
                                  {"CORV_AUTO_QUIT_FRAMES", "100"},
                                  {"CORV_PLAY_INPUT", input}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: save: active profile: "), "abcdefghijklmnop") << run.output;
}

// "map sample" loads behind the loading screen: the loading thread runs the
// scripts' steps through the states 1 to 7 (4 is the start-up screen's), the
// screen ends on d_auto_start_level or on the key the run presses, and the
// command file's next line runs on the standing level.
TEST(MenusRun, MapSampleLoadsBehindTheLoadingScreen)
{
    for (const char* start : {"d_auto_start_level 1\n", ""})
    {
        const SCorvRun run =
            RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "20"}},
                            std::string(start) + "map sample\nsqrun camera_probe 30 10 5 -90 10\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: loads by kind 1-7: "), "1 0 0 0 0 0 0") << start;
        EXPECT_EQ(run.After("report: menus: loading states passed 1-7: "), "1 1 1 0 1 1 1") << start;
        EXPECT_TRUE(run.Has("report: world: level scripts: steps LoadMapInternal, LoadMapInternalCont, "
                            "LoadMapInternalCont2, LoadMapInternalCont3"))
            << run.output;
        EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state day"))
            << run.output;
        // The sound's pause state went back with the screen.
        EXPECT_TRUE(run.Has("report: media: sound: state 0, ")) << run.output;
        EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"") << run.output;
    }
}

// A quit while the level loads stops the loading thread and ends the run
// (no wait for the screen's key). The main menu comes some 40 frames into
// the run; the warm-up alone holds the screen 100 frames after the steps.
TEST(MenusRun, AQuitDuringTheLoadEndsTheRun)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "100000"},
                                          {"CORV_QUIT_FRAMES", "130"}},
                                         "map sample\nmap sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: loads by kind 1-7: "), "1 0 0 0 0 0 0") << run.output;
    const std::string states = run.After("report: menus: loading states passed 1-7: ");
    EXPECT_EQ(states.substr(0, 2), "1 ") << run.output;
    EXPECT_EQ(states.substr(states.size() - 5), "0 0 0") << "never reached the key: " << run.output;
}

// The cheats page reached by keys in the running program. Its variable is
// read-only to the console: a command file has the debug script set it, as
// a developer does. Keys: a name for the prompt; the extras page (up from
// "New game" round to Exit, up to Options, right to Extras) and back, so
// that the main page is built again with the cheats row and the focus back
// on Extras; down to that row; down three times in its list (past the two
// safe-region lines) to the sample level's entry, whose line loads the
// level. Without d_auto_start_level the loaded level waits behind the
// loading screen for its key; the run closes while it waits.
TEST(MenusRun, TheCheatsPageReachedByKeysLoadsTheSampleLevel)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-cheats-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "sqrun set_later d_enable_cheats_menu 1 0\n";
    std::string keys = "70 text cheater";
    long frame = 75;
    for (const char* key : {"enter", "arrow_up", "arrow_up", "arrow_right", "enter", "escape", "arrow_down", "enter",
                            "arrow_down", "arrow_down", "arrow_down", "enter"})
    {
        keys += "; " + std::to_string(frame) + " key " + key + " down; " + std::to_string(frame + 1) + " key " + key +
                " up";
        // A page opens and closes through its animation: a longer wait.
        const std::string name = key;
        frame += name == "enter" || name == "escape" ? 40 : 5;
    }
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", std::to_string(frame + 60)},
                                  {"CORV_PLAY_INPUT", keys}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, extras, main, cheats") << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded")) << run.output;
    EXPECT_EQ(run.After("report: menus: loads by kind 1-7: "), "1 0 0 0 0 0 0") << run.output;
    EXPECT_EQ(run.After("report: menus: loading states passed 1-7: "), "1 1 1 0 1 1 1") << run.output;
}
