// The sample creature's blend tree in the running program: "map sample"
// gives its skeleton a select over idle, walk and a one-shot aim, switched
// on the stand-in's schedule; after four seconds it walks again (one
// control left once the fades end) and its walk queued its foot-down
// events into the world's events.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramCreatureBlendTreeRun, TheSampleCreatureCrossFadesIdleWalkAimAndWalksOn)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-creature-tree-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    // 200 frames of 0.02 s: idle, walk from frame 75, aim from 150, walk
    // again from 180 (a 0.3 s fade).
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "200"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned nodes = 0, controls = 0, selected = 9, frames = 0;
    unsigned long long events = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: blend tree: ").c_str(),
                          "nodes %u, active controls %u, selected %u after %u frames, events queued %llu", &nodes,
                          &controls, &selected, &frames, &events),
              5)
        << run.output;
    // The root, the select and its three leaves.
    EXPECT_EQ(nodes, 5u);
    EXPECT_EQ(selected, 1u) << "walking";
    EXPECT_GT(frames, 195u);
    EXPECT_EQ(controls, 1u);
    // Two foot-downs a second over 1.5 s of walk, then more after the aim.
    EXPECT_GE(events, 3u);
}
