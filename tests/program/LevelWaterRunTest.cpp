// corv's sample level with its water and characters: the level's physics
// script makes the water volume, drops a crate into the basin, where it
// floats, and traces a ray down from the player's start onto the floor; the
// player's character (its agent's, made by the level's player script)
// stands on the floor: seen in the report and the script's lines.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramLevelWaterRun, TheBasinFloatsItsCrateAndTheCharactersStandOnTheFloor)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-water-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    // 300 frames of 0.02 s: six seconds to fall into the water and settle.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned volumes = 0, inWater = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: water volumes ").c_str(), "%u, bodies in water %u", &volumes,
                          &inWater),
              2)
        << run.output;
    EXPECT_EQ(volumes, 1u);
    EXPECT_EQ(inWater, 1u);
    // The scripts made one water volume and ten controllers (the four loose
    // crates, the box, the belt's crate, the floating crate, the proxy's
    // crate, the cracked box and its ruin), broke the box once (the cracked
    // box's break is passive) and traced three rays, each hitting: down from
    // the spawn point, onto the broken box's place for its scorch mark and
    // onto the premade barrel.
    EXPECT_TRUE(run.Has("report: script: script physics: controllers 10, breaks 1, water volumes 1, traces 3, hits 3"))
        << run.output;
    unsigned parts = 0, resting = 0;
    float crateZ = 0.0f;
    // The physics script's third controller, after the box and the belt's
    // crate (it drops two seconds in).
    ASSERT_EQ(std::sscanf(run.After("report: script: script controller 200002: entities ").c_str(),
                          "%u, resting %u, lowest centre at z %f, whole", &parts, &resting, &crateZ),
              3)
        << run.output;
    EXPECT_EQ(parts, 1u);
    // The 0.8 m crate floats partly under a surface at z 0.3: its centre
    // near the surface, well above the basin's bottom (z -0.5, where it
    // would rest at -0.1).
    EXPECT_NEAR(crateZ, 0.35f, 0.15f) << run.output;
    // The ray down from 2 m above the player's start meets the floor (z 0).
    float traceZ = 1.0f;
    ASSERT_EQ(std::sscanf(run.After("level physics: the trace from the spawn point hits z ").c_str(), "%f", &traceZ),
              1)
        << run.output;
    EXPECT_NEAR(traceZ, 0.0f, 0.01f);

    float playerX = 0.0f, playerY = 0.0f, playerZ = 0.0f, speed = 0.0f;
    unsigned landings = 0;
    ASSERT_EQ(std::sscanf(run.After("report: agents: player: ").c_str(),
                          "position (%f, %f, %f), speed %f m/s, supported yes, landings %u", &playerX, &playerY,
                          &playerZ, &speed, &landings),
              5)
        << run.output;
    // It stands still on the floor (its top at z 0) where it spawned, it did
    // not fall through it: one landing at most, from its spawn.
    EXPECT_NEAR(playerZ, 0.0f, 0.05f);
    EXPECT_NEAR(playerX, 2.0f, 0.05f);
    EXPECT_NEAR(playerY, -17.0f, 0.05f);
    EXPECT_NEAR(speed, 0.0f, 0.01f);
    EXPECT_LE(landings, 1u);
}
