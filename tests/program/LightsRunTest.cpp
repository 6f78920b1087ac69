// corv lights the sample level with light entities: its shadowed spot light
// and point light sit in the light tree, add a light record each frame the
// scene sees them (the spot with its shadow set-up, the meshes below it
// casting into its shadow map), the meshes in their reach get forward light
// blocks, and the reflection probe over the floor is enabled and listed by
// the world.
#include <gtest/gtest.h>

#include "CorvRun.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(ProgramLightsRun, MapSampleLightsItsLevelWithLightEntities)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-lights-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;

    unsigned lights = 0, inTree = 0, shadowing = 0, probes = 0, enabled = 0, listed = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: lights ").c_str(),
                          "%u (in the light tree %u, casting shadows %u), environment maps %u (enabled %u, listed %u)",
                          &lights, &inTree, &shadowing, &probes, &enabled, &listed),
              6)
        << run.output;
    EXPECT_EQ(lights, 2u);
    // With the lamp over the exit's gate (the player's flashlight, off,
    // stays out of it).
    EXPECT_EQ(inTree, 3u);
    EXPECT_EQ(shadowing, 1u);
    EXPECT_EQ(probes, 1u);
    EXPECT_EQ(enabled, 1u);
    EXPECT_EQ(listed, 1u);

    unsigned long long records = 0, setups = 0, shadowed = 0, casters = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: light records drawn ").c_str(),
                          "%llu, shadow set-ups %llu, with shadow maps %llu, shadow casters %llu", &records, &setups,
                          &shadowed, &casters),
              4)
        << run.output;
    EXPECT_GT(records, 0ull) << "the lights in view add their records";
    EXPECT_GT(setups, 0ull) << "the spot light sets its shadow up";
    EXPECT_LE(setups, records);
    EXPECT_GT(casters, 0ull) << "the meshes under the spot light cast into its shadow map";
    EXPECT_GT(shadowed, 0ull) << "the spot light's records carry a shadow map";
    EXPECT_LE(shadowed, setups);

    unsigned long long blocks = 0;
    ASSERT_EQ(std::sscanf(run.After("report: entities: forward light blocks holding lights ").c_str(), "%llu", &blocks),
              1)
        << run.output;
    EXPECT_GT(blocks, 0ull) << "meshes in the lights' reach get them in their forward block";

    unsigned visible = 0, seenLights = 0;
    ASSERT_EQ(std::sscanf(run.After("report: visibility: last frame: visible ").c_str(), "%u, lights %u", &visible,
                          &seenLights),
              2)
        << run.output;
    EXPECT_GT(seenLights, 0u);
}
