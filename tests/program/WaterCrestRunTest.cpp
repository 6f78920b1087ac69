// The water surface's crests in corv's sample level reach the level's
// scripts: "sqrun water_probe" puts a custom water particle where the player
// stands, answered by an object that never says it is active, so each wave
// crest that passes the particle in the 8 s of the run wakes it again.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(ProgramWaterCrestRun, CrestsPassingACustomParticleWakeItsObject)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "400"}},
        "map sample\nsqrun water_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.After("report: effects: water areas 1, water surface "), "on") << run.output;
    unsigned splashes = 0, activated = 0;
    ASSERT_EQ(std::sscanf(run.After("report: water: crest splashes ").c_str(), "%u, objects activated %u", &splashes,
                          &activated),
              2)
        << run.output;
    // The waves' periods are 5.6 s and 4.9 s: one crest or two in 8 s.
    EXPECT_GE(activated, 1u) << run.output;
    EXPECT_LE(activated, 3u) << run.output;
}
