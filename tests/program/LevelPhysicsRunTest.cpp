// corv's sample level in the physics world: its areas collide and its
// crates fall onto the floor and come to rest there, seen in the report.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramLevelPhysicsRun, TheSampleLevelsCratesComeToRestOnTheFloor)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-crates-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    // 300 frames of 0.02 s: six seconds to fall, settle and fall asleep.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: physics: level crates 4, physics triggers 0")) << run.output;
    unsigned fixed = 0, dynamic = 0, resting = 0;
    float lowest = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: physics: bodies static ").c_str(),
                          "%u, dynamic %u, resting %u, lowest dynamic body at z %f", &fixed, &dynamic, &resting,
                          &lowest),
              4)
        << run.output;
    // The four areas' bodies beside the stand-in boxes, every crate, the
    // crate floating in the basin and the sample ragdoll's three bodies (the
    // characters are not counted here).
    EXPECT_GE(fixed, 4u);
    EXPECT_EQ(dynamic, 8u);
    EXPECT_GE(resting, 7u) << run.output;
    // The floor's crates and the ragdoll rest: a crate's centre sits 0.4
    // above its bottom, a ragdoll capsule's at least 0.12 above the floor,
    // the floater's about 0.3: on the floor, not in it.
    EXPECT_GT(lowest, 0.1f) << run.output;
    EXPECT_LT(lowest, 0.45f) << run.output;
}
