// The sample level's move agents, made by its scripts, in the running
// program: "map sample" then "+move_forward" under a fixed frame step. The player, made the controlled
// agent at the level's spawn point, walks ahead (10 degrees east of north)
// at g_player_speed (the
// difference between a shorter and a longer run is the extra frames'
// distance, the move input's ramp behind both) and stays on the floor; the
// prop's STATIC_ANIMABLE agent has opened the lid by its frame; a crate's
// PHYSICAL agent lies in the map-object grid.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
struct SPlayerLine
{
    float x = 0, y = 0, z = 0, speed = 0;
    char supported[8] = {};
    unsigned landings = 0;
    char controlled[8] = {};
};

SCorvRun Walk(int frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-sample-agents-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n+move_forward\n";
    SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                            {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames)}},
                           "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}

bool ReadPlayer(const SCorvRun& run, SPlayerLine& line)
{
    return std::sscanf(run.After("report: agents: player: ").c_str(),
                       "position (%f, %f, %f), speed %f m/s, supported %7[a-z], landings %u, controlled %7[a-z]",
                       &line.x, &line.y, &line.z, &line.speed, line.supported, &line.landings, line.controlled) == 7;
}
} // namespace

TEST(ProgramSampleAgentsRun, ThePlayerWalksThePropOpensAndTheCrateIsFiled)
{
    // 50 frames of 0.02 s more: a second more at 6.6 m/s.
    const SCorvRun shorter = Walk(60);
    const SCorvRun longer = Walk(110);
    ASSERT_EQ(shorter.status, 0) << shorter.output;
    ASSERT_EQ(longer.status, 0) << longer.output;
    SPlayerLine a, b;
    ASSERT_TRUE(ReadPlayer(shorter, a)) << shorter.output;
    ASSERT_TRUE(ReadPlayer(longer, b)) << longer.output;
    for (const SPlayerLine* line : {&a, &b})
    {
        EXPECT_STREQ(line->supported, "yes");
        EXPECT_STREQ(line->controlled, "yes");
        // Ahead from the spawn point (2, -17, 0), on the floor.
        EXPECT_GT(line->y, -17.0f);
        EXPECT_NEAR(line->x - 2.0f, (line->y + 17.0f) * std::tan(10.0f * 0.017453292f), 0.05f);
        EXPECT_NEAR(line->z, 0.0f, 0.1f);
        EXPECT_NEAR(line->speed, 6.6f, 0.2f);
        EXPECT_LE(line->landings, 1u);
    }
    EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 6.6f, 0.3f) << shorter.output << longer.output;

    // The prop's agent played "open" at its 75th frame: open at 110 frames.
    EXPECT_TRUE(longer.Has("report: agents: prop: kind STATIC_ANIMABLE, grid cells 0, opened yes")) << longer.output;
    EXPECT_TRUE(longer.Has("report: animation: machine 0: Base=open")) << longer.output;
    unsigned cells = 0;
    ASSERT_EQ(std::sscanf(longer.After("report: agents: crate: kind PHYSICAL, grid cells ").c_str(), "%u", &cells), 1)
        << longer.output;
    EXPECT_GE(cells, 1u);
    EXPECT_EQ(longer.output.find("agents: agent "), std::string::npos) << longer.output; // no refused request
}
