// A player may start the launcher instead of the game: it starts the game
// beside it with the same arguments, from any current folder (this test's
// own), and the game runs as if started directly.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include "support/BuildPaths.h"

TEST(LauncherRun, TheLauncherStartsTheGameBesideItWithItsArguments)
{
    // The output is read to its end, which comes when the game (it inherited
    // it) has ended; the status is the launcher's. The command file shows
    // the frame rate, whose text the game draws.
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}}, "r_show_fps 1\n", build_paths::kLauncherProgram);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: program: frames ")) << "the game's shutdown report\n" << run.output;
    unsigned budget = 0, records = 0;
    ASSERT_EQ(std::sscanf(run.After("report: drawing: line drawer initialised yes, ").c_str(),
                          "vertex budget %u, text records %u", &budget, &records),
              2)
        << run.output;
    EXPECT_GT(records, 0u) << "the command file ran\n" << run.output;
}
