// The subsystems that replaced start-up stand-ins, in the running program
// on the sample level: the debug collision display's looks and pins on the
// level's static meshes, scripts reaching the one flamethrower, and the
// foliage drawn through static-mesh entities; the UI's forms manager.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
SCorvRun RunCommands(const std::string& name, const std::string& lines, const std::string& frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-" + name + "-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\n" << lines;
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", frames}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}
} // namespace

TEST(ProgramStandInsRun, TheCollisionDisplayTintsTheLevelsMeshesAndRestoresEveryLook)
{
    // On for a second of game time, then off (as typed then).
    const SCorvRun run = RunCommands("collision-looks",
                                     "map sample\nd_physics_collisions 1\nsqrun set_later d_physics_collisions 0 1\n",
                                     "120");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("AN ERROR HAS OCCURED")) << run.output;
    EXPECT_TRUE(run.Has("set_later: d_physics_collisions 0")) << run.output;
    EXPECT_FALSE(run.Has("debug collision display (entity looks and pins)")) << "no longer a stand-in";
    // The display drew while it was on; every mesh it tinted got all of its
    // chunks' values back.
    EXPECT_GT(run.NumberAfter("collision display frames "), 0u) << run.output;
    const uint32_t changed = run.NumberAfter("report: physics: debug collision display looks: changed ");
    EXPECT_GT(changed, 3u) << "the level's areas and props are static meshes" << run.output;
    EXPECT_EQ(run.NumberAfter("report: physics: debug collision display looks: changed " +
                              std::to_string(changed) + ", restored "),
              changed)
        << run.output;
    EXPECT_TRUE(run.Has("report: physics: debug collision display: off")) << run.output;
}

TEST(ProgramStandInsRun, ScriptsReachTheFlamethrowerAndFoliageDrawsThroughMeshEntities)
{
    const SCorvRun run = RunCommands("flame", "r_draw_foliage 1\nmap sample\nsqrun camera_probe 30 10 5 -90 10\nsqrun flame_probe\n", "40");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("AN ERROR HAS OCCURED")) << run.output;
    // A chain of four points along the mesh, not the neutral answers of a
    // program without a flamethrower.
    EXPECT_TRUE(run.Has("flame_probe: size 4")) << run.output;
    EXPECT_FALSE(run.Has("flame_probe: last point 0.00 0.00 0.00")) << run.output;
    // The sample foliage's two meshes are static-mesh entities, drawn every
    // gathering frame.
    EXPECT_FALSE(run.Has("foliage meshes (geometry resources)")) << "no longer a stand-in";
    EXPECT_TRUE(run.Has("report: scene: foliage mesh entities 2")) << run.output;
    const std::string gathering = run.After("report: scene: foliage jobs ");
    const size_t records = gathering.find("draw records ");
    ASSERT_NE(records, std::string::npos) << run.output;
    EXPECT_GT(std::stoul(gathering.substr(records + 13)), 0u) << run.output;
}

TEST(ProgramStandInsRun, TheUIFormsManagerRunsWithItsOwnCursors)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}});
    ASSERT_EQ(run.status, 0) << run.output;
    // The forms manager is the application's UI service; its drain runs
    // every frame and at shutdown, and its one window is the main menu's
    // page, whose caption names the active profile (none in a fresh home).
    // It listens on the program's bus: the start-up's viewport reached it.
    EXPECT_TRUE(run.Has("report: ui: windows 1, shown 1, minimised 0, active 'No profile'")) << run.output;
    const std::string changes = run.After("report: ui: viewport changes ");
    ASSERT_FALSE(changes.empty()) << run.output;
    EXPECT_GE(std::stoul(changes), 1u) << run.output;
    EXPECT_FALSE(run.Has("ui (arrow cursor only)")) << "no longer a stand-in";
    EXPECT_FALSE(run.Has("ui cursor (program pictures)")) << "no longer a stand-in";
    // The arrow comes from the program's bitmaps by the viewport height.
    EXPECT_TRUE(run.Has("report: pictures: icon made, arrow bitmaps 4")) << run.output;
    int arrow = -1, slot = -1;
    ASSERT_EQ(std::sscanf(run.After("report: ui: cursor: arrow bitmap ").c_str(), "%d, slot %d", &arrow, &slot), 2)
        << run.output;
    EXPECT_GE(arrow, 0) << run.output;
    EXPECT_EQ(slot, 0) << run.output;
}

TEST(ProgramStandInsRun, TheUIFramePassRunsEveryFrameAndDrawsTheDebugLineOnRequest)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "10"}}, "d_ui_forms 1\n");
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned long long frames = 0, keys = 0, lines = 0;
    ASSERT_EQ(std::sscanf(run.After("report: ui: frames drawn ").c_str(), "%llu, keys routed %llu, debug lines drawn %llu",
                          &frames, &keys, &lines),
              3)
        << run.output;
    EXPECT_GE(frames, 10u) << run.output;
    EXPECT_GE(lines, 1u) << "the command file's d_ui_forms 1";
    EXPECT_LE(lines, frames);
}
