// The load page over the fake saves side: its refresh steps over the bus
// clock, the filters, the zigzag grid, delete and load with their
// questions, the new-game-plus hand-over, and the mends (a failed in-game
// load keeps the running difficulty, a stale answer does nothing, an
// impossible difficulty is skipped, questions close with the page).

#include "PlayPagesFixture.h"

#include "console/definitions/GameVars.h"
#include "menus/pages/GameMenuLoad.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <tuple>

namespace
{

using Rows = std::vector<std::string>;

// The time is in seconds since 1970. The damage fields keep their defaults; the test that needs
// them sets them itself.
CSaveSystem::CSave Save(const char* name, const char* level, int32_t difficulty, int64_t time, bool final = false)
{
    CSaveSystem::CSave save;
    save.fileName = String(name);
    save.level = String(level);
    save.difficulty = difficulty;
    save.timeStamp = time;
    save.finalSave = final;
    return save;
}

// Opens the load page over the fake saves and steps it by hand. A refresh is spread over several
// frames, so a test fills h.saves.files, calls Open, and then Refresh before it looks at the grid.
class LoadPageTest : public ::testing::Test
{
protected:
    LoadPageTest()
    {
        // Save dates are written in local time, so the zone is fixed for the expected texts to
        // hold on any machine; tzset makes the C library read the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        h.events.SetClock([this] { return m_now; });
        StartPlayHarness(h);
        // The saves' pictures arrive at once, unless a test says otherwise.
        h.extras.readyAtOnce = true;
        // Held ready for the tests that want separators. Open leaves the page's skin alone unless
        // one is passed.
        withSeparator = new CUIWindowSkin();
        withSeparator->AddStyle(String("window_separator"), CUIWindowSkin::STYLE_STRETCH);
    }

    // The page as the manager's open page over the stack (its last page
    // the load page's name).
    void Open(bool finalSaves, std::initializer_list<const char*> stack, const Ptr<CUIWindowSkin>& skin = {})
    {
        h.SetStack(stack);
        page = new CGameMenuLoad(*h.manager, finalSaves);
        if (skin)
            page->SetSkin(skin);
        // The name must be the one on top of the stack, which differs between ordinary and final
        // saves.
        h.manager->SetOpenPage(String(finalSaves ? "load_game_plus" : "load_game"), Ptr<CUIWindow>(page.Get()));
    }
    // The bus clock moves on; one frame.
    void Advance(float seconds)
    {
        // One frame per call, however far the clock moves, so a test can stop between two steps of
        // the refresh.
        m_now += seconds;
        h.Frame();
    }
    // Through a whole refresh cycle from its request.
    void Refresh()
    {
        // The first step falls due between 0.4 and 0.51 s after the page opens, the listing about
        // 0.3 s after that, and the grid is built in the next frame if the pictures are there.
        Advance(0.51f);
        Advance(0.31f);
        Advance(0.01f);
    }
    // The grid's entries as (row, column, row span) of each entry, in the
    // order of their load buttons.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> Entries()
    {
        std::vector<std::tuple<int32_t, int32_t, int32_t>> out;
        for (const Ptr<CUIControl>& button : page->GetLoadButtons())
        {
            // The button lies two levels below the entry, and it is the entry that has a cell in
            // the grid.
            const Ptr<CUIItem> entry = button->GetParent()->GetParent();
            const CUIContainerGrid::CChildExtraInfo* cell = page->GetGrid()->FindCell(entry);
            out.emplace_back(cell->row, cell->column, cell->rowSpan);
        }
        return out;
    }
    // The grid's labels as "row,column style-or-text".
    Rows GridLabels()
    {
        // Walks the grid's direct children, so the labels inside the entries are not listed. The
        // order is that of the set, which does not matter while a test expects one label at most.
        Rows out;
        for (TSet<Ptr<CUIItem>>::Iterator it(page->GetGrid()->GetChildren()); !it.AtEnd(); it.Next())
            if (auto* label = dynamic_cast<CUIControlLabel*>((*it).Get()))
            {
                const auto* cell = page->GetGrid()->FindCell(*it);
                out.push_back(std::to_string(cell->row) + "," + std::to_string(cell->column) + " " +
                              (label->GetStyleOverride().IsEmpty() ? "label" : label->GetStyleOverride().GetText()));
            }
        return out;
    }
    // The thumbnail is the entry's direct label without a style of its own; null if the entry has
    // none.
    CUIControlLabel* Thumbnail(uint32_t index)
    {
        const Ptr<CUIItem> entry = page->GetLoadButtons()[index]->GetParent()->GetParent();
        for (TSet<Ptr<CUIItem>>::Iterator it(entry->GetChildren()); !it.AtEnd(); it.Next())
            if (auto* label = dynamic_cast<CUIControlLabel*>((*it).Get()); label && label->GetStyleOverride().IsEmpty())
                return label;
        return nullptr;
    }
    String Value(const Ptr<CUIControlComboBox>& box) { return box->GetValueString(); }
    static bool Disabled(const Ptr<CUIControlComboBox>& box, const char* value)
    {
        return box->disabledOptions.Contains(UniString(value));
    }

    CMenuHarness h;
    Ptr<CGameMenuLoad> page;
    Ptr<CUIWindowSkin> withSeparator;

private:
    // The bus clock in seconds; Advance moves it, while h.Frame alone leaves it standing.
    float m_now = 0.0f;
};

TEST_F(LoadPageTest, TheRefreshRunsItsThreeStepsWithTheWaitingMessageAndThePageDisabled)
{
    h.saves.files = {Save("save_a", "one", 1, 100)};
    Open(false, {"main", "load_game"});
    EXPECT_TRUE(page->GetDifficultyBox()->IsDisabled());
    EXPECT_TRUE(page->GetLevelBox()->IsDisabled());
    // Short of the first step: 0.4 s does nothing yet, and 0.51 s in all starts the refresh.
    Advance(0.4f);
    EXPECT_FALSE(page->IsRefreshing());
    Advance(0.11f);
    // "refresh": waiting, disabled; requests meanwhile do nothing.
    EXPECT_TRUE(page->IsRefreshing());
    EXPECT_TRUE(page->IsDisabled());
    ASSERT_TRUE(page->GetWaitingMessage());
    EXPECT_EQ(h.TopQuestion(), page->GetWaitingMessage().Get());
    // Asked for with no delay, so if it were kept it would show up as a second listing; the end of
    // the test checks that there is none.
    page->RequestRefresh(0.0f);
    // 0.28 s after the first step there is still no listing; the 0.03 s that follow bring it to
    // 0.31 s and the saves are listed.
    Advance(0.28f);
    EXPECT_TRUE(Only(h.TakeLog(), {"list"}).empty());
    Advance(0.03f);
    // "refresh_do": listed, still disabled and waiting.
    EXPECT_EQ(Only(h.TakeLog(), {"list"}), (Rows{"list saves"}));
    EXPECT_TRUE(page->IsDisabled());
    EXPECT_TRUE(page->GetWaitingMessage());
    EXPECT_TRUE(page->GetLoadButtons().Count() == 0);
    Advance(0.01f);
    // "refresh_do2": the grid, enabled, the message gone.
    EXPECT_FALSE(page->IsDisabled());
    EXPECT_FALSE(page->IsRefreshing());
    EXPECT_FALSE(page->GetWaitingMessage());
    EXPECT_FALSE(page->GetDifficultyBox()->IsDisabled());
    EXPECT_EQ(page->GetLoadButtons().Count(), 1u);
    EXPECT_TRUE(page->GetLoadButtons()[0]->IsFocused()) << "the first build focuses the newest save's load";
    // The closed message is gone from the open questions one frame later.
    h.Frame();
    EXPECT_EQ(h.TopQuestion(), nullptr);
    // The request made while refreshing was dropped: no second listing.
    Refresh();
    EXPECT_TRUE(Only(h.TakeLog(), {"list"}).empty());
}


// A picture streams in some frames after its texture is asked for: the
// grid is built once the shown saves' pictures have arrived, the waiting
// message standing meanwhile, so no thumbnail shows black; a picture that
// never arrives holds the grid kPictureWaitFrames frames at most.
TEST_F(LoadPageTest, TheGridWaitsForThePicturesOfTheSavesItShows)
{
    h.extras.readyAtOnce = false;
    // The newest save, save_b, makes difficulty 1 the shown one. The picture of save_hard is
    // therefore not asked for, and the other two are asked for newest first.
    h.saves.files = {Save("save_a", "one", 1, 100), Save("save_b", "one", 1, 200), Save("save_hard", "one", 2, 50)};
    Open(false, {"main", "load_game"});
    Advance(0.51f);
    h.TakeLog();
    // The listing asks for the pictures, the shown difficulty's only, a
    // frame before the grid would be built.
    Advance(0.31f);
    EXPECT_EQ(Only(h.TakeLog(), {"picture"}), (Rows{"picture save_b", "picture save_a"}));
    Advance(0.01f);
    for (int frame = 0; frame < 3; ++frame)
    {
        h.Frame();
        EXPECT_TRUE(page->IsRefreshing());
        EXPECT_TRUE(page->GetWaitingMessage());
        EXPECT_EQ(page->GetLoadButtons().Count(), 0u);
    }
    // Numbers of the pictures that have arrived. One of two is not enough: the grid waits for the
    // whole set and is not built piece by piece.
    h.extras.ready = {1};
    h.Frame();
    EXPECT_EQ(page->GetLoadButtons().Count(), 0u) << "one picture still streams";
    h.extras.ready = {1, 2};
    h.Frame();
    EXPECT_FALSE(page->IsRefreshing());
    EXPECT_FALSE(page->GetWaitingMessage());
    EXPECT_EQ(page->GetLoadButtons().Count(), 2u);
    EXPECT_TRUE(h.extras.held.empty()) << "the thumbnails hold their pictures; the page's references went back";
    EXPECT_TRUE(Only(h.TakeLog(), {"picture"}).empty()) << "asked for once";

    // Another difficulty whose picture never arrives: the grid comes anyway.
    page->GetDifficultyBox()->SetValue(UniString("2"));
    // A changed filter starts its refresh at once, so 0.01 s is enough here in place of the 0.51 s
    // after opening.
    Advance(0.01f);
    Advance(0.31f);
    Advance(0.01f);
    int32_t frames = 0;
    // The clock stands still in this loop, so the wait is measured in frames, not seconds. The
    // bound ends the loop if the page never gives up, and the count then fails the check below.
    while (page->IsRefreshing() && frames <= CGameMenuLoad::kPictureWaitFrames + 1)
    {
        h.Frame();
        ++frames;
    }
    EXPECT_EQ(frames, CGameMenuLoad::kPictureWaitFrames);
    EXPECT_EQ(page->GetLoadButtons().Count(), 1u);
    // The page gives back its references also when it stops waiting for a picture.
    EXPECT_TRUE(h.extras.held.empty());
}
TEST_F(LoadPageTest, FiltersDisableWhatHasNoSavesAndFollowTheNewestSave)
{
    // save_b is the newest, so it sets both filters: difficulty 2 and level "two". Level "three"
    // stays open to choose because save_a has it, but save_a is not in the grid while "two" is
    // selected.
    h.saves.files = {Save("save_a", "three", 2, 100), Save("save_b", "two", 2, 300)};
    Open(false, {"main", "load_game"});
    Refresh();
    EXPECT_EQ(Value(page->GetDifficultyBox()), String("2"));
    for (const char* other : {"0", "1", "3", "4"})
        EXPECT_TRUE(Disabled(page->GetDifficultyBox(), other)) << other;
    EXPECT_FALSE(Disabled(page->GetDifficultyBox(), "2"));
    EXPECT_EQ(Value(page->GetLevelBox()), String("two"));
    EXPECT_TRUE(Disabled(page->GetLevelBox(), "one"));
    EXPECT_FALSE(Disabled(page->GetLevelBox(), "three"));
    EXPECT_EQ(page->GetLoadButtons().Count(), 1u);
}

TEST_F(LoadPageTest, ADifficultyWithSavesOfOtherLevelsOnlyMovesTheLevelToTheFirstInListOrder)
{
    // The newest save selects level "three", which has no save at difficulty 0. There "two" has
    // the newer save (400 against 100), yet "one" is taken because it comes first in the level
    // list.
    h.saves.files = {Save("save_a", "three", 1, 500), Save("save_b", "two", 0, 400), Save("save_c", "one", 0, 100)};
    Open(false, {"main", "load_game"});
    Refresh();
    ASSERT_EQ(page->GetSelectedLevel(), String("three"));
    page->GetDifficultyBox()->SetValue(UniString("0"));
    Refresh();
    EXPECT_EQ(page->GetSelectedDifficulty(), 0);
    EXPECT_EQ(Value(page->GetLevelBox()), String("one"));
    EXPECT_EQ(page->GetLoadButtons().Count(), 1u);
}

TEST_F(LoadPageTest, EntriesZigzagDownTheGridWithSeparatorsOnlyWhenTheSkinHasTheStyle)
{
    using Cell = std::tuple<int32_t, int32_t, int32_t>;
    for (bool separators : {true, false})
    {
        SCOPED_TRACE(separators);
        h.saves.files = {Save("save_a", "one", 1, 100), Save("save_b", "one", 1, 300), Save("save_c", "one", 1, 200)};
        // The second turn passes a skin without the style, since an empty pointer would leave the
        // skin unset and test something else.
        Open(false, {"main", "load_game"}, separators ? withSeparator : Ptr<CUIWindowSkin>(new CUIWindowSkin()));
        Refresh();
        // Entry i stands in row i, column i % 2, and spans two rows: the first covers rows 0 and 1
        // on the left, the second rows 1 and 2 on the right. The cell above the second stays free
        // and takes the one separator.
        EXPECT_EQ(Entries(), (std::vector<Cell>{{0, 0, 2}, {1, 1, 2}, {2, 0, 2}}));
        EXPECT_EQ(GridLabels(), separators ? Rows{"0,1 window_separator"} : Rows{});
        // Newest first: the load buttons follow the time stamps.
        EXPECT_EQ(Thumbnail(0)->GetImageName(0), String("save_b"));
        // The page is destroyed, with a frame to carry it out, before the next turn opens its own.
        CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
        h.Frame();
    }
}

TEST_F(LoadPageTest, ASingleSaveGetsTheSpacerBesideItAndNoSeparator)
{
    h.saves.files = {Save("save_a", "one", 1, 100)};
    Open(false, {"main", "load_game"}, withSeparator);
    Refresh();
    // The style is in the skin, but with one save there is no separator; a plain label fills
    // column 1 of row 1 instead.
    EXPECT_EQ(GridLabels(), (Rows{"1,1 label"}));
}

TEST_F(LoadPageTest, DatesArePaddedOnTheGridsOuterSide)
{
    // One day and 3661 s after the start of 1970: 2 January, 1 h 1 min 1 s.
    EXPECT_EQ(CGameMenuLoad::FormatSaveDate(86400 + 3661), String("01/02/70 01:01:01"));
    h.saves.files = {Save("save_a", "one", 1, 200), Save("save_b", "one", 1, 100)};
    Open(false, {"main", "load_game"});
    Refresh();
    // The first entry is in the left column and gets its space in front; the second, on the right,
    // gets it behind.
    EXPECT_EQ(Thumbnail(0)->GetValueString(), String(" ") + CGameMenuLoad::FormatSaveDate(200));
    EXPECT_EQ(Thumbnail(1)->GetValueString(), CGameMenuLoad::FormatSaveDate(100) + " ");
}

TEST_F(LoadPageTest, DeleteRemovesTheSaveAndRefocusesTheFirstLoadButton)
{
    h.saves.files = {Save("save_a", "one", 1, 200), Save("save_b", "one", 1, 100)};
    Open(false, {"main", "load_game"});
    Refresh();
    Press(page->FindDeleteButton(String("save_a")).Get());
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(h.TopQuestion()->dialogId, CGameMenuLoad::kQuestionDelete);
    h.Answer(0);
    EXPECT_FALSE(page->GetDeleteQuestion());
    // Answer 0 confirms. The log and the files are read after a full refresh, when the grid has
    // been built anew from what is left.
    Refresh();
    EXPECT_EQ(Only(h.TakeLog(), {"delete"}), (Rows{"delete save_a"}));
    ASSERT_EQ(h.saves.files.size(), 1u);
    ASSERT_EQ(page->GetLoadButtons().Count(), 1u);
    // The button that had the focus went with the old grid, so the focus must be given to the one
    // for save_b.
    EXPECT_TRUE(page->GetLoadButtons()[0]->IsFocused());
}

TEST_F(LoadPageTest, DeletingTheProfilesLastSaveClosesThePageForTheFirstRowBelow)
{
    h.saves.files = {Save("save_a", "one", 1, 200)};
    Open(false, {"main", "load_game"});
    Refresh();
    Press(page->FindDeleteButton(String("save_a")).Get());
    h.Answer(0);
    // Drops the lines of the first refresh and the delete, so the listing found below is the one
    // after the delete.
    h.TakeLog();
    Advance(0.51f);
    Advance(0.31f);
    // The page closes in the listing step itself, so the third step of a refresh is not needed.
    // The focus hint then sends the page below to its first row.
    EXPECT_EQ(Only(h.TakeLog(), {"Pop", "list"}), (Rows{"list saves", "Pop"}));
    EXPECT_EQ(h.manager->GetFocusHint(), String("#1"));
    EXPECT_TRUE(page->IsDisabled());
}

TEST_F(LoadPageTest, LoadAsksFirstOnlyInAGameAndSavesTheProfileBeforeLoading)
{
    struct SRow
    {
        std::vector<const char*> stack;
        bool asks;
    };
    // Whether to ask depends on the stack: "ingame" at the bottom asks, while the main menu, the
    // death page and an empty stack load straight away.
    const SRow rows[] = {{{"main", "load_game"}, false}, {{"death", "load_game"}, false}, {{}, false},
                         {{"ingame", "load_game"}, true}};
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.stack.empty() ? "empty" : row.stack[0]);
        h.saves.files = {Save("save_a", "one", 3, 200)};
        Open(false, {"main", "load_game"});
        Refresh();
        // The stack is replaced after the page has opened, so these rows show that it is looked at
        // when the button is pressed, not when the page is built.
        std::string stack = "::q_menuManager.pages = [";
        for (const char* name : row.stack)
            stack += std::string("{ name = \"") + name + "\", arg = 0 },";
        h.Run(stack + "];");
        h.TakeLog();
        Press(page->GetLoadButtons()[0].Get());
        EXPECT_EQ(h.TopQuestion() != nullptr, row.asks);
        if (row.asks)
        {
            EXPECT_EQ(h.TopQuestion()->dialogId, CGameMenuLoad::kQuestionLoad);
            EXPECT_TRUE(Only(h.TakeLog(), {"load", "profile"}).empty());
            h.Answer(0);
        }
        // The order matters: the profile is written and the difficulty set before the load, and
        // the menus are cleared after it. With a question there is also a profile update in front.
        Rows expected{"profile save now", "SetDifficulty 3", "load save_a", "Clear false true"};
        if (row.asks)
            expected.insert(expected.begin(), "UpdateProfile");
        EXPECT_EQ(Only(h.TakeLog(), {"UpdateProfile", "profile", "SetDifficulty", "load", "Clear"}), expected);
        EXPECT_EQ(g_difficulty.GetInt(), 3);
        EXPECT_TRUE(page->IsDisabled());
        h.Frame();
        EXPECT_TRUE(page->IsPageDetached());
    }
}

TEST_F(LoadPageTest, PickingAFinalSaveHandsItToTheNewGamePlusPageAndLoadsNothing)
{
    // save_n is newer but not final. It must not appear, and the page has no level filter in this
    // mode.
    h.saves.files = {Save("save_f", "two", 1, 200, true), Save("save_n", "one", 1, 300)};
    Open(true, {"main", "new_game", "load_game_plus"});
    Refresh();
    EXPECT_EQ(Only(h.TakeLog(), {"list"}), (Rows{"list final saves"}));
    ASSERT_EQ(page->GetLoadButtons().Count(), 1u);
    EXPECT_EQ(page->GetLevelBox().Get(), nullptr);
    Press(page->GetLoadButtons()[0].Get());
    h.Settle();
    // The name of the save is passed through the menu state. No load runs here; the new-game-plus
    // page opens in place of this one.
    EXPECT_EQ(h.state.newGamePlusSave, String("save_f"));
    EXPECT_TRUE(Only(h.TakeLog(), {"load"}).empty());
    EXPECT_TRUE(page->IsPageDetached());
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "new_game_plus");
}

TEST_F(LoadPageTest, ClosingThePageReleasesTheScreenshotsAndItsQuestions)
{
    h.saves.files = {Save("save_a", "one", 1, 200)};
    Open(false, {"ingame", "load_game"});
    Refresh();
    Press(page->GetLoadButtons()[0].Get());
    // The test's own reference keeps the question alive after the page is gone, so that it can
    // still be answered below.
    const Ptr<CUIDialogQuestion> question(h.TopQuestion());
    ASSERT_TRUE(question);
    h.TakeLog();
    CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
    h.Frame();
    EXPECT_EQ(Only(h.TakeLog(), {"release"}), (Rows{"release screenshots"}));
    EXPECT_TRUE(question->IsDialogClosed());
    // A late answer to a closed question must not reach the page that asked it: nothing is saved
    // and nothing loaded.
    question->Answer(0);
    EXPECT_TRUE(Only(h.TakeLog(), {"load", "profile"}).empty());
}

TEST_F(LoadPageTest, AFailedLoadInAGameKeepsTheRunningDifficultyAndThePage)
{
    for (const char* bottom : {"ingame", "main"})
    {
        SCOPED_TRACE(bottom);
        // The script side and the game variable both start at 1, different from the save's 3, so a
        // difficulty that is put back can be told from one that was left.
        h.Run("::__difficulty = 1;");
        g_difficulty.SetInt(1);
        h.saves.loadSave = false;
        h.saves.files = {Save("save_a", "one", 3, 200)};
        Open(false, {bottom, "load_game"});
        Refresh();
        Press(page->GetLoadButtons()[0].Get());
        h.Answer(0);
        const bool inGame = std::string(bottom) == "ingame";
        // The difficulty is set before the load is tried. When that fails in a game, the running 1
        // is set again; from the main menu no game is running and the save's 3 stays.
        EXPECT_EQ(Only(h.TakeLog(), {"SetDifficulty", "load"}),
                  inGame ? (Rows{"SetDifficulty 3", "load save_a", "SetDifficulty 1"})
                         : (Rows{"SetDifficulty 3", "load save_a"}));
        EXPECT_EQ(g_difficulty.GetInt(), inGame ? 1 : 3);
        EXPECT_FALSE(page->IsDisabled());
        CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
        h.Frame();
    }
}

TEST_F(LoadPageTest, ADamagedSaveIsShownAsSuchAndItsLoadSaysWhy)
{
    CSaveSystem::CSave damaged = Save("save_b", "one", 1, 100);
    damaged.damaged = true;
    damaged.problem = String("the file is empty");
    h.saves.files = {Save("save_a", "one", 1, 200), damaged};
    Open(false, {"main", "load_game"});
    Refresh();
    ASSERT_EQ(page->GetLoadButtons().Count(), 2u);
    // The damaged mark follows the date, and the space on the outer side of the right column comes
    // after it.
    EXPECT_EQ(Thumbnail(1)->GetValueString(), CGameMenuLoad::FormatSaveDate(100) + " UI_label_save_damaged ");
    EXPECT_EQ(Thumbnail(0)->GetValueString(), String(" ") + CGameMenuLoad::FormatSaveDate(200));
    h.saves.loadSave = false;
    // The fake saves side refuses the load and names the file and the reason; the page answers
    // with a message and does not close.
    h.saves.loadProblemFile = String("save_b.bin");
    h.saves.loadProblem = damaged.problem;
    Press(page->GetLoadButtons()[1].Get());
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "UI_info_save_load_error");
    EXPECT_FALSE(page->IsDisabled()) << "the page stays for another choice";
    h.Answer(0);
    CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
    h.Frame();
}

TEST_F(LoadPageTest, AnAnswerAfterANewRefreshCycleDoesNothing)
{
    h.saves.files = {Save("save_a", "one", 1, 200), Save("save_b", "one", 2, 100)};
    Open(false, {"ingame", "load_game"});
    Refresh();
    Press(page->GetLoadButtons()[0].Get());
    ASSERT_NE(h.TopQuestion(), nullptr);
    // Changing the filter while the question is open starts a new refresh, after which the old
    // answer no longer stands for a save in the grid.
    page->GetDifficultyBox()->SetValue(UniString("2"));
    h.TakeLog();
    h.Answer(0);
    EXPECT_TRUE(Only(h.TakeLog(), {"UpdateProfile", "profile", "load", "SetDifficulty"}).empty());
}

TEST_F(LoadPageTest, SavesWithAnImpossibleDifficultyAreNeitherCountedNorShown)
{
    // Difficulties run from 0 to 4. The save with 7 is the newer one, so if it were counted it,
    // and not save_a, would decide the selected difficulty.
    h.saves.files = {Save("save_bad", "one", 7, 300), Save("save_a", "one", 1, 200)};
    Open(false, {"main", "load_game"});
    Refresh();
    EXPECT_EQ(page->GetSelectedDifficulty(), 1);
    ASSERT_EQ(page->GetLoadButtons().Count(), 1u);
    EXPECT_FALSE(page->FindDeleteButton(String("save_bad")));

    // The same below the range. With no other save the list counts as empty, so the page closes in
    // the listing step, as it does after the last save is deleted.
    h.saves.files = {Save("save_bad", "one", -1, 300)};
    CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
    h.Frame();
    Open(false, {"main", "load_game"});
    h.TakeLog();
    Advance(0.51f);
    Advance(0.31f);
    EXPECT_EQ(Only(h.TakeLog(), {"Pop"}), (Rows{"Pop"}));
}

} // namespace
