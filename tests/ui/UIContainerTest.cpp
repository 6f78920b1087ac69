// The container base on the kit: children and their order, scroll bars,
// the scrolling keys, mouse routing with capture and thumbs, keys and
// characters, focus moves through nested containers and scrolling into
// view. Cells are placed by hand (CCells) where a layout would place them;
// a spy stands above the root where a window would be.
#include "support/ui/UITestKit.h"

#include "ui/UIContainer.h"

#include <cmath>
#include <limits>

namespace
{
// A container whose cells the test places.
class CCells : public CUIContainer
{
public:
    // The item at (x, y) of the content, cell and item of one size unless
    // a larger cell is given.
    Ptr<CSpyItem> Add(int32_t order, Vec2 position, Vec2 size, Vec2 cell = Vec2(-1, -1))
    {
        Ptr<CSpyItem> item(new CSpyItem());
        EXPECT_TRUE(AddChild(item, order));
        Place(item, position, size, cell);
        return item;
    }
    void Place(const Ptr<CUIItem>& item, Vec2 position, Vec2 size, Vec2 cell = Vec2(-1, -1))
    {
        CChildInfo* info = FindChildInfo(item);
        ASSERT_NE(info, nullptr);
        info->cellPosition = position;
        info->itemSize = size;
        info->cellSize = cell.x < 0.0f ? size : cell;
        item->SetLayoutRect(position, size);
    }
    // Content and view as a layout would set them.
    void Lay(Vec2 content, Vec2 available)
    {
        Measure();
        SetContentSize(content);
        UpdateScrollBars(available.x, available.y);
    }
};

Ptr<CCells> Cells()
{
    return Ptr<CCells>(new CCells());
}
} // namespace

TEST_F(UITest, ChildrenJoinOnceUnderFreeKeysAndLeaveWithTheirFocus)
{
    Ptr<CCells> box = Cells();
    Ptr<CSpyItem> a(new CSpyItem()), b(new CSpyItem()), stray(new CSpyItem());
    EXPECT_TRUE(box->AddChild(a, 1));
    EXPECT_FALSE(box->AddChild(b, 1)) << "the key is taken";
    EXPECT_FALSE(b->GetParent());
    EXPECT_FALSE(box->AddChild(a, 2)) << "a child already has a parent";
    EXPECT_EQ(a->GetParent(), box);
    EXPECT_TRUE(box->AddChild(b, 2));
    EXPECT_FALSE(box->RemoveChild(stray));
    // The focused child hands the focus on as it goes.
    ASSERT_TRUE(box->SetFocus(true, false));
    EXPECT_TRUE(a->IsFocused());
    EXPECT_TRUE(box->RemoveChild(a));
    EXPECT_FALSE(a->IsFocused());
    EXPECT_FALSE(a->GetParent());
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(box->GetFocusedOrder(), 2);
    EXPECT_FALSE(box->HasChild(a));
    box->RemoveAll(false);
    EXPECT_EQ(b->GetParent(), box) << "without detaching the children keep their parent";
    EXPECT_FALSE(b->IsFocused());
    box->Detach();
    b->CUIItem::Detach();
}

TEST_F(UITest, ScrollBarsAppearPastARoundingStepOverTheViewAndNarrowTheOther)
{
    // The default skin: bars 16 thick, gaps 5 (half the generic line).
    struct SCase
    {
        Vec2 content;
        Vec2 available;
        bool vertical, horizontal;
        Vec2 view;
    };
    const SCase cases[] = {
        {Vec2(100, 200), Vec2(100, 200), false, false, Vec2(100, 200)},
        {Vec2(100, 201), Vec2(100, 200), true, true, Vec2(79, 179)}, // the vertical bar makes the width overflow
        {Vec2(50, 201), Vec2(100, 200), true, false, Vec2(79, 200)},
        {Vec2(150, 100), Vec2(100, 200), false, true, Vec2(100, 179)},
        {Vec2(150, 300), Vec2(-1, 200), true, false, Vec2(150, 200)}, // unconstrained width: the content grows
        // A layout's sum of the same minima a rounding step apart (the
        // objectives page's back row): no overflow, no bars.
        {Vec2(119.505f, std::nextafter(std::nextafter(27.85f, 99.0f), 99.0f)), Vec2(119.505f, 27.85f), false, false,
         Vec2(119.505f, 27.85f)},
        {Vec2(100.005f, 200), Vec2(100, 200), false, false, Vec2(100, 200)},
        {Vec2(100.5f, 100), Vec2(100, 200), false, true, Vec2(100, 179)},
    };
    for (const SCase& c : cases)
    {
        Ptr<CCells> box = Cells();
        box->Lay(c.content, c.available);
        EXPECT_EQ(box->IsVerticalBarShown(), c.vertical) << c.content.x << "x" << c.content.y;
        EXPECT_EQ(box->IsHorizontalBarShown(), c.horizontal) << c.content.x << "x" << c.content.y;
        EXPECT_EQ(box->GetViewSize(), c.view) << c.content.x << "x" << c.content.y;
    }
    Ptr<CCells> grown = Cells();
    grown->Lay(Vec2(150, 300), Vec2(-1, 200));
    EXPECT_EQ(grown->GetContentSize().x, 171.0f);
}

TEST_F(UITest, ScrollingKeysMoveByNinetyPixelsAndStayInRange)
{
    Ptr<CSpyItem> window(new CSpyItem(false));
    Ptr<CCells> box = Cells();
    box->SetParent(window);
    box->Lay(Vec2(100, 400), Vec2(200, 100)); // a range of 300
    struct SStep
    {
        int32_t key;
        bool down;
        bool consumed;
        float position;
    };
    const SStep steps[] = {
        {170, true, true, 0.3f},  {142, true, true, 0.6f},  {170, false, false, 0.6f}, {170, true, true, 0.9f},
        {142, true, true, 1.0f},  {171, true, true, 0.7f},  {143, true, true, 0.4f},   {143, true, true, 0.1f},
        {171, true, true, 0.0f},  {'a', true, false, 0.0f},
    };
    for (const SStep& s : steps)
    {
        EXPECT_EQ(box->OnChildEvent(s.key, s.down), s.consumed) << s.key;
        EXPECT_NEAR(box->GetScrollPosition().y, s.position, 1e-5f) << s.key;
    }
    // A position that is not a number becomes 0.
    box->SetScrollPosition(Vec2(std::numeric_limits<float>::quiet_NaN(), 2.0f));
    EXPECT_EQ(box->GetScrollPosition(), Vec2(0, 1));
    EXPECT_EQ(ClampUnit(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Without a bar the key goes up: to the stand-in window, then nowhere.
    Ptr<CCells> plain = Cells();
    plain->SetParent(window);
    window->takesKey = 27;
    EXPECT_TRUE(plain->OnChildEvent(27, true));
    EXPECT_FALSE(plain->OnChildEvent(28, true));
    plain->SetParent(Ptr<CUIItem>());
    EXPECT_TRUE(plain->OnChildEvent(28, true)) << "a parentless root stops every key";
    box->Detach();
}

TEST_F(UITest, KeysBubbleUpFirstThenReachTheFocusedChild)
{
    Ptr<CSpyItem> window(new CSpyItem(false));
    Ptr<CCells> box = Cells();
    box->SetParent(window);
    Ptr<CSpyItem> a = box->Add(0, Vec2(0, 0), Vec2(50, 20));
    Ptr<CSpyItem> b = box->Add(1, Vec2(0, 20), Vec2(50, 20));
    box->Lay(Vec2(50, 40), Vec2(50, 40));
    EXPECT_FALSE(box->OnKey('x', true)) << "no focused child";
    ASSERT_TRUE(box->SetFocus(true, false));
    window->takesKey = 27;
    EXPECT_TRUE(box->OnKey(27, true));
    EXPECT_TRUE(a->keys.empty()) << "the ancestor took Escape";
    EXPECT_TRUE(box->OnKey('x', true));
    EXPECT_TRUE(box->OnChar('y'));
    EXPECT_EQ(a->keys, (std::vector<int32_t>{'x'}));
    EXPECT_EQ(a->chars, (std::vector<int32_t>{'y'}));
    // A double click reaches the focused child only under the pointer.
    input.mouse = Vec2(10, 30);
    EXPECT_FALSE(box->OnKey(165, true));
    input.mouse = Vec2(10, 10);
    EXPECT_TRUE(box->OnKey(165, true));
    EXPECT_EQ(a->keys.back(), 165);
    // Disabled: nothing goes down unless the container takes input while
    // disabled.
    box->SetDisabled(true);
    EXPECT_FALSE(box->OnKey('z', true));
    EXPECT_FALSE(box->OnChar('z'));
    EXPECT_TRUE(box->OnMouseButton(Vec2(10, 10), true)) << "a disabled container swallows the button";
    box->takeInputWhileDisabled = true;
    EXPECT_TRUE(box->OnKey('z', true));
    EXPECT_EQ(b->keys.size(), 0u);
    box->Detach();
}

TEST_F(UITest, PressesFocusTheCellsChildAndCaptureTheRelease)
{
    Ptr<CCells> box = Cells();
    // a: item 40 x 20 in a cell 100 x 20; b below it.
    Ptr<CSpyItem> a = box->Add(0, Vec2(0, 0), Vec2(40, 20), Vec2(100, 20));
    Ptr<CSpyItem> b = box->Add(1, Vec2(0, 20), Vec2(100, 20));
    box->Lay(Vec2(100, 40), Vec2(100, 40));
    // Inside the cell, outside the item: focused, no press delivered.
    EXPECT_FALSE(box->OnMouseButton(Vec2(70, 10), true));
    EXPECT_TRUE(a->IsFocused());
    EXPECT_TRUE(a->buttons.empty());
    EXPECT_EQ(a->enters, 1);
    // A press on b takes the focus from a and captures the release, which
    // arrives in b's coordinates wherever the pointer went.
    EXPECT_TRUE(box->OnMouseButton(Vec2(5, 25), true));
    EXPECT_FALSE(a->IsFocused());
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(a->leaves, 1);
    EXPECT_TRUE(box->OnMouseMove(Vec2(300, -50), Vec2(295, -75)));
    EXPECT_TRUE(box->OnMouseButton(Vec2(300, -50), false));
    ASSERT_EQ(b->buttons.size(), 2u);
    EXPECT_EQ(b->buttons[0].position, Vec2(5, 5));
    EXPECT_EQ(b->buttons[1].position, Vec2(300, -70));
    EXPECT_FALSE(b->buttons[1].down);
    EXPECT_EQ(b->moves.back(), Vec2(300, -70));
    // Nothing under the pointer: the release goes nowhere.
    EXPECT_FALSE(box->OnMouseButton(Vec2(300, 300), false));
    box->OnMouseLeave();
    EXPECT_EQ(b->leaves, 1);
    box->Detach();
}

TEST_F(UITest, BarPressesPageOrGrabTheThumbWhichDragsOnlyWithTheButtonHeld)
{
    Ptr<CCells> box = Cells();
    box->Lay(Vec2(100, 400), Vec2(200, 100));
    ASSERT_TRUE(box->IsVerticalBarShown());
    box->SetScrollPosition(Vec2(0, 0.5f));
    // Track 100 long, thumb half length (100 - 4) / 8 = 12, centre at 50.
    EXPECT_TRUE(box->OnMouseButton(Vec2(190, 37), true));
    EXPECT_NEAR(box->GetScrollPosition().y, 0.35f, 1e-5f) << "above the thumb: a page back";
    EXPECT_TRUE(box->OnMouseButton(Vec2(190, 99), true));
    EXPECT_NEAR(box->GetScrollPosition().y, 0.5f, 1e-5f) << "below it: a page on";
    EXPECT_TRUE(box->OnMouseButton(Vec2(190, 50), true)) << "on the thumb: a drag starts";
    EXPECT_FALSE(box->OnMouseMove(Vec2(190, 60), Vec2(0, 10))) << "the button is not held";
    EXPECT_NEAR(box->GetScrollPosition().y, 0.5f, 1e-5f);
    input.keysDown.insert(164);
    EXPECT_TRUE(box->OnMouseMove(Vec2(190, 60), Vec2(0, 10)));
    EXPECT_NEAR(box->GetScrollPosition().y, (50.0f + 10.0f - 12.0f - 2.0f) / (100.0f - 24.0f - 4.0f), 1e-5f);
    EXPECT_TRUE(box->OnMouseMove(Vec2(190, 600), Vec2(0, 550)));
    EXPECT_EQ(box->GetScrollPosition().y, 1.0f);
    box->OnMouseButton(Vec2(190, 600), false);
    EXPECT_FALSE(box->OnMouseMove(Vec2(190, 60), Vec2(0, 10))) << "the release ended the drag";
    box->Detach();
}

TEST_F(UITest, FocusMovesThroughNestedContainersInOrder)
{
    // root: a(0), inner(1){ c(0), d(1) }, e(2); a spy above the root.
    Ptr<CSpyItem> window(new CSpyItem(false));
    Ptr<CCells> root = Cells(), inner = Cells(), empty = Cells();
    root->SetParent(window);
    Ptr<CSpyItem> a = root->Add(0, Vec2(), Vec2(10, 10));
    ASSERT_TRUE(root->AddChild(inner, 1));
    Ptr<CSpyItem> c = inner->Add(0, Vec2(), Vec2(10, 10));
    Ptr<CSpyItem> d = inner->Add(1, Vec2(), Vec2(10, 10));
    ASSERT_TRUE(root->AddChild(empty, 2));
    Ptr<CSpyItem> e = root->Add(3, Vec2(), Vec2(10, 10));
    EXPECT_FALSE(empty->CanTakeFocus(true, false)) << "an empty container refuses the focus";

    ASSERT_TRUE(root->SetFocus(true, false));
    ASSERT_TRUE(a->IsFocused());
    struct SMove
    {
        CUIItem* from;
        bool forward;
        int32_t mode;
        CUIItem* focused;
    };
    const SMove moves[] = {
        {a.Get(), true, UI_FOCUS_TAB, c.Get()},        // into the nested container at its first
        {c.Get(), true, UI_FOCUS_VERTICAL, d.Get()},   // modes walk the same order
        {d.Get(), true, UI_FOCUS_HORIZONTAL, e.Get()}, // out of it, past the empty one
        {e.Get(), false, UI_FOCUS_TAB, d.Get()},       // backward enters at the last
        {d.Get(), false, UI_FOCUS_TAB, c.Get()},
        {c.Get(), false, UI_FOCUS_TAB, a.Get()},
    };
    for (const SMove& m : moves)
    {
        CUIItem* parent = m.from->GetParent().Get();
        EXPECT_TRUE(parent->MoveFocus(Ptr<CUIItem>(m.from), m.forward, m.mode));
        for (CUIItem* item : {a.Get(), c.Get(), d.Get(), e.Get()})
            EXPECT_EQ(item->IsFocused(), item == m.focused) << item << " after a move from " << m.from;
    }
    EXPECT_EQ(root->GetFocusedItem(), a);
    // Past the last child of a root the move goes to the window above; a
    // root without a parent takes the focus back itself.
    root->SetParent(Ptr<CUIItem>());
    ASSERT_TRUE(e->GrabFocus());
    EXPECT_FALSE(a->IsFocused());
    EXPECT_TRUE(root->MoveFocus(e, true, UI_FOCUS_TAB));
    EXPECT_TRUE(root->IsFocused());
    EXPECT_FALSE(e->IsFocused());
    root->Detach();
}

TEST_F(UITest, ArrowMovesGoToTheNearestItemInTheirDirection)
{
    // A page's list: new (0, 0), a disabled row, the pair {options, extras}
    // side by side at (0, 60), their container scrolled by 10 to show them,
    // and exit at (0, 90); everything 100 wide but the pair's halves.
    Ptr<CSpyItem> window(new CSpyItem(false));
    Ptr<CCells> page = Cells(), pair = Cells();
    page->SetParent(window);
    Ptr<CSpyItem> fresh = page->Add(0, Vec2(0, 0), Vec2(100, 20));
    Ptr<CSpyItem> disabled = page->Add(1, Vec2(0, 30), Vec2(100, 20));
    disabled->takesFocus = false;
    ASSERT_TRUE(page->AddChild(pair, 2));
    page->Place(pair, Vec2(0, 60), Vec2(200, 20));
    Ptr<CSpyItem> options = pair->Add(0, Vec2(0, 10), Vec2(45, 20));
    Ptr<CSpyItem> extras = pair->Add(1, Vec2(55, 10), Vec2(45, 20));
    pair->Lay(Vec2(100, 40), Vec2(200, 20));
    pair->SetScrollPosition(Vec2(0, 0.5f));
    ASSERT_EQ(pair->GetScrollOffset(), Vec2(0, 10));
    Ptr<CSpyItem> exit = page->Add(3, Vec2(0, 90), Vec2(100, 20));
    const Ptr<CSpyItem> all[] = {fresh, disabled, options, extras, exit};

    struct SMove
    {
        const char* what;
        CSpyItem* from;
        bool forward;
        int32_t mode;
        CSpyItem* focused;
    };
    const SMove moves[] = {
        {"down past the disabled row, to the left of two", fresh.Get(), true, UI_FOCUS_VERTICAL, options.Get()},
        {"down from the left button: the row below", options.Get(), true, UI_FOCUS_VERTICAL, exit.Get()},
        {"up from a wide row: the first of two as near", exit.Get(), false, UI_FOCUS_VERTICAL, options.Get()},
        {"right: beside it", options.Get(), true, UI_FOCUS_HORIZONTAL, extras.Get()},
        {"up from the right button", extras.Get(), false, UI_FOCUS_VERTICAL, fresh.Get()},
        {"", fresh.Get(), true, UI_FOCUS_VERTICAL, options.Get()},
        {"", options.Get(), true, UI_FOCUS_HORIZONTAL, extras.Get()},
        // Nothing further that way: round to the far side; sideways only
        // within the line, a line of one leaving it to the order walk.
        {"right at the edge: round to the line's start", extras.Get(), true, UI_FOCUS_HORIZONTAL, options.Get()},
        {"down past the last row: the first", options.Get(), true, UI_FOCUS_VERTICAL, exit.Get()},
        {"", exit.Get(), true, UI_FOCUS_VERTICAL, fresh.Get()},
        {"up past the first row: the last", fresh.Get(), false, UI_FOCUS_VERTICAL, exit.Get()},
        {"sideways in a line of one", exit.Get(), false, UI_FOCUS_HORIZONTAL, extras.Get()},
    };
    ASSERT_TRUE(fresh->GrabFocus());
    for (const SMove& m : moves)
    {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(m.from->IsFocused());
        EXPECT_TRUE(m.from->GetParent()->MoveFocus(Ptr<CUIItem>(m.from), m.forward, m.mode));
        for (const Ptr<CSpyItem>& item : all)
            EXPECT_EQ(item->IsFocused(), item.Get() == m.focused) << (&item - all);
        EXPECT_EQ(pair->GetScrollOffset(), Vec2(0, 10));
        EXPECT_EQ(page->GetFocusedItem().Get(), m.focused);
    }
    page->Detach();

    // A list that scrolls keeps Down inside it while it has a row below,
    // though the button under the list is nearer than the row scrolled out
    // under a heading: rows at 0 and 30 in a 50 high view, the next at 90;
    // Cancel under the list at 60.
    Ptr<CCells> dialog = Cells(), list = Cells();
    dialog->SetParent(window);
    ASSERT_TRUE(dialog->AddChild(list, 0));
    dialog->Place(list, Vec2(0, 0), Vec2(100, 50));
    Ptr<CSpyItem> first = list->Add(0, Vec2(0, 0), Vec2(100, 20));
    Ptr<CSpyItem> second = list->Add(1, Vec2(0, 30), Vec2(100, 20));
    Ptr<CSpyItem> below = list->Add(2, Vec2(0, 90), Vec2(100, 20));
    list->Lay(Vec2(100, 110), Vec2(100, 50));
    Ptr<CSpyItem> cancel = dialog->Add(1, Vec2(0, 60), Vec2(100, 20));
    const SMove listMoves[] = {
        {"down in the list: its next row, scrolled out", second.Get(), true, UI_FOCUS_VERTICAL, below.Get()},
        {"down from its last row: out of it", below.Get(), true, UI_FOCUS_VERTICAL, cancel.Get()},
        {"up from under it: the row it scrolled to", cancel.Get(), false, UI_FOCUS_VERTICAL, below.Get()},
    };
    ASSERT_TRUE(second->GrabFocus());
    for (const SMove& m : listMoves)
    {
        SCOPED_TRACE(m.what);
        ASSERT_TRUE(m.from->IsFocused());
        EXPECT_TRUE(m.from->GetParent()->MoveFocus(Ptr<CUIItem>(m.from), m.forward, m.mode));
        for (CSpyItem* item : {first.Get(), second.Get(), below.Get(), cancel.Get()})
            EXPECT_EQ(item->IsFocused(), item == m.focused);
    }
    dialog->Detach();
}

TEST_F(UITest, GrabbingTheFocusMarksTheChainAndUnfocusesThePreviousChild)
{
    Ptr<CCells> root = Cells(), left = Cells(), right = Cells();
    ASSERT_TRUE(root->AddChild(left, 0));
    ASSERT_TRUE(root->AddChild(right, 1));
    Ptr<CSpyItem> l = left->Add(0, Vec2(), Vec2(10, 10));
    Ptr<CSpyItem> r = right->Add(0, Vec2(), Vec2(10, 10));
    ASSERT_TRUE(l->GrabFocus());
    EXPECT_TRUE(left->IsFocused());
    EXPECT_TRUE(root->IsFocused());
    ASSERT_TRUE(r->GrabFocus());
    EXPECT_TRUE(right->IsFocused());
    EXPECT_FALSE(left->IsFocused()) << "the previous child at every level lets go";
    EXPECT_FALSE(l->IsFocused());
    EXPECT_EQ(root->GetFocusedItem(), r);
    root->Detach();
}

TEST_F(UITest, ScrollingIntoViewFollowsThroughTwoScrolledAncestors)
{
    Ptr<CCells> outer = Cells(), inner = Cells();
    ASSERT_TRUE(outer->AddChild(inner, 0));
    outer->Place(inner, Vec2(0, 300), Vec2(100, 100));
    Ptr<CSpyItem> deep = inner->Add(0, Vec2(0, 250), Vec2(50, 20));
    inner->Lay(Vec2(100, 400), Vec2(200, 100));
    outer->Lay(Vec2(100, 500), Vec2(200, 100));
    deep->SetFocus(true, true);
    // The inner view ends at the item's bottom (270 - 100 = 170 of 300);
    // the outer one shows the inner container (400 - 100 = 300 of 400).
    EXPECT_NEAR(inner->GetScrollPosition().y, 170.0f / 300.0f, 1e-5f);
    EXPECT_NEAR(outer->GetScrollPosition().y, 300.0f / 400.0f, 1e-5f);
    EXPECT_TRUE(inner->IsRectFullyVisible(Vec2(0, 250), Vec2(50, 20)));
    // At half way the view shows 150 to 250 of the content, edges included.
    inner->SetScrollPosition(Vec2(0, 0.5f));
    EXPECT_TRUE(inner->IsRectFullyVisible(Vec2(0, 150), Vec2(50, 100)));
    EXPECT_FALSE(inner->IsRectFullyVisible(Vec2(0, 151), Vec2(50, 100)));
    struct SCase
    {
        float y, height;
        bool visible;
    };
    const SCase cases[] = {{250.0f, 5.0f, true}, {130.0f, 20.0f, true}, {129.0f, 20.0f, false}, {251.0f, 5.0f, false}};
    for (const SCase& c : cases)
        EXPECT_EQ(inner->IsRectVisible(Vec2(0, c.y), Vec2(10, c.height), false, true, false), c.visible) << c.y;
    EXPECT_TRUE(inner->IsRectVisible(Vec2(0, 0), Vec2(10, 1), true, false, false)) << "no horizontal bar: no test";
    // Cell 250 less the inner offset 150; the inner cell 300 less the
    // outer offset 300.
    EXPECT_EQ(inner->GetChildOffset(deep), Vec2(0, 100));
    outer->Detach();
}

TEST_F(UITest, DrawingClipsToTheContainerAndDrawsItsBars)
{
    Ptr<CCells> box = Cells();
    box->Lay(Vec2(300, 400), Vec2(200, 100));
    box->Render(Vec2(10, 20), Vec2(200, 100), Vec4(0, 0, 100, 500));
    const CUIDrawQueries draws = Draws();
    ASSERT_TRUE(draws.ClipEnabled());
    // The intersection with the clip given, grown by the drawer's pixel.
    EXPECT_EQ(draws.LastClip()[0], 9);
    EXPECT_EQ(draws.LastClip()[2], 101);
    const uint32_t primary = box->ApplyTransparency(forms->GetDefaultSkin()->GetColor(String("Primary")));
    EXPECT_EQ(draws.Outlines(primary).size(), 2u) << "both bars' tracks";
    EXPECT_EQ(draws.FilledRects(primary).size(), 2u) << "both thumbs";
    box->Detach();
}
