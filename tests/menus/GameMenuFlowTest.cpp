// The page flow between the manager and the scripts' page stack, with the
// stack answering its animations at once and from its next Tick.

#include "support/menus/MenuHarness.h"

#include "menus/GameMenu.h"
#include "menus/GameMenuPages.h"
#include "support/ui/UIFakes.h"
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

// Tables whose rows each need a fresh harness (one harness at a time).
class MenuRowsTest : public ::testing::TestWithParam<Answer>
{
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
    // The shown page closes (disabled, its name the focus hint) and the hide
    // animation starts; the push waits for its end.
    EXPECT_TRUE(mainPage->IsDisabled());
    EXPECT_EQ(h.manager->GetOpenPage(), nullptr);
    if (GetParam() == Answer::OnTick)
    {
        EXPECT_EQ(h.TakeLog(), (Log{"ClearQueuedEvents", "StartHideAnim true"}));
        EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "extras");
        EXPECT_EQ(h.manager->GetRequestedArgument(), 3);
        EXPECT_STREQ(h.manager->GetFocusHint().GetText(), "main");
    }
    h.Settle();
    const Log log = h.TakeLog();
    EXPECT_EQ(Log(log.end() - 2, log.end()), (Log{"Push extras 3", "StartShowAnim extras false"}));
    EXPECT_TRUE(h.manager->GetRequestedPage().IsEmpty());
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "extras");
    EXPECT_EQ(h.manager->GetOpenPageArgument(), 3);
    EXPECT_TRUE(mainPage->IsDetached());
}

TEST_P(MenuFlowTest, ASecondRequestDuringTheHideAnimationReplacesTheFirst)
{
    h.SetAnswer(Answer::OnTick);
    h.Start();
    ASSERT_TRUE(Show("main"));
    ASSERT_TRUE(h.manager->ShowMenu(Page("extras"), 0));
    ASSERT_TRUE(h.manager->ShowMenu(Page("cheats"), 2));
    EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "cheats");
    h.Settle();
    EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main", "cheats"}));
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "cheats");
}

TEST_P(MenuFlowTest, ThePendingPageWaitsForAWindowClosingBackwards)
{
    h.SetAnswer(Answer::AtOnce);
    h.Start();
    ASSERT_TRUE(Show("main"));
    const Ptr<CUIWindow> mainPage(h.manager->GetOpenPage());
    // At once: hide, push and show run inside the request, while the page
    // before still waits in the deferred set to close backwards.
    ASSERT_TRUE(h.manager->ShowMenu(Page("extras"), 0));
    EXPECT_STREQ(h.manager->GetPendingPage().GetText(), "extras");
    EXPECT_EQ(h.manager->GetOpenPage(), nullptr);
    EXPECT_EQ(mainPage->GetObserver(), h.manager.get());
    EXPECT_FALSE(h.manager->OpenPendingMenu());

    // The drain closes it; its close report opens the page.
    h.forms->DestroyDeferredItems();
    EXPECT_TRUE(h.manager->GetPendingPage().IsEmpty());
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "extras");
    EXPECT_NE(h.manager->GetOpenPage(), nullptr);
}

TEST_P(MenuFlowTest, AnInstantCloseHoldsNothingBack)
{
    h.SetAnswer(Answer::AtOnce);
    h.Start();
    ASSERT_TRUE(Show("main"));
    h.manager->CloseMenu(true, true);
    h.TakeLog();
    ASSERT_TRUE(h.manager->ShowMenu(Page("extras"), 0));
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "extras");
    EXPECT_NE(h.manager->GetOpenPage(), nullptr);
}

// What QMenu.Start and the show animation's end do with a name: the pages
// opened at once (questions, loads, videos), "play_video" that the scripts
// show themselves, the scripts' own pages and names nobody knows.
struct SStartRow
{
    const char* page;
    bool startResult;
    // What the stack and the services were asked (the exit question over an
    // empty stack pauses the game).
    Log log;
    bool pageBuilt;
    bool questionAsked;
};

TEST_P(MenuRowsTest, StartAndOpenDependOnTheName)
{
    const SStartRow rows[] = {
        {"options", true, {"StartShowAnim options false"}, true, false},
        {"mods", true, {"StartShowAnim mods true"}, true, false},
        {"exit", true, {"pause 1"}, false, true},
        {"return_to_main", true, {}, false, true},
        {"restart_level", true, {}, false, true},
        {"resume_game", false, {}, false, false},
        {"credits_video", true, {}, false, false},
        {"play_video", true, {}, false, false},
        {"help", true, {"StartShowAnim help true"}, false, false},
        {"no_such_page", true, {"StartShowAnim no_such_page true"}, false, false},
    };
    for (const SStartRow& row : rows)
    {
        SCOPED_TRACE(row.page);
        CMenuHarness harness(GetParam());
        harness.Start();
        EXPECT_EQ(harness.manager->StartPage(Page(row.page), 0), row.startResult);
        harness.Settle();
        EXPECT_EQ(harness.TakeLog(), row.log);
        EXPECT_EQ(harness.manager->GetOpenPage() != nullptr, row.pageBuilt);
        EXPECT_EQ(harness.TopQuestion() != nullptr, row.questionAsked);
        // Built or not, the pending page is taken, except by "play_video",
        // which the scripts open.
        EXPECT_EQ(harness.manager->GetPendingPage().IsEmpty(), std::string(row.page) != "play_video");
        if (row.pageBuilt)
        {
            EXPECT_STREQ(harness.manager->GetOpenMenuName().GetText(), row.page);
            EXPECT_EQ(harness.manager->OpenPendingMenu(), false);
        }
    }
}

TEST_P(MenuFlowTest, RequestsAreRefusedUnderADialogAndWhileTheOpenPageIsDisabled)
{
    h.Start();
    h.SetArea(true);
    ASSERT_TRUE(Show("ingame"));
    ASSERT_TRUE(Show("exit"));
    ASSERT_NE(h.TopQuestion(), nullptr);
    h.TakeLog();
    EXPECT_FALSE(h.manager->ShowMenu(Page("options"), 0));
    EXPECT_FALSE(h.manager->ShowMenu(Page("ingame"), 0));
    EXPECT_TRUE(h.TakeLog().empty());

    h.Answer(1);
    h.Settle();
    h.TakeLog();
    h.manager->GetOpenPage()->SetDisabled(true);
    EXPECT_FALSE(h.manager->ShowMenu(Page("options"), 0));
    EXPECT_TRUE(h.TakeLog().empty());
}

// The in-game menu key: what "ingame" (argument 4) does over each stack.
struct SIngameRow
{
    std::vector<const char*> stack;
    bool accepted;
    // The first call made on the stack ("" for none).
    const char* firstCall;
};

TEST_P(MenuRowsTest, TheInGameMenuKeyDependsOnTheStack)
{
    const SIngameRow rows[] = {
        {{}, true, "Push ingame 4"},
        {{"ingame"}, true, "Push ingame 4"},
        {{"main"}, true, "Push exit 0"},
        {{"main", "options"}, true, "Pop"},
        {{"main", "exit"}, true, ""},
        {{"main", "options", "return_to_main"}, true, ""},
        {{"ingame", "options"}, true, "Pop"},
        {{"ingame", "options", "exit"}, true, ""},
        {{"death"}, true, ""},
        {{"level_completed", "options"}, true, ""},
        {{"upgrades", "weapons_upgrades"}, true, "Pop"},
        {{"objectives", "options"}, true, "Pop"},
        {{"pda", "options"}, true, "Pop"},
        {{"hints"}, true, "Push hints 4"},
        {{"achievements"}, true, "Push achievements 4"},
        {{"objectives"}, true, "Push objectives 4"},
        {{"pda"}, true, "Push pda 4"},
        {{"upgrades"}, true, "Push ingame 4"},
        {{"hints", "options"}, true, "Push ingame 4"},
    };
    for (const SIngameRow& row : rows)
    {
        std::string trace;
        for (const char* page : row.stack)
            trace += std::string(page) + " ";
        SCOPED_TRACE(trace);
        CMenuHarness harness(GetParam());
        harness.Start();
        harness.SetArea(true);
        for (const char* page : row.stack)
            harness.Run(std::string("::q_menuManager.pages.append({ name = \"") + page + "\", arg = 0 });");
        EXPECT_EQ(harness.manager->ShowMenu(Page("ingame"), 4), row.accepted);
        const Log log = harness.TakeLog();
        EXPECT_EQ(log.empty() ? std::string() : log.front(), row.firstCall);
    }
}

TEST_P(MenuFlowTest, TheInGameMenuIsRefusedWhileAnAnimationPlaysOrWithoutALevelOrPage)
{
    h.Start();
    h.SetArea(true);
    h.Run("::q_menuManager.playing = true;");
    EXPECT_FALSE(h.manager->ShowMenu(Page("ingame"), 0));
    h.Run("::q_menuManager.playing = false;");
    h.SetArea(false);
    EXPECT_FALSE(h.manager->ShowMenu(Page("ingame"), 0));
    EXPECT_TRUE(h.TakeLog().empty());
    // With a page open the level is not needed.
    ASSERT_TRUE(Show("main"));
    h.TakeLog();
    EXPECT_TRUE(h.manager->ShowMenu(Page("ingame"), 0));
    EXPECT_EQ(h.TakeLog(), (Log{"Push exit 0"}));
}

TEST_P(MenuRowsTest, ResumeGameLoadsTheNewestSave)
{
    struct SRow
    {
        bool hasSaves;
        bool loads;
        Log log;
        uint32_t refreshEvents;
    };
    const SRow rows[] = {
        {false, false, {"Push resume_game 0"}, 0},
        {true, true, {"Push resume_game 0", "load newest", "stop vibration", "Clear false true"}, 0},
        {true, false, {"Push resume_game 0", "load newest"}, 1},
    };
    for (const SRow& row : rows)
    {
        CMenuHarness harness(GetParam());
        harness.Start();
        struct CCounter : IEventListener
        {
            bool OnEvent(const String&, void*, uint32_t, float) override
            {
                ++count;
                return true;
            }
            uint32_t count = 0;
        } refresh;
        harness.events.Subscribe(String("refresh_resume_load"), &refresh);
        harness.saves.hasSaves = row.hasSaves;
        harness.saves.loads = row.loads;
        harness.manager->SetLoadingVideo(String("intro"));
        EXPECT_TRUE(harness.manager->ShowMenu(Page("resume_game"), 0));
        harness.events.Dispatch();
        EXPECT_EQ(harness.TakeLog(), row.log);
        EXPECT_EQ(refresh.count, row.refreshEvents);
        EXPECT_EQ(harness.manager->GetLoadingVideo().IsEmpty(), row.hasSaves);
        EXPECT_EQ(harness.manager->GetOpenPage(), nullptr);
    }
}

TEST_P(MenuFlowTest, PoppingAnOrdinaryPageShowsThePageBelowAgainWithTheFocusOnTheWayBack)
{
    h.Start();
    ASSERT_TRUE(Show("main"));
    ASSERT_TRUE(Show("options"));
    h.TakeLog();
    h.manager->PopMenu();
    EXPECT_STREQ(h.manager->GetFocusHint().GetText(), "options");
    h.Settle();
    EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main"}));
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "main");
    // The new page took the hint one frame after it was built.
    EXPECT_TRUE(h.manager->GetFocusHint().IsEmpty());
}

// Pages close backwards through their animated frames: the window closes
// once its frame's "window" object has faded out, and only then does the
// page asked for open. Each kind of page tears itself down once, yet its
// second pass must still close the window.
TEST_P(MenuRowsTest, APageClosingThroughItsFrameGivesWayOnceTheFramePlayedBack)
{
    for (const char* page : {"extras", "load_game", "options/game", "options/video"})
    {
        SCOPED_TRACE(page);
        CFakeUIAnimatix animatix;
        for (const char* frame : {"hud\\menu_window_1x1_big", "hud\\menu_window_3x2_big"})
            animatix.frames[frame]["window"] = SUIAnimatixObject{true, 1.0f, Vec2(), Vec2()};
        CMenuHarness h(GetParam());
        h.UseAnimatix(animatix);
        h.Start();
        // Leaves the open page for another; its frame fades out on request.
        auto leave = [&](auto request, const char* next) {
            const Ptr<CUIWindow> before(h.manager->GetOpenPage());
            ASSERT_TRUE(before);
            const int play = before->GetPlayId();
            ASSERT_NE(play, -1) << "the page plays its frame";
            request();
            h.Settle();
            EXPECT_EQ(h.manager->GetOpenPage(), nullptr) << "the frame still plays back";
            EXPECT_EQ(animatix.plays[play].reversed.front(), "window");
            animatix.plays[play].objects["window"].alpha = 0.0f;
            h.Settle();
            EXPECT_TRUE(before->IsDetached());
            EXPECT_NE(h.forms->GetTopWindow().Get(), before.Get());
            EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), next);
            EXPECT_NE(h.manager->GetOpenPage(), nullptr);
        };
        ASSERT_TRUE(h.manager->ShowMenu(Page("main"), 0));
        h.Settle();
        leave([&] { h.manager->ShowMenu(Page(page), 0); }, page);
        leave([&] { h.manager->PopMenu(); }, "main");
    }
}

std::string AnswerName(const ::testing::TestParamInfo<Answer>& info)
{
    return info.param == Answer::AtOnce ? "AtOnce" : "OnTick";
}

INSTANTIATE_TEST_SUITE_P(BothAnswers, MenuFlowTest, ::testing::Values(Answer::AtOnce, Answer::OnTick), AnswerName);
INSTANTIATE_TEST_SUITE_P(BothAnswers, MenuRowsTest, ::testing::Values(Answer::AtOnce, Answer::OnTick), AnswerName);

} // namespace
