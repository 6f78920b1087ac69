// The sample creature's blend-tree controller in the running program: "map
// sample" gives the creature a controller on the creature definition (one
// machine "Root" over idle, walk and a one-shot aim), held by its stand-in
// agent, which updates it every frame and plays "walk" at frame 75, "aim"
// at 150 and "walk" again at 180 by name. After four seconds it walks (one
// control left once the fades end) and its walk queued its foot-down events
// into the world's events.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramCreatureBlendTreeRun, TheSampleCreaturesControllerPlaysIdleWalkAimAndWalksOnByName)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-creature-tree-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "200"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned controllers = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: blend-tree controllers ").c_str(), "%u", &controllers), 1)
        << run.output;
    EXPECT_EQ(controllers, 1u);
    int agent = -1;
    unsigned running = 0, nodes = 0, controls = 0, frames = 0;
    char states[64] = {};
    unsigned long long events = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: controller 0 of agent ").c_str(),
                          "%d: machines running %u, states %63[^;]; nodes %u, active controls %u after %u frames, "
                          "events queued %llu",
                          &agent, &running, states, &nodes, &controls, &frames, &events),
              7)
        << run.output;
    EXPECT_GE(agent, 0);
    EXPECT_EQ(running, 1u);
    EXPECT_STREQ(states, "Root=walk");
    // The root, the select and its three leaves.
    EXPECT_EQ(nodes, 5u);
    EXPECT_GT(frames, 195u);
    EXPECT_EQ(controls, 1u);
    // Two foot-downs a second over 1.5 s of walk, then more after the aim.
    EXPECT_GE(events, 3u);
}
