// The script object tree window: its cells and window settings, items the
// scripts add, and the quick looks and item updates it asks of a fake
// q_World on a real VM.
#include "EditorKit.h"

#include "ui/editor/SquirrelTreeWindow.h"

#include <gtest/gtest.h>

namespace
{
class TreeWindowTest : public EditorTest
{
protected:
    TreeWindowTest()
    {
        Run("calls <- []\n"
            "function Joined() { local s = \"\"; foreach (i, c in calls) s += (i ? \", \" : \"\") + c; return s }\n"
            "q_World <- {\n"
            "  function QuickLookNone() { calls.append(\"none\") }\n"
            "  function QuickLookById(id) { calls.append(\"id \" + id) }\n"
            "  function QuickLookByTag(t) { calls.append(\"tag \" + t) }\n"
            "  function QuickLookByName(n) { calls.append(\"name \" + n) }\n"
            "  function QuickLook() { calls.append(\"all\") }\n"
            "  function QuickLookNear(x, y, z, r) { calls.append(\"near \" + x + \" \" + y + \" \" + z + \" \" + r) }\n"
            "  function QuickLookUpdate() { calls.append(\"update\") }\n"
            "}");
        // Three different coordinates, so that a swapped axis would show in the logged call.
        hooks.cameraPosition = [] { return Vec3(1.0f, 2.0f, 3.0f); };
        // The hook keeps a pointer to this fixture. The windows given it are locals of the tests,
        // so they are gone before the fixture is.
        hooks.itemOpenChanged = [this](int32_t item, bool open) {
            opened.push_back(std::to_string(item) + (open ? " open" : " closed"));
            // The model hears the user before the scripts update.
            EXPECT_EQ(EvalText("calls.len()"), "0");
        };
    }
    std::string Calls() { return EvalText("Joined()"); }

    CSquirrelTreeWindow::SHooks hooks;
    std::vector<std::string> opened;
};

TEST_F(TreeWindowTest, TheWindowHoldsTheFilterTheButtonsAndTheTree)
{
    CSquirrelTreeWindow window(String("objects"), hooks);
    const Ptr<CUIWindow>& frame = window.GetWindow();
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(String(frame->GetCaption()), String("objects"));
    EXPECT_EQ(frame->GetStyleFlags(), 127);
    EXPECT_EQ(frame->GetObserver(), &window);
    const auto* grid = static_cast<const CUIContainerGrid*>(frame->GetContent().Get());
    const auto* filter = grid->FindCell(Ptr<CUIItem>(window.GetFilterEdit().Get()));
    ASSERT_NE(filter, nullptr);
    // Packs both numbers into one check: with no negative values, the sum is 0 only when row and
    // column are both 0.
    EXPECT_EQ(filter->row * 10 + filter->column, 0);
    const char* captions[6] = {"by tag", "by id", "by name", "near camera", "get all", "clear"};
    const char* styles[6] = {"tag", "id", "name", "near", "all", "clear"};
    for (int i = 0; i < 6; ++i)
    {
        const auto* cell = grid->FindCell(Ptr<CUIItem>(window.GetButton(i).Get()));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->row, 0);
        // The filter takes column 0, so button i sits in column i + 1. One filter and six buttons
        // make the seven columns that the tree spans in the row below.
        EXPECT_EQ(cell->column, i + 1);
        EXPECT_EQ(window.GetButton(i)->GetValueString(), String(captions[i]));
        EXPECT_EQ(window.GetButton(i)->GetStyleName(), String(styles[i]));
    }
    const auto* tree = grid->FindCell(Ptr<CUIItem>(window.GetTree().Get()));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->row, 1);
    EXPECT_EQ(tree->columnSpan, 7);
}

TEST_F(TreeWindowTest, ItemsAndTheShownFlagFollowTheCalls)
{
    CSquirrelTreeWindow window(String("objects"), hooks);
    // The window starts out shown, so one Toggle hides it. Toggle runs first, and the visibility
    // is asked only if it returned true; the next line checks the hidden state in either case.
    EXPECT_FALSE(window.Toggle() && window.IsVisible());
    EXPECT_FALSE(window.IsVisible());
    const int32_t root = window.AddRootItem(String("q_Level"));
    EXPECT_TRUE(window.IsVisible()) << "a root item shows the window";
    const int32_t child = window.AddSubItem(String("Parts"), root);
    const int32_t leaf = window.AddSubItem(String("wall"), child);
    window.SetCaption(leaf, String("Walls"));
    const CUIControlSimpleTree& tree = *window.GetTree()->GetTree();
    EXPECT_EQ(tree.FindItem(leaf)->text, String("Walls"));
    EXPECT_EQ(tree.FindItem(leaf)->parent, child);
    // Adding items below a row does not open it.
    EXPECT_FALSE(window.IsItemOpen(root));
    // Removing an item takes its descendants along, so leaf goes with child while root stays.
    window.RemoveItem(child);
    EXPECT_EQ(tree.FindItem(child), nullptr);
    EXPECT_EQ(tree.FindItem(leaf), nullptr);
    EXPECT_NE(tree.FindItem(root), nullptr);
}

TEST_F(TreeWindowTest, QuickLooksAskTheScriptsWorldByStyleAndFilter)
{
    CSquirrelTreeWindow window(String("objects"), hooks);
    struct SCase
    {
        const char* style;
        const char* filter;
        const char* call;
    };
    // For near, the filter is the radius: an empty one gives 3, "-5" loses its sign and gives 5,
    // and "far", which is no number, gives 0. An empty style acts like clear whatever the filter
    // says, and an unknown style calls nothing.
    const SCase cases[] = {
        {"clear", "", "none"},
        {"", "x", "none"},
        {"id", "12", "id 12"},
        {"tag", "crate", "tag crate"},
        {"name", "", "name "},
        {"all", "7", "all"},
        {"near", "", "near 1 2 3 3"},
        {"near", "-5", "near 1 2 3 5"},
        {"near", "2.5", "near 1 2 3 2.5"},
        {"near", "far", "near 1 2 3 0"},
        // Compared over the style name's own length.
        {"ta", "a", "tag a"},
        {"other", "a", ""},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(std::string(test.style) + " / " + test.filter);
        // The script functions look calls up by name whenever they run, so assigning a new array
        // is enough to start each case empty.
        Run("calls = []");
        window.GetFilterEdit()->SetValueFromText(UniString(test.filter));
        window.QuickLook(String(test.style));
        EXPECT_EQ(Calls(), test.call);
    }
}

TEST_F(TreeWindowTest, APressedButtonAndAnOpenedItemReachTheScripts)
{
    CSquirrelTreeWindow window(String("objects"), hooks);
    window.GetFilterEdit()->SetValueFromText(UniString("12"));
    // The button runs its click at the bus's next dispatch.
    window.GetButton(1)->OnValueChanged();
    EXPECT_EQ(Calls(), "id 12");

    // Required, not just tidy: the itemOpenChanged hook expects calls to be empty when it runs,
    // and the "id 12" from the button would fail that check.
    Run("calls = []");
    const int32_t root = window.AddRootItem(String("q_Level"));
    window.AddSubItem(String("Parts"), root);
    // Reports the opening as the tree would. The hook must hear it first and the scripts'
    // QuickLookUpdate after it, which leaves exactly one "update".
    window.OnItemOpenChanged(Ptr<CUIControl>(window.GetTree().Get()), root, true);
    EXPECT_EQ(opened, (std::vector<std::string>{std::to_string(root) + " open"}));
    EXPECT_EQ(Calls(), "update");
}
} // namespace
