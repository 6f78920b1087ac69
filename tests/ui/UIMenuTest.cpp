// The forms manager's context menus through the frame driver: building
// (automatic ids, refusals, relabelling, destroying), layout and row texts,
// both opening directions and anchoring, the hover rules with the row
// border and the highlight, the submenu timer on the real clock, clicks
// reported to the listener, hidden windows, and a caption past 256 bytes.
// Metrics on the kit: m = 5 (half the "generic" line height), L = 10, a
// character 6 pixels wide.
#include "UIWindowKit.h"

#include "ui/UIGeometry.h"
#include "ui/UIMenu.h"

#include <cmath>

namespace
{
// A row takes m + L = 15 pixels, so in a menu whose list starts at y = 100 the rows end at 115,
// 130 and 145. The literal pointer positions in the tests below rest on these numbers.
constexpr float m = 5.0f, L = 10.0f, A = 6.0f;

// Joins each report into one "menu item caption" string, so a test compares ids and text in a
// single check. The menu id is part of it because two menus may hold rows with the same id.
class CClickLog : public IUIMenuListener
{
public:
    void OnMenuItemClicked(int32_t menuId, int32_t itemId, const String& caption) override
    {
        clicks.push_back(std::to_string(menuId) + " " + std::to_string(itemId) + " " + caption.GetText());
    }
    std::vector<std::string> clicks;
};

// The console variable outlives the fixture. As a member of it, this puts the value back after
// each test, also when a failed ASSERT leaves the body early.
struct SVisibleBack
{
    ~SVisibleBack() { ui_windows_visible.SetInt(1); }
};
} // namespace

class UIMenus : public UIWindowTest
{
protected:
    // A free vertical menu at (100, 100) opening right and down: "Open" (1),
    // "Recent" (2) with "a.txt" (21) and "b.txt" (22), "Quit" (3).
    int32_t FileMenu(Vec2 at = Vec2(100, 100), Vec2 direction = Vec2(1, 1))
    {
        const int32_t id = forms->CreateMenuAt(at, true, direction, &listener);
        forms->AddMenuItem(id, 1, String("Open"), -1);
        forms->AddMenuItem(id, 2, String("Recent"), -1);
        forms->AddMenuItem(id, 3, String("Quit"), -1);
        // Row 2 has to exist by now: AddMenuItem refuses a row whose parent is missing, so the two
        // children come after it.
        forms->AddMenuItem(id, 21, String("a.txt"), 2);
        forms->AddMenuItem(id, 22, String("b.txt"), 2);
        return id;
    }
    // Both ids must exist. FindMenu gives null for an unknown menu, and neither that result nor
    // the item lookup is checked here.
    CUIFormsManager::CMenuItem& Item(int32_t menu, int32_t item)
    {
        return *forms->FindMenu(menu)->items.Find(item)->value;
    }
    CUIFormsManager::CMenuItem& Root(int32_t menu) { return *forms->FindMenu(menu)->root; }
    // Moves the pointer there in a frame of dt seconds.
    void MoveTo(Vec2 point, float dt = 0.01f)
    {
        // The move is only queued; it reaches the menus inside the UIFrame that follows, so hover
        // state may be read once this method returns.
        QueueMove(point);
        UIFrame(dt);
    }
    bool Drew(const std::string& text) const
    {
        // Compares the whole drawn string, so the padding and the arrow of a row with a submenu
        // must be part of the text asked for.
        for (const SUIText& drawn : Texts())
            if (drawn.text == text)
                return true;
        return false;
    }
    SVisibleBack visibleBack;
    CClickLog listener;
};

TEST_F(UIMenus, BuildingGivesIdsAndRefusesWhatCannotBe)
{
    const int32_t id = forms->CreateMenuAt(Vec2(0, 0), true, Vec2(1, 1), nullptr);
    EXPECT_EQ(forms->CreateMenu(0, true, nullptr), id + 1) << "one counter";
    struct SCase
    {
        const char* name;
        int32_t menu, item, parent;
        bool added;
        int32_t expectedId;
    };
    // The cases run in order on one menu, and the automatic ids depend on that. With no rows the
    // first is 0 + 1000, with one row the next is 1001. After 1003 is given by hand there are
    // three rows, so the automatic id would be 1003 again; it is taken and 1004 is used.
    const SCase cases[] = {
        {"automatic: count + 1000", id, -1, -1, true, 1000},
        {"automatic again", id, -1, -1, true, 1001},
        {"a given id", id, 1003, 1000, true, 1003},
        {"automatic skips a taken id", id, -1, -1, true, 1004},
        {"a taken id", id, 1003, -1, false, 0},
        {"a missing parent", id, 7, 55, false, 0},
        {"a missing menu", id + 99, 8, -1, false, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counted on the real menu even where the case names another one, so a refused call must
        // leave this menu's rows untouched too.
        const uint32_t before = forms->FindMenu(id)->items.Count();
        EXPECT_EQ(forms->AddMenuItem(c.menu, c.item, String(c.name), c.parent), c.added);
        EXPECT_EQ(forms->FindMenu(id)->items.Count(), before + (c.added ? 1 : 0));
        if (c.added)
        {
            EXPECT_EQ(String(Item(id, c.expectedId).caption.GetText()), String(c.name));
        }
    }
    EXPECT_EQ(Root(id).childOrder.Count(), 3u) << "1003 went below 1000";
    EXPECT_EQ(Item(id, 1000).childOrder.Count(), 1u);
    EXPECT_EQ(Item(id, 1003).depth, 2);
    EXPECT_EQ(forms->DestroyMenu(id + 99), false);
    EXPECT_TRUE(forms->DestroyMenu(id));
    EXPECT_EQ(forms->FindMenu(id), nullptr);
}

TEST_F(UIMenus, ListsLayOutByTheirRowsAndARelabelledRowLaysOutAgain)
{
    const int32_t id = FileMenu();
    // Sizes come from the frame, not from AddMenuItem, so they are read only after one has run.
    // Here the width is 6 * 6 + 2 * 5 + 3 * 6 = 64 and the height 5 + 3 * 15 = 50.
    UIFrame();
    // Longest caption 6; a submenu adds three characters.
    EXPECT_EQ(Root(id).size, Vec2(A * 6 + 2 * m + 3 * A, m + (m + L) * 3));
    EXPECT_TRUE(Root(id).hasSubmenus);
    const int32_t bar = forms->CreateMenuAt(Vec2(0, 300), false, Vec2(1, 1), nullptr);
    forms->AddMenuItem(bar, 1, String("File"), -1);
    forms->AddMenuItem(bar, 2, String("Edit"), -1);
    UIFrame();
    // A horizontal list adds up its rows' own widths instead of taking the longest: 5 + 2 * (10 +
    // 24) = 73 wide, and one row, 10 + 10 = 20, high.
    EXPECT_EQ(Root(bar).size, Vec2(m + 2 * (2 * m + 4 * A), L + 2 * m));
    // Only the relabelled row grows, from 34 to 10 + 9 * 6 = 64 pixels, which makes the bar 5 + 34
    // + 64 = 103 wide.
    forms->SetMenuItemText(bar, 2, String("Edit more"));
    UIFrame();
    EXPECT_EQ(Root(bar).size.x, m + (2 * m + 4 * A) + (2 * m + 9 * A));
    EXPECT_TRUE(Drew("Edit more"));
    // An unknown row and an unknown menu: nothing is returned to check, the calls just have to
    // come back.
    forms->SetMenuItemText(bar, 99, String("nothing"));
    forms->SetMenuItemText(99, 1, String("nothing"));
}

TEST_F(UIMenus, RowTextsMarkTheRowsThatOpenBySide)
{
    struct SCase
    {
        const char* name;
        Vec2 direction;
        const char* opens;  // the row with a submenu
        const char* leaf;
    };
    // To the right, "Subs" is padded to 5 + 3 = 8 characters, the length of "Leafy" plus three,
    // and the arrow follows as the ninth. To the left, the arrow and two spaces stand in front,
    // and a leaf gets three spaces instead so that the captions stay in one column.
    const SCase cases[] = {
        {"to the right: padded to the longest plus three", Vec2(1, 1), "Subs    >", "Leafy"},
        {"to the left", Vec2(-1, 1), "<  Subs", "   Leafy"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t id = forms->CreateMenuAt(Vec2(10, 10), true, c.direction, nullptr);
        forms->AddMenuItem(id, 1, String("Subs"), -1);
        forms->AddMenuItem(id, 2, String("Leafy"), -1);
        forms->AddMenuItem(id, 3, String("x"), 1);
        UIFrame();
        EXPECT_TRUE(Drew(c.opens));
        EXPECT_TRUE(Drew(c.leaf));
        // Drew searches all texts of the frame, so this menu has to go before the next case draws
        // its own at the same place.
        forms->DestroyMenu(id);
    }
    // Without submenus opening to the left: the caption alone.
    const int32_t plain = forms->CreateMenuAt(Vec2(10, 10), true, Vec2(-1, 1), nullptr);
    forms->AddMenuItem(plain, 1, String("Alone"), -1);
    UIFrame();
    EXPECT_TRUE(Drew("Alone"));
    // A caption past 256 bytes is drawn whole.
    const std::string longCaption(300, 'w');
    forms->AddMenuItem(plain, 2, String(longCaption.c_str()), -1);
    // The child turns row 2 into a row with a submenu, so its text gains the three characters in
    // front and comes to 303.
    forms->AddMenuItem(plain, 3, String("y"), 2);
    UIFrame();
    EXPECT_TRUE(Drew("<  " + longCaption));
}

TEST_F(UIMenus, TheRowBorderBelongsToTheUpperRowAndTheHighlightReachesPastIt)
{
    const int32_t id = FileMenu();
    UIFrame();
    // The borders lie at 100 + 15 = 115 and 100 + 30 = 130, and a point exactly on one still
    // counts for the row above it; 115.1 is the first point tried that belongs to row 2. The
    // list's own edges, 100 and 145, count as inside.
    const std::pair<float, int32_t> points[] = {{100, 1}, {114.9f, 1}, {115, 1}, {115.1f, 2}, {130, 2}, {145, 3}};
    for (const auto& [y, row] : points)
    {
        MoveTo(Vec2(110, y));
        // Despite its name the getter gives the id of the hovered row, not of the menu that holds
        // it.
        EXPECT_EQ(forms->GetHoveredMenuId(), row) << y;
        EXPECT_TRUE(routed.back()) << "a hovered menu takes the move";
    }
    MoveTo(Vec2(110, 102));
    UIFrame();
    const uint32_t focus = uint32_t(ui_color_focus.GetInt());
    const auto lit = Draws().FilledRects(focus);
    ASSERT_EQ(lit.size(), 1u);
    // Corners snap down to whole pixels.
    EXPECT_EQ(lit[0].min, Vec2(std::floor(100 + m / 2), std::floor(100 + m / 2)));
    // With the list 64 wide this is floor(162.5) = 162 and floor(118.5) = 118, three pixels below
    // the border at 115. What is lit therefore overlaps row 2, while hovering there already
    // selects row 2.
    EXPECT_EQ(lit[0].max,
              Vec2(std::floor(100 + Root(id).size.x - m / 2 + 1), std::floor(100 + L + 1.5f * m + 1)));
    EXPECT_GT(lit[0].max.y, 115.0f) << "into the next row";
    MoveTo(Vec2(500, 500));
    EXPECT_FALSE(forms->GetHoveredMenuList());
    EXPECT_FALSE(routed.back());
}

TEST_F(UIMenus, SubmenusOpenAtOnceAndCloseAfterTheirDelayUnlessThePointerComesBack)
{
    const int32_t id = FileMenu();
    UIFrame();
    // y = 120 lies in the second row, which runs from 115 to 130.
    MoveTo(Vec2(110, 120));  // "Recent"
    EXPECT_EQ(forms->GetOpenMenuItem().Get(), &Item(id, 2)) << "opens at once";
    UIFrame();
    // The submenu opens beside its row: right of the list, level with it.
    const Vec2 sub = Item(id, 2).position;
    // The list is 64 wide and the gap is m, so the submenu starts at x = 100 + 64 + 5 = 169. Its
    // top is the border above "Recent", 100 + 15.
    EXPECT_EQ(sub, Vec2(100 + Root(id).size.x + m, 115));
    EXPECT_TRUE(Drew("a.txt"));
    // The faint highlight marks "Recent" on the open chain... in submenus
    // only: the root is drawn before the chain is known.
    struct SStep
    {
        const char* name;
        Vec2 point;
        float dt;
        bool open;
    };
    // The steps share one menu, and each starts from what the one before it left, so they cannot
    // be reordered. Time passes only through each frame's dt. The last three keep the pointer
    // outside for frames of 0.1, 0.1 and 0.15 s, moving it each time, and expect the close in the
    // third.
    const SStep steps[] = {
        {"a leaf of the root schedules the close", Vec2(110, 105), 0.1f, true},
        {"back into the submenu within the delay keeps it", sub + Vec2(5, 5), 0.25f, true},
        {"off every menu", Vec2(500, 500), 0.1f, true},
        {"moves outside do not restart the timer", Vec2(510, 500), 0.1f, true},
        {"closed 0.3 s after leaving", Vec2(520, 500), 0.15f, false},
    };
    for (const SStep& s : steps)
    {
        SCOPED_TRACE(s.name);
        MoveTo(s.point, s.dt);
        EXPECT_EQ(static_cast<bool>(forms->GetOpenMenuItem()), s.open);
    }
    // The loop checked the open item; this further frame shows that the closed list is no longer
    // drawn either.
    UIFrame();
    EXPECT_FALSE(Drew("a.txt"));
}

TEST_F(UIMenus, AClickReportsTheRowAndClosesTheChain)
{
    const int32_t id = FileMenu();
    UIFrame();
    // The submenu has no place to click until its parent row is hovered and a frame has laid it
    // out, so both come before its position is read.
    MoveTo(Vec2(110, 120));
    UIFrame();
    const Vec2 sub = Item(id, 2).position;
    // The submenu starts at y = 115, so the offset of 5 + 10 + 5 = 20 gives 135, inside its second
    // row from 130 to 145.
    QueueClick(sub + Vec2(5, m + L + 5));  // "b.txt"
    UIFrame();
    EXPECT_EQ(listener.clicks, std::vector<std::string>{std::to_string(id) + " 22 b.txt"});
    EXPECT_FALSE(forms->GetOpenMenuItem());
    EXPECT_TRUE(routed[1]) << "the press is the menu's";
    // Rows with submenus report too; a menu without a listener swallows.
    QueueClick(Vec2(110, 120));
    UIFrame();
    EXPECT_EQ(listener.clicks.back(), std::to_string(id) + " 2 Recent");
    const int32_t silent = forms->CreateMenuAt(Vec2(400, 100), true, Vec2(1, 1), nullptr);
    forms->AddMenuItem(silent, 1, String("Mute"), -1);
    UIFrame();
    QueueClick(Vec2(405, 105));
    UIFrame();
    // The silent menu takes the press like any other, so nothing behind it gets the click, while
    // the log stays at the two clicks made on the first menu.
    EXPECT_TRUE(routed[1]);
    EXPECT_EQ(listener.clicks.size(), 2u);
}

TEST_F(UIMenus, AnchoredMenusOpenAwayFromTheirEdgesAndTheBottomOneIsTheBar)
{
    // z and w are a width and a height here, not a far corner, hence the sums below; the 10 is the
    // margin kept on each side.
    const Vec4 safe = forms->GetSafeRegion();
    struct SCase
    {
        const char* name;
        int alignment;
        Vec2 direction;
        bool bottomBar;
    };
    // Each edge flag turns one axis around: right makes x negative, bottom makes y negative. The
    // bottom flag alone decides whether the menu becomes the bottom bar.
    const SCase cases[] = {
        {"top left", 0, Vec2(1, 1), false},
        {"right", kAlignRight, Vec2(-1, 1), false},
        {"bottom", kAlignBottom, Vec2(1, -1), true},
        {"bottom right", kAlignRight | kAlignBottom, Vec2(-1, -1), true},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t id = forms->CreateMenu(uint32_t(c.alignment), true, &listener);
        forms->AddMenuItem(id, 1, String("Tools"), -1);
        forms->AddMenuItem(id, 2, String("Item"), 1);
        UIFrame();
        CUIFormsManager::CMenu& menu = *forms->FindMenu(id);
        EXPECT_EQ(menu.direction, c.direction);
        EXPECT_EQ(forms->GetBottomBar().Get() == &menu, c.bottomBar);
        const CUIFormsManager::CMenuItem& root = Root(id);
        EXPECT_EQ(root.position, AlignRectInArea(c.alignment, Vec2(safe.x + 10, safe.y + 10),
                                                 Vec2(safe.x + safe.z - 10, safe.y + safe.w - 10), root.size));
        MoveTo(root.position + Vec2(5, 5));
        UIFrame();
        // The list that opens is the hovered row's own.
        const CUIFormsManager::CMenuItem& sub = Item(id, 1);
        // Opening to the left, the submenu's own width is taken off as well, so that its right
        // edge stays m away from the list.
        EXPECT_EQ(sub.position.x, c.direction.x > 0 ? root.position.x + root.size.x + m
                                                     : root.position.x - m - sub.size.x);
        // Opening upwards, the submenu's lower edge is level with that of the first row, at L + 2
        // * m = 20 below the top of the list.
        EXPECT_EQ(sub.position.y, c.direction.y > 0 ? root.position.y
                                                    : root.position.y + L + 2 * m - sub.size.y);
        // A whole second with the pointer in the middle of the screen, away from the anchored
        // list, so the submenu has closed by itself before the menu is destroyed and the next case
        // starts with no open chain.
        MoveTo(Vec2(640, 360), 1.0f);
        forms->DestroyMenu(id);
        EXPECT_FALSE(forms->GetBottomBar());
        EXPECT_FALSE(forms->GetOpenMenuItem());
    }
}

TEST_F(UIMenus, TheMinimisedBarStartsRightOfTheBottomBar)
{
    const int32_t id = forms->CreateMenu(uint32_t(kAlignBottom), false, nullptr);
    forms->AddMenuItem(id, 1, String("Bar"), -1);
    Ptr<CUIWindow> window = Window("Small");
    window->Show(true, true);
    window->Minimize(true);
    UIFrame();
    UIFrame();
    const CUIFormsManager::CWindowMinimized* box = forms->FindMinimized(window);
    ASSERT_NE(box, nullptr);
    // The bar menu begins at the margin of 10 and is 5 + 10 + 3 * 6 = 33 wide. The box follows
    // after a gap of m, so it starts 10 + 33 + 5 = 48 pixels from the left of the safe region.
    EXPECT_EQ(box->position.x, forms->GetSafeRegion().x + 10 + m + Root(id).size.x);
    forms->Clear();
    EXPECT_EQ(forms->GetMenuCount(), 0u);
    EXPECT_FALSE(forms->GetBottomBar());
}

TEST_F(UIMenus, WithWindowsHiddenNothingIsDrawnButTheLastExtentsStillWork)
{
    const int32_t id = FileMenu();
    // This frame must run while windows are still visible: it gives the list the extents that the
    // hover and the click below are tested against.
    UIFrame();
    ui_windows_visible.SetInt(0);
    // y = 140 is in the third row, from 130 to 145.
    MoveTo(Vec2(110, 140));
    EXPECT_FALSE(Drew("Quit"));
    EXPECT_EQ(forms->GetHoveredMenuId(), 3);
    QueueClick(Vec2(110, 140));
    UIFrame();
    EXPECT_EQ(listener.clicks, std::vector<std::string>{std::to_string(id) + " 3 Quit"});
    // Anchored menus are still laid out.
    const int32_t anchored = forms->CreateMenu(uint32_t(kAlignRight), true, nullptr);
    forms->AddMenuItem(anchored, 1, String("Late"), -1);
    UIFrame();
    EXPECT_GT(Root(anchored).size.x, 0.0f);
}
