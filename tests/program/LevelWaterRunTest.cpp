// corv's sample level with its water and characters: the crate dropped into
// the basin floats there, the player's and the NPC's characters stand on
// the floor, seen in the report.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramLevelWaterRun, TheBasinFloatsItsCrateAndTheCharactersStandOnTheFloor)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-water-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    // 300 frames of 0.02 s: six seconds to fall into the water and settle.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned volumes = 0, inWater = 0, crates = 0;
    float crateZ = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: physics: water volumes ").c_str(),
                          "%u, bodies in water %u, water crates %u at z %f", &volumes, &inWater, &crates, &crateZ),
              4)
        << run.output;
    EXPECT_EQ(volumes, 1u);
    EXPECT_EQ(inWater, 1u);
    EXPECT_EQ(crates, 1u);
    // The 0.6 m crate floats half under a surface at z 0.3: its centre near
    // the surface, well above the basin's bottom (z -0.5, where it would
    // rest at -0.2).
    EXPECT_NEAR(crateZ, 0.3f, 0.1f) << run.output;

    float playerZ = 0.0f, npcZ = 0.0f;
    unsigned landings = 0, falls = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: characters 2: ").c_str(),
                          "player supported yes at z %f, npc supported yes at z %f; landings %u, falls %u", &playerZ,
                          &npcZ, &landings, &falls),
              4)
        << run.output;
    // Both stand on the floor (its top at z 0), neither fell through it.
    EXPECT_NEAR(playerZ, 0.0f, 0.05f);
    EXPECT_NEAR(npcZ, 0.0f, 0.05f);
    EXPECT_EQ(falls, 0u);
}
