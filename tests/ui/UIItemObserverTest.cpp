// An element's observers: registration once, order, observers added during
// a pass, removal, and the list emptied when the element is detached.
#include "support/ui/UITestKit.h"

namespace
{
class UIItemObserverTest : public UITest
{
protected:
    std::vector<std::string> log;
    CLoggingObserver a{"A", log};
    CLoggingObserver b{"B", log};
    CLoggingObserver c{"C", log};
    Ptr<CSpyItem> item{new CSpyItem()};
};
} // namespace

TEST_F(UIItemObserverTest, ObserversAreListedOnceAndToldInOrder)
{
    item->AddObserver(&a);
    item->AddObserver(&b);
    item->AddObserver(&a);
    EXPECT_EQ(item->GetObservers().Count(), 2u);
    EXPECT_EQ(item->observersAdded, 2);
    item->SetFocus(true, false);
    item->SetFocus(false, false);
    EXPECT_EQ(log, (std::vector<std::string>{"A gained", "B gained", "A lost", "B lost"}));
}

TEST_F(UIItemObserverTest, AnObserverAddedDuringAPassIsToldAfterTheOthers)
{
    item->AddObserver(&a);
    item->AddObserver(&b);
    a.onGained = [this] { item->AddObserver(&c); };
    item->SetFocus(true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"A gained", "B gained", "C gained"}));
}

TEST_F(UIItemObserverTest, RemovedObserversAndThoseOfADetachedElementHearNothing)
{
    item->AddObserver(&a);
    item->AddObserver(&b);
    item->RemoveObserver(&a);
    item->RemoveObserver(&c); // not listed: nothing happens
    item->SetFocus(true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"B gained"}));
    // An observer that goes away during a pass: the pass goes on after it.
    a.onGained = [this] { item->RemoveObserver(&a); };
    item->AddObserver(&a);
    item->AddObserver(&c);
    log.clear();
    item->SetFocus(false, false);
    item->SetFocus(true, false);
    EXPECT_EQ(log, (std::vector<std::string>{"B lost", "A lost", "C lost", "B gained", "A gained", "C gained"}));
    item->CUIItem::Detach();
    EXPECT_EQ(item->GetObservers().Count(), 0u);
    log.clear();
    item->SetFocus(false, false);
    EXPECT_TRUE(log.empty());
}

TEST_F(UIItemObserverTest, WithoutObserversTheDefaultsStillRun)
{
    EXPECT_TRUE(item->SetFocus(true, false));
    EXPECT_TRUE(item->IsFocused());
}
