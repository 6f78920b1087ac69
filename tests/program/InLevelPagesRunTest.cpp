// The pages inside a level in the running program, on the sample level's
// scripts: the in-game statistics, the objectives and the PDA open from
// their console commands with the sample's entries; the level's end opens
// the statistics page, which counts up and writes the delayed initial save;
// a benchmark result reported by a script opens the result page with its
// rates.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(InLevelPagesRun, TheLevelsPagesOpenFromTheirCommandsAndItsEndShowsTheStatistics)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "600"}},
                                         "map sample\n"
                                         "sqrun command_later 0.5 ingame_stats\n"
                                         "sqrun command_later 1.5 ingame_stats\n"
                                         "sqrun command_later 2 menu_objectives\n"
                                         "sqrun command_later 3 menu_pda\n"
                                         "sqrun command_later 4 sqrun level_end\n");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string opened = run.After("report: menus: pages opened: ");
    EXPECT_NE(opened.find("level_completed, objectives, pda, level_completed"), std::string::npos) << run.output;
    // The PDA opened on its last entry and reported it read.
    EXPECT_TRUE(run.Has("pda: read hud/saving")) << run.output;
    EXPECT_FALSE(run.Has("pda: read screens/sample_panel")) << run.output;
    EXPECT_TRUE(run.Has("level end: sample")) << run.output;
    // At the end every row has counted up to its final value.
    EXPECT_EQ(run.After("report: menus: statistics page 0: "),
              "0:00:05 | 0 | 1 / 3 | 0 | 40% | 6 | 3 | 34% | 125.0 | 30.0 | 30 / 40")
        << run.output;
}

TEST(InLevelPagesRun, ABenchmarkResultFromAScriptShowsItsRates)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                         "sqrun benchmark_result 61.5 30.25 99\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: statistics page -1: "), "30.2 | 99.0 | 61.5") << run.output;
}
