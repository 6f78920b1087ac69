// The new-game hub, the campaign, survival and new game plus pages: which
// rows are usable, the lines they run and the difficulty they set, and the
// hero question.

#include "PlayPagesFixture.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/GameVars.h"
#include "menus/pages/GameMenuNewGame.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

namespace
{

using Rows = std::vector<std::string>;

// The page built as the manager's open page over "main".
template <class TPage>
Ptr<TPage> OpenOver(CMenuHarness& h, const char* name)
{
    // The page's name goes on the stack above "main" before the page is built, so its constructor
    // already finds the manager in the state of a page opened from the main menu.
    h.SetStack({"main", name});
    Ptr<TPage> page(new TPage(*h.manager));
    h.manager->SetOpenPage(String(name), Ptr<CUIWindow>(page.Get()));
    // Drops what the set-up and the page's constructor logged; the tests then read only the lines
    // that their own presses cause.
    h.TakeLog();
    return page;
}

// The two rows follow different rules. The continue row needs a new game plus save. The hero
// button needs either such a save or the switch, so with 0 saves and the switch at 1 only the hero
// button is usable.
TEST(NewGamePageTest, ContinueAndHeroRowsFollowTheNewGamePlusSavesAndTheHeroSwitch)
{
    struct SRow
    {
        int32_t plusSaves;
        int32_t forceHeroic;
        bool continueDisabled;
        bool heroDisabled;
    };
    for (const SRow& row : {SRow{0, 0, true, true}, SRow{0, 1, true, false}, SRow{2, 0, false, false},
                            SRow{2, 1, false, false}})
    {
        SCOPED_TRACE(::testing::Message() << "plus saves " << row.plusSaves << " heroic " << row.forceHeroic);
        // The switch and the save count are both in place before the page is built, so the
        // expected states hold whether the page reads them in its constructor or later.
        d_force_enable_heroic.SetInt(row.forceHeroic);
        CMenuHarness h;
        StartPlayHarness(h);
        h.saves.counts[1] = row.plusSaves;
        const Ptr<CGameMenuNewGame> page = OpenOver<CGameMenuNewGame>(h, "new_game");
        EXPECT_EQ(RowTargets(*page), (Rows{"new_campaign", "load_game_plus", "", "new_survival", "__back"}));
        // Item 1 is the "load_game_plus" row of the list checked above.
        EXPECT_EQ(page->FindItem(1)->m_disabled, row.continueDisabled);
        EXPECT_EQ(page->GetHeroButton()->IsDisabled(), row.heroDisabled);
    }
    // The variable is global and outlives the harness, so it goes back to 0 for the tests that
    // follow.
    d_force_enable_heroic.SetInt(0);
}

TEST(NewGamePageTest, TheHeroQuestionStartsHeroModeOnlyOnOk)
{
    enum class EAnswer
    {
        Ok,
        Cancel,
        Escape
    };
    for (EAnswer answer : {EAnswer::Ok, EAnswer::Cancel, EAnswer::Escape})
    {
        SCOPED_TRACE(int(answer));
        CMenuHarness h;
        StartPlayHarness(h);
        // One new game plus save makes the hero button usable while the heroic switch stays at 0.
        h.saves.counts[1] = 1;
        const Ptr<CGameMenuNewGame> page = OpenOver<CGameMenuNewGame>(h, "new_game");
        Press(page->GetHeroButton().Get());
        CUIDialogQuestion* question = h.TopQuestion();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->dialogId, CGameMenuNewGame::kQuestionHeroMode);
        // "start_level" asks the manager for the page of its level, as the
        // console command does; the manager refuses while the open page is
        // disabled, so the page must still take it when the line runs.
        bool pageTaken = false;
        // The callback holds references to the harness and to a local of this pass, so it is
        // cleared below before either goes out of scope.
        h.application.onExecute = [&h, &pageTaken](const String&) {
            pageTaken = !h.manager->GetOpenPage() || !h.manager->GetOpenPage()->IsDisabled();
        };
        if (answer == EAnswer::Escape)
            question->OnKey(ui_keys::kKeyEscape, true);
        else
            h.Answer(answer == EAnswer::Ok ? 0 : 1);
        // The start line and the detaching are required only by the end of this frame, not within
        // the answer itself.
        h.Frame();
        h.application.onExecute = nullptr;
        const Rows lines = Only(h.TakeLog(), {"exec"});
        // Hero mode starts as difficulty 4, one above the 0 to 3 that the campaign page's rows
        // run. Cancel and Escape must run no line at all.
        EXPECT_EQ(lines, answer == EAnswer::Ok ? Rows{"exec start_level 1 4"} : Rows{});
        EXPECT_EQ(pageTaken, answer == EAnswer::Ok);
        // Together with pageTaken this fixes the order on OK: the page is still enabled while the
        // line runs and disabled afterwards.
        EXPECT_EQ(page->IsDisabled(), answer == EAnswer::Ok);
        EXPECT_EQ(page->IsPageDetached(), answer == EAnswer::Ok);
    }
}

TEST(NewGamePageTest, AnOpenHeroQuestionClosesWithThePageAndStartsNothing)
{
    CMenuHarness h;
    StartPlayHarness(h);
    h.saves.counts[1] = 1;
    Ptr<CGameMenuNewGame> page = OpenOver<CGameMenuNewGame>(h, "new_game");
    Press(page->GetHeroButton().Get());
    // The counted pointer keeps the question alive after its page is gone, so it can still be
    // inspected and answered below.
    const Ptr<CUIDialogQuestion> question(h.TopQuestion());
    ASSERT_TRUE(question);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
    h.Frame();
    EXPECT_TRUE(question->IsDialogClosed());
    // Answer 0 is OK, the one that starts hero mode on an open page. Given after the page has
    // gone, it must reach nothing.
    question->Answer(0);
    EXPECT_TRUE(Only(h.TakeLog(), {"exec"}).empty());
}

TEST(NewGamePageTest, TheHubDisablesItselfAfterAnyOfItsRows)
{
    CMenuHarness h;
    StartPlayHarness(h);
    const Ptr<CGameMenuNewGame> page = OpenOver<CGameMenuNewGame>(h, "new_game");
    Press(RowButton(*page, 0));
    // No frame runs between the press and this check, so the page has to disable itself within the
    // press.
    EXPECT_TRUE(page->IsDisabled());
}

TEST(NewCampaignPageTest, EachDifficultyRunsItsStartLineAndThePageDisablesItself)
{
    for (int32_t difficulty = 0; difficulty < 4; ++difficulty)
    {
        // Each difficulty needs a fresh page, because the press leaves the page disabled and a
        // second row could not be tried on it.
        CMenuHarness h;
        StartPlayHarness(h);
        const Ptr<CGameMenuNewCampaign> page = OpenOver<CGameMenuNewCampaign>(h, "new_campaign");
        EXPECT_EQ(page->GetItemCount(), 5u);
        // A row's index is also its difficulty number: row 2 runs "start_level 1 2". The fifth
        // item is outside this loop.
        Press(RowButton(*page, difficulty));
        EXPECT_EQ(Only(h.TakeLog(), {"exec"}), (Rows{"exec start_level 1 " + std::to_string(difficulty)}));
        EXPECT_TRUE(page->IsDisabled());
    }
}

TEST(NewSurvivalPageTest, ADifficultySetsTheGameUpThenRunsTheChosenMapOnce)
{
    CMenuHarness h;
    StartPlayHarness(h);
    // Both variables start away from the 0 expected at the end, so the final checks show that the
    // press changed them.
    g_difficulty.SetInt(3);
    g_enable_arrow.SetInt(1);
    const Ptr<CGameMenuNewSurvival> page = OpenOver<CGameMenuNewSurvival>(h, "new_survival");
    EXPECT_EQ(page->GetMapBox()->GetValueString(), String("dlc0_hall_surv"));
    ASSERT_EQ(page->GetMapBox()->GetOptions().Count(), 4u);
    // Choosing a map only records the choice: neither a line nor a difficulty change may come
    // before a difficulty button is pressed.
    page->GetMapBox()->SetValue(UniString("dlc0_pad_surv"));
    EXPECT_TRUE(Only(h.TakeLog(), {"exec", "SetDifficulty"}).empty());
    // Two presses in one frame: the second finds the page disabled.
    Press(page->GetDifficultyButton(0).Get());
    Press(page->GetDifficultyButton(0).Get());
    // The order matters: the difficulty is set before the map line runs. One pair of entries, not
    // two, shows that the second press did nothing.
    EXPECT_EQ(Only(h.TakeLog(), {"exec", "SetDifficulty"}), (Rows{"SetDifficulty 0", "exec map dlc0_pad_surv"}));
    EXPECT_EQ(g_difficulty.GetInt(), 0);
    EXPECT_EQ(g_enable_arrow.GetInt(), 0);
    h.Frame();
    EXPECT_TRUE(page->IsPageDetached());
}

TEST(NewGamePlusPageTest, ADifficultyLoadsTheRecordedSaveAndAFailedLoadKeepsThePage)
{
    for (bool loads : {true, false})
    {
        SCOPED_TRACE(loads);
        CMenuHarness h;
        StartPlayHarness(h);
        h.state.newGamePlusSave = String("save_final");
        h.saves.loadSave = loads;
        // A video is set beforehand so that the empty name checked below proves the press cleared
        // it, which happens whether or not the load succeeds.
        h.manager->SetLoadingVideo(String("intro"));
        const Ptr<CGameMenuNewGamePlus> page = OpenOver<CGameMenuNewGamePlus>(h, "new_game_plus");
        Press(page->GetDifficultyButton(2).Get());
        // The difficulty is set before the load is tried, and "Clear" follows only a load that
        // succeeded.
        const Rows expected = loads ? Rows{"SetDifficulty 2", "load save_final", "Clear false true"}
                                    : Rows{"SetDifficulty 2", "load save_final"};
        EXPECT_EQ(Only(h.TakeLog(), {"SetDifficulty", "load", "Clear"}), expected);
        EXPECT_TRUE(h.manager->GetLoadingVideo().IsEmpty());
        EXPECT_EQ(g_difficulty.GetInt(), 2);
        // After a failed load the page stays enabled and attached, so the player can choose again,
        // although g_difficulty already holds the new value.
        EXPECT_EQ(page->IsDisabled(), loads);
        h.Frame();
        EXPECT_EQ(page->IsPageDetached(), loads);
    }
}

TEST(NewGamePlusPageTest, TheFirstDifficultyTakesTheFocusAFrameAfterShowing)
{
    CMenuHarness h;
    StartPlayHarness(h);
    const Ptr<CGameMenuNewGamePlus> page = OpenOver<CGameMenuNewGamePlus>(h, "new_game_plus");
    // The focus is required only after the second frame; a page that has run a single frame may
    // still be without it.
    h.Frame();
    h.Frame();
    EXPECT_TRUE(page->GetDifficultyButton(0)->IsFocused());
}

} // namespace
