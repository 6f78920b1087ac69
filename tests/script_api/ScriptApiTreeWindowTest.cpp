// CSquirrelTreeWindow's methods as scripts call them: the window's model in
// the developer tools follows, indices that name nothing are refused with a
// warning, and the rows are the engine's, not placeholders.
#include "ScriptApiFixture.h"

#include <string>

#include "script/api/ScriptApiState.h"
#include "support/RecordingMessageSink.h"

namespace
{
// Drives tree windows from Squirrel and reads the same window's model in C++, so an answer given
// to the script can be checked against the rows behind it. The tests keep the window in a script
// global, because the window goes when its instance is released. LastWindow() uses the count of
// windows opened so far as the id to find, so it must be asked before another window is opened if
// the first one is meant.
class ScriptApiTreeWindowTest : public ScriptApiTest
{
protected:
    IScriptDeveloperTools& tools() { return m_api.GetState().GetDeveloperTools(); }
    // The window the script opened last.
    const CDeveloperTreeWindow* LastWindow() { return tools().FindTreeWindow(tools().GetTreeWindowsOpened()); }
};

TEST_F(ScriptApiTreeWindowTest, ScriptsBuildTheWindowsTree)
{
    Run("q_Tree <- ::CSquirrelTreeWindow(\"objects\")");
    const CDeveloperTreeWindow* window = LastWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetTitle(), String("objects"));
    // Roots and children draw their indices from one counter: 0 is q_Level, 1 is Parts under it, 2
    // is wall under Parts, and the second root gets 3.
    EXPECT_EQ(Eval("q_Tree.AddRootItem(\"q_Level\")").ToInteger(), 0);
    EXPECT_EQ(Eval("q_Tree.AddSubItem(\"Parts\", 0)").ToInteger(), 1);
    EXPECT_EQ(Eval("q_Tree.AddSubItem(\"wall\", 1)").ToInteger(), 2);
    EXPECT_EQ(Eval("q_Tree.AddRootItem(\"q_Machines\")").ToInteger(), 3);
    Run("q_Tree.SetCaption(\"Walls\", 2)");
    EXPECT_EQ(window->GetCaption(2), String("Walls"));
    EXPECT_EQ(window->GetParent(2), 1);
    EXPECT_EQ(window->GetRootItems(), (std::vector<int32_t>{0, 3}));
    // Nobody expanded anything in a window nobody sees.
    EXPECT_FALSE(Eval("q_Tree.IsItemOpen(0)").ToBool());
    // The finder hands out a const window. The cast lets the test open the row from outside the
    // script, as a user of the window would.
    const_cast<CDeveloperTreeWindow*>(window)->SetItemOpen(0, true);
    EXPECT_TRUE(Eval("q_Tree.IsItemOpen(0)").ToBool());

    // Removing row 1 takes its child 2 along, so rows 0 and 3 remain. Freed indices are not given
    // out again: the next row added below is 4.
    Run("q_Tree.RemoveItem(1)");
    EXPECT_EQ(window->GetItemCount(), 2u);
    EXPECT_FALSE(window->HasItem(2));
    EXPECT_TRUE(Eval("q_Tree.IsItemOpen(0)").ToBool());
    // A text that is not a string arrives empty.
    EXPECT_EQ(Eval("q_Tree.AddSubItem(null, 0)").ToInteger(), 4);
    EXPECT_EQ(window->GetCaption(4), String());
}

TEST_F(ScriptApiTreeWindowTest, ToggleAndARootItemShowTheWindow)
{
    Run("q_Tree <- ::CSquirrelTreeWindow(\"objects\")");
    EXPECT_TRUE(Eval("q_Tree.IsVisible()").ToBool());
    Run("q_Tree.Toggle()");
    EXPECT_FALSE(Eval("q_Tree.IsVisible()").ToBool());
    EXPECT_FALSE(LastWindow()->IsVisible());
    // The window is hidden at this point, so it is the new root row that brings it back.
    Run("q_Tree.AddRootItem(\"a\")");
    EXPECT_TRUE(Eval("q_Tree.IsVisible()").ToBool());
    // Each instance has a window of its own.
    Run("q_Other <- ::CSquirrelTreeWindow(\"other\"); q_Other.Toggle()");
    EXPECT_TRUE(Eval("q_Tree.IsVisible()").ToBool());
    EXPECT_FALSE(Eval("q_Other.IsVisible()").ToBool());
    EXPECT_EQ(Eval("q_Other.AddRootItem(\"b\")").ToInteger(), 0);
    EXPECT_EQ(tools().GetTreeItemCount(), 2u);
    // Dropping the last reference closes the window and takes its row out of the totals: two
    // windows with one row each become one window with one row.
    Run("q_Other = null; collectgarbage()");
    EXPECT_EQ(tools().GetOpenTreeWindowCount(), 1u);
    EXPECT_EQ(tools().GetTreeItemCount(), 1u);
}

TEST_F(ScriptApiTreeWindowTest, IndicesThatNameNothingAreRefusedWithAWarning)
{
    Run("q_Tree <- ::CSquirrelTreeWindow(\"objects\"); q_Tree.AddRootItem(\"a\"); q_Tree.AddSubItem(\"b\", 0);"
        "q_Tree.RemoveItem(1)");
    CRecordingMessageSink sink;
    struct SCase
    {
        const char* call;
        const char* answer;
        const char* warning; // "" for none
    };
    const SCase cases[] = {
        {"q_Tree.AddSubItem(\"x\", 1)", "-1", "CSquirrelTreeWindow.AddSubItem: no item 1"},
        {"q_Tree.AddSubItem(\"x\", -5)", "-1", "CSquirrelTreeWindow.AddSubItem: no item -5"},
        {"q_Tree.SetCaption(\"x\", 1) == null", "true", "CSquirrelTreeWindow.SetCaption: no item 1"},
        {"q_Tree.RemoveItem(1) == null", "true", "CSquirrelTreeWindow.RemoveItem: no item 1"},
        {"q_Tree.RemoveItem(99) == null", "true", "CSquirrelTreeWindow.RemoveItem: no item 99"},
        {"q_Tree.IsItemOpen(1)", "false", ""},
        {"q_Tree.IsItemOpen(-1)", "false", ""},
    };
    for (const SCase& c : cases)
    {
        // Lines left by an earlier case would break the check that IsItemOpen stays silent.
        sink.lines.clear();
        // Answers are compared as text so that integers and booleans fit one table. The calls that
        // return nothing are compared with null in the script and so answer "true".
        EXPECT_EQ(std::string(Eval(c.call).ToStringConverted().GetText()), c.answer) << c.call;
        if (*c.warning)
            EXPECT_EQ(sink.Count(c.warning), 1u) << c.call;
        else
            EXPECT_TRUE(sink.lines.empty()) << c.call;
    }
    EXPECT_EQ(LastWindow()->GetItemCount(), 1u);
    EXPECT_EQ(LastWindow()->GetCaption(0), String("a"));
    // Without an instance the methods refuse like every bound member.
    EXPECT_EQ(ErrorOf("::CSquirrelTreeWindow.AddRootItem(\"a\")"), "Invalid Instance Type");
    EXPECT_EQ(ErrorOf("::CSquirrelTreeWindow.IsVisible()"), "Invalid Instance Type");
    EXPECT_EQ(m_api.GetPlaceholderCalls(), 0u);
}
}
