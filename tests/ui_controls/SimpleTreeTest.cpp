// The simple tree and the tree control: shared ids and missing parents,
// closed parents' children neither measured, drawn nor hit, expanders
// (also of childless items) telling observers, removal of a selected
// ancestor, the press zones, and the tree control's relays, size and
// disabled state.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/ControlDraw.h"
#include "ui/controls/UIControlSimpleTree.h"
#include "ui/controls/UIControlTree.h"

namespace
{
// Logs "value", "key K" and "open ID FLAG", each with whether the control
// told was the one expected.
class CTreeEvents : public CUIItemObserver
{
public:
    void OnValueChanged(const Ptr<CUIControl>& control) override { Add(control, "value"); }
    void OnKey(const Ptr<CUIControl>& control, int32_t key, bool down) override
    {
        // The key number is logged but not whether it went down or up, so a relayed press and
        // release of one key would give two equal entries.
        Add(control, "key " + std::to_string(key));
    }
    void OnItemOpenChanged(const Ptr<CUIControl>& control, int32_t itemId, bool open) override
    {
        Add(control, "open " + std::to_string(itemId) + (open ? " 1" : " 0"));
    }
    void Add(const Ptr<CUIControl>& control, const std::string& entry)
    {
        // The sender is compared by pointer. An event told with the wrong control gets the prefix
        // "other ", so an exact comparison of the log checks the sender as well as the kind and
        // order of events.
        log.push_back((control.Get() == expected ? "" : "other ") + entry);
    }
    // Set this before the first event: while it is null, an event from a real control is logged as
    // "other".
    CUIControl* expected = nullptr;
    std::vector<std::string> log;
};
} // namespace

class SimpleTreeTest : public ControlTest
{
protected:
    SimpleTreeTest()
    {
        tree = Add(Ptr<CUIControlSimpleTree>(new CUIControlSimpleTree()));
        tree->AddObserver(&events);
        events.expected = tree.Get();
        // Character width and line height are read once from the tree's skin font; the point
        // helpers and the expected sizes below rest on them.
        ch = CUIFormsManager::GetUICharWidth(tree->GetSkinFontName());
        lh = CUIFormsManager::GetUILineHeight(tree->GetSkinFontName());
    }
    // The tree holds the address of a fixture member. The events member is declared after the tree
    // and so destroyed before it, which is why the observer is taken off here first.
    ~SimpleTreeTest() override { tree->RemoveObserver(&events); }
    int32_t NewItem(const char* text, int32_t parent = -1) { return tree->AddItem(String(text), parent); }
    // A point on row i: on the text, on the expander, or right of the text.
    Vec2 OnText(int i) { return Vec2(Item(i).textLeft + 2.0f, RowY(i)); }
    // Measured leftwards from the item's own text start, so the point follows the item's indent.
    // Call Settle after adding or opening items, since the helpers read the rows and text
    // positions of the current layout.
    Vec2 OnExpander(int i) { return Vec2(Item(i).textLeft - tree->rowSpacing - 5.0f, RowY(i)); }
    Vec2 RightOf(int i)
    {
        // The text width is taken as character count times one character width. For "first" the
        // point lies 5 * ch plus the row spacing plus 5 right of the text start.
        return Vec2(Item(i).textLeft + ch * float(Item(i).text.Length()) + tree->rowSpacing + 5.0f, RowY(i));
    }
    // The middle of row i, with rows lh + rowSpacing apart: row 0 is half a row below the rows'
    // top. No item is looked up, so an index past the last row is fine and is used to press on
    // empty space.
    float RowY(int i) { return tree->GetRowsTop() + (lh + tree->rowSpacing) * (float(i) + 0.5f); }
    // The index must be below the visible row count, because the found item is dereferenced
    // without a check. It counts visible rows, not item ids.
    const CUIControlSimpleTree::CItem& Item(int i) { return *tree->FindItem(tree->GetVisibleRows()[uint32_t(i)]); }
    // Calls the handler directly with a point relative to the tree, without the input queue or a
    // frame in between.
    bool Press(Vec2 at) { return tree->OnMouseButton(at, true); }
    // Expander boxes: the outlines drawn inside the tree.
    size_t Boxes()
    {
        size_t n = 0;
        const Vec2 from = tree->GetScreenPosition(), to = from + tree->GetScreenSize();
        // The comparison adds 0 or 1 per outline. The rectangles are in screen coordinates and
        // come from the last drawn frame, so settle before counting after a change.
        for (const SUIRectDraw& r : Draws().Outlines(TestSkinColor("Primary")))
            n += r.min.x >= from.x && r.min.y >= from.y && r.max.x <= to.x && r.max.y <= to.y;
        return n;
    }

    Ptr<CUIControlSimpleTree> tree;
    CTreeEvents events;
    float ch = 0.0f, lh = 0.0f;
};

TEST_F(SimpleTreeTest, IdsParentsAndDepths)
{
    const int32_t a = NewItem("a");
    // This tree is not added to the fixture's window, so it also shows that items can be created
    // in a tree that stands alone.
    Ptr<CUIControlSimpleTree> other(new CUIControlSimpleTree());
    const int32_t b = other->AddItem(String("b"), -1);
    EXPECT_EQ(b, a + 1) << "one counter for every tree";
    const int32_t orphan = NewItem("orphan", 424242);
    EXPECT_EQ(tree->GetItemDepth(orphan), 0) << "a missing parent makes a top-level item";
    const int32_t child = NewItem("child", a);
    EXPECT_EQ(tree->GetItemDepth(child), 1);
    // An unknown id gives -1, which keeps it apart from a top-level item's depth of 0.
    EXPECT_EQ(tree->GetItemDepth(424242), -1);
    EXPECT_FALSE(tree->IsItemOpen(a));
    EXPECT_FALSE(tree->IsItemOpen(424242));
    EXPECT_EQ(tree->GetValueInt(), -1);
}

TEST_F(SimpleTreeTest, ClosedChildrenAreNotMeasuredDrawnOrHitUntilOpened)
{
    const int32_t root = NewItem("root");
    NewItem("a much longer child text", root);
    Settle();
    ASSERT_EQ(tree->GetVisibleRows().Count(), 1u);
    EXPECT_FLOAT_EQ(tree->GetPreferredSize().x, ch * 5.0f + 12.0f) << "root: 4 + 0 + 1 characters";
    EXPECT_FLOAT_EQ(tree->GetPreferredSize().y, lh + 6.0f + 12.0f);
    EXPECT_EQ(Boxes(), 1u) << "the root's box only";
    // Row 1 is where the child would be if the root were open. The press is still consumed, but it
    // must not select the child.
    EXPECT_TRUE(Press(Vec2(OnText(0).x, RowY(1))));
    EXPECT_EQ(tree->GetValueInt(), -1) << "no hidden row below";

    events.log.clear();
    // The open flag and its notification follow at once from the press, while the row list and the
    // preferred size are compared after the next Settle.
    Press(OnExpander(0));
    EXPECT_TRUE(tree->IsItemOpen(root));
    EXPECT_EQ(events.log, (std::vector<std::string>{"open " + std::to_string(root) + " 1"}));
    EXPECT_EQ(tree->GetValueInt(), -1) << "the expander keeps the selection";
    Settle();
    EXPECT_EQ(tree->GetVisibleRows().Count(), 2u);
    // The child's text has 24 characters, its depth of 1 adds 2, and the same 1 as for the root
    // makes 27. The wider child now sets the width that the root alone set before.
    EXPECT_FLOAT_EQ(tree->GetPreferredSize().x, ch * 27.0f + 12.0f);
}

TEST_F(SimpleTreeTest, ChildlessExpandersToggleWithoutABox)
{
    const int32_t leaf = NewItem("leaf");
    Settle();
    // The expander zone works whether or not a box is drawn there: the leaf's flag flips and
    // observers hear of it, yet the next frame has no outline.
    Press(OnExpander(0));
    EXPECT_TRUE(tree->IsItemOpen(leaf));
    EXPECT_EQ(events.log, (std::vector<std::string>{"open " + std::to_string(leaf) + " 1"}));
    Settle();
    EXPECT_EQ(Boxes(), 0u);
}

TEST_F(SimpleTreeTest, PressZones)
{
    NewItem("first");
    NewItem("second");
    Settle();
    const float row = lh + tree->rowSpacing;
    struct SCase
    {
        const char* name;
        Vec2 at;
        int32_t selects; // visible row index, -1 none
    };
    // The two cases above the first row pin how a height becomes an index: -0.9 rows still means
    // row 0, as cutting towards zero gives, while -1.5 rows means no row. Rounding down instead
    // would break the first of them.
    const SCase cases[] = {
        {"on the first text", OnText(0), 0},
        {"on the second text", OnText(1), 1},
        {"less than a row above the first", Vec2(OnText(0).x, tree->GetRowsTop() - row * 0.9f), 0},
        {"more than a row above", Vec2(OnText(0).x, tree->GetRowsTop() - row * 1.5f), -1},
        {"below the last", Vec2(OnText(0).x, RowY(2)), -1},
        {"right of the text", RightOf(0), -1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The second row is selected before each case, so a case expecting -1 proves that the
        // press clears a selection, not merely that none was made.
        tree->SetValueFromInt(tree->GetVisibleRows()[1]);
        Press(c.at);
        EXPECT_EQ(tree->GetValueInt(), c.selects == -1 ? -1 : tree->GetVisibleRows()[uint32_t(c.selects)]);
    }
    // The last case cleared the selection, so it is set again before checking that the expander
    // leaves it alone.
    tree->SetValueFromInt(tree->GetVisibleRows()[1]);
    events.log.clear();
    Press(OnExpander(0));
    EXPECT_EQ(tree->GetValueInt(), tree->GetVisibleRows()[1]) << "an expander press keeps the selection";
    tree->SetDisabled(true);
    Press(OnText(0));
    EXPECT_EQ(tree->GetValueInt(), tree->GetVisibleRows()[1]) << "disabled";
    tree->SetDisabled(false);

    // Through the frame driver.
    Settle();
    // The second row is still selected here, so ending on the first row shows that the queued
    // click reached the tree.
    QueueClick(At(Ptr<CUIItem>(tree.Get()), OnText(0)));
    Settle();
    EXPECT_EQ(tree->GetValueInt(), tree->GetVisibleRows()[0]);
}

TEST_F(SimpleTreeTest, RemovingASelectedAncestorNotifiesOnce)
{
    const int32_t a = NewItem("a");
    const int32_t b = NewItem("b", a);
    const int32_t c = NewItem("c", b);
    const int32_t keep = NewItem("keep", a);
    // The selected item is a grandchild of a, below b. Removing b must take c along and clear the
    // selection, with a single notification.
    tree->SetValueFromInt(c);
    events.log.clear();
    tree->RemoveItem(b, false);
    EXPECT_EQ(tree->GetValueInt(), -1);
    EXPECT_EQ(events.log, (std::vector<std::string>{"value"}));
    EXPECT_EQ(tree->FindItem(c), nullptr);
    EXPECT_EQ(tree->FindItem(a)->children.Count(), 2u) << "without detach the id stays in the parent";
    // With detach the id leaves the parent's list: it held b and keep, and now holds just the id
    // of b, whose item is already gone.
    tree->RemoveItem(keep, true);
    EXPECT_EQ(tree->FindItem(a)->children.Count(), 1u);
    // The child list of a still names the removed b, so the removal has to cope with an id that no
    // longer finds an item.
    tree->RemoveItem(a, true);
    EXPECT_EQ(events.log.size(), 1u) << "no selection, no notification";
    tree->InvalidateLayout();
    Settle();
    EXPECT_TRUE(tree->GetVisibleRows().Empty());
}

class TreeControlTest : public ControlTest
{
protected:
    TreeControlTest()
    {
        control = Add(Ptr<CUIControlTree>(new CUIControlTree()));
        control->AddObserver(&outer);
        outer.expected = control.Get();
        control->GetTree()->AddObserver(&inner);
        // Each log expects its own sender. If the control passed the inner tree's events on
        // without putting itself in as sender, the outer log would read "other value".
        inner.expected = control->GetTree().Get();
    }
    ~TreeControlTest() override
    {
        control->RemoveObserver(&outer);
        control->GetTree()->RemoveObserver(&inner);
    }
    Ptr<CUIControlTree> control;
    CTreeEvents outer, inner;
};

TEST_F(TreeControlTest, RelaysSelectionKeysAndOpenChangesAsItself)
{
    EXPECT_EQ(control->GetValueInt(), -1);
    const Ptr<CUIControlSimpleTree>& tree = control->GetTree();
    const int32_t root = tree->AddItem(String("root"), -1);
    tree->AddItem(String("child"), root);
    Settle();
    const float lh = CUIFormsManager::GetUILineHeight(tree->GetSkinFontName());
    // The middle of the first row, by the same formula as RowY in the fixture above.
    const float y = tree->GetRowsTop() + (lh + tree->rowSpacing) * 0.5f;
    const float textLeft = tree->FindItem(root)->textLeft;
    QueueClick(At(Ptr<CUIItem>(tree.Get()), Vec2(textLeft + 2.0f, y)));
    Settle();
    EXPECT_EQ(inner.log, (std::vector<std::string>{"value"}));
    EXPECT_EQ(outer.log, (std::vector<std::string>{"value"}));
    EXPECT_EQ(control->GetValueInt(), root);
    EXPECT_EQ(tree->GetValueInt(), root);

    outer.log.clear();
    QueueClick(At(Ptr<CUIItem>(tree.Get()), Vec2(textLeft - tree->rowSpacing - 5.0f, y)));
    Settle();
    // The key goes to the inner tree directly, and the outer log shows that the control passes it
    // on after the open event.
    tree->OnKey(32, true);
    EXPECT_EQ(outer.log, (std::vector<std::string>{"open " + std::to_string(root) + " 1", "key 32"}));
    EXPECT_TRUE(tree->IsItemOpen(root));
}

TEST_F(TreeControlTest, SizeAndDisabledState)
{
    Settle();
    const String font = control->GetSkinFontName();
    EXPECT_EQ(control->GetMinimumSize(),
              Vec2(16.0f * CUIFormsManager::GetUICharWidth(font), 4.0f * CUIFormsManager::GetUILineHeight(font)));
    // The tree is still empty here, so the preferred size must not fall below the minimum even
    // without rows.
    EXPECT_GE(control->GetPreferredSize().x, control->GetMinimumSize().x);
    EXPECT_GE(control->GetPreferredSize().y, control->GetMinimumSize().y);

    const Ptr<CUIControlSimpleTree>& tree = control->GetTree();
    const int32_t item = tree->AddItem(String("x"), -1);
    // The item is selected before the control is disabled, so that the disabled frame has a
    // selection to draw.
    control->SetValueFromInt(item);
    control->SetDisabled(true);
    EXPECT_TRUE(tree->IsDisabled());
    Settle();
    EXPECT_FALSE(Draws().FilledRects(WithAlpha(TestSkinColor("Cursor"), 0x40)).empty())
        << "the disabled selection colour";
    // Without this flag the test would pass when the text is not drawn at all, since the loop
    // would then compare no colour.
    bool drawn = false;
    for (const SUIText& text : Texts())
        if (text.text == "x")
        {
            drawn = true;
            EXPECT_EQ(text.colour, TestSkinColor("PrimaryRO"));
        }
    EXPECT_TRUE(drawn);
}
