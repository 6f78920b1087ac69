// corv's sample level gives its breakable box an animated-system blend
// tree: the level's system agent stands in for the box's agent, the box's
// controller makes the factory's animated-system controller on its
// skeleton, and playing "lift" sets the system animating. Behind the
// loading screen the level warms up with the physics warm-up on, in which
// animated systems advance a thousandth as fast: 0.8 s of physics in, the
// half-second clip still runs. Seen in the physics script's lines and the
// report's controllers by class.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramAnimatedSystemRun, TheBoxLiftsItsLidOnceThroughItsBlendTree)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.0166667"},
                                  {"CORV_AUTO_QUIT_FRAMES", "70"}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("level physics: the breakable's skeleton has a blend tree")) << run.output;
    EXPECT_TRUE(run.Has("level physics: the breakable's skeleton plays lift: yes, running yes")) << run.output;
    EXPECT_TRUE(run.Has("level physics: the breakable's skeleton later: running yes, playing lift yes")) << run.output;
    EXPECT_GT(run.NumberAfter("report: world: warm-up: running ticks with the physics warm-up "), 0u) << run.output;
    EXPECT_TRUE(run.Has("CSimplifiedBlendTreeController 2, CAnimatedSystemBlendTreeController 1,")) << run.output;
}
