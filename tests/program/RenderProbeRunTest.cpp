// The rendering, debugging and input natives in the running program: the
// sample level's look set by its script, and "sqrun render_probe" drawing
// at the spawn point and reading variables, buttons and devices.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramRenderProbeRun, TheLevelScriptSetsTheLookAndTheProbeAnswers)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                         "map sample\n+move_forward\nsqrun render_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The level's look: its flare, ambient colour, sun and glow (two
    // setters), all from the level script.
    EXPECT_TRUE(run.Has("render natives: scene setters 5;")) << run.output;
    const std::string lamp = run.After("report: scene: lens flare lamp: 5 elements, 1 users, drawn ");
    ASSERT_FALSE(lamp.empty()) << run.output;
    EXPECT_GT(std::stoi(lamp), 0);
    // The probe's sphere and box went to list 29, its text to list 41.
    EXPECT_TRUE(run.Has("debug shapes list 19 0, list 29 2, list 41 0; texts list 41 1")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: spawn on screen in front")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: r_fov 65")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: missing variable error Invalid Instance Type")) << run.output;
    // Action commands run while a player is active (the scripts' user
    // object says so), so "+move_forward" holds the button; the script's
    // own setting reaches the bindings.
    EXPECT_TRUE(run.Has("render_probe: forward button true")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: button 5 after setting true")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: button 99 false")) << run.output;
    // The lamp flare's one layout texture, by its bare name; an unknown
    // definition adds nothing.
    EXPECT_TRUE(run.Has("render_probe: lamp flare textures 1 flare_sun")) << run.output;
    // An updater made on the level's first skinned mesh knows its own
    // parameters only, and is gone once dropped; no mesh, no updater.
    EXPECT_TRUE(run.Has("render_probe: material updater true true false")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: material updater dropped false")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: material updater without a mesh 4294967295")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: lighting false")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: console true 0")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: unknown command false")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: type path true")) << run.output;
    EXPECT_TRUE(run.Has("render_probe: viewport ")) << run.output;
    // No 2D animation player runs yet: nothing starts.
    EXPECT_TRUE(run.Has("render_probe: animatix play -1 false true")) << run.output;
}
