// The tab container: its edge cases as a table (no children, captions
// exactly filling the strip, the arrows' colours at both scroll ends, a
// press on the boundary of two captions, a refused add using up an index,
// an unknown caption, removing the active and the last tab, a child
// without caption), the strip scrolling by the real frame step while an
// arrow is held, and focus switching tabs.
#include "support/ui/UITestKit.h"

#include "ui/UIContainerTab.h"
#include "ui/UIWindow.h"
#include "ui/UIWindowSkin.h"

#include <cstring>

class TabTest : public UITest
{
protected:
    TabTest()
    {
        tab = new CUIContainerTab(4.0f);
        const String font = tab->GetSkinFontName();
        ch = CUIFormsManager::GetUICharWidth(font);
        lh = CUIFormsManager::GetUILineHeight(font);
        pad = GetLineHeight(tab->GetSkin());
    }
    ~TabTest() override { tab->Detach(); }
    Ptr<CSpyItem> Child(const char* caption)
    {
        Ptr<CSpyItem> item(new CSpyItem());
        EXPECT_TRUE(tab->AddTab(Ptr<CUIItem>(item.Get()), UniString(caption)));
        return item;
    }
    // One drawing pass at (10, 10), the records of it in Draws().
    void Draw(Vec2 size)
    {
        NextFrame();
        tab->Measure();
        tab->Render(Vec2(10, 10), size, Vec4());
    }
    float CaptionWidth(const char* caption) const { return ch * float(std::strlen(caption)) + 2.0f * pad; }
    size_t LinesIn(uint32_t colour)
    {
        size_t n = 0;
        for (const SUILineDraw& line : Draws().Lines())
            n += line.colour == colour;
        return n;
    }

    Ptr<CUIContainerTab> tab;
    float ch = 0.0f, lh = 0.0f, pad = 0.0f;
};

TEST_F(TabTest, EmptyContainer)
{
    tab->Measure();
    tab->SetSize(Vec2(300, 200));
    EXPECT_EQ(tab->GetPreferredSize(), Vec2(0, 0));
    EXPECT_EQ(tab->GetMinimumSize(), Vec2(16.0f * ch, 0));
    EXPECT_EQ(tab->GetAssignedTabSize(), Vec2(0, 0)) << "the size pass";
    Draw(Vec2(300, 200));
    EXPECT_TRUE(Draws().Lines().empty());
    EXPECT_TRUE(Texts().empty());
    EXPECT_FALSE(tab->GetActiveTab());
    EXPECT_TRUE(tab->GetActiveCaption().IsEmpty());
}

TEST_F(TabTest, StripWidthAndArrows)
{
    const Ptr<CSpyItem> ab = Child("ab");
    const Ptr<CSpyItem> cde = Child("cde");
    const float total = CaptionWidth("ab") + CaptionWidth("cde");
    Draw(Vec2(total, 200));
    EXPECT_FALSE(tab->IsStripScrolling()) << "captions exactly filling the strip";
    EXPECT_FLOAT_EQ(tab->GetVisibleStripWidth(), total);
    EXPECT_EQ(LinesIn(tab->GetSkinColor(String("PrimaryRO"))), 0u);
    // The first of the child map, which is in address order.
    EXPECT_EQ(tab->GetActiveTab().Get(), ab.Get() < cde.Get() ? static_cast<CUIItem*>(ab.Get()) : cde.Get())
        << "the first draw selects a tab";

    const Ptr<CSpyItem> last = Child("a long third caption");
    Draw(Vec2(total, 200));
    ASSERT_TRUE(tab->IsStripScrolling());
    EXPECT_FLOAT_EQ(tab->GetVisibleStripWidth(), total - 2.0f * ch - 5.0f * pad);
    EXPECT_EQ(LinesIn(tab->GetSkinColor(String("PrimaryRO"))), 3u) << "at scroll 0 the left arrow is read-only";
    tab->SelectTab(Ptr<CUIItem>(last.Get()));
    EXPECT_GT(tab->GetStripScroll(), 0.0f);
    // The strip moves 400 pixels a second of real time while an arrow is held.
    const float scrolled = tab->GetStripScroll();
    ASSERT_GT(scrolled, 4.0f);
    tab->OnMouseButton(Vec2(tab->GetVisibleStripWidth() + 1.0f, 2.0f), true);
    EXPECT_EQ(tab->GetScrollDirection(), -1);
    clocks.realDelta = 0.01f;
    clocks.engineDelta = 0.0f;
    Draw(Vec2(total, 200));
    EXPECT_NEAR(tab->GetStripScroll(), scrolled - 4.0f, 1e-3f);
    // Hold the right arrow until the strip stops.
    const float arrowX = tab->GetVisibleStripWidth() + ch + 2.0f * pad + 1.0f;
    tab->OnMouseButton(Vec2(arrowX, 2.0f), true);
    EXPECT_EQ(tab->GetScrollDirection(), 1);
    clocks.realDelta = 10.0f;
    Draw(Vec2(total, 200));
    EXPECT_FLOAT_EQ(tab->GetStripScroll(), tab->GetMaximumStripScroll());
    Draw(Vec2(total, 200));
    EXPECT_EQ(LinesIn(tab->GetSkinColor(String("PrimaryRO"))), 3u) << "at the end the right arrow is";
    tab->OnMouseButton(Vec2(arrowX, 2.0f), false);
    EXPECT_EQ(tab->GetScrollDirection(), 0) << "any button event stops the strip";
}

TEST_F(TabTest, CaptionsPressesAndRemoval)
{
    const Ptr<CSpyItem> a = Child("a");
    const Ptr<CSpyItem> b = Child("b");
    Draw(Vec2(400, 200));

    // A press on the shared edge picks the first of the two in address order.
    tab->OnMouseButton(Vec2(CaptionWidth("a"), 2.0f), true);
    EXPECT_EQ(tab->GetActiveTab().Get(), a.Get() < b.Get() ? static_cast<CUIItem*>(a.Get()) : b.Get());
    tab->OnMouseButton(Vec2(CaptionWidth("a") + 2.0f, 2.0f), true);
    EXPECT_EQ(tab->GetActiveTab().Get(), b.Get());
    tab->OnMouseButton(Vec2(1.0f, 2.0f), true);
    EXPECT_EQ(tab->GetActiveTab().Get(), a.Get());
    EXPECT_EQ(tab->FindChildInfo(Ptr<CUIItem>(b.Get()))->cellSize, Vec2(0, 0)) << "inactive tabs take no room";

    tab->SelectTabByCaption(UniString("nothing"));
    EXPECT_EQ(tab->GetActiveTab().Get(), a.Get());
    tab->SelectTabByCaption(UniString("b"));
    EXPECT_EQ(tab->GetActiveTab().Get(), b.Get());
    EXPECT_STREQ(String(tab->GetActiveCaption()).GetText(), "b");

    // A refused add uses up its index.
    Ptr<CSpyItem> owned(new CSpyItem());
    Ptr<CUIContainerTab> elsewhere(new CUIContainerTab(0.0f));
    elsewhere->AddTab(Ptr<CUIItem>(owned.Get()), UniString("x"));
    EXPECT_FALSE(tab->AddTab(Ptr<CUIItem>(owned.Get()), UniString("x")));
    const Ptr<CSpyItem> c = Child("c");
    EXPECT_EQ(tab->FindChildInfo(Ptr<CUIItem>(c.Get()))->order, 3);
    elsewhere->Detach();

    // A child that came in without a caption gets an empty caption cell.
    Ptr<CSpyItem> bare(new CSpyItem());
    ASSERT_TRUE(tab->AddChild(Ptr<CUIItem>(bare.Get()), 50));
    Draw(Vec2(400, 200));
    ASSERT_NE(tab->FindCaption(Ptr<CUIItem>(bare.Get())), nullptr);
    EXPECT_FLOAT_EQ(tab->FindCaption(Ptr<CUIItem>(bare.Get()))->width, 2.0f * pad);
    tab->RemoveTab(Ptr<CUIItem>(bare.Get()));
    tab->RemoveTab(Ptr<CUIItem>(c.Get()));

    // Removing the active tab hands over at once; removing the last leaves none.
    ASSERT_EQ(tab->GetActiveTab().Get(), b.Get());
    EXPECT_TRUE(tab->RemoveTab(Ptr<CUIItem>(b.Get())));
    EXPECT_EQ(tab->GetActiveTab().Get(), a.Get());
    EXPECT_FALSE(tab->RemoveTab(Ptr<CUIItem>(b.Get())));
    EXPECT_TRUE(tab->RemoveTab(Ptr<CUIItem>(a.Get())));
    EXPECT_FALSE(tab->GetActiveTab());
    EXPECT_TRUE(tab->GetActiveCaption().IsEmpty());
}

TEST_F(TabTest, FocusSwitchesTabsThroughAWindow)
{
    const Ptr<CSpyItem> a = Child("a");
    const Ptr<CSpyItem> b = Child("b");
    Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(tab.Get()), UniString("Tabs")));
    window->SetSkin(testSkin);
    window->Show(true, true);
    window->Activate(true, true);
    for (int i = 0; i < 3; ++i)
        UIFrame();
    b->GrabFocus();
    EXPECT_EQ(tab->GetActiveTab().Get(), b.Get()) << "focus entering a child";
    EXPECT_TRUE(tab->MoveFocus(Ptr<CUIItem>(b.Get()), false, UI_FOCUS_TAB));
    EXPECT_EQ(tab->GetActiveTab().Get(), a.Get()) << "a focus move";
    EXPECT_TRUE(a->IsFocused());
    UIFrame();
    EXPECT_GT(a->renders, 0);
    const int bRenders = b->renders;
    UIFrame();
    EXPECT_EQ(b->renders, bRenders) << "only the active tab is drawn";
    window->Close();
}
