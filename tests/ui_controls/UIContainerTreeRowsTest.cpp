// The tree container's row operations: paths both ways, filling from paths
// (awkward separators included), opening and showing, scrolling to a row,
// ordering ids against a reference sort, clicks below the rows, and the
// expander boxes and lines it draws.
#include "ControlKit.h"

#include "ui/UIFormsManager.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIContainerTree.h"

#include <algorithm>
#include <random>

namespace
{
class CClicks : public CUIContainerTreeObserver
{
public:
    // Press and release are both recorded, without the direction, so one full click gives the same
    // row twice.
    void OnRowClicked(const Ptr<CUIContainerTree>& tree, int32_t row, bool down) override { rows.push_back(row); }
    std::vector<int32_t> rows;
};

// A cell as tall as asked.
class CTallControl : public CPlainControl
{
public:
    explicit CTallControl(float tall) : CPlainControl(CONTROL_VALUE_INT), height(tall) {}
    bool Measure() override
    {
        // The base item's measuring is called directly, past the plain control's own, and a false
        // result is passed on before the sizes are touched.
        if (!CUIItem::Measure())
            return false;
        // Minimum and preferred size are equal, so the layout has no reason to make the cell lower
        // than asked.
        m_preferredSize = m_minimumSize = Vec2(50, height);
        return true;
    }
    float height;
};

TDynArray<String> Names(std::initializer_list<const char*> names)
{
    TDynArray<String> out;
    for (const char* name : names)
        out.PushBack(String(name));
    return out;
}
} // namespace

class TreeRowsTest : public ControlTest
{
protected:
    TreeRowsTest()
    {
        tree = Add(Ptr<CUIContainerTree>(new CUIContainerTree(0.0f)));
        tree->SetObserver(&clicks);
    }
    int32_t NewRow(const char* text, int32_t parent = -1) { return tree->AddRow(UniString(text), parent); }
    std::string Path(int32_t row) { return Narrow(tree->GetRowPath(row)); }
    // The path is resolved below the given parent; -1 starts at the top-level rows.
    int32_t Find(const char* path, int32_t parent = -1) { return tree->FindRowByPath(UniString(path), parent); }

    Ptr<CUIContainerTree> tree;
    CClicks clicks;
};

TEST_F(TreeRowsTest, PathsBothWays)
{
    const int32_t a = NewRow("a");
    const int32_t b = NewRow("b", a);
    const int32_t c = NewRow("c", b);
    // A second top-level row with the same text makes the path "a" ambiguous on purpose.
    const int32_t secondA = NewRow("a");
    const int32_t x = NewRow("x", secondA);
    EXPECT_EQ(Path(c), "a/b/c");
    EXPECT_EQ(Path(a), "a");
    EXPECT_EQ(Path(987654), "");
    struct SCase
    {
        const char* path;
        int32_t parent;
        int32_t expected;
    };
    // "a/x" finds nothing although the second "a" has an "x": the search takes the first "a" and
    // doesn't go back. Starting from the second "a" finds it. Empty parts, from a leading or
    // trailing separator or an empty path, match no row here, and an unknown parent gives -1.
    const SCase cases[] = {
        {"a/b/c", -1, c}, {"a", -1, a}, {"b/c", a, c}, {"a/x", -1, -1}, {"", -1, -1},
        {"a/", -1, -1},   {"/a", -1, -1}, {"c", 987654, -1}, {"x", secondA, x},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(Find(k.path, k.parent), k.expected);
    }
}

TEST_F(TreeRowsTest, FillingFromPaths)
{
    struct SCase
    {
        const char* name;
        std::initializer_list<const char*> paths;
        const char* separator;
        bool leavesOnly;
        size_t rows, recorded;
        std::initializer_list<const char*> found;
    };
    // The row count is the number of distinct prefixes. In "back to an earlier folder" these are
    // a, a/b, a/b/x, a/c, a/c/y, a/b/z and a/b/w, so 7. Empty parts are rows too: "/a" makes an
    // empty row with "a" below it, and "a//b" makes three. The "::" case lists no path to find,
    // since row paths are joined with "/".
    const SCase cases[] = {
        {"every row recorded", {"p/g/e1", "p/g/e2"}, "/", false, 4, 4, {"p/g/e1", "p/g/e2", "p/g", "p"}},
        {"leaves only", {"p/g/e1", "p/g/e2"}, "/", true, 4, 2, {"p/g/e1"}},
        {"a repeated path", {"a/b", "a/b"}, "/", false, 2, 2, {"a/b"}},
        {"back to an earlier folder",
         {"a/b/x", "a/c/y", "a/b/z", "a/b/w"},
         "/",
         false,
         7,
         7,
         {"a/b/w", "a/b/z", "a/c/y", "a/b"}},
        {"leaves only, back to an earlier folder", {"a/b/x", "a/c/y", "a/b/z"}, "/", true, 6, 3, {"a/b/z"}},
        {"leading separator", {"/a"}, "/", false, 2, 2, {"/a"}},
        {"trailing separator", {"a/"}, "/", false, 2, 2, {"a/"}},
        {"doubled separator", {"a//b"}, "/", false, 3, 3, {"a//b"}},
        {"longer separator", {"a::b::c"}, "::", false, 3, 3, {}},
        {"empty path", {""}, "/", false, 1, 1, {""}},
    };
    for (const SCase& k : cases)
    {
        SCOPED_TRACE(k.name);
        // Rows and both maps start empty for each case, otherwise folders of the case before would
        // be reused and the counts would be too low.
        tree->ClearRows();
        TMap<int32_t, String> rowPaths;
        TMap<String, int32_t> pathRows;
        tree->AddPaths(Names(k.paths), String(k.separator), rowPaths, &pathRows, k.leavesOnly);
        EXPECT_EQ(tree->GetRows().Count(), k.rows);
        EXPECT_EQ(rowPaths.Count(), k.recorded);
        // Leaves-only limits the map from row to path. The map from path to row still gets the
        // folders, as they are needed to find an existing folder again.
        EXPECT_EQ(pathRows.Count(), k.rows);
        for (const char* path : k.found)
        {
            const auto* row = pathRows.Find(String(path));
            ASSERT_NE(row, nullptr) << path;
            // Joining also restores the empty parts, so "a/" and "/a" come back with their
            // separators in place.
            EXPECT_EQ(Narrow(tree->GetRowPath(row->value)), path) << "the rows' texts join back to the path";
        }
    }
    // The leaves of one folder share it, also when the paths come back to
    // it from another folder.
    tree->ClearRows();
    TMap<int32_t, String> rowPaths;
    // The second map is optional: with null the caller gets no paths to rows, but folders must
    // still be shared.
    tree->AddPaths(Names({"p/g/e1", "p/g/e2", "p/h/e3", "p/h/e4", "p/g/e5", "p/g/e6"}), String("/"), rowPaths, nullptr,
                   false);
    // e1, e2, e5 and e6: the last two arrive after a visit to p/h and must land in the first p/g,
    // not in a new folder of that name.
    EXPECT_EQ(tree->GetChildren(Find("p/g")).Count(), 4u);
    EXPECT_EQ(tree->GetChildren(Find("p/h")).Count(), 2u);
    EXPECT_NE(Find("p/h/e4"), -1);
    EXPECT_NE(Find("p/g/e6"), -1);

    // A very deep path walks without recursion.
    tree->ClearRows();
    std::string deep;
    for (int i = 0; i < 2000; ++i)
        deep += "d/";
    deep += "leaf";
    TMap<String, int32_t> pathRows;
    // 2000 folders and one leaf make 2001 rows. One nested call per level could exhaust the stack,
    // both here and when the rows are cleared.
    EXPECT_NE(tree->AddPath(String(deep.c_str()), String("/"), rowPaths, pathRows, true, true), -1);
    EXPECT_EQ(tree->GetRows().Count(), 2001u);
    tree->ClearRows();
}

TEST_F(TreeRowsTest, OpeningAndShowingPropagate)
{
    const int32_t a = NewRow("a");
    const int32_t b = NewRow("b", a);
    const int32_t c = NewRow("c", b);
    const int32_t d = NewRow("d", c);
    // The row opened is two levels down, so both a and b have to follow.
    tree->SetRowOpen(c, true);
    EXPECT_TRUE(tree->IsRowOpen(a) && tree->IsRowOpen(b)) << "opening opens every ancestor";
    tree->SetRowOpen(b, false);
    EXPECT_TRUE(tree->IsRowOpen(a)) << "closing leaves the parent open";
    EXPECT_TRUE(tree->IsRowOpen(c)) << "and the descendants";

    tree->SetRowVisible(d, false, false);
    tree->SetRowVisible(a, false, false);
    // The last argument asks for descendants as well. As c is still visible, the call changes
    // nothing: its hidden ancestor a and hidden child d stay as they are.
    tree->SetRowVisible(c, true, true);
    EXPECT_FALSE(tree->FindRowRecord(a)->visible) << "an already visible row does not propagate";
    EXPECT_FALSE(tree->FindRowRecord(d)->visible);
    // Hiding c first turns the next call into a real change, and that is what reaches d.
    tree->SetRowVisible(c, false, false);
    tree->SetRowVisible(c, true, true);
    EXPECT_TRUE(tree->FindRowRecord(d)->visible) << "showing with descendants";
    // Each row is hidden by itself, without descendants, so that showing d has the whole chain
    // above it to bring back.
    for (int32_t row : {a, b, c, d})
        tree->SetRowVisible(row, false, false);
    tree->SetRowVisible(d, true, false);
    EXPECT_TRUE(tree->FindRowRecord(a)->visible && tree->FindRowRecord(b)->visible && tree->FindRowRecord(c)->visible)
        << "showing shows every ancestor";
}

TEST_F(TreeRowsTest, EnsureRowVisibleOpensAndScrollsAtTheNextDraw)
{
    const int32_t top = NewRow("top");
    int32_t deepest = top;
    for (int i = 0; i < 3; ++i)
        deepest = NewRow(("level " + std::to_string(i)).c_str(), deepest);
    for (int i = 0; i < 40; ++i)
        NewRow(("filler " + std::to_string(i)).c_str());
    const int32_t last = NewRow("last", top);
    // More than 40 rows in a window 200 high must overflow, which gives the tree a vertical bar
    // and something to scroll.
    window->SetHeight(200.0f);
    Settle();
    ASSERT_TRUE(tree->IsVerticalBarShown());
    EXPECT_FALSE(tree->IsRowShown(deepest));

    tree->EnsureRowVisible(deepest);
    EXPECT_TRUE(tree->IsRowOpen(top)) << "the whole chain opens";
    // The rows just opened have no position yet, so the row is remembered and the scroll is done
    // at a later draw.
    EXPECT_EQ(tree->GetPendingScrollRow(), deepest) << "not laid out yet";
    Settle();
    EXPECT_EQ(tree->GetPendingScrollRow(), -1);
    EXPECT_TRUE(tree->IsRowShown(deepest));

    // A row far below scrolls so that its bottom meets the view's.
    const int32_t filler = Find("filler 39");
    tree->EnsureRowVisible(filler);
    // This row is a top-level one and already laid out, so the scroll happens within the call and
    // nothing is left pending.
    EXPECT_EQ(tree->GetPendingScrollRow(), -1);
    // The scroll position is a fraction of the scroll range. The row is the last one at this
    // point, so bringing its bottom into view ends close to 1.
    EXPECT_GT(tree->GetScrollPosition().y, 0.9f);
    EXPECT_TRUE(tree->IsRowShown(filler));
    EXPECT_FALSE(tree->IsRowShown(top));
    (void)last;

    // A row taller than the view keeps the scroll where it is.
    Ptr<CTallControl> tall(new CTallControl(1000.0f));
    const int32_t big = NewRow("big");
    tree->SetCell(big, 1, Ptr<CUIItem>(tall.Get()), -1);
    Settle();
    // The view's top inside the tall row, which sticks out on both sides.
    tree->SetScrollPosition(Vec2(0.0f, 0.98f));
    const float before = tree->GetScrollPosition().y;
    tree->EnsureRowVisible(big);
    // With the row sticking out above and below, no scroll could show it whole, and aligning
    // either edge would only make the view jump.
    EXPECT_FLOAT_EQ(tree->GetScrollPosition().y, before);

    // A row still not laid out at the next draw is not scrolled to.
    const int32_t hidden = NewRow("hidden");
    tree->SetRowVisible(hidden, false, false);
    tree->EnsureRowVisible(hidden);
    Settle();
    // The request is dropped after one try. Kept on, it would scroll the view unexpectedly if the
    // row were shown much later.
    EXPECT_EQ(tree->GetPendingScrollRow(), -1);
    EXPECT_FALSE(tree->IsRowShown(hidden));
}

TEST_F(TreeRowsTest, SortRowIdsMatchesAReferenceSortOnDistinctKeys)
{
    std::vector<int32_t> ids;
    // A fixed seed gives the same random numbers on each run with the same library, so a failure
    // can be repeated.
    std::mt19937 random(7);
    // The running number at the end makes the texts distinct even if two random parts are equal.
    // With distinct keys there is one right order, so the comparison doesn't depend on how ties
    // are sorted.
    for (int i = 0; i < 300; ++i)
        ids.push_back(NewRow(("k" + std::to_string(random() % 100000) + "_" + std::to_string(i)).c_str()));
    for (int32_t direction : {1, -1})
    {
        SCOPED_TRACE(direction);
        std::vector<int32_t> sorted = ids;
        std::shuffle(sorted.begin(), sorted.end(), random);
        std::vector<int32_t> reference = sorted;
        // The ids are sorted in place between two pointers, the end not included. The order
        // compares the texts of column 0, ascending for 1 and descending for -1.
        CUIContainerTree::SortRowIds(sorted.data(), sorted.data() + sorted.size(),
                                     CUIContainerTree::CRowOrder{tree.Get(), 0, direction});
        std::sort(reference.begin(), reference.end(), [&](int32_t a, int32_t b) {
            const std::string x = Narrow(tree->GetRowText(a)), y = Narrow(tree->GetRowText(b));
            return direction == 1 ? x < y : x > y;
        });
        EXPECT_EQ(sorted, reference);
    }
    std::vector<int32_t> one = {ids[0]};
    CUIContainerTree::SortRowIds(one.data(), one.data() + 1, CUIContainerTree::CRowOrder{tree.Get(), 0, 1});
    // Begin and end are equal here: an empty range must be left alone, like the range of one id
    // above.
    CUIContainerTree::SortRowIds(one.data(), one.data(), CUIContainerTree::CRowOrder{tree.Get(), 0, 1});
    EXPECT_EQ(one[0], ids[0]);
}

TEST_F(TreeRowsTest, ClicksReportTheRowOnTheLine)
{
    const int32_t a = NewRow("a");
    const int32_t b = NewRow("b");
    Settle();
    const Ptr<CUIItem> labelB = tree->GetCell(b, 0);
    QueueClick(At(labelB, Vec2(3.0f, 3.0f)));
    Settle();
    EXPECT_EQ(clicks.rows, (std::vector<int32_t>{b, b})) << "down and up";
    clicks.rows.clear();
    // The label's top is turned from screen into tree coordinates; three label heights further
    // down lies below b, the last row.
    const Vec2 below(3.0f, labelB->GetScreenPosition().y - tree->GetScreenPosition().y +
                               3.0f * labelB->GetScreenSize().y);
    // The press is consumed, but with no row on that line the observer hears nothing.
    EXPECT_TRUE(tree->OnMouseButton(below, true));
    EXPECT_TRUE(clicks.rows.empty());
    (void)a;
}

TEST_F(TreeRowsTest, ExpanderBoxesAndLines)
{
    const float P = 3.0f;
    Ptr<CUIContainerTree> lined(new CUIContainerTree(P));
    grid->AddItem(Ptr<CUIItem>(lined.Get()), 5, 0, 1, 1, UniString(), -1);
    const int32_t only = lined->AddRow(UniString("only"), -1);
    Settle();
    tree->SetVisible(false);
    const uint32_t line = TestSkinColor("Primary");
    const uint32_t fill = TestSkinColor("WindowInside");
    // What lies inside the tree, less its frame.
    auto inside = [&](Vec2 a, Vec2 b) {
        // One pixel is taken off on each side so that the frame's own lines, drawn in the same
        // colour, are not counted.
        const Vec2 from = lined->GetScreenPosition() + Vec2(1, 1);
        const Vec2 to = lined->GetScreenPosition() + lined->GetScreenSize() - Vec2(1, 1);
        return a.x >= from.x && a.y >= from.y && b.x <= to.x && b.y <= to.y && a.x <= to.x && b.x >= from.x;
    };
    auto linesOf = [&]() {
        std::vector<SUILineDraw> out;
        // Reads the last drawn frame, so a frame has to run between a change to the tree and this
        // query.
        for (const SUILineDraw& l : Draws().Lines())
            if (l.colour == line && inside(l.from, l.to))
                out.push_back(l);
        return out;
    };
    auto boxFills = [&]() {
        size_t n = 0;
        for (const SUIRectDraw& r : Draws().FilledRects(fill))
            n += inside(r.min, r.max);
        return n;
    };
    const float w = CUIFormsManager::GetUICharWidth(lined->GetSkinFontName());
    auto boxCorner = [&](int32_t row) {
        const Ptr<CUIItem> label = lined->GetCell(row, 0);
        const CUIContainer::CChildInfo* cell = lined->FindChildInfo(label);
        // The top left corner of the 10 by 10 box in screen coordinates: the cell's place less the
        // scroll, P and the indent in character widths to the right, and centred in the cell's
        // height. In a cell 24 high the box starts 7 below the cell's top.
        return lined->GetScreenPosition() - lined->GetScrollOffset() + cell->cellPosition +
               Vec2(P + w * float(CUIContainerTree::IndentLength(*lined->FindRowRecord(row))), (cell->cellSize.y - 10.0f) / 2.0f);
    };
    auto hasLine = [&](Vec2 from, Vec2 to) {
        for (const SUILineDraw& l : linesOf())
            if ((std::abs(l.from.x - std::floor(from.x)) < 1.5f && std::abs(l.from.y - std::floor(from.y)) < 1.5f &&
                 std::abs(l.to.x - std::floor(to.x)) < 1.5f && std::abs(l.to.y - std::floor(to.y)) < 1.5f))
                return true;
        return false;
    };

    UIFrame();
    Vec2 X = boxCorner(only);
    // The tick runs from the box's middle to its right edge, in the place where a box would be.
    EXPECT_TRUE(hasLine(X + Vec2(5, 5), X + Vec2(10, 5))) << "a tick";
    EXPECT_EQ(boxFills(), 0u) << "no box without children";
    // Kept as the base for the line counts further down.
    const size_t singleRootLines = linesOf().size();

    const int32_t child = lined->AddRow(UniString("child"), only);
    const int32_t hiddenChild = lined->AddRow(UniString("hidden child"), only);
    // A hidden child is added after the shown one, so the connector has to end at the last shown
    // child and not simply at the last child.
    lined->SetRowVisible(hiddenChild, false, false);
    Settle();
    UIFrame();
    X = boxCorner(only);
    EXPECT_TRUE(hasLine(X + Vec2(2, 5), X + Vec2(9, 5))) << "minus stroke";
    EXPECT_TRUE(hasLine(X + Vec2(5, 2), X + Vec2(5, 9))) << "closed: plus stroke";
    // One fill for the parent; the child is inside a closed row and would have no box of its own
    // anyway.
    EXPECT_EQ(boxFills(), 1u);

    lined->SetRowOpen(only, true);
    Settle();
    UIFrame();
    // The corner is worked out again after each layout, because opening a row or adding one may
    // move the cells.
    X = boxCorner(only);
    EXPECT_FALSE(hasLine(X + Vec2(5, 2), X + Vec2(5, 9))) << "open: minus only";
    const Vec2 C = boxCorner(child);
    const CUIContainer::CChildInfo* childCell = lined->FindChildInfo(lined->GetCell(child, 0));
    const CUIContainer::CChildInfo* parentCell = lined->FindChildInfo(lined->GetCell(only, 0));
    const Vec2 origin = lined->GetScreenPosition() - lined->GetScrollOffset();
    // The connector runs upwards in the middle of the child's box column, from just below the
    // middle of the child's cell to 2 below the parent's label.
    EXPECT_TRUE(hasLine(Vec2(C.x + 5, origin.y + childCell->cellPosition.y + childCell->cellSize.y / 2 + 1),
                        Vec2(C.x + 5, origin.y + parentCell->cellPosition.y + parentCell->itemSize.y + 2)))
        << "the connector to the last shown child";
    EXPECT_TRUE(hasLine(C + Vec2(5, 5), C + Vec2(10, 5))) << "the child's tick";

    // A second root adds the trunk, which one root alone never has.
    lined->SetRowOpen(only, false);
    Settle();
    UIFrame();
    const size_t closedLines = linesOf().size();
    // The row is closed again, so the connector and the child's tick are gone. What is left over
    // the childless row is 4 edges plus 2 strokes, which makes 6.
    EXPECT_EQ(closedLines, singleRootLines + 6) << "the box's four edges, minus and plus";
    lined->AddRow(UniString("second"), -1);
    Settle();
    UIFrame();
    EXPECT_EQ(linesOf().size(), closedLines + 1 + 1) << "the second root's tick and the trunk";
    lined->Detach();
}
