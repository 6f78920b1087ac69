// The physics system information, collision-report settings (and the debug
// collision display keeping them), editor meshes, textures by file name,
// bone map objects and the level's timed map-state switch in the running
// program: "sqrun misc_probe" on the sample level with d_physics_collisions
// on, then off, then "sqrun misc_probe end".
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramMiscProbeRun, ScriptsReadSystemsSetCollisionReportsAndTheLevelSwitchesItsMapState)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-misc-probe-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nd_physics_collisions 1\nmap sample\nsqrun misc_probe\nd_physics_collisions 0\n"
                               "sqrun misc_probe end\n";
    // 200 frames of 0.02 s: past the level's switch 3 s after its load.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "200"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("AN ERROR HAS OCCURED")) << run.output;
    // The breakable's system: one shootable top-level part of four pieces
    // (not placed, so not active).
    EXPECT_TRUE(run.Has("misc_probe: system parts 1")) << run.output;
    EXPECT_TRUE(run.Has("misc_probe: system part sbox Not Active/Shootable animated false children "
                        "[piece0,piece1,piece2,piece3]"))
        << run.output;
    EXPECT_TRUE(run.Has("misc_probe: editor mesh made true")) << run.output;
    EXPECT_TRUE(run.Has("misc_probe: bone map object bone 1")) << run.output;
    // While the display ran it kept the settings (false); afterwards the
    // blocker's body takes them; a dummy and the editor mesh have no body.
    EXPECT_TRUE(run.Has("misc_probe: blocker collision info set false\nmisc_probe: dummy collision info set false\n"
                        "misc_probe: blocker collision info set true\n"
                        "misc_probe: editor mesh collision info set false\nmisc_probe: ended yes"))
        << run.output;
    EXPECT_TRUE(run.Has("report: physics: debug collision display: off, script collision settings kept 2, given to "
                        "static meshes 1"))
        << run.output;
    // The texture named with folders of its own was found by its file name
    // and is held to the end, besides the level's twelve kit and animation
    // assets and the breakable box's scorch picture its scripts hold.
    EXPECT_TRUE(run.Has("misc_probe: texture by file name null false")) << run.output;
    EXPECT_TRUE(run.Has("\"data\\black.dds\": 1x1")) << run.output;
    EXPECT_TRUE(run.Has("report: script: resource handles held 14\n")) << run.output;
    // The level's global event switched to the state of the same areas.
    EXPECT_TRUE(run.Has("level: map state switch to dusk, answer 1, now dusk")) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded, map state dusk"))
        << run.output;
}
