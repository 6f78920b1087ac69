// The page flow between the manager and the scripts' page stack, with the
// stack answering its animations at once and from its next Tick.

#include "support/menus/MenuHarness.h"

#include "menus/GameMenu.h"
#include "menus/GameMenuPages.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

namespace
{

using Log = std::vector<std::string>;
using Answer = CMenuHarness::EAnswer;

String Page(const char* name)
{
    return String(name);
}

class MenuFlowTest : public ::testing::TestWithParam<Answer>
{
protected:
    MenuFlowTest() : h(GetParam()) {}
    // Asks for a page and lets the stack answer.
    bool Show(const char* page, int32_t argument = 0)
    {
        const bool accepted = h.manager->ShowMenu(Page(page), argument);
        h.Settle();
        return accepted;
    }

    CMenuHarness h;
};

TEST_P(MenuFlowTest, RequestsBeforeInitializeAreShownInOrderWithArgumentZero)
{
    EXPECT_TRUE(h.manager->ShowMenu(Page("main"), 5));
    EXPECT_TRUE(h.manager->ShowMenu(Page("options"), 7));
    // QMenu.Start before the manager is ready does nothing.
    EXPECT_TRUE(h.manager->StartPage(Page("extras"), 0));
    EXPECT_TRUE(h.TakeLog().empty());
    EXPECT_TRUE(h.manager->GetPendingPage().IsEmpty());

    h.manager->Initialize(false);
    h.Settle();
    // "main" is pushed at once (nothing shown); "options" finds "main"
    // shown and waits for its hide animation.
    EXPECT_EQ(h.TakeLog(), (Log{"Init", "Push main 0", "StartShowAnim main false", "ClearQueuedEvents",
                                "StartHideAnim true", "Push options 0", "StartShowAnim options false"}));
    EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main", "options"}));
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "options");
    ASSERT_NE(h.OpenPage(), nullptr);
    EXPECT_EQ(h.video.instances, 1);
}

TEST_P(MenuFlowTest, APageAskedForWhileAnotherIsShownIsPushedAfterTheHideAnimation)
{
    h.Start();
    ASSERT_TRUE(Show("main"));
    h.TakeLog();
    const Ptr<CUIWindow> mainPage(h.manager->GetOpenPage());

    ASSERT_TRUE(h.manager->ShowMenu(Page("extras"), 3));
    if (GetParam() == Answer::OnTick)
    {
        // Nothing pushed until the stack's Tick answers the hide animation.
        EXPECT_EQ(h.TakeLog(), (Log{"ClearQueuedEvents", "StartHideAnim true"}));
        EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "extras");
        // A second request replaces the first.
        h.manager->CloseMenu(false, true);
        h.TakeLog();
    }
    h.Settle();
    Log log = h.TakeLog();
    EXPECT_EQ(log.back(), "StartShowAnim extras false");
    EXPECT_NE(std::find(log.begin(), log.end(), "Push extras 3"), log.end());
    EXPECT_TRUE(h.manager->GetRequestedPage().IsEmpty());
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "extras");
    // The page before was closed (disabled, destroyed deferred) and its name
    // left as the focus hint ...
    EXPECT_TRUE(mainPage->IsDisabled());
    EXPECT_TRUE(mainPage->IsDetached());
    EXPECT_EQ(h.manager->GetOpenPageArgument(), 3);
}

TEST_P(MenuFlowTest, ASecondRequestBeforeTheHideAnimationReplacesTheFirst)
{
    h.SetAnswer(Answer::OnTick);
    h.Start();
    ASSERT_TRUE(Show("main"));
    ASSERT_TRUE(h.manager->ShowMenu(Page("extras"), 0));
    // The open page is closed already: the second request finds nothing
    // open and the animation still hidden? No: the stack is hiding, so the
    // request is stored again over the first.
    ASSERT_TRUE(h.manager->ShowMenu(Page("cheats"), 2));
    EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "cheats");
    h.Settle();
    EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main", "cheats"}));
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "cheats");
}

INSTANTIATE_TEST_SUITE_P(BothAnswers, MenuFlowTest, ::testing::Values(Answer::AtOnce, Answer::OnTick),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                             return info.param == Answer::AtOnce ? std::string("AtOnce") : std::string("OnTick");
                         });

} // namespace
