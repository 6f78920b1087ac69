// corv's sample level gives its breakable box (a script physics system
// controller) the box rig's skeleton: the skeleton is made on the kit
// assets, its proxy entity stands at the box with the rig's attachment
// nodes under it, the scripts read the skeleton and its handle's place,
// and the proxy has its voice player: seen in the script's line and the
// report.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramPhysicsSkeletonRun, TheBreakableBoxStandsOnTheProxyOfItsSkeleton)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-skeleton-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.0166667"},
                                  {"CORV_AUTO_QUIT_FRAMES", "30"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // The box stands at (-8, -10, 0); the rig's lid is 1 m up and the
    // handle 0.5 m in front of it.
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("level physics: the breakable stands on the proxy of its skeleton "
                                    "data/physics/sample/box_rig, its handle at ")
                              .c_str(),
                          "%f, %f, %f", &x, &y, &z),
              3)
        << run.output;
    EXPECT_NEAR(x, -8.0f, 1e-3f);
    EXPECT_NEAR(y, -10.5f, 1e-3f);
    EXPECT_NEAR(z, 1.0f, 1e-3f);
    // The box's and the proxy's (the crate standing for the prop's rig).
    EXPECT_TRUE(run.Has("report: animation: physics system skeletons made 2")) << run.output;
    // Both bones and the handle have their nodes under the attached proxy.
    EXPECT_TRUE(run.Has("report: animation: physics system controller 200000: skeleton bones 2, proxy attached, "
                        "attachment nodes 3 of 3, handle node yes, voice player yes"))
        << run.output;
    EXPECT_TRUE(run.Has("report: script: script controller 200000: entities ")) << run.output;
}
