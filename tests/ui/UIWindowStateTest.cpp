// A window's state operations and setup: what Show, Minimize and Activate
// answer and tell the observer, the remembered focus, focus moving off the
// ends, Close, the content, the skin and its metrics, the owner, the user
// size and stored placements.
#include "UIWindowKit.h"

#include "ui/UIWindowSkin.h"

#include <cmath>

namespace
{
// Checks the state a window keeps between calls: shown, minimised, active, closed, its remembered
// focus, content, skin, size and position. The tests change one thing at a time, then compare the
// return value, the observer's log, the layout counters and what the spies recorded. Focus and
// activation are tied together: activating a window focuses an item, and focusing an item
// activates its window. The helper shows its window but does not activate it, so a test that needs
// the focus has to do that itself.
class UIWindowState : public UIWindowTest
{
protected:
    // A window whose content holds two focusable spies (orders 0 and 1).
    Ptr<CUIWindow> WithItems(const char* caption, Ptr<CSpyItem>& first, Ptr<CSpyItem>& second, int32_t flags = -1)
    {
        Ptr<CUIWindow> window = Window(caption, flags);
        first = new CSpyItem();
        second = new CSpyItem();
        CSpyContainer& content = Content(window);
        // The order numbers decide which item is first and last, and so where the focus starts and
        // wraps.
        content.AddChild(Ptr<CUIItem>(first.Get()), 0);
        content.AddChild(Ptr<CUIItem>(second.Get()), 1);
        window->Show(true, true);
        return window;
    }
};
} // namespace

TEST_F(UIWindowState, ShowMinimizeAndActivateAnswerAndTellTheObserverInOrder)
{
    Ptr<CUIWindow> window = Window("W");
    CLoggingWindowObserver observer;
    window->SetObserver(&observer);
    EXPECT_FALSE(window->IsShown());
    EXPECT_TRUE(window->Show(true, true));
    EXPECT_FALSE(window->Show(true, true)) << "unchanged";
    // Unlike Show and Minimize, the answer does not say whether anything changed. It is true for a
    // repeated call and even for the window without content below, so IsActive has to be asked.
    EXPECT_TRUE(window->Activate(true, true));
    EXPECT_TRUE(window->Activate(true, true)) << "true in every case";
    EXPECT_TRUE(window->Minimize(true));
    EXPECT_FALSE(window->Minimize(true));
    EXPECT_TRUE(window->Minimize(false));
    // Restoring a minimised window does not activate it again: the log gains its second
    // "activated" from this call.
    window->Activate(true, true);
    EXPECT_TRUE(window->Show(false, false)) << "quietly: the observer hears nothing";
    EXPECT_TRUE(window->Show(true, false));
    EXPECT_TRUE(window->Show(false, true));
    // Minimising shows up in the log as a deactivation only. At the end the window steps down
    // before it is reported hidden. The log is compared before Close, which would add to it.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"W shown", "W activated", "W deactivated", "W activated",
                                                        "W deactivated", "W hidden"}));
    // Without content a window does not activate.
    Ptr<CUIWindow> empty(new CUIWindow(UniString("E")));
    EXPECT_TRUE(empty->Activate(true, true));
    EXPECT_FALSE(empty->IsActive());
    // The observer is a local declared after the window and so is destroyed first; the window is
    // closed while it still exists.
    window->Close();
    empty->Close();
}

TEST_F(UIWindowState, ActivationRestoresTheFocusRememberedAtDeactivation)
{
    Ptr<CSpyItem> first, second;
    Ptr<CUIWindow> window = WithItems("W", first, second);
    window->Activate(true, true);
    EXPECT_TRUE(first->IsFocused()) << "no remembered focus: the content's first item";
    EXPECT_TRUE(second->GrabFocus());
    EXPECT_FALSE(first->IsFocused());
    window->Activate(false, true);
    EXPECT_FALSE(second->IsFocused());
    // Deactivating takes the focus from the item but keeps the item in the window, ready for the
    // next activation.
    EXPECT_EQ(window->GetRememberedFocus(), second);
    window->Activate(true, true);
    EXPECT_TRUE(second->IsFocused());
    EXPECT_FALSE(first->IsFocused());
    // The memory is used up by the activation that restores it, so an old item cannot come back
    // later.
    EXPECT_FALSE(window->GetRememberedFocus());
    // An item that loses the focus for good is forgotten.
    window->Activate(false, true);
    // The window is inactive here, so this call can only act on the remembered item. The next
    // activation then falls back to the first.
    window->OnItemLostFocus(Ptr<CUIItem>(second.Get()));
    window->Activate(true, true);
    EXPECT_TRUE(first->IsFocused());
    // Grabbing the focus of an item activates its window.
    window->Activate(false, true);
    EXPECT_TRUE(second->GrabFocus());
    EXPECT_TRUE(window->IsActive());
    window->Close();
}

TEST_F(UIWindowState, FocusMovingOffTheEndsWrapsOrGoesToTheNextWindow)
{
    Ptr<CSpyItem> first, second, other, otherSecond;
    // 127 sets the low seven bits, and the wrap flag is added by name so that it can be dropped
    // again further down.
    Ptr<CUIWindow> wrapping = WithItems("W", first, second, 127 | UI_WINDOW_FOCUS_WRAPS);
    Ptr<CUIWindow> next = WithItems("N", other, otherSecond);
    wrapping->Activate(true, true);
    second->GrabFocus();
    CSpyContainer& content = Content(wrapping);
    EXPECT_TRUE(content.MoveFocus(Ptr<CUIItem>(second.Get()), true, UI_FOCUS_TAB));
    EXPECT_TRUE(first->IsFocused()) << "forward past the last wraps to the first";
    EXPECT_TRUE(content.MoveFocus(Ptr<CUIItem>(first.Get()), false, UI_FOCUS_TAB));
    EXPECT_TRUE(second->IsFocused()) << "backward past the first wraps to the last";
    EXPECT_EQ(forms->GetActiveWindow(), wrapping);

    // Without the flag the focus goes on to the next window.
    wrapping->SetStyleFlags(127);
    EXPECT_TRUE(content.MoveFocus(Ptr<CUIItem>(second.Get()), true, UI_FOCUS_TAB));
    EXPECT_EQ(forms->GetActiveWindow(), next);
    EXPECT_TRUE(other->IsFocused());
    // A plain deactivation would have remembered an item. Moving off the end leaves nothing
    // behind.
    EXPECT_FALSE(wrapping->GetRememberedFocus()) << "the next visit starts at the first item";

    // A modal window keeps the focus.
    next->SetModal(true);
    // The move before left the focus on the first item, so the last one is focused again to stand
    // at the end.
    otherSecond->GrabFocus();
    EXPECT_TRUE(Content(next).MoveFocus(Ptr<CUIItem>(otherSecond.Get()), true, UI_FOCUS_TAB));
    EXPECT_EQ(forms->GetActiveWindow(), next);
    EXPECT_TRUE(other->IsFocused());
    wrapping->Close();
    next->Close();
}

TEST_F(UIWindowState, CloseRunsOnceAndHandsTheFocusBackToALiveOwner)
{
    Ptr<CSpyItem> owner, spare;
    Ptr<CUIWindow> opener = WithItems("O", owner, spare);
    Ptr<CUIWindow> window = Window("W");
    CLoggingWindowObserver observer;
    window->SetObserver(&observer);
    window->SetOwnerItem(Ptr<CUIItem>(owner.Get()));
    EXPECT_EQ(window->GetOwnerItem(), owner);
    window->Show(true, true);
    window->Activate(true, true);
    // The window lets go of its content when it closes. This extra reference keeps the spy alive
    // so that its counters can be read afterwards.
    Ptr<CSpyContainer> content(&Content(window));
    ASSERT_EQ(forms->GetWindowCount(), 2u);
    observer.log.clear();

    window->Close();
    // The second call must do nothing: the log below holds one "closed" and the content was
    // cleared once.
    window->Close();
    // Told it closed, then it steps down as it leaves the manager.
    EXPECT_EQ(observer.log, (std::vector<std::string>{"W closed", "W deactivated"}));
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(forms->GetWindowCount(), 1u);
    EXPECT_EQ(content->clears, 1);
    EXPECT_FALSE(content->GetParent()) << "the content left the window";
    EXPECT_FALSE(window->GetContent());
    EXPECT_TRUE(owner->IsFocused());
    // Giving the focus back to the owner also makes the owner's window the active one.
    EXPECT_EQ(forms->GetActiveWindow(), opener);

    // A detached owner gets nothing back.
    Ptr<CUIWindow> second = Window("S");
    second->SetOwnerItem(Ptr<CUIItem>(spare.Get()));
    // The owner is set while it is still attached and detached afterwards, so the check has to be
    // made at closing time.
    spare->CUIItem::Detach();
    second->Close();
    EXPECT_FALSE(spare->IsFocused());
    opener->Close();
}

TEST_F(UIWindowState, NewContentReplacesTheOldOneAndRedoesTheLayout)
{
    Ptr<CUIWindow> window = Window("W");
    // Held here because the window drops the old content when it is replaced, and the spy is read
    // after that.
    Ptr<CSpyContainer> old(&Content(window));
    Ptr<CSpyContainer> replacement(new CSpyContainer(Vec2(50, 50)));
    const int counter = window->GetLayoutCounter();
    window->SetContent(Ptr<CUIContainer>(replacement.Get()));
    EXPECT_EQ(old->clears, 1);
    EXPECT_FALSE(old->GetParent());
    EXPECT_EQ(replacement->GetParent(), window);
    EXPECT_EQ(window->GetLayoutCounter(), counter + 1);
    // Setting the same content again must not clear it or take its parent away, and the counter
    // shows that the layout is not redone either.
    window->SetContent(Ptr<CUIContainer>(replacement.Get()));
    EXPECT_EQ(window->GetLayoutCounter(), counter + 1) << "the same content changes nothing";

    Ptr<CUIWindow> later(new CUIWindow(UniString("L")));
    EXPECT_FALSE(later->GetContent());
    later->SetContent(Ptr<CUIContainer>(new CSpyContainer()));
    EXPECT_EQ(later->GetContent()->GetParent(), later);
    window->Close();
    later->Close();
}

TEST_F(UIWindowState, TheSkinSetsTheFrameMetricsOnce)
{
    Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(new CSpyContainer()), UniString("W")));
    EXPECT_EQ(window->GetSkin(), forms->GetDefaultSkin());
    // Without overrides the margin is the skin's line height.
    EXPECT_EQ(window->GetMargin(), forms->GetDefaultSkin()->lineHeight);
    struct SCase
    {
        float lineHeight;
        float marginOverride;
        float spacingOverride;
        float margin, spacing, buttons;
    };
    // A margin override of -1 and a spacing override of 0 mean none, and both values then follow
    // the line height. The buttons are three quarters of the margin without the fraction: 25 gives
    // 18.75 and so 18. In the last case 12 gives 9 although the line height is still 24.
    for (const SCase& c : {SCase{24, -1, 0, 24, 24, 18}, SCase{25, -1, 0, 25, 25, 18}, SCase{24, 12, 6, 12, 6, 9}})
    {
        Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
        skin->lineHeight = c.lineHeight;
        skin->marginOverride = c.marginOverride;
        skin->captionSpacingOverride = c.spacingOverride;
        // The counters are read anew for each skin, because they keep growing from one case to the
        // next.
        const int windowCounter = window->GetLayoutCounter();
        const int contentCounter = window->GetContent()->GetLayoutCounter();
        window->SetSkin(skin);
        window->SetSkin(skin);
        EXPECT_EQ(window->GetSkin(), skin);
        EXPECT_EQ(window->GetMargin(), c.margin);
        EXPECT_EQ(window->GetCaptionSpacing(), c.spacing);
        EXPECT_EQ(window->GetButtonSize(), c.buttons);
        EXPECT_EQ(window->GetLayoutCounter(), windowCounter + 1) << "the same skin twice: once";
        EXPECT_EQ(window->GetContent()->GetLayoutCounter(), contentCounter + 1) << "the whole tree";
    }
    Ptr<CUIWindowSkin> skin(new CUIWindowSkin());
    EXPECT_FALSE(skin->HasStyle(String("never_added")));
    skin->AddStyle(String("window_separator"), CUIWindowSkin::STYLE_STRETCH);
    // A style counts as present once it is added, even with no pieces in it yet.
    EXPECT_TRUE(skin->HasStyle(String("window_separator")));
    window->Close();
}

TEST_F(UIWindowState, AUserSizeAboveTheMinimumFixesTheSize)
{
    Ptr<CUIWindow> window = Window("W");
    // The minimum size is read after drawing, once the layout has settled; the refusals below are
    // measured against it.
    Draw(window);
    const Vec2 minimum = window->GetMinimumSize();
    ASSERT_GT(minimum.x, 0.0f);
    EXPECT_EQ(window->GetPlacement().width, -1.0f) << "automatic";
    EXPECT_FALSE(window->SetUserSize(window->GetSize())) << "unchanged";
    // One side below the minimum is enough to refuse the whole size, even when the other is large.
    EXPECT_FALSE(window->SetUserSize(Vec2(minimum.x - 1, 500)));
    EXPECT_FALSE(window->SetUserSize(Vec2(500, minimum.y - 1)));
    // Comparisons with a NaN are false, so a plain "smaller than the minimum" check would not stop
    // it.
    EXPECT_FALSE(window->SetUserSize(Vec2(std::nanf(""), 500)));
    // None of the refused sizes may leave a trace: the window still sizes itself.
    EXPECT_TRUE(window->IsAutomaticSize());
    EXPECT_TRUE(window->SetUserSize(Vec2(600, 400)));
    EXPECT_FALSE(window->IsAutomaticSize());
    Draw(window);
    EXPECT_EQ(window->GetSize(), Vec2(600, 400)) << "the content no longer sizes it";
    EXPECT_EQ(window->GetPlacement().width, 600.0f);
    // 600 less the margin on both sides is 580. The height loses the caption bar and one margin:
    // 400 - 10 - 40 = 350.
    EXPECT_EQ(Content(window).GetAssignedSize(), Vec2(580, 400 - kMargin - kCaptionHeight));
    window->Close();
}

TEST_F(UIWindowState, StoredPlacementsStayInsideTheSafeRegion)
{
    struct SCase
    {
        const char* name;
        float x, y, w, h;
        bool automatic;
        Vec2 position;
    };
    const float nan = std::nanf("");
    // The region ends at 1280 x 720. A window with a size is moved until it fits: 1280 - 400 = 880
    // and 720 - 300 = 420. Without a size the corner must keep 50 pixels to the edge, so 1230 and
    // 670 still pass while 1240 and 680 make the position automatic.
    const SCase cases[] = {
        {"inside", 100, 100, 400, 300, false, Vec2(100, 100)},
        {"pulled left to end inside", 1100, 100, 400, 300, false, Vec2(880, 100)},
        {"pulled up to end inside", 100, 600, 400, 300, false, Vec2(100, 420)},
        {"near the right edge without a size", 1240, 100, -1, -1, true, Vec2()},
        {"near the bottom edge without a size", 100, 680, -1, -1, true, Vec2()},
        {"just inside the 50 pixels", 1230, 670, -1, -1, false, Vec2(1230, 670)},
        {"no number", nan, 100, 400, 300, true, Vec2()},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<CUIWindow> window = Window("W");
        window->SetPlacement(c.x, c.y, c.w, c.h);
        EXPECT_EQ(window->IsAutomaticPosition(), c.automatic);
        if (!c.automatic)
        {
            // Checked only for a fixed position; the automatic rows carry an empty placeholder in
            // the table.
            EXPECT_EQ(window->GetPosition(), c.position);
        }
        const SUIWindowPlacement placement = window->GetPlacement();
        // The size is kept apart from the position: the row with no number loses its position but
        // still reports a width of 400.
        EXPECT_EQ(placement.width, c.w == -1 ? -1.0f : 400.0f);
        // An automatic position is reported as -1, the same mark that stands for an automatic
        // width.
        EXPECT_EQ(placement.x, c.automatic ? -1.0f : c.position.x);
        window->Close();
    }
}
