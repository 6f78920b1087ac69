// The manager's life, its page table, dialogs and the smaller requests.

#include "support/menus/MenuHarness.h"

#include "filesystem/localisation/Localization.h"
#include "menus/GameMenu.h"
#include "menus/GameMenuPages.h"
#include "menus/MenuDialogs.h"
#include "script/ScriptVM.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace
{

using Log = std::vector<std::string>;

// Two passes over the page table: the first takes each name from index to text and back to the
// same page, the second counts the rows' kinds, so a page added without its own name or row
// settings shows up here.
TEST(GameMenuPagesTest, EveryNameHasOneRowFoundByIdentity)
{
    // A set drops duplicates, so its size reaches kGameMenuPageCount only if no two pages share a
    // text.
    std::set<std::string> texts;
    for (int32_t i = 0; i < kGameMenuPageCount; ++i)
    {
        const auto page = static_cast<EGameMenuPage>(i);
        const String& name = GetGameMenuPageName(page);
        texts.insert(name.GetText());
        // A name made anew from its text is the same interned body.
        EXPECT_EQ(FindGameMenuPage(String(name.GetText())), page) << name.GetText();
        EXPECT_TRUE(IsGameMenuPage(String(name.GetText()), page));
    }
    EXPECT_EQ(texts.size(), size_t(kGameMenuPageCount));
    // Lookup minds the case: the page is spelled "main", and an unknown or empty name gives
    // Unknown instead of a default page.
    EXPECT_EQ(FindGameMenuPage(String("Main")), EGameMenuPage::Unknown);
    EXPECT_EQ(FindGameMenuPage(String()), EGameMenuPage::Unknown);
    // Unknown has no row, so the entry is null and must be tested before use, while the name
    // getter still returns an empty string.
    EXPECT_EQ(GetGameMenuPageEntry(EGameMenuPage::Unknown), nullptr);
    EXPECT_TRUE(GetGameMenuPageName(EGameMenuPage::Unknown).IsEmpty());

    // Nine names are the scripts' own; four more ask, load or play instead
    // of building; every other name builds a page.
    int32_t builders = 0;
    // The flags are added as 0 or 1, so each sum is the number of rows that have the property.
    int32_t atOnce = 0;
    int32_t withoutFullAnimation = 0;
    for (int32_t i = 0; i < kGameMenuPageCount; ++i)
    {
        const SGameMenuPageEntry* entry = GetGameMenuPageEntry(static_cast<EGameMenuPage>(i));
        builders += entry->builder != nullptr;
        atOnce += entry->atOnce;
        withoutFullAnimation += !entry->showFlag;
    }
    // 44 names less 9 and 4 leave 31 builders. A new page that builds changes the 44, and one that
    // does not changes the 9 or the 4.
    EXPECT_EQ(builders, 44 - 9 - 4);
    EXPECT_EQ(atOnce, 5);
    EXPECT_EQ(withoutFullAnimation, 12);
}

TEST(GameMenuManagerTest, TheRestartKeepsTheSkinAndVideoAndFlushesTheQueueAgain)
{
    CMenuHarness h;
    h.Start();
    // Kept to compare identity after the restart: an equal pointer means the same skin object, not
    // one rebuilt with the same look.
    const Ptr<CUIWindowSkin> skin = h.manager->GetSkin();
    ASSERT_TRUE(skin);
    EXPECT_EQ(h.manager->GetMenuVideoId(), 1);
    EXPECT_TRUE(h.manager->IsInitialized());

    // The world restart replaces the script object; the restart's
    // Initialize(true) fetches it again and calls its Init.
    h.Run("::q_menuManager.pages.append({ name = \"old\", arg = 0 }); ::q_menuManager = clone ::q_menuManager;"
          "::q_menuManager.pages = [];");
    // Squirrel's clone is shallow, so the new object first shares the old page list, and only the
    // assigned [] parts them. The old list holds one entry and the new one none, so a size of 0
    // proves that the manager now asks the new object.
    h.manager->FetchScriptMenuManager();
    EXPECT_EQ(h.manager->GetMenuStackSize(), 0);
    h.manager->Initialize(true);
    EXPECT_EQ(h.TakeLog(), (Log{"Init"}));
    EXPECT_EQ(h.manager->GetSkin(), skin);
    // One instance in all: the second Initialize reuses the running video and does not start
    // another.
    EXPECT_EQ(h.video.instances, 1);
}

TEST(GameMenuManagerTest, WithoutTheScriptStackQueriesReadEmpty)
{
    CMenuHarness h;
    // Set before Start, so that the manager finds no script object from its first fetch on.
    h.Run("::q_menuManager <- null;");
    h.Start();
    EXPECT_EQ(h.manager->GetMenuStackSize(), 0);
    EXPECT_TRUE(h.manager->GetTopMenu().IsEmpty());
    EXPECT_TRUE(h.manager->GetBottomMenu().IsEmpty());
    EXPECT_FALSE(h.manager->InitReady());
    // Nothing reads as shown: the request waits for a hide animation that
    // nobody plays.
    EXPECT_TRUE(h.manager->ShowMenu(String("main"), 0));
    // ShowMenu returned true, which means the request was accepted, not that the page is open: it
    // stays readable as the requested page while it waits.
    EXPECT_STREQ(h.manager->GetRequestedPage().GetText(), "main");
    h.Frame();

    // A stack missing functions answers null, false and 0 too.
    h.Run("::q_menuManager <- { Top = function() { return 5; } };");
    // This table has a Top that returns a number and no other function. The number is not taken
    // for a page name, so the top menu is empty, and the missing functions count as 0 pages.
    h.manager->FetchScriptMenuManager();
    EXPECT_TRUE(h.manager->GetTopMenu().IsEmpty());
    EXPECT_EQ(h.manager->GetMenuStackSize(), 0);
}

TEST(GameMenuManagerTest, TheStacksPagesAreReadOnlyWhenNoOtherThreadIsInTheScripts)
{
    CMenuHarness h;
    h.Start();
    h.Run("::q_menuManager.qm_Stack <- [{ Page = \"main\" }, { Page = \"options\" }];");
    // The array's last element is the top of the stack: with main and then options stored, the
    // size is 2 and the top is options.
    h.manager->FetchScriptMenuManager();
    EXPECT_EQ(h.manager->GetMenuStackSize(), 2);
    EXPECT_STREQ(h.manager->GetTopMenu().GetText(), "options");

    // A save's thread inside the VM: the pages are not read, the answers
    // are those of a refused call.
    std::promise<void> entered;
    // The two promises fix the order: entered tells this thread that the other is inside the
    // scripts, leave holds it there until the queries are done. Without them the result would
    // depend on timing.
    std::promise<void> leave;
    std::thread saving([&] {
        // The check object marks the thread as inside for as long as it lives, so it must be
        // constructed before entered is set and outlive the wait.
        CScriptThreadCheck inside;
        entered.set_value();
        leave.get_future().wait();
    });
    entered.get_future().wait();
    // EXPECT and not ASSERT until the join: a fatal check would return early and destroy a
    // joinable std::thread, which terminates the program.
    EXPECT_EQ(h.manager->GetMenuStackSize(), 0);
    EXPECT_TRUE(h.manager->GetTopMenu().IsEmpty());
    leave.set_value();
    // The join comes before the last query because the check object is destroyed only when the
    // lambda ends; after it the two pages can be read again.
    saving.join();
    EXPECT_EQ(h.manager->GetMenuStackSize(), 2);
}

TEST(GameMenuManagerTest, DialogsReportTheirIdAndButton)
{
    CMenuHarness h;
    struct CObserver : CUIDialogObserver
    {
        // Each answer is kept as an id and button pair in order of arrival, so the final
        // comparison also shows that no answer came twice.
        void OnDialogAnswer(int32_t id, int32_t button) override { answers.push_back({id, button}); }
        std::vector<std::pair<int32_t, int32_t>> answers;
    } observer;
    Ptr<CUIDialogQuestion> question = ShowQuestionDialog(Ptr<CUIItem>(), UniString(), UniString("q"), UniString("a"),
                                                         UniString("b"), &observer, Ptr<CUIWindowSkin>(),
                                                         Ptr<CUIItem>());
    EXPECT_EQ(question->GetButtonCount(), 2);
    // The id is given after the dialog is built and read when it is answered. The message box
    // below gets none and therefore reports -1.
    question->dialogId = 7;
    question->Answer(1);
    Ptr<CUIDialogQuestion> message = ShowMessageDialog(Ptr<CUIItem>(), UniString(), UniString("m"), UniString("ok"),
                                                       &observer, Ptr<CUIWindowSkin>(), Ptr<CUIItem>());
    EXPECT_EQ(message->GetButtonCount(), 1);
    message->Answer(0);
    // An empty button text makes no button, so this box cannot be answered by the player. It is
    // the one dialog still open at the count below and has to be detached by hand.
    Ptr<CUIDialogQuestion> wait = ShowMessageDialog(Ptr<CUIItem>(), UniString(), UniString("wait"), UniString(),
                                                    &observer, Ptr<CUIWindowSkin>(), Ptr<CUIItem>());
    EXPECT_EQ(wait->GetButtonCount(), 0);
    EXPECT_EQ(h.forms->GetOpenDialogCount(), 1);
    EXPECT_EQ(observer.answers, (std::vector<std::pair<int32_t, int32_t>>{{7, 1}, {-1, 0}}));
    wait->Detach();
}

TEST(GameMenuManagerTest, LevelCompletedAndBenchmarkRequests)
{
    CMenuHarness h;
    h.Start();
    h.SetArea(true);
    h.manager->BenchmarkCompleted(60.5f, 30.0f, 90.0f);
    EXPECT_EQ(h.manager->GetBenchmarkFps()[0], 60.5f);
    EXPECT_EQ(h.manager->GetBenchmarkFps()[1], 30.0f);
    EXPECT_EQ(h.manager->GetBenchmarkFps()[2], 90.0f);
    // The benchmark's end uses the level_completed page with argument -1, while a completed level
    // passes its own number, as the 3 below.
    EXPECT_EQ(h.TakeLog().front(), "Push level_completed -1");
    // Lets the pushed page finish opening, so that LevelCompleted starts from a settled state and
    // the log holds only its own lines.
    h.Settle();

    h.manager->LevelCompleted(3);
    const Log log = h.TakeLog();
    // Fatal on purpose: the next line builds a range of two entries from begin(), which would run
    // past the end of a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(Log(log.begin(), log.begin() + 2), (Log{"stop vibration", "Clear false true"}));
    h.Settle();
    EXPECT_EQ(h.manager->GetOpenPageArgument(), 3);
}

TEST(GameMenuManagerTest, TheStatisticsViewIsAskedOverTheGameAndClearedWhenShownAlone)
{
    CMenuHarness s;
    s.Start();
    s.SetArea(true);
    s.manager->ShowIngameStats();
    s.Settle();
    EXPECT_EQ(s.Stack(), (std::vector<std::string>{"level_completed"}));
    EXPECT_TRUE(s.manager->IsLevelCompletedFinal());
    // Drops the lines of the first opening, so that front() below is the first thing the second
    // call does.
    s.TakeLog();
    // The same call takes another path now that the statistics are the only page on the stack: it
    // empties the stack instead of pushing the page again.
    s.manager->ShowIngameStats();
    EXPECT_EQ(s.TakeLog().front(), "stop vibration");
    EXPECT_EQ(s.Stack(), std::vector<std::string>{});
}

TEST(GameMenuManagerTest, TheExitQuestionOverTheFinalStatisticsClearsThemFirst)
{
    CMenuHarness h;
    h.Start();
    h.SetArea(true);
    h.manager->ShowMenu(String("level_completed"), -2);
    h.Settle();
    h.TakeLog();
    // The exit page is pushed before the stack is cleared, as the log shows, and the question
    // still comes up although its page name went with the rest.
    ASSERT_TRUE(h.manager->ShowMenu(String("exit"), 0));
    // The stack is cleared, then found empty: the game pauses for the
    // question.
    const Log log = h.TakeLog();
    EXPECT_EQ(Log(log.begin(), log.begin() + 3), (Log{"Push exit 0", "stop vibration", "Clear false true"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "pause 1"), log.end());
    EXPECT_NE(h.TopQuestion(), nullptr);
}

TEST(GameMenuManagerTest, ScriptSettingsAndQueries)
{
    CMenuHarness h;
    h.Start();
    h.manager->SetGameStatus(String("UI_status_menu"));
    EXPECT_EQ(h.TakeLog(), (Log{"status UI_status_menu"}));
    // The value is script text that is evaluated: "3" becomes a number, and the "{}" below an
    // empty table, whose mere presence makes the game count as survival.
    h.SetUser("difficulty", "3");
    EXPECT_EQ(h.manager->QueryPlaythroughDifficulty(), 3);
    EXPECT_FALSE(h.manager->IsSurvivalGame());
    h.SetUser("survival", "{}");
    EXPECT_TRUE(h.manager->IsSurvivalGame());
    EXPECT_EQ(h.manager->GetAchievementsAnimSpeed(), 1.0f);
    EXPECT_FALSE(h.manager->TakeSwallowNextKey());
    EXPECT_FALSE(h.manager->IsPadOriented());
    h.input.anyKey = true;
    EXPECT_TRUE(h.manager->AnyKeyDown());
    h.manager->StartMainMenu();
    h.manager->ClearScriptMenus();
    // The plain Clear carries no arguments, unlike the "Clear false true" logged when a completed
    // level or the exit question empties the stack.
    EXPECT_EQ(h.TakeLog(), (Log{"StartInitAnimation", "Clear"}));
}

TEST(GameMenuManagerTest, TheSkinFollowsTheViewportEvent)
{
    CMenuHarness h;
    h.Start();
    const float small = h.manager->GetMenuSkin().GetMetrics().textHeight;
    h.application.viewport = Vec2(2560.0f, 1440.0f);
    // Changing the viewport alone is not enough for the test; the event makes the manager size its
    // skin anew, and true says that it handled the event. The other two names are answered with
    // false.
    EXPECT_TRUE(h.manager->OnEvent(String("eventViewportResized"), nullptr, 0, 0.0f));
    EXPECT_GT(h.manager->GetMenuSkin().GetMetrics().textHeight, small);
    EXPECT_FALSE(h.manager->OnEvent(String("no_pad_connected"), nullptr, 0, 0.0f));
    EXPECT_FALSE(h.manager->OnEvent(String("eventOther"), nullptr, 0, 0.0f));
    // Subscribed on the bus by the constructor.
    EXPECT_EQ(h.events.CountListeners(String("eventViewportResized")), 1u);
}

TEST(GameMenuManagerTest, ShutdownClosesTheOpenPageAtOnceWithoutScriptCalls)
{
    CMenuHarness h;
    h.Start();
    ASSERT_TRUE(h.manager->ShowMenu(String("main"), 0));
    h.Settle();
    // The held pointer keeps the page alive through Shutdown, so that its closed state can still
    // be asked after the manager has let go of it.
    const Ptr<CUIWindow> page(h.manager->GetOpenPage());
    ASSERT_TRUE(page);
    h.TakeLog();
    h.manager->Shutdown();
    EXPECT_TRUE(h.TakeLog().empty());
    EXPECT_TRUE(page->IsClosed());
    EXPECT_EQ(h.manager->GetOpenPage(), nullptr);
    // Second step of the end: Shutdown closes the page, and after this call the skin is gone as
    // well.
    h.manager->ReleaseHeldObjects();
    EXPECT_FALSE(h.manager->GetSkin());
}

} // namespace

namespace
{

// Starts every frame as play 7 and notes where play 7 is moved.
class CPlayMover : public IUIAnimatix
{
public:
    // A fixed id is enough, since the test needs to know only that the moved play is the one the
    // page started.
    int StartAnimation(const String& name, float blendIn, int order, bool withSound, int flag) override { return 7; }
    void SetPosition(int playId, const Vec2& centre) override { moves.push_back({playId, centre}); }
    std::vector<std::pair<int, Vec2>> moves;
};

TEST(GameMenuManagerTest, TheScriptsMoveTheOpenPagesFrameInScreenFractions)
{
    CMenuHarness h;
    CPlayMover animatix;
    SUIServices services;
    services.animatix = &animatix;
    // The harness's forms manager is replaced before Start, so that the page opened below starts
    // its frame through the recording animatix.
    h.forms = std::make_unique<CUIFormsManager>(services, SUIDrawing());
    h.forms->MakeCurrent();
    h.Start();
    h.application.viewport = Vec2(1280.0f, 720.0f);

    // No open page, then a page without a playing frame: nothing moves.
    h.manager->SetCurrentMenuWindowPosition(640.0f, 180.0f);
    Ptr<CGameMenu> page(new CGameMenu(*h.manager, UniString(), 0));
    h.manager->SetOpenPage(String("main"), Ptr<CUIWindow>(page.Get()));
    h.manager->SetCurrentMenuWindowPosition(640.0f, 180.0f);
    EXPECT_TRUE(animatix.moves.empty());

    // The frame's name has to be set before Open, which starts the animation and stores the play
    // id 7.
    page->SetFrameName(String("hud\\menu_window"));
    page->Open();
    ASSERT_EQ(page->GetPlayId(), 7);
    h.manager->SetCurrentMenuWindowPosition(640.0f, 180.0f);
    ASSERT_EQ(animatix.moves.size(), 1u);
    EXPECT_EQ(animatix.moves[0].first, 7);
    // Pixels divided by the viewport: 640 / 1280 = 0.5 and 180 / 720 = 0.25.
    EXPECT_EQ(animatix.moves[0].second.x, 0.5f);
    EXPECT_EQ(animatix.moves[0].second.y, 0.25f);
    // The manager forgets the page before it is detached, so it is not left with an open page that
    // has gone.
    h.manager->SetOpenPage(String(), Ptr<CUIWindow>());
    page->Detach();
}

} // namespace

namespace
{
TEST(GameMenuManagerTest, FailedSavesAndLoadsAreToldWhereThePlayerLooks)
{
    CLocalization texts;
    // The first %s takes the file and the second the reason, so save_q.bin and empty give "Not
    // save_q.bin: empty." at the end of the test.
    texts.SetString(String("UI_info_save_load_error"), UniString(u"Not %s: %s."));
    texts.SetString(String("UI_info_settings_save_error"), UniString(u"Not saved."));
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
    h.Start();
    // Over a page: a message box; without one (in the game): a HUD line.
    h.saves.writeFailure = 1;
    h.Frame();
    EXPECT_TRUE(h.manager->GetMessageQueue().Count() != 0) << "no page: told on the HUD";
    // Empties the HUD queue of the first failure before the case with an open page begins.
    h.manager->ClearMessages(true);
    h.manager->ShowMenu(String("main"), 0);
    h.Settle();
    ASSERT_NE(h.OpenPage(), nullptr);
    h.TakeLog();
    // The value 2 brings the settings text, which has no placeholders, so the box shows it
    // unchanged.
    h.saves.writeFailure = 2;
    h.Frame();
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "Not saved.");
    h.Answer(0);
    h.Settle();
    h.Frame();
    EXPECT_EQ(h.TopQuestion(), nullptr) << "each failure told once";

    // Resume of a save that does not load: the file and why.
    h.saves.hasSaves = true;
    // A save exists but refuses to load, so resume_game gets as far as the load and then has to
    // report the problem.
    h.saves.loads = false;
    h.saves.loadProblemFile = String("save_q.bin");
    h.saves.loadProblem = String("empty");
    h.manager->ShowMenu(String("resume_game"), 0);
    h.Settle();
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()),
              "Not save_q.bin: empty.");
    h.Answer(0);
    h.Settle();
}
} // namespace
