// A player may start the launcher instead of the game: it starts the game
// beside it with the same arguments, from any current folder (this test's
// own), and the game runs as if started directly.
#include "CorvRun.h"

#include <gtest/gtest.h>

TEST(LauncherRun, TheLauncherStartsTheGameBesideItWithItsArguments)
{
    // The output is read to its end, which comes when the game (it inherited
    // it) has ended; the status is the launcher's.
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}}, "echo started by the launcher\n", CORV_LAUNCHER);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: program: frames ")) << "the game's shutdown report\n" << run.output;
    EXPECT_TRUE(run.Has("report: console: output: started by the launcher\n")) << "the command file ran\n"
                                                                               << run.output;
}
