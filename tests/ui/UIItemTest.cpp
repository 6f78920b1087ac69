// The element base on the kit: lazy layout seen through spies, focus,
// transparency, the tree links, detaching and deferred destruction.
#include "support/ui/UITestKit.h"

#include "ui/UIContainer.h"
#include "ui/UIWindow.h"

namespace
{
// Exercises the element base through spies that count hook calls, so a test sees not just the
// result but how often work was done. Layout runs downwards from a root by Measure and then
// SetSize, while an invalidation climbs from an element to its ancestors. Focus and activity
// depend on the parent and the window above an element. Tests that link elements detach the
// parents at the end, which empties their child lists. Deferred elements are held by the forms
// manager until a drain, or until the manager itself ends.
Ptr<CSpyItem> Spy(int* destroyed = nullptr)
{
    return Ptr<CSpyItem>(new CSpyItem(true, destroyed));
}

// One layout pass from the root, as a window runs it.
void Layout(const Ptr<CSpyItem>& root)
{
    // Measuring comes before sizing. The size is the same on every call, so a second pass does
    // work only where something was invalidated.
    root->Measure();
    root->SetSize(Vec2(100, 100));
}
} // namespace

TEST_F(UITest, ANewElementMeasuresOnceAndSizesOncePerChange)
{
    Ptr<CSpyItem> item = Spy();
    EXPECT_EQ(item->GetScreenPosition(), Vec2(kUINeverDrawn, kUINeverDrawn));
    EXPECT_EQ(item->GetAssignedSize(), Vec2(-1, -1));
    EXPECT_TRUE(item->Measure());
    EXPECT_FALSE(item->Measure());
    EXPECT_TRUE(item->SetSize(Vec2(10, 20)));
    EXPECT_FALSE(item->SetSize(Vec2(10, 20)));
    EXPECT_FALSE(item->SetSize(Vec2(std::numeric_limits<float>::quiet_NaN(), 20))) << "NaN counts as unchanged";
    EXPECT_TRUE(item->SetSize(Vec2(10, 21)));
    // Both halves of the layout become due again: the very size refused as unchanged a moment ago
    // would now be accepted, and Measure returns true once more.
    item->InvalidateLayout();
    EXPECT_TRUE(item->SetSize(Vec2(10, 21)));
    EXPECT_TRUE(item->Measure());
    item->Render(Vec2(3, 4), Vec2(5, 6), Vec4());
    EXPECT_EQ(item->GetScreenPosition(), Vec2(3, 4));
    // The screen size is what Render was given, not the assigned size of (10, 21).
    EXPECT_EQ(item->GetScreenSize(), Vec2(5, 6));
}

TEST_F(UITest, AnInvalidationRedoesOnlyTheChainAboveIt)
{
    // root -> a -> b, root -> c
    Ptr<CSpyItem> root = Spy(), a = Spy(), b = Spy(), c = Spy();
    a->SetParent(root);
    b->SetParent(a);
    c->SetParent(root);
    Layout(root);
    // Four elements, one measurement each; the sum catches a repeated or a skipped one.
    ASSERT_EQ(root->measured + a->measured + b->measured + c->measured, 4);
    Layout(root);
    EXPECT_EQ(root->measured + a->measured + b->measured + c->measured, 4) << "nothing changed";
    EXPECT_EQ(root->sized + a->sized + b->sized + c->sized, 4);

    const int rootCounter = root->GetLayoutCounter();
    b->InvalidateLayout();
    // The invalidation climbs from b through a to the root and raises the root's counter by one.
    // The sibling c is not on that path and keeps its single measurement below.
    EXPECT_EQ(root->GetLayoutCounter(), rootCounter + 1) << "each ancestor once";
    Layout(root);
    EXPECT_EQ(b->measured, 2);
    EXPECT_EQ(a->measured, 2);
    EXPECT_EQ(root->measured, 2);
    EXPECT_EQ(c->measured, 1);
    EXPECT_EQ(c->sized, 1);

    // A deep invalidation of a reaches a and b, not the root.
    a->InvalidateLayoutTree();
    Layout(root);
    EXPECT_EQ(a->measured, 3);
    EXPECT_EQ(b->measured, 3);
    EXPECT_EQ(root->measured, 2);
    EXPECT_EQ(c->measured, 1);
    // The root and a are the two elements with children.
    root->CUIItem::Detach();
    a->CUIItem::Detach();
}

TEST_F(UITest, TransparencyFadesOnlyInactiveElementsAndStaysInItsByte)
{
    Ptr<CSpyItem> item = Spy();
    // The spy's activity is set by hand here, since without a parent there is no window to take it
    // from.
    item->active = 1;
    EXPECT_EQ(item->ApplyTransparency(0xFF123456u), 0xFF123456u);
    item->active = 0;
    // The default skin's 0.7: 255 x 0.7 + 0.5 gives 179.
    EXPECT_EQ(item->ApplyTransparency(0xFF123456u), 0xB3123456u);
    struct SCase
    {
        float factor;
        uint32_t colour;
        uint32_t faded;
    };
    // Only the top byte, the alpha, may change. 0x80 is 128, and 128 x 0.5 = 64 gives 0x40; the
    // factor -1 is clamped to 0 and leaves the colour bytes alone.
    const SCase cases[] = {
        {0.5f, 0x80FFFFFFu, 0x40FFFFFFu},
        {1.0f, 0xFF000000u, 0xFF000000u},
        {2.0f, 0xFF000000u, 0xFF000000u}, // above 1: clamped, not carried into a neighbour
        {-1.0f, 0xFF010203u, 0x00010203u},
        {0.0f, 0xFFFFFFFFu, 0x00FFFFFFu},
    };
    for (const SCase& c : cases)
    {
        // The element has no parent and so uses the default skin; changing that skin reaches it
        // without any further call.
        forms->GetDefaultSkin()->transparency = c.factor;
        EXPECT_EQ(item->ApplyTransparency(c.colour), c.faded) << c.factor;
    }
}

TEST_F(UITest, WithoutAParentAnElementHasNoWindowAndPassesNothingOn)
{
    Ptr<CSpyItem> item = Spy();
    EXPECT_FALSE(item->GetWindow());
    EXPECT_FALSE(item->IsActive());
    EXPECT_FALSE(item->OnChildEvent(13, true));
    EXPECT_EQ(item->GetSkin(), forms->GetDefaultSkin());
    // Inside a window it has the window's skin and activity.
    Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(new CUIContainer()), UniString()));
    window->SetSkin(testSkin);
    // The window is found through the parent link, so this one call switches the skin, the colours
    // and the font name as well.
    item->SetParent(window);
    EXPECT_EQ(item->GetWindow(), window);
    EXPECT_EQ(item->GetSkin(), testSkin);
    EXPECT_EQ(item->GetSkinColor(String("Primary")), TestSkinColor("Primary"));
    EXPECT_EQ(item->GetSkinFontName(), String("tobrin_20"));
    EXPECT_FALSE(item->IsActive());
    EXPECT_TRUE(item->GrabFocus());
    EXPECT_TRUE(window->IsActive()) << "grabbing the focus activates the window";
    EXPECT_TRUE(item->IsActive());
    window->CUIItem::Detach();
}

TEST_F(UITest, TheParentMovesBetweenContainersAndDetachRunsOnce)
{
    Ptr<CSpyItem> first = Spy(), second = Spy(), item = Spy();
    item->SetParent(first);
    EXPECT_TRUE(first->GetChildren().Contains(Ptr<CUIItem>(item.Get())));
    // Setting a new parent also removes the element from the old one's list, so it is never a
    // child of both.
    item->SetParent(second);
    EXPECT_TRUE(first->GetChildren().Empty());
    EXPECT_TRUE(second->GetChildren().Contains(Ptr<CUIItem>(item.Get())));
    EXPECT_EQ(item->GetParent(), second);

    Ptr<CSpyItem> child = Spy();
    child->SetParent(item);
    item->CUIItem::Detach();
    EXPECT_TRUE(item->IsDetached());
    EXPECT_TRUE(second->GetChildren().Empty());
    EXPECT_FALSE(item->GetParent());
    EXPECT_TRUE(item->GetChildren().Empty());
    EXPECT_EQ(child->GetParent(), item) << "children keep their parent until detached themselves";
    // Once again: nothing more happens, even after it joined a parent.
    item->SetParent(second);
    item->CUIItem::Detach();
    EXPECT_TRUE(second->GetChildren().Contains(Ptr<CUIItem>(item.Get())));
    // A second Detach of item did nothing, so second still lists it; detaching second is what
    // empties that list.
    second->CUIItem::Detach();
    child->CUIItem::Detach();
}

TEST_F(UITest, DisablingRunsTheStateHookOnlyOnAChange)
{
    Ptr<CSpyItem> item = Spy();
    item->SetDisabled(false);
    item->SetDisabled(true);
    item->SetDisabled(true);
    item->SetDisabled(false);
    // A new element is enabled, so the first call changes nothing. The first true and the last
    // false are the two changes.
    EXPECT_EQ(item->stateChanges, 2);
}

TEST_F(UITest, FocusIsSetOnceScrollsWhenAskedAndUnfocusesEvenWhenRefused)
{
    std::vector<std::string> log;
    CLoggingObserver observer("A", log);
    Ptr<CSpyItem> parent = Spy(), item = Spy();
    item->SetParent(parent);
    item->AddObserver(&observer);
    EXPECT_TRUE(item->SetFocus(true, false));
    EXPECT_EQ(parent->scrolls, 0) << "no scroll without the flag";
    EXPECT_TRUE(item->SetFocus(true, true));
    EXPECT_EQ(log, (std::vector<std::string>{"A gained"})) << "already focused: no second notice";
    item->takesFocus = false;
    // Refusing focus must not trap it: an element that stopped taking focus can still lose it, and
    // the observer is told.
    EXPECT_TRUE(item->SetFocus(false, true)) << "a refused unfocus still goes on while focused";
    EXPECT_FALSE(item->IsFocused());
    EXPECT_FALSE(item->SetFocus(false, true)) << "refused and not focused";
    EXPECT_FALSE(item->SetFocus(true, true));
    item->takesFocus = true;
    EXPECT_TRUE(item->SetFocus(true, true));
    // The flag was passed in several calls, but only this real gain of focus scrolled: not the
    // repeated one, the unfocus or the refused ones.
    EXPECT_EQ(parent->scrolls, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A gained", "A lost", "A gained"}));
    EXPECT_TRUE(item->GrabFocus());
    // One entry, from GrabFocus; the SetFocus calls before it did not report to the parent.
    EXPECT_EQ(parent->focusedChildren, (std::vector<CUIItem*>{item.Get()}));
    parent->CUIItem::Detach();
}

TEST_F(UITest, DeferredDestructionKeepsOneEntryAndDetachesBeforeTheLastRelease)
{
    int destroyed = 0;
    // -1 stands for a hook that never ran, so that the 0 expected later proves it ran before the
    // destruction.
    int destroyedAtClear = -1;
    {
        Ptr<CSpyItem> item = Spy(&destroyed);
        Ptr<CSpyItem> parent = Spy();
        item->SetParent(parent);
        item->onClear = [&] { destroyedAtClear = destroyed; };
        CUIItem::DestroyDeferred(item);
        CUIItem::DestroyDeferred(item);
        EXPECT_EQ(forms->GetDeferredCount(), 1u);
        // Takes item out of the parent's list. When the scope then ends, the deferred set holds
        // the last reference.
        parent->CUIItem::Detach();
    }
    EXPECT_EQ(destroyed, 0) << "the set holds it until the drain";
    EXPECT_EQ(forms->DestroyDeferredItems(), 1u);
    EXPECT_EQ(destroyedAtClear, 0) << "the pre-destroy hook runs first";
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(forms->GetDeferredCount(), 0u);
    EXPECT_EQ(forms->GetDestroyedDeferredCount(), 1u);

    // A hook that queues another element: both go in one drain.
    int second = 0;
    Ptr<CSpyItem> queued = Spy(&second);
    {
        Ptr<CSpyItem> first = Spy(&destroyed);
        // The hook keeps its own reference to queued and adds it while the drain is running, so
        // the drain has to take in entries that arrive meanwhile.
        first->onClear = [queued] { CUIItem::DestroyDeferred(queued); };
        CUIItem::DestroyDeferred(first);
    }
    // Gives up the test's reference; otherwise the element would outlive the drain and second
    // would stay 0.
    queued = nullptr;
    EXPECT_EQ(forms->DestroyDeferredItems(), 2u);
    EXPECT_EQ(second, 1);
}

TEST_F(UITest, ItemsStillQueuedWhenTheFormsManagerEndsAreReleasedWithoutTheirPreDestroyHook)
{
    int destroyed = 0;
    bool hookRan = false;
    {
        Ptr<CSpyItem> item = Spy(&destroyed);
        item->onClear = [&] { hookRan = true; };
        CUIItem::DestroyDeferred(item);
    }
    // Ends the manager without a drain. The hook writes to hookRan by reference, so that variable
    // is declared outside the element's scope.
    forms.reset();
    EXPECT_EQ(destroyed, 1) << "the set's reference goes with the manager";
    EXPECT_FALSE(hookRan) << "only the drains run the pre-destroy hook";
}
