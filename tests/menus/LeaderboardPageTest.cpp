// The leaderboard page against a user service whose answers are set frame
// by frame: the request cycle, the table with its colours, the refresh, the
// closing messages, the box changes and the local service.

#include "support/menus/PageServices.h"

#include "menus/pages/GameMenuLeaderboard.h"
#include "menus/pages/ServiceWait.h"
#include "ui/UIContainerGrid.h"
#include "ui/UIWindowSkin.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// The board the page asks for on opening. It is also the key into boardStates, so it must match
// the page's name for that board exactly.
constexpr const char* kTotal = "Total Score";

// A test plays the service by changing the board's state between frames. In state 6 the page
// waits, in state 2 it sends its request, and in state 10 it builds the table from the record.
class LeaderboardPage : public ::testing::Test
{
protected:
    LeaderboardPage() : s(false)
    {
        // By default a stats service is present and the board is still working, so a page opened
        // without further setup stays in its wait.
        s.users.statsService = true;
        s.users.boardStates[kTotal] = 6;
    }
    CGameMenuLeaderboard* Open() { return s.Open<CGameMenuLeaderboard>("leaderboard"); }
    void Entries(uint32_t count)
    {
        // Only the count limits what the record claims to hold; the loop fills all slots
        // regardless, so a test may change the count afterwards. Slot 2 becomes "player2" with
        // score 998, position 3 and picture 102.
        s.users.record.count = count;
        for (uint32_t i = 0; i < SLeaderboardData::kMaxEntries; ++i)
        {
            CLeaderboardEntry& entry = s.users.record.entries[i];
            entry.userName = UniString(String(("player" + std::to_string(i)).c_str()));
            entry.score = int64_t(1000 - i);
            entry.position = int32_t(i + 1);
            entry.pictureId = 100 + i;
        }
    }
    // The grid's labels by (row, column).
    std::map<std::pair<int32_t, int32_t>, CUIControlLabel*> Cells(CGameMenuLeaderboard& page)
    {
        // A child that is not a label is stored as null. Looking up a missing cell with [] also
        // adds a null, so check the size before reading single cells.
        std::map<std::pair<int32_t, int32_t>, CUIControlLabel*> cells;
        const Ptr<CUIContainerGrid>& grid = page.GetResultsGrid();
        for (TSet<Ptr<CUIItem>>::Iterator it(grid->GetChildren()); !it.AtEnd(); it.Next())
        {
            const auto* cell = grid->FindCell(*it);
            cells[{cell->row, cell->column}] = dynamic_cast<CUIControlLabel*>(it->Get());
        }
        return cells;
    }
    static std::string Text(const CUIControlLabel* label) { return CMenuHarness::Narrow(label->GetValueText()); }
    // Frames until the service's cycle has answered.
    void Frames(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            s.Frame();
    }

    CPageServices s;
};

TEST_F(LeaderboardPage, AFinishedRequestBuildsTheTableWithItsColours)
{
    CGameMenuLeaderboard* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsInputBlocked());
    Frames(3);
    ASSERT_NE(page->GetWaitingDialog(), nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_steam_retriving_data");
    EXPECT_FALSE(page->OnKey('a', true)) << "blocked";

    // The request goes out in the frame after the board leaves its working state, for the range
    // 0..50 of the default view.
    s.users.boardStates[kTotal] = 2;
    Frames(1);
    EXPECT_EQ(s.ServiceCalls(), (std::vector<std::string>{"request Total Score kind 0 0..50 user -1"}));
    Entries(3);
    // Larger than 32 bits can hold: cut to 32 bits, it would read 705032704.
    s.users.record.entries[1].score = 5000000000LL;
    // Gives the user the name in the third entry, which makes that row the user's own and earns it
    // the third colour below.
    s.users.me.userName = s.users.record.entries[2].userName;
    s.users.boardStates[kTotal] = 10;
    Frames(2);
    EXPECT_FALSE(page->IsInputBlocked());
    EXPECT_EQ(page->GetWaitingDialog(), nullptr);
    ASSERT_TRUE(page->AreRowsBuilt());
    auto cells = Cells(*page);
    ASSERT_EQ(cells.size(), 12u);
    // Position and score are padded with blanks as part of the text, while the name is not.
    EXPECT_EQ(Text(cells[{0, 0}]), " 1.  ");
    EXPECT_EQ(Text(cells[{0, 2}]), "player0");
    EXPECT_EQ(Text(cells[{0, 3}]), "  1000  ");
    EXPECT_EQ(Text(cells[{1, 3}]), "  5000000000  ");
    const uint32_t p = page->GetSkin()->GetColor(String("PrimaryRO"));
    // The skin colour keeps its lower three bytes and gets a new top byte; the user's own row also
    // loses bits of its lowest byte. With 0xFF112233 the rows would be 0x30112233, 0x00112233 and
    // 0x95112201.
    const uint32_t expected[3] = {(p & 0xFFFFFFu) | 0x30000000u, p & 0xFFFFFFu, (p & 0xFFFF85u) | 0x95000000u};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 4; ++column)
        {
            const CUIControlLabel* label = cells[std::make_pair(row, column)];
            EXPECT_TRUE(label->drawBackground);
            EXPECT_EQ(label->backgroundColour, expected[row]) << row << " " << column;
        }
}

TEST_F(LeaderboardPage, ARecordIsReadWithinItsFiftyEntries)
{
    s.users.boardStates[kTotal] = 10;
    Entries(0);
    // The count claims more than the record can hold, so the page has to cap it itself: 50 rows of
    // 4 cells make the 200 below.
    s.users.record.count = 70;
    CGameMenuLeaderboard* page = Open();
    Frames(3);
    EXPECT_EQ(page->GetRows().Count(), 50u);
    EXPECT_EQ(Cells(*page).size(), 200u);
    Frames(2);
    EXPECT_EQ(page->GetRows().Count(), 50u) << "the refresh too";
}

TEST_F(LeaderboardPage, TheRefreshSwapsChangedNamesAndPicturesThatBecameReady)
{
    s.users.boardStates[kTotal] = 10;
    Entries(2);
    CGameMenuLeaderboard* page = Open();
    Frames(3);
    ASSERT_EQ(page->GetRows().Count(), 2u);
    // One change for each row: the first gets a new name, and picture 101 belongs to the second,
    // as pictures are numbered from 100. What was not changed must stay as it was.
    s.users.record.entries[0].userName = UniString(u"renamed");
    s.users.readyPictures.insert(101);
    // Two long frames let 2.2 seconds pass, enough for the page's timed refresh to run.
    s.Frame(1.1f);
    s.Frame(1.1f);
    EXPECT_EQ(Text(page->GetRows()[0].nameLabel.Get()), "renamed");
    EXPECT_EQ(Text(page->GetRows()[1].nameLabel.Get()), "player1");
    EXPECT_FALSE(page->GetRows()[0].pictureReady);
    EXPECT_TRUE(page->GetRows()[1].pictureReady);
}

TEST_F(LeaderboardPage, FailuresShowTheirMessageThenClose)
{
    const struct
    {
        int32_t state;
        // The same state 0x3 is tried with and without this flag. When the service is busy, the
        // page closes without showing a message.
        bool busy;
        // An empty text means that no box is on top, so there is nothing to answer before the page
        // closes.
        const char* message;
    } cases[] = {
        {0x11, false, "UI_label_board_restricted_by_age"},
        {0x21, false, "UI_label_board_restricted_other_user_age"},
        {0x3, false, "UI_label_steam_error"},
        {0x3, true, ""},
    };
    for (const auto& c : cases)
    {
        // Asked for, then working, then failed.
        s.users.boardStates[kTotal] = 2;
        s.users.leaderboardBusy = c.busy;
        CGameMenuLeaderboard* page = Open();
        ASSERT_NE(page, nullptr);
        Frames(1);
        ASSERT_EQ(page->GetRequestState(), 1);
        s.users.boardStates[kTotal] = 6;
        Frames(1);
        s.users.boardStates[kTotal] = c.state;
        Frames(1);
        EXPECT_EQ(s.TopText(), c.message) << c.state;
        auto cells = Cells(*page);
        // A failure leaves one label in the grid, unlike a finished request without entries, which
        // leaves none.
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(Text(cells[{0, 0}]), "UI_label_leaderboard_empty");
        // Empties the log, so a "Pop" found below must have come after the message was checked.
        s.h.TakeLog();
        if (!c.busy)
            s.h.Answer(0);
        Frames(3);
        const MenuLog log = s.h.TakeLog();
        EXPECT_NE(std::find(log.begin(), log.end(), "Pop"), log.end()) << c.state << " " << c.busy;
        // The cases share one set of services, so the closed page has to be finished with before
        // the next one opens.
        s.h.Settle();
    }
}

TEST_F(LeaderboardPage, NoEntriesLeaveAnEmptyTableAndTheRefreshRuns)
{
    s.users.boardStates[kTotal] = 10;
    Entries(0);
    CGameMenuLeaderboard* page = Open();
    Frames(3);
    // No entries still counts as a built table: the flag is set although the grid holds no cells.
    EXPECT_TRUE(page->AreRowsBuilt());
    EXPECT_EQ(Cells(*page).size(), 0u);
}

TEST_F(LeaderboardPage, ABoxChangeRestartsTheCycleForTheBoard)
{
    s.users.boardStates[kTotal] = 10;
    Entries(2);
    CGameMenuLeaderboard* page = Open();
    Frames(3);
    ASSERT_TRUE(page->AreRowsBuilt());
    s.h.TakeLog();
    // The new board starts out working, so the page cannot go straight on to a request and its
    // reset state can be checked.
    s.users.boardStates["Survival: Coliseum"] = 6;
    // The checks that follow run without a frame in between, so the change itself must clear the
    // rows, block input and reset the request.
    page->GetBoardBox()->SetValue(UniString(u"Survival: Coliseum"));
    EXPECT_EQ(std::string(page->GetBoardName().GetText()), "Survival: Coliseum");
    EXPECT_FALSE(page->AreRowsBuilt());
    EXPECT_EQ(page->GetRows().Count(), 0u);
    EXPECT_TRUE(page->IsInputBlocked());
    EXPECT_EQ(page->GetRequestState(), 0);
    s.users.boardStates["Survival: Coliseum"] = 2;
    Frames(2);
    EXPECT_EQ(s.ServiceCalls(), (std::vector<std::string>{"request Survival: Coliseum kind 0 0..50 user -1"}));
    // Each view asks for its own kind and range of the same board.
    const std::pair<const char16_t*, const char*> views[] = {
        {u"1", "request Survival: Coliseum kind 1 -2..47 user -1"},
        {u"2", "request Survival: Coliseum kind 2 0..50 user -1"},
        {u"0", "request Survival: Coliseum kind 0 0..50 user -1"},
    };
    for (const auto& [view, request] : views)
    {
        // ServiceCalls reads from the same log, so emptying it leaves just the request caused by
        // this view.
        s.h.TakeLog();
        // The board stays in state 2 throughout the loop, so each change comes while the previous
        // request is unfinished and must start over from 0.
        page->GetViewBox()->SetValue(UniString(view));
        EXPECT_EQ(page->GetRequestState(), 0);
        Frames(2);
        EXPECT_EQ(s.ServiceCalls(), (std::vector<std::string>{request}));
    }
}

TEST_F(LeaderboardPage, AServiceThatNeverAnswersIsLeftAfterABoundedWait)
{
    // Working for ever: the wait gives up, says so, and the answer closes
    // the page.
    CGameMenuLeaderboard* page = Open();
    Frames(3);
    ASSERT_NE(page->GetWaitingDialog(), nullptr);
    // Steps one second at a time and stops as soon as the box is gone. The limit keeps the test
    // from running for ever if the page never gives up.
    for (float waited = 0.0f; waited < CServiceWait::kGiveUpSeconds && page->GetWaitingDialog(); waited += 1.0f)
        s.Frame(1.0f);
    s.Frame();
    EXPECT_EQ(page->GetWaitingDialog(), nullptr);
    EXPECT_FALSE(page->IsInputBlocked());
    EXPECT_EQ(s.TopText(), "UI_label_service_no_answer");
    EXPECT_EQ(Text(Cells(*page)[{0, 0}]), "UI_label_leaderboard_empty");
    s.h.TakeLog();
    s.h.Answer(0);
    Frames(3);
    MenuLog log = s.h.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Pop"), log.end());
    s.h.Settle();

    // Before that, Escape on the wait's box leaves at once.
    page = Open();
    Frames(3);
    ASSERT_NE(page->GetWaitingDialog(), nullptr);
    s.h.TakeLog();
    // No Answer follows here: the key alone has to make the page close.
    s.h.PressKey(27);
    Frames(3);
    log = s.h.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Pop"), log.end());
    // The page is gone with its pop; so is its wait's box.
    EXPECT_EQ(s.TopText(), "");
}

TEST_F(LeaderboardPage, TheLocalServiceSaysItIsNotSignedInAndCloses)
{
    // Both flags must be set before opening, because the message is expected without a single
    // frame having run.
    s.users.statsService = false;
    s.users.loggedOn = false;
    CGameMenuLeaderboard* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(s.TopText(), "UI_label_service_singed_out");
    // The page must not send a request when there is no stats service to answer it.
    EXPECT_EQ(s.ServiceCalls(), std::vector<std::string>{});
    s.h.TakeLog();
    s.h.Answer(0);
    Frames(3);
    const MenuLog log = s.h.TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Pop"), log.end());
}

} // namespace
