// The script errors of the running program, as its report counts them: the
// sample level loads, loads again over itself and the program ends without
// one. The host's look-ups of optional keys (the blend-tree definitions',
// the quit request's "GetArea") leave the VM's last error set; they are no
// script errors and must not show as one.
#include "CorvRun.h"

#include <gtest/gtest.h>

TEST(ProgramScriptErrorsRun, TheSampleLevelLoadsTwiceAndEndsWithoutAScriptError)
{
    const SCorvRun run =
        RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_AUTO_QUIT_FRAMES", "20"}},
                        "map sample\nmap sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded")) << run.output;
    EXPECT_FALSE(run.Has("AN ERROR HAS OCCURED")) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0, last \"\"\n")) << run.output;
}
