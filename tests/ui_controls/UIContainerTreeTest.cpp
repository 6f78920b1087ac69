// The tree container: the row model (ids, parents, a used id refused,
// removal, re-parenting and the refused cycle), the layout pass (lines,
// hidden and closed rows, spans, the header, second texts), sorting and
// header clicks, selection by focus, the expander zone and the double click.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/controls/UIContainerTree.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"

namespace
{
// Turns each observer call into one string, in call order, so a test compares a whole sequence and
// not just a final state. Clear `log` after the setup steps, or their entries mix with those under
// test.
class CTreeLog : public CUIContainerTreeObserver
{
public:
    void OnSelectionChanged(const Ptr<CUIContainerTree>& tree, int32_t row) override
    {
        log.push_back("select " + std::to_string(row));
    }
    void OnRowActivated(const Ptr<CUIContainerTree>& tree, int32_t row) override
    {
        log.push_back("activate " + std::to_string(row));
    }
    void OnRowClicked(const Ptr<CUIContainerTree>& tree, int32_t row, bool down) override
    {
        log.push_back("click " + std::to_string(row) + (down ? " down" : " up"));
    }
    std::vector<std::string> log;
};

// Orders rows by their user value.
class CByUserValue : public IUITreeRowComparator
{
public:
    // Keeps a reference, so the tree has to outlive the comparator.
    explicit CByUserValue(CUIContainerTree& owner) : tree(owner) {}
    bool Ascending(int32_t a, int32_t b, int32_t column) override
    {
        return tree.GetRowUserValue(a) < tree.GetRowUserValue(b);
    }
    // Swaps the arguments instead of negating the result. With equal user values both directions
    // then answer false, where a negated "less than" would claim that each row comes before the
    // other.
    bool Descending(int32_t a, int32_t b, int32_t column) override { return Ascending(b, a, column); }
    CUIContainerTree& tree;
};
} // namespace

class TreeTest : public ControlTest
{
protected:
    TreeTest()
    {
        tree = Add(Ptr<CUIContainerTree>(new CUIContainerTree(2.0f)));
        // The tree gets the address of a fixture member, so each test reads its notifications
        // through `log.log`.
        tree->SetObserver(&log);
    }
    int32_t NewRow(const char* text, int32_t parent = -1) { return tree->AddRow(UniString(text), parent); }
    // Reads what the label control shows, indent included, while GetRowText gives the row's own
    // text. A row with no cell in column 0 gives "-". The cast is not checked, so column 0 has to
    // hold a label.
    std::string LabelText(int32_t row)
    {
        const Ptr<CUIItem> label = tree->GetCell(row, 0);
        return label ? Narrow(dynamic_cast<CUIControlLabel*>(label.Get())->GetValueText()) : std::string("-");
    }
    // The texts of the rows on the display lines, in line order.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        // Display lines count up from 0 without gaps, and GetRowAtLine answers -1 past the last
        // one, which ends the walk.
        for (int32_t line = 0; tree->GetRowAtLine(line) != -1; ++line)
            out.push_back(Narrow(tree->GetRowText(tree->GetRowAtLine(line))));
        return out;
    }

    Ptr<CUIContainerTree> tree;
    CTreeLog log;
};

TEST_F(TreeTest, RowsTakeIdsParentsAndIndentsAndAUsedIdIsRefused)
{
    const int32_t a = NewRow("a");
    const int32_t b = NewRow("b", a);
    const int32_t orphan = NewRow("orphan", 123);
    // Ids come from a rising counter, so two rows added one after the other get neighbouring ids.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(tree->GetChildren(a).Count(), 1u);
    EXPECT_EQ(tree->FindRowRecord(b)->depth, 1);
    EXPECT_EQ(tree->FindRowRecord(orphan)->parent, -1) << "a missing parent makes a top-level row";
    EXPECT_EQ(tree->GetRootRows().Count(), 2u);

    Ptr<CUIContainerTree> other(new CUIContainerTree(0.0f));
    EXPECT_GT(other->AddRow(UniString("x"), -1), orphan) << "one counter for every tree";
    // The last argument asks for a certain id. b already has it, so the call gives -1 instead of
    // an id.
    EXPECT_EQ(tree->AddRow(UniString("taken"), -1, 0, false, 0, b), -1);
    EXPECT_EQ(Narrow(tree->GetRowText(b)), "b") << "the row with that id stays";
    // a, b and orphan: the refused row left nothing behind, and "x" went into the other tree.
    EXPECT_EQ(tree->GetRows().Count(), 3u);
    EXPECT_EQ(tree->AddRow(UniString("chosen"), a, 0, false, 0, 5), 5);
    EXPECT_EQ(tree->GetChildren(a).Count(), 2u);

    tree->SetRowOpen(a, true);
    Settle();
    // The label has two leading spaces at depth 0 and two more for each level, so a shows 2 and b,
    // at depth 1, shows 4. b's label can be read here because its parent was opened before the
    // layout ran.
    EXPECT_EQ(LabelText(a), "  a");
    EXPECT_EQ(LabelText(b), "    b");
}

TEST_F(TreeTest, RemovalTakesDescendantsAndClearsTheSelection)
{
    const int32_t a = NewRow("a");
    const int32_t b = NewRow("b", a);
    const int32_t c = NewRow("c", b);
    const int32_t d = NewRow("d");
    tree->SelectRow(c, false);
    // Drops whatever selecting c logged, so the emptiness check below speaks for the removal
    // alone.
    log.log.clear();
    // The selected row is c, a child of the removed b. The selection therefore has to be cleared
    // for a descendant too, not just for the row named in the call.
    tree->RemoveRow(b);
    EXPECT_EQ(tree->FindRowRecord(c), nullptr);
    EXPECT_EQ(tree->GetChildren(a).Count(), 0u);
    EXPECT_EQ(tree->GetSelectedRow(), -1);
    EXPECT_TRUE(log.log.empty()) << "a removed selection is cleared silently";

    tree->SelectRow(d, false);
    tree->ClearRows();
    EXPECT_EQ(tree->GetRows().Count(), 0u);
    EXPECT_TRUE(tree->GetRootRows().Empty());
    // ClearRows does report the lost selection, as row -1, unlike RemoveRow above.
    EXPECT_EQ(log.log, (std::vector<std::string>{"select " + std::to_string(d), "select -1"}));
    // Runs the layout on a tree that has just lost all its rows.
    Settle();
}

TEST_F(TreeTest, SetParentMovesSubtreesAndRefusesCycles)
{
    struct SCase
    {
        const char* name;
        int from;      // row index (0 a, 1 b under a, 2 c under b, 3 d)
        int to;        // row index, or -1
        int bDepth;    // b's depth after
        int cDepth;
        size_t roots;
    };
    // Each case starts from a > b > c with d beside a, which is two roots. Moving b to d gives b
    // depth 1 and c depth 2, still with roots a and d. Moving b to the roots lifts c along with it
    // to depth 1 and makes three roots. The two refused moves keep the starting values of 1, 2 and
    // 2.
    const SCase cases[] = {
        {"b to d", 1, 3, 1, 2, 2},
        {"b to the roots", 1, -1, 0, 1, 3},
        {"a under its grandchild", 0, 2, 1, 2, 2},
        {"a under itself", 0, 0, 1, 2, 2},
        {"c to the roots", 2, -1, 1, 0, 3},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // SetParent changes the tree, so every case builds the four rows afresh. Their ids differ
        // from case to case, which is why the table holds indexes.
        tree->ClearRows();
        int32_t ids[4];
        ids[0] = NewRow("a");
        ids[1] = NewRow("b", ids[0]);
        ids[2] = NewRow("c", ids[1]);
        ids[3] = NewRow("d");
        // -1 means "no parent" and is passed on as it is; any other value is an index into `ids`.
        tree->SetParent(ids[k.from], k.to == -1 ? -1 : ids[k.to]);
        EXPECT_EQ(tree->FindRowRecord(ids[1])->depth, k.bDepth);
        EXPECT_EQ(tree->FindRowRecord(ids[2])->depth, k.cDepth);
        EXPECT_EQ(CUIContainerTree::IndentLength(*tree->FindRowRecord(ids[2])), 2 * k.cDepth);
        EXPECT_EQ(tree->GetRootRows().Count(), k.roots);
        // Sends the tree through a layout after the move, with c open although it has no children.
        tree->SetRowOpen(ids[2], true);
        Settle();
    }
}

TEST_F(TreeTest, ASecondTextWidensItsRowsLabelWhetherSetBeforeOrAfterTheLayout)
{
    const int32_t plain = NewRow("same");
    const int32_t early = NewRow("same");
    tree->SetRowSecondText(early, UniString(" (second)"));
    const int32_t late = NewRow("same");
    Settle();
    // Dereferences the label cell unchecked, so call it only after Settle has laid the row out.
    auto width = [&](int32_t row) { return tree->GetCell(row, 0)->GetPreferredSize().x; };
    EXPECT_GT(width(early), width(plain));
    EXPECT_EQ(width(late), width(plain)) << "a row without a second text shows none";
    tree->SetRowSecondText(late, UniString(" (second)"));
    Settle();
    EXPECT_EQ(width(late), width(early));
    // An empty second text takes the earlier one away, and the label shrinks back to the plain
    // width.
    tree->SetRowSecondText(early, UniString());
    Settle();
    EXPECT_EQ(width(early), width(plain));
}

TEST_F(TreeTest, LayoutPlacesShownRowsOnLines)
{
    const int32_t a = NewRow("a");
    const int32_t a1 = NewRow("a1", a);
    const int32_t a2 = NewRow("a2", a);
    const int32_t hidden = NewRow("hidden");
    // Its parent is opened below, so only the parent's hidden state keeps this row off the lines.
    NewRow("under hidden", hidden);
    const int32_t b = NewRow("b");
    const int32_t closedChild = NewRow("b1", b);
    Ptr<CPlainControl> cell(new CPlainControl(CONTROL_VALUE_INT));
    ASSERT_TRUE(tree->SetCell(a1, 2, Ptr<CUIItem>(cell.Get()), -1));
    // No row has this id, so the cell is refused.
    EXPECT_FALSE(tree->SetCell(999999, 1, Ptr<CUIItem>(cell.Get()), -1));
    tree->SetRowOpen(a, true);
    tree->SetRowOpen(hidden, true);
    tree->SetRowVisible(hidden, false, false);
    Settle();
    // "b" is shown but never opened, so "b1" is missing, while the hidden row takes its open
    // subtree with it.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "a1", "a2", "b"}));
    EXPECT_EQ(tree->GetRowLine(closedChild), -1);
    EXPECT_EQ(tree->GetRowLine(hidden), -1);
    EXPECT_EQ(tree->GetRowLine(424242), -1);
    const auto* wide = tree->FindCell(tree->GetCell(a2, 0));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->columnSpan, 2) << "a row without cells spans the label column and the one cell column";
    const auto* labelCell = tree->FindCell(tree->GetCell(a1, 0));
    // a1 has a cell of its own, so its label keeps to one column.
    EXPECT_EQ(labelCell->columnSpan, 1);
    EXPECT_EQ(tree->FindCell(Ptr<CUIItem>(cell.Get()))->column, 2);
    // Without a header the grid row equals the display line: a is on 0 and a1 on 1.
    EXPECT_EQ(tree->FindCell(Ptr<CUIItem>(cell.Get()))->row, 1);

    tree->SetColumnTitle(0, UniString("Name"), true, true);
    tree->SetShowHeader(true);
    Settle();
    EXPECT_EQ(tree->FindCell(tree->GetCell(a, 0))->row, 1) << "the header takes grid row 0";
    ASSERT_TRUE(tree->GetHeaderButton(0));
    EXPECT_EQ(tree->FindCell(Ptr<CUIItem>(tree->GetHeaderButton(0).Get()))->row, 0);
}

TEST_F(TreeTest, SortingAndHeaderClicks)
{
    const int32_t c = NewRow("Cherry");
    const int32_t a = NewRow("apple");
    const int32_t b = NewRow("Banana");
    // The values order the rows Cherry 1, Banana 2, apple 3, which differs from both the order of
    // adding and the ascending text order.
    tree->SetRowUserValue(c, 1);
    tree->SetRowUserValue(a, 3);
    tree->SetRowUserValue(b, 2);
    tree->SetSort(1, 1);
    Settle();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Cherry", "apple", "Banana"})) << "only column 0 sorts";
    tree->SetSort(0, 1);
    Settle();
    // A comparison by character code would put the capitals first and give Banana, Cherry, apple.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"apple", "Banana", "Cherry"})) << "case ignored";
    tree->SetSort(0, -1);
    Settle();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Cherry", "Banana", "apple"}));

    tree->SetColumnTitle(1, UniString("Value"), false, true);
    tree->SetShowHeader(true);
    Settle();
    const Ptr<CUIControlButton> header = tree->GetHeaderButton(1);
    ASSERT_TRUE(header);
    header->Press();
    Settle();
    // Column 0 is still the one set by the last SetSort call.
    EXPECT_EQ(tree->GetSortColumn(), 0) << "no comparator: header presses do nothing";

    CByUserValue byValue(*tree);
    tree->SetComparator(&byValue);
    header->Press();
    Settle();
    // The lines below match the earlier descending text sort, so this check is what shows that the
    // press changed the sort column. A first press on a new column sorts ascending, here by user
    // values 1, 2, 3.
    EXPECT_EQ(tree->GetSortColumn(), 1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Cherry", "Banana", "apple"}));
    header->Press();
    Settle();
    EXPECT_EQ(tree->GetSortDirection(), -1);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"apple", "Banana", "Cherry"}));
    header->Press();
    Settle();
    EXPECT_EQ(tree->GetSortDirection(), 1) << "twice returns to ascending";
    // The comparator is a local and the tree belongs to the fixture, so the pointer is taken back
    // before the comparator goes out of scope.
    tree->SetComparator(nullptr);
}

TEST_F(TreeTest, FocusSelectsExpanderTogglesDoubleClickActivates)
{
    const int32_t a = NewRow("a");
    const int32_t a1 = NewRow("a1", a);
    const int32_t leaf = NewRow("leaf");
    Ptr<CPlainControl> cell(new CPlainControl(CONTROL_VALUE_INT));
    tree->SetCell(leaf, 1, Ptr<CUIItem>(cell.Get()), -1);
    Settle();
    // Focus goes to the cell in column 1, not to the label.
    cell->GrabFocus();
    EXPECT_EQ(tree->GetSelectedRow(), leaf) << "any cell of a row selects it";

    const float w = CUIFormsManager::GetUICharWidth(tree->GetSkinFontName());
    const Ptr<CUIItem> labelA = tree->GetCell(a, 0);
    const Ptr<CUIItem> labelLeaf = tree->GetCell(leaf, 0);
    const float half = labelA->GetScreenSize().y / 2.0f;
    struct SCase
    {
        const char* name;
        Ptr<CUIItem> label;
        float x;
        bool opens;
    };
    // The x values are measured in character widths of the skin's font. One width falls inside the
    // zone, while -1 and two widths plus 2 fall on either side of it.
    const SCase cases[] = {
        {"left of the zone", labelA, w * 0.0f - 1.0f, false},
        {"in the zone", labelA, w * 1.0f, true},
        {"right of the zone", labelA, w * 2.0f + 2.0f, false},
        {"a row without children", labelLeaf, w * 1.0f, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A press toggles, so a is closed again before each case; otherwise the open state of one
        // case would carry into the next.
        tree->SetRowOpen(a, false);
        Settle();
        tree->OnMouseButton(Ptr<CUIControl>(dynamic_cast<CUIControlLabel*>(c.label.Get())), Vec2(c.x, half), true);
        EXPECT_EQ(tree->IsRowOpen(a), c.opens);
    }
    // Through the frame driver: a press in a's expander zone.
    tree->SetRowOpen(a, false);
    Settle();
    // The same point as "in the zone", this time as queued input instead of a direct handler call.
    QueueClick(At(labelA, Vec2(w * 1.0f, half)));
    Settle();
    EXPECT_TRUE(tree->IsRowOpen(a));
    EXPECT_NE(tree->GetRowLine(a1), -1);

    tree->SelectRow(a, false);
    log.log.clear();
    const Ptr<CUIControl> labelControl(dynamic_cast<CUIControlLabel*>(labelA.Get()));
    QueueMove(At(labelA, Vec2(4.0f, half)));
    // OnKey gets no position, so a frame has to take in the queued move before the handler is
    // called.
    UIFrame();
    tree->OnKey(labelControl, 165, true);
    // Three label heights further down the pointer has left a's line. The same key on the same
    // label then activates nothing, so the log keeps its single entry.
    QueueMove(At(labelA, Vec2(4.0f, half + 3.0f * labelA->GetScreenSize().y)));
    UIFrame();
    tree->OnKey(labelControl, 165, true);
    EXPECT_EQ(log.log, (std::vector<std::string>{"activate " + std::to_string(a)}))
        << "only a double click on the selected row's line";
}
