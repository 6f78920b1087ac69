// The game menu manager in the running program: from the press-any-key
// screen the scripts' page stack shows the main page, which the report
// names with the active profile, and the menus are no longer a stand-in.
#include "CorvRun.h"

#include <gtest/gtest.h>

TEST(MenusRun, TheMainPageOpensThroughTheScriptsPageStack)
{
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_AUTO_QUIT_FRAMES", "20"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: stack: "), "[\"main\"]") << run.output;
    EXPECT_EQ(run.After("report: menus: open page: "), "main") << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main") << run.output;
    // A fresh home has no profile: the page asks for a name.
    EXPECT_EQ(run.After("report: menus: active profile: "), "none") << run.output;
    const std::string standIns = run.After("Stand-ins: ");
    EXPECT_EQ(standIns.find("menus"), std::string::npos) << standIns;
}
