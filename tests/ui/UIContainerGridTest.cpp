// The grid and the ordered container on the kit: measure and layout as
// tables of small grids of sized spies, captions and their leaders, culling
// and the clip while drawing, the item operations and refusals, and the
// options that invalidate the layout once and only on a change.
#include "support/ui/UITestKit.h"

#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindow.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// A spy that asks for fixed sizes (desired, minimum, maximum; -1: none).
class CSized : public CSpyItem
{
public:
    CSized(Vec2 desired, Vec2 minimum, Vec2 maximum = Vec2(-1, -1), bool focusable = true)
        : CSpyItem(focusable)
    {
        m_preferredSize = desired;
        m_minimumSize = minimum;
        m_maximumSize = maximum;
    }
    // Whether the drawer clipped while the spy drew.
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CSpyItem::Render(position, size, clip);
        const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
        clippedWhileDrawn = forms != nullptr && forms->GetDrawing().lines->IsClipEnabled();
        if (clippedWhileDrawn)
            drawerClip = forms->GetDrawing().lines->GetClipRect();
        clipGiven = clip;
    }
    bool clippedWhileDrawn = false;
    SLineClipRect drawerClip;
    Vec4 clipGiven;
};

Ptr<CSized> Sized(Vec2 desired, Vec2 minimum, Vec2 maximum = Vec2(-1, -1), bool focusable = true)
{
    return Ptr<CSized>(new CSized(desired, minimum, maximum, focusable));
}

// Measure and lay out as a window's frame does.
void Lay(CUIContainerGrid& grid, Vec2 size)
{
    grid.Measure();
    grid.SetSize(size);
}

const UniString kNone;

// Eight spies of 20 pixels in rows 0 to 7 of column 0; fewer when the grid
// refuses one.
std::vector<Ptr<CSized>> TwentyPixelRows(CUIContainerGrid& grid)
{
    std::vector<Ptr<CSized>> rows;
    for (int32_t r = 0; r < 8; ++r)
    {
        rows.push_back(Sized(Vec2(10, 20), Vec2(10, 20)));
        if (!grid.AddItemAt(rows.back(), r, 0, kNone, -1))
            rows.pop_back();
    }
    return rows;
}
} // namespace

TEST_F(UITest, GridMeasureSumsLinesFromSpansOptionsAndMargins)
{
    struct SCase
    {
        const char* name;
        float margin;
        // Children: row, column, column span, minimum width.
        struct SChild
        {
            int32_t row, column, columnSpan;
            float minimum;
        } children[2];
        int32_t count;
        int32_t fixedColumn; // a column without stretch, -1 none
        float column0, column1, gridMinimum;
    };
    const SCase cases[] = {
        {"two children in one column", 4, {{0, 0, 1, 100}, {1, 0, 1, 150}}, 2, -1, 154, -1, 158},
        {"a span shares into a stretch column", 4, {{0, 0, 2, 200}, {1, 1, 1, 0}}, 2, -1, 104, 104, 212},
        {"a span leaves a fixed column alone", 4, {{0, 0, 2, 200}, {1, 1, 1, 0}}, 2, 1, 104, 4, 112},
        {"the skin's line height for -1", -1, {{0, 0, 1, 100}, {}}, 1, -1, 110, -1, 120},
    };
    forms->GetDefaultSkin()->lineHeight = 10.0f;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(c.margin, -1));
        for (int32_t i = 0; i < c.count; ++i)
        {
            const auto& child = c.children[i];
            ASSERT_TRUE(grid->AddItem(Sized(Vec2(child.minimum, 10), Vec2(child.minimum, 10)), child.row,
                                      child.column, 1, child.columnSpan, kNone, -1));
        }
        if (c.fixedColumn >= 0)
            grid->SetColumnFlag(c.fixedColumn, false);
        ASSERT_TRUE(grid->Measure());
        EXPECT_EQ(grid->FindColumn(0)->minimum, c.column0);
        if (c.column1 >= 0)
        {
            EXPECT_EQ(grid->FindColumn(1)->minimum, c.column1);
        }
        EXPECT_EQ(grid->GetMinimumSize().x, c.gridMinimum);
        grid->Detach();
    }
}

TEST_F(UITest, GridSingleLinesStretchAndMaximaBoundTheGrid)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, -1));
    ASSERT_TRUE(grid->AddItemAt(Sized(Vec2(50, 20), Vec2(30, 10), Vec2(80, 40)), 0, 0, kNone, -1));
    grid->SetRowFlag(0, false);
    grid->SetColumnFlag(0, false);
    ASSERT_TRUE(grid->Measure());
    EXPECT_TRUE(grid->FindRow(0)->stretch) << "a single row stretches whatever its option";
    EXPECT_TRUE(grid->FindColumn(0)->stretch);
    EXPECT_EQ(grid->GetMaximumSize(), Vec2(80, 40));
    // A row whose item has no maximum height takes the grid's away.
    ASSERT_TRUE(grid->AddItemAt(Sized(Vec2(50, 20), Vec2(30, 10), Vec2(60, -1)), 1, 0, kNone, -1));
    ASSERT_TRUE(grid->Measure());
    EXPECT_EQ(grid->GetMaximumSize(), Vec2(80, -1));
    EXPECT_EQ(grid->GetPreferredSize(), Vec2(50, 40));
    grid->Detach();
}

TEST_F(UITest, GridHandsSpareRoomToStretchRowsAndSqueezesWithoutScrolling)
{
    struct SCase
    {
        const char* name;
        float maximum0;        // the first row's maximum height (-1 none)
        bool stretch1;         // the middle row stretches
        bool scrolling;        // vertical scrolling allowed
        float height;          // the height given
        float rows[3];         // the row sizes laid out
    };
    const SCase cases[] = {
        {"two stretch rows share 90 spare", -1, false, true, 150, {65, 20, 65}},
        {"a row with a maximum grows up to it", 40, true, true, 160, {40, 60, 60}},
        {"squeezed without scrolling, down to negative", -1, false, false, 10, {-5, 20, -5}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIContainerOrder> list(new CUIContainerOrder(0, -1));
        list->SetScrollingAllowed(true, c.scrolling);
        // Not focusable: squeezed stretch rows keep no control minimum.
        auto row = [](float maximum) { return Sized(Vec2(10, 20), Vec2(10, 20), Vec2(10, maximum), false); };
        ASSERT_TRUE(list->Append(row(c.maximum0), kNone, -1, true));
        ASSERT_TRUE(list->Append(row(-1), kNone, -1, c.stretch1));
        ASSERT_TRUE(list->Append(row(-1), kNone, -1, true));
        Lay(*list, Vec2(100, c.height));
        for (int32_t r = 0; r < 3; ++r)
            EXPECT_EQ(list->FindRow(r)->size, c.rows[r]) << "row " << r;
        list->Detach();
    }
}

TEST_F(UITest, GridSqueezesFixedColumnsEquallyWhenNoneStretches)
{
    // Columns of 40 and 60 with margins of 4: 112 wide in all, 20 over the
    // 92 given, so each of the two fixed columns gives up 10.
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(4, -1));
    grid->SetScrollingAllowed(false, true);
    ASSERT_TRUE(grid->AddItemAt(Sized(Vec2(40, 10), Vec2(40, 10), Vec2(-1, -1), false), 0, 0, kNone, -1));
    ASSERT_TRUE(grid->AddItemAt(Sized(Vec2(60, 10), Vec2(60, 10), Vec2(-1, -1), false), 0, 1, kNone, -1));
    grid->SetColumnFlag(0, false);
    grid->SetColumnFlag(1, false);
    Lay(*grid, Vec2(92, 100));
    EXPECT_EQ(grid->FindColumn(0)->size, 34.0f);
    EXPECT_EQ(grid->FindColumn(1)->size, 54.0f);
    EXPECT_FALSE(grid->IsHorizontalBarShown());
    grid->Detach();
}

TEST_F(UITest, GridPlacesTheWholeTableInSpareRoomByItsAlignment)
{
    // A 40 x 10 table in 100 x 50: 60 spare across, 40 down.
    struct SCase
    {
        const char* name;
        int32_t alignment;
        Vec2 corner;
    };
    const SCase cases[] = {
        {"centred both ways", kAlignCenterX | kAlignCenterY, Vec2(30, 20)},
        {"right and bottom", kAlignRight | kAlignBottom, Vec2(60, 40)},
        {"right, filling down", kAlignRight | 0x2000, Vec2(60, 0)},
        {"neither centred nor at the end", 1 | 0x400, Vec2(0, 0)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, c.alignment));
        Ptr<CSized> item = Sized(Vec2(40, 10), Vec2(40, 10));
        ASSERT_TRUE(grid->AddItemAt(item, 0, 0, kNone, -1));
        Lay(*grid, Vec2(100, 50));
        EXPECT_EQ(grid->FindChildInfo(item)->cellPosition, c.corner);
        EXPECT_EQ(grid->FindColumn(0)->size, 40.0f) << "the lines keep their minima";
        grid->Detach();
    }
}

TEST_F(UITest, GridPlacesItemsInTheirCellsByAlignment)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(4, -1));
    Ptr<CSized> fill = Sized(Vec2(30, 10), Vec2(30, 10)), right = Sized(Vec2(30, 10), Vec2(30, 10));
    ASSERT_TRUE(grid->AddItemAt(fill, 0, 0, kNone, -1));
    ASSERT_TRUE(grid->AddItemAt(right, 1, 0, kNone, 4 | 0x800));
    Lay(*grid, Vec2(104, 44));
    // Two rows of 10 + 4 share 44 - 32 = 12 spare; the column takes 104 - 38.
    const CUIContainer::CChildInfo* a = grid->FindChildInfo(fill);
    const CUIContainer::CChildInfo* b = grid->FindChildInfo(right);
    EXPECT_EQ(a->cellPosition, Vec2(2, 2));
    EXPECT_EQ(a->cellSize, Vec2(100, 20));
    EXPECT_EQ(a->itemSize, Vec2(96, 16)) << "fill: the cell less a margin";
    EXPECT_EQ(b->cellPosition, Vec2(2, 22));
    EXPECT_EQ(b->itemSize, Vec2(30, 10)) << "not filled: the desired size within the cell";
    EXPECT_EQ(b->itemOffset, Vec2(2 + 66, 5)) << "right, centred vertically";
    EXPECT_EQ(grid->GetContentSize(), Vec2(106, 46)) << "half a margin before, a whole one after";
    grid->Detach();
}

TEST_F(UITest, GridCaptionsShareTheWidestPerColumnAndDrawWithLeaders)
{
    const String font = forms->GetDefaultSkin()->fonts[0];
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, 0x801));
    grid->dottedLeaders = true;
    Ptr<CSized> a = Sized(Vec2(30, 10), Vec2(30, 10)), b = Sized(Vec2(30, 10), Vec2(30, 10));
    ASSERT_TRUE(grid->AddItemAt(a, 0, 0, UniString(u"Hi"), -1));
    ASSERT_TRUE(grid->AddItemAt(b, 1, 0, UniString(u"Longer text"), 0x801));
    b->SetDisabled(true);
    grid->Measure();
    const float wide = fonts->MeasureTextW(u"Longer text", font) + fonts->GetCharHeight(font);
    EXPECT_EQ(grid->GetColumnCaption(0).x, wide);
    grid->Render(Vec2(0, 0), Vec2(400, 200), Vec4());
    EXPECT_EQ(grid->FindChildInfo(a)->itemOffset.x, grid->FindChildInfo(b)->itemOffset.x);
    EXPECT_EQ(grid->FindChildInfo(b)->itemOffset.x, wide);

    const std::vector<SUIText> texts = Texts();
    auto find = [&](const std::string& text) {
        return std::find_if(texts.begin(), texts.end(), [&](const SUIText& t) { return t.text == text; });
    };
    ASSERT_NE(find("Hi"), texts.end());
    ASSERT_NE(find("Longer text"), texts.end());
    EXPECT_EQ(find("Hi")->colour, grid->ApplyTransparency(forms->GetDefaultSkin()->GetColor(String("Primary"))));
    EXPECT_EQ(find("Longer text")->colour,
              grid->ApplyTransparency(forms->GetDefaultSkin()->GetColor(String("PrimaryRO"))))
        << "a disabled item's caption";
    // The dots run from the end of the short caption to its item.
    const float gap = wide - fonts->MeasureTextW(u"Hi", font);
    const int dots = int(gap / fonts->MeasureText(".", font)) + 1;
    EXPECT_NE(find(std::string(size_t(dots), '.')), texts.end());
    grid->Detach();
}

TEST_F(UITest, GridCaptionFontStepsDownUnderAMaximumWidth)
{
    forms->GetDefaultSkin()->fonts[0] = String("tobrin_20");
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, -1));
    Ptr<CSized> a = Sized(Vec2(30, 10), Vec2(30, 10));
    const UniString caption(u"A caption of some length");
    ASSERT_TRUE(grid->AddItemAt(a, 0, 0, caption, -1));
    const String font = forms->GetDefaultSkin()->fonts[0];
    const float full = fonts->MeasureTextW(caption.GetText(), font);
    grid->maxCaptionWidth = (full - 1.0f) / ScreenHeight();
    grid->Measure();
    const String& chosen = grid->FindCell(a)->captionFont;
    EXPECT_FALSE(chosen == font);
    EXPECT_LE(fonts->MeasureTextW(caption.GetText(), chosen), full - 1.0f);
    grid->Detach();
}

TEST_F(UITest, GridCullsFarRowsToUpdateAndClipsOnlyWhileDrawing)
{
    // 20-pixel rows under a 100-pixel view: row 6 starts 20 below it,
    // row 7 40 below; a row is drawn while its top lies within one row
    // height of the view.
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, 0x801));
    const std::vector<Ptr<CSized>> rows = TwentyPixelRows(*grid);
    ASSERT_EQ(rows.size(), 8u);
    grid->Measure();
    grid->Render(Vec2(0, 0), Vec2(200, 100), Vec4());
    ASSERT_EQ(grid->FindChildInfo(rows[6])->cellPosition.y, 120.0f);
    EXPECT_EQ(rows[6]->renders, 1) << "20 below the view: still drawn";
    EXPECT_TRUE(rows[6]->clippedWhileDrawn);
    EXPECT_EQ(rows[7]->renders, 0);
    EXPECT_EQ(rows[7]->updates, 1);
    EXPECT_FALSE(lines->IsClipEnabled()) << "the clip is cleared after the children";
    grid->Detach();
}

TEST_F(UITest, GridCullingFollowsScrollingAndMovedCellsFrameAfterFrame)
{
    // The rows of the culling test above, drawn again after each change:
    // which rows draw and which get Update must follow the scroll offset
    // and the cells of the latest layout, every frame anew.
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, 0x801));
    const std::vector<Ptr<CSized>> rows = TwentyPixelRows(*grid);
    ASSERT_EQ(rows.size(), 8u);
    Ptr<CSized> late = Sized(Vec2(10, 20), Vec2(10, 20));
    struct SStep
    {
        const char* name;
        std::function<void()> change;
        // One letter a spy, the late one last: d drawn, u updated, - neither.
        std::string expected;
    };
    const std::vector<SStep> steps = {
        {"first frame", [] {}, "dddddddu-"},
        {"the same frame again", [] {}, "dddddddu-"},
        // View 60..160: row 0 ends 40 above the view top.
        {"scrolled to the end", [&] { grid->SetScrollPosition(Vec2(0, 1)); }, "uddddddd-"},
        {"scrolled back", [&] { grid->SetScrollPosition(Vec2(0, 0)); }, "dddddddu-"},
        // Row 1 empties and closes up; its item goes to 140, rows 2..7 to
        // 20..120.
        {"an item moved down", [&] { ASSERT_TRUE(grid->SetItemCell(rows[1], 9, 0)); }, "dudddddd-"},
        {"an item added below", [&] { ASSERT_TRUE(grid->AddItemAt(late, 10, 0, kNone, -1)); }, "duddddddu"},
    };
    for (const SStep& step : steps)
    {
        step.change();
        std::vector<Ptr<CSized>> all = rows;
        all.push_back(late);
        std::vector<std::pair<int, int>> before;
        for (const Ptr<CSized>& spy : all)
            before.emplace_back(spy->renders, spy->updates);
        grid->Measure();
        grid->Render(Vec2(0, 0), Vec2(200, 100), Vec4());
        std::string seen;
        for (size_t i = 0; i < all.size(); ++i)
        {
            const bool drawn = all[i]->renders > before[i].first, updated = all[i]->updates > before[i].second;
            seen += drawn && updated ? '!' : drawn ? 'd' : updated ? 'u' : '-';
        }
        EXPECT_EQ(seen, step.expected) << step.name;
    }
    grid->Detach();
}

TEST_F(UITest, ACulledGridKeepsPassingUpdateToTheChildrenThatUseIt)
{
    // A nested grid below the view holds a child whose Update is the
    // element's own; a spy added to it after some frames gets Update from
    // the next frame on, every frame, as does the one added later.
    class CPlain : public CUIItem
    {
    public:
        CPlain() { m_preferredSize = m_minimumSize = Vec2(10, 20); }
        bool IsFocusable() override { return false; }
    };
    Ptr<CUIContainerGrid> outer(new CUIContainerGrid(0, 0x801));
    Ptr<CUIContainerGrid> nested(new CUIContainerGrid(0, 0x801));
    Ptr<CSized> tall = Sized(Vec2(10, 300), Vec2(10, 300));
    Ptr<CSized> spy = Sized(Vec2(10, 20), Vec2(10, 20));
    Ptr<CSized> late = Sized(Vec2(10, 20), Vec2(10, 20));
    ASSERT_TRUE(nested->AddItemAt(Ptr<CUIItem>(new CPlain()), 0, 0, kNone, -1));
    ASSERT_TRUE(outer->AddItemAt(tall, 0, 0, kNone, -1));
    ASSERT_TRUE(outer->AddItemAt(nested, 1, 0, kNone, -1));
    auto frame = [&] {
        outer->Measure();
        outer->Render(Vec2(0, 0), Vec2(100, 100), Vec4());
    };
    frame();
    frame();
    ASSERT_TRUE(nested->AddItemAt(spy, 0, 1, kNone, -1));
    for (int count = 1; count <= 3; ++count)
    {
        frame();
        EXPECT_EQ(spy->updates, count);
        EXPECT_EQ(spy->renders, 0);
    }
    ASSERT_TRUE(nested->AddItemAt(late, 0, 2, kNone, -1));
    for (int count = 1; count <= 2; ++count)
    {
        frame();
        EXPECT_EQ(late->updates, count);
        EXPECT_EQ(spy->updates, 3 + count);
    }
    outer->Detach();
}

TEST_F(UITest, AGridOutsideItsClipGivesItsChildrenAClipThatShowsNothing)
{
    // The clip lies wholly beside the grids: nothing of them may show, down
    // to the nested grid's items (a clip of all zeros would read as none).
    Ptr<CUIContainerGrid> outer(new CUIContainerGrid(0, 0x801));
    Ptr<CUIContainerGrid> nested(new CUIContainerGrid(0, 0x801));
    Ptr<CSized> item = Sized(Vec2(10, 20), Vec2(10, 20));
    ASSERT_TRUE(nested->AddItemAt(item, 0, 0, kNone, -1));
    ASSERT_TRUE(outer->AddItemAt(nested, 0, 0, kNone, -1));
    outer->Measure();
    outer->Render(Vec2(0, 0), Vec2(100, 100), Vec4(200, 200, 300, 300));
    ASSERT_EQ(item->renders, 1);
    EXPECT_NE(item->clipGiven, Vec4()) << "a clip, not none";
    ASSERT_TRUE(item->clippedWhileDrawn);
    EXPECT_TRUE(item->drawerClip.right <= item->drawerClip.left || item->drawerClip.bottom <= item->drawerClip.top)
        << item->drawerClip.left << ", " << item->drawerClip.top << ", " << item->drawerClip.right << ", "
        << item->drawerClip.bottom;
    // Overlapping clips still narrow as before.
    outer->Render(Vec2(0, 0), Vec2(100, 100), Vec4(5, 5, 300, 300));
    EXPECT_EQ(item->clipGiven, Vec4(5, 40, 10, 60)) << "the nested grid's view within the clip";
    outer->Detach();
}

TEST_F(UITest, DrawingSurvivesChildrenThatChangeTheGridWhileTheyDraw)
{
    // Children go in address order, so what a change skips depends on where
    // the changed children lie against the one that changes the grid.
    class CChanging : public CSized
    {
    public:
        explicit CChanging(int* destroyed) : CSized(Vec2(10, 20), Vec2(10, 20)) { m_destroyed = destroyed; }
        ~CChanging() override
        {
            if (m_destroyed != nullptr)
                ++*m_destroyed;
        }
        void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
        {
            CSized::Render(position, size, clip);
            if (onRender)
                onRender();
        }
        std::function<void()> onRender;

    private:
        int* m_destroyed = nullptr;
    };
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, 0x801));
    std::vector<Ptr<CSized>> others;
    for (int32_t r = 0; r < 6; ++r)
    {
        others.push_back(Sized(Vec2(10, 20), Vec2(10, 20)));
        ASSERT_TRUE(grid->AddItemAt(others.back(), r, 0, kNone, -1));
    }
    int destroyed = 0;
    Ptr<CChanging> changing(new CChanging(&destroyed));
    ASSERT_TRUE(grid->AddItemAt(changing, 6, 0, kNone, -1));
    CUIItem* const self = changing.Get();
    Ptr<CSized> added = Sized(Vec2(10, 20), Vec2(10, 20));
    // While it draws it removes two others and itself, and adds one.
    bool changed = false;
    changing->onRender = [&] {
        if (std::exchange(changed, true))
            return;
        EXPECT_TRUE(grid->RemoveItem(others[1]));
        EXPECT_TRUE(grid->RemoveItem(others[4]));
        EXPECT_TRUE(grid->RemoveItem(Ptr<CUIItem>(self)));
        EXPECT_TRUE(grid->AddItemAt(added, 7, 0, kNone, -1));
    };
    changing = nullptr;
    grid->Measure();
    grid->Render(Vec2(0, 0), Vec2(100, 400), Vec4());
    EXPECT_EQ(destroyed, 1) << "the child that removed itself lived through its drawing";
    for (size_t i = 0; i < others.size(); ++i)
    {
        const bool removed = i == 1 || i == 4;
        const bool before = static_cast<CUIItem*>(others[i].Get()) < self;
        SCOPED_TRACE(i);
        EXPECT_EQ(others[i]->renders, !removed || before ? 1 : 0);
    }
    EXPECT_EQ(added->renders, 0) << "added during the walk: drawn from the next frame";
    grid->Render(Vec2(0, 0), Vec2(100, 400), Vec4());
    EXPECT_EQ(added->renders, 1);
    grid->Detach();
}

TEST_F(UITest, KeysPassedDownAreOfferedToTheWindowOnceALevel)
{
    // A window above three nested lists that counts the keys offered to it.
    class CCounting : public CSpyItem
    {
    public:
        CCounting() : CSpyItem(false) {}
        bool OnChildEvent(int32_t key, bool down) override
        {
            ++offers;
            return CSpyItem::OnChildEvent(key, down);
        }
        int offers = 0;
    };
    Ptr<CCounting> window(new CCounting());
    Ptr<CUIContainerOrder> root(new CUIContainerOrder(0, -1));
    Ptr<CUIContainerOrder> middle(new CUIContainerOrder(0, -1));
    Ptr<CUIContainerOrder> inner(new CUIContainerOrder(0, -1));
    root->SetParent(window);
    ASSERT_TRUE(root->Append(middle, kNone, -1, true));
    ASSERT_TRUE(middle->Append(inner, kNone, -1, true));
    std::vector<Ptr<CSized>> leaves;
    for (int32_t i = 0; i < 10; ++i)
    {
        leaves.push_back(Sized(Vec2(10, 20), Vec2(10, 20)));
        ASSERT_TRUE(inner->Append(leaves.back(), kNone, -1, true));
    }
    ASSERT_TRUE(root->SetFocus(true, false));
    ASSERT_TRUE(leaves[0]->IsFocused());

    // Every level offers the key up before it passes it down.
    EXPECT_TRUE(root->OnKey('x', true));
    EXPECT_EQ(window->offers, 3);
    EXPECT_TRUE(root->OnChar('y'));
    EXPECT_EQ(window->offers, 6);
    window->takesKey = 27;
    EXPECT_TRUE(root->OnKey(27, true));
    EXPECT_EQ(window->offers, 7) << "taken at the first offer";
    EXPECT_EQ(leaves[0]->keys, (std::vector<int32_t>{'x'}));

    // The root may not scroll, so the middle list shows a bar: it keeps
    // every key from the window below it and takes page down itself.
    root->SetScrollingAllowed(true, false);
    root->Measure();
    root->Render(Vec2(0, 0), Vec2(100, 100), Vec4());
    ASSERT_TRUE(middle->IsVerticalBarShown());
    ASSERT_FALSE(inner->IsVerticalBarShown());
    window->offers = 0;
    EXPECT_TRUE(root->OnKey('x', true));
    EXPECT_EQ(window->offers, 1);
    EXPECT_TRUE(root->OnKey(CUIContainer::kKeyPageDown, true));
    EXPECT_EQ(window->offers, 2);
    EXPECT_GT(middle->GetScrollPosition().y, 0.0f);
    EXPECT_EQ(leaves[0]->keys, (std::vector<int32_t>{'x', 'x'}));
    root->Detach();
    window->CUIItem::Detach();
}

TEST_F(UITest, KeysInAWindowFollowEveryChangeOnTheWay)
{
    // A real window above: nothing on the way looks at a key, so keys may go
    // straight to the focused element, but only while the way stays the same.
    class COffering : public CSized
    {
    public:
        COffering() : CSized(Vec2(10, 20), Vec2(10, 20)) {}
        bool OnKey(int32_t key, bool down) override
        {
            offersTaken += OnChildEvent(key, down) ? 1 : 0;
            return CSized::OnKey(key, down);
        }
        int offersTaken = 0;
    };
    Ptr<CUIContainerOrder> root(new CUIContainerOrder(0, -1));
    Ptr<CUIWindow> window(new CUIWindow(root, kNone));
    Ptr<CUIContainerOrder> middle(new CUIContainerOrder(0, -1));
    Ptr<CUIContainerOrder> inner(new CUIContainerOrder(0, -1));
    Ptr<CUIContainerOrder> side(new CUIContainerOrder(0, -1));
    ASSERT_TRUE(root->Append(middle, kNone, -1, true));
    ASSERT_TRUE(root->Append(side, kNone, -1, true));
    ASSERT_TRUE(middle->Append(inner, kNone, -1, true));
    Ptr<COffering> a(new COffering()), b(new COffering()), c(new COffering());
    ASSERT_TRUE(inner->Append(a, kNone, -1, true));
    ASSERT_TRUE(inner->Append(b, kNone, -1, true));
    ASSERT_TRUE(side->Append(c, kNone, -1, true));
    ASSERT_TRUE(root->SetFocus(true, false));
    ASSERT_TRUE(a->IsFocused());

    struct SStep
    {
        const char* change;
        std::function<void()> apply;
        COffering* receiver;  // null: nobody gets the key
    };
    const SStep steps[] = {
        {"the first focus", [] {}, a.Get()},
        {"the focus moves within the list", [&] { b->GrabFocus(); }, b.Get()},
        {"the focus moves to another branch", [&] { c->GrabFocus(); }, c.Get()},
        {"the focus comes back", [&] { a->GrabFocus(); }, a.Get()},
        {"a list on the way is disabled", [&] { middle->SetDisabled(true); }, nullptr},
        {"and enabled again", [&] { middle->SetDisabled(false); }, a.Get()},
        {"the focused element leaves: the next takes over", [&] { inner->RemoveChild(a); }, b.Get()},
        {"the focus moves on", [&] { c->GrabFocus(); }, c.Get()},
    };
    for (const SStep& step : steps)
    {
        step.apply();
        std::vector<size_t> before;
        for (COffering* leaf : {a.Get(), b.Get(), c.Get()})
            before.push_back(leaf->keys.size() + leaf->chars.size());
        EXPECT_EQ(root->OnKey('x', true), step.receiver != nullptr) << step.change;
        EXPECT_EQ(root->OnChar('y'), step.receiver != nullptr) << step.change;
        size_t i = 0;
        for (COffering* leaf : {a.Get(), b.Get(), c.Get()})
        {
            const size_t got = leaf->keys.size() + leaf->chars.size() - before[i++];
            EXPECT_EQ(got, leaf == step.receiver ? 2u : 0u) << step.change;
        }
    }
    // Offered up from below, keys found nobody above that takes them.
    EXPECT_EQ(a->offersTaken + b->offersTaken + c->offersTaken, 0);

    // A bar on the middle list: it takes page down, and other keys still
    // reach the focused element.
    b->GrabFocus();
    root->SetScrollingAllowed(true, false);
    root->Measure();
    root->Render(Vec2(0, 0), Vec2(100, 30), Vec4());
    ASSERT_TRUE(middle->IsVerticalBarShown());
    EXPECT_TRUE(root->OnKey(CUIContainer::kKeyPageDown, true));
    EXPECT_GT(middle->GetScrollPosition().y, 0.0f);
    const size_t keys = b->keys.size();
    EXPECT_TRUE(root->OnKey('x', true));
    EXPECT_EQ(b->keys.size(), keys + 1);
    EXPECT_EQ(b->keys.back(), 'x');
    root->Detach();
    window->Detach();
}

TEST_F(UITest, GridItemsAreRefusedKeptAndMovedByKey)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, -1)), other(new CUIContainerGrid(0, -1));
    Ptr<CSized> a = Sized(Vec2(10, 10), Vec2(10, 10)), b = Sized(Vec2(10, 10), Vec2(10, 10));
    Ptr<CSized> c = Sized(Vec2(10, 10), Vec2(10, 10));
    ASSERT_TRUE(grid->AddItemAt(a, 1, 0, kNone, -1));
    EXPECT_FALSE(grid->AddItemAt(b, 0, 1024, kNone, -1)) << "column 1024 of row 0 is row 1's key";
    EXPECT_FALSE(other->AddItemAt(a, 0, 0, kNone, -1)) << "a child of another grid";
    EXPECT_EQ(grid->FindCell(b), nullptr);
    EXPECT_EQ(b->GetRefCount(), 1) << "the caller's reference stays";
    ASSERT_TRUE(grid->AddItemAt(b, 0, 0, kNone, -1));
    EXPECT_EQ(grid->FindCell(b)->alignment, 0x2008);

    // A new cell keeps the order key; a new span is laid out.
    EXPECT_TRUE(grid->SetItemCell(a, 0, 1));
    EXPECT_FALSE(grid->SetItemCell(c, 0, 1));
    EXPECT_TRUE(grid->SetItemSpan(b, 2, 1));
    EXPECT_FALSE(grid->SetItemSpan(c, 1, 1));
    Lay(*grid, Vec2(100, 100));
    EXPECT_EQ(grid->FindChildInfo(a)->order, 1024);
    EXPECT_EQ(grid->FindChildInfo(b)->cellSize.y, 100.0f) << "both rows";

    ASSERT_TRUE(grid->SetFocus(true, false));
    EXPECT_TRUE(b->IsFocused());
    EXPECT_TRUE(grid->RemoveItem(b));
    EXPECT_EQ(grid->FindCell(b), nullptr);
    EXPECT_TRUE(a->IsFocused()) << "the focus moves on";
    EXPECT_FALSE(grid->RemoveItem(b));
    grid->SetRowFlag(0, false);
    grid->RemoveAll(true);
    EXPECT_EQ(grid->FindCell(a), nullptr);
    EXPECT_FALSE(a->IsFocused());
    ASSERT_TRUE(grid->AddItemAt(c, 0, 0, kNone, -1));
    ASSERT_TRUE(grid->AddItemAt(Sized(Vec2(10, 10), Vec2(10, 10)), 1, 0, kNone, -1));
    grid->Measure();
    EXPECT_TRUE(grid->FindRow(0)->stretch) << "the options went with RemoveAll";
    grid->Detach();
    other->Detach();
}

// A nested container removed with detach lets its own children go too: they
// hold it as their parent, so a bare detach of the container alone would
// leave the two keeping each other.
TEST_F(UITest, RemoveAllWithDetachReleasesNestedChildren)
{
    Ptr<CUIContainerGrid> grid(new CUIContainerGrid(0, -1));
    Ptr<CUIContainerOrder> row(new CUIContainerOrder(false, 0.0f, -1));
    Ptr<CSized> leaf = Sized(Vec2(10, 10), Vec2(10, 10));
    ASSERT_TRUE(row->Append(leaf, UniString(), -1, true));
    ASSERT_TRUE(grid->AddItemAt(row, 0, 0, kNone, -1));
    grid->RemoveAll(true);
    EXPECT_TRUE(row->IsDetached());
    EXPECT_TRUE(leaf->IsDetached());
    EXPECT_FALSE(leaf->GetParent()) << "the leaf would keep the removed row alive";
    EXPECT_EQ(row->GetRefCount(), 1) << "only this test's reference is left";
    grid->Detach();
}

TEST_F(UITest, OrderedContainersPlaceByIndexInTheirDirection)
{
    struct SCase
    {
        bool vertical;
        int32_t index;  // -1 appends
        bool stretch;
        bool refused;   // the item already has a parent
        int32_t line;   // the row (vertical) or column it lands in
        int32_t next;   // the next index after
    };
    // One sequence per direction: appends, an explicit index, an append
    // after it, an index below the next, a refused append, one more.
    for (const bool vertical : {true, false})
    {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const SCase steps[] = {
            {vertical, -1, true, false, 0, 1}, {vertical, 5, false, false, 5, 6}, {vertical, -1, true, false, 6, 7},
            {vertical, 2, true, false, 2, 7},  {vertical, -1, true, true, 7, 8},  {vertical, -1, true, false, 8, 9},
        };
        Ptr<CUIContainerOrder> order(new CUIContainerOrder(vertical, 0, -1));
        Ptr<CUIContainerGrid> elsewhere(new CUIContainerGrid(0, -1));
        for (const SCase& s : steps)
        {
            Ptr<CSized> item = Sized(Vec2(10, 10), Vec2(10, 10));
            if (s.refused)
            {
                ASSERT_TRUE(elsewhere->AddItemAt(item, 0, 0, kNone, -1));
            }
            EXPECT_EQ(order->AddItem(item, kNone, s.index, -1, s.stretch), !s.refused);
            EXPECT_EQ(order->GetNextIndex(), s.next);
            if (s.refused)
                continue;
            const CUIContainerGrid::CChildExtraInfo* cell = order->FindCell(item);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(vertical ? cell->row : cell->column, s.line);
            EXPECT_EQ(vertical ? cell->column : cell->row, 0);
        }
        order->Measure();
        auto line = [&](int32_t i) { return vertical ? order->FindRow(i) : order->FindColumn(i); };
        EXPECT_FALSE(line(5)->stretch) << "stretch false switches off its line only";
        EXPECT_TRUE(line(6)->stretch);
        EXPECT_EQ(line(7), nullptr) << "the refused item's line";
        order->Detach();
        elsewhere->Detach();
    }
}

TEST_F(UITest, GridAndOrderOptionsInvalidateOnceOnAChange)
{
    Ptr<CSpyItem> parent(new CSpyItem(false));
    Ptr<CUIContainerOrder> list(new CUIContainerOrder(true, 0, -1));
    list->SetParent(parent);
    Ptr<CSized> item = Sized(Vec2(10, 10), Vec2(10, 10));
    ASSERT_TRUE(list->Append(item, UniString(u"x"), -1, true));
    struct SStep
    {
        const char* name;
        std::function<void()> run;
        int invalidations;
    };
    const SStep steps[] = {
        {"row option off", [&] { list->SetRowFlag(3, false); }, 1},
        {"the same again", [&] { list->SetRowFlag(3, false); }, 0},
        {"row option back on", [&] { list->SetRowFlag(3, true); }, 1},
        {"column option", [&] { list->SetColumnFlag(0, true); }, 1},
        {"grid spacing", [&] { list->CUIContainerGrid::SetSpacing(2, 3); }, 1},
        {"the same spacing", [&] { list->CUIContainerGrid::SetSpacing(2, 3); }, 0},
        {"list spacing 4", [&] { list->SetSpacing(4); }, 1},
        {"list spacing 4 again", [&] { list->SetSpacing(4); }, 0},
        {"layout option", [&] { list->SetLayoutOption(true); }, 1},
        {"the same caption", [&] { list->SetCaption(item, UniString(u"x")); }, 0},
        {"a new caption", [&] { list->SetCaption(item, UniString(u"y")); }, 1},
    };
    for (const SStep& s : steps)
    {
        const int32_t before = parent->GetLayoutCounter();
        s.run();
        EXPECT_EQ(parent->GetLayoutCounter() - before, s.invalidations) << s.name;
    }
    EXPECT_EQ(list->GetRowSpacing(), 4.0f);
    EXPECT_EQ(list->GetColumnSpacing(), 0.0f);
    list->Detach();
    parent->CUIItem::Detach();
}
