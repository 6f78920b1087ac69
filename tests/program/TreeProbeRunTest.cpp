// The developer tree window in the running program: "sqrun tree_probe"
// fills a window with the sample level's records, hides it, shows it with
// a new top-level item, is refused an item under nothing and removes the
// q_Level record's item with its sub-items; the report counts the window.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProgramTreeProbeRun, TheProbeBuildsTogglesAndPrunesATreeOfTheLevelsRecords)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}},
                                         "map sample\nsqrun tree_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: visible at start true")) << run.output;
    // The level's records, q_Level first (the names sort so).
    const std::string records = run.After("tree_probe: records ");
    ASSERT_FALSE(records.empty()) << run.output;
    EXPECT_GT(std::stoi(records), 1) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: q_Level item 0, with its sub-items ")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: expanded false")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: toggled, visible false")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: a top-level item shows it, visible true")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: under an item that names nothing -1")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: q_Level removed, expanded false")) << run.output;
    EXPECT_TRUE(run.Has("tree_probe: under the removed item -1")) << run.output;
    EXPECT_TRUE(run.Has("CSquirrelTreeWindow.AddSubItem: no item 0 to add \"late\" under; nothing added"))
        << run.output;
    // The report counts what the script kept: its window, still open, with
    // the items the script says are left.
    const std::string left = run.After("tree_probe: items left ");
    ASSERT_FALSE(left.empty()) << run.output;
    const std::string tools = run.After("developer tools: ");
    EXPECT_NE(tools.find("tree windows opened 1, open 1, items " + left), std::string::npos) << run.output;
}
