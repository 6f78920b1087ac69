// The pages inside a level in the running program, on the sample level's
// scripts: the objectives, the PDA and the in-game statistics open from
// their console commands; the level's end opens the statistics page, whose
// rows count up to their final values; a benchmark result reported by a
// script opens the result page with its rates.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct SPageRun
{
    const char* commands;
    int frames;
    const char* pagesOpened;
    // The statistics page's shown rows at the end; null: no such page open.
    const char* statistics;
};
} // namespace

TEST(InLevelPagesRun, TheLevelsPagesOpenFromTheirCommandsAndScripts)
{
    const SPageRun runs[] = {
        {"map sample\nmenu_objectives\n", 100, "main, objectives", nullptr},
        {"map sample\nmenu_pda\n", 100, "main, pda", nullptr},
        // The running game's statistics: final values at once, no points yet.
        {"map sample\ningame_stats\n", 100, "main, level_completed", "0:00:00 | 0 | 1 / 3 | 0 | 40% | 6 | 3 | 34% | 125.0 | 30.0 | 0 / 40"},
        // The level's end: every row counted up after about eight seconds.
        {"map sample\nsqrun command_later 0.5 sqrun level_end\n", 550, "main, level_completed",
         "0:00:00 | 0 | 1 / 3 | 0 | 40% | 6 | 3 | 34% | 125.0 | 30.0 | 30 / 40"},
        // Over a level: on a fresh user folder the main menu's profile
        // prompt would hold every other page back.
        {"map sample\nsqrun benchmark_result 61.5 30.25 99\n", 250, "main, level_completed", "30.2 | 99.0 | 61.5"},
    };
    for (const SPageRun& r : runs)
    {
        const SCorvRun run = RunCorvCommands(
            {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", std::to_string(r.frames)}},
            r.commands);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), r.pagesOpened) << r.commands;
        EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"") << r.commands;
        if (r.statistics != nullptr)
        {
            const std::string rows = run.After("report: menus: statistics page ");
            const size_t colon = rows.find(": ");
            ASSERT_NE(colon, std::string::npos) << run.output;
            EXPECT_EQ(rows.substr(colon + 2), r.statistics) << r.commands;
        }
    }
}
