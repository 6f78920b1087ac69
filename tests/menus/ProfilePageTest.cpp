// The profile page: the value texts of its statistics, the table built one
// frame after the page (or after the statistics service has read the
// user's data), the level rows, the button row and what the buttons do.

#include "support/menus/MenuHarness.h"

#include "MenuTestText.h"
#include "filesystem/localisation/Localization.h"
#include "menus/pages/GameMenuProfile.h"
#include "menus/pages/ProfileValueTexts.h"
#include "ui/UIContainerGrid.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlLabel.h"
#include "ui/controls/UIDialogContainer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

namespace
{

using Log = std::vector<std::string>;
using namespace profile_values;

// The first member says which of the other two holds the value: 1 here for the integer in the
// third, 0 in Float for the float in the second.
SProfileStatValue Int(int32_t value) { return {1, 0.0f, value}; }
SProfileStatValue Float(float value) { return {0, value, 0}; }

TEST(ProfileValueTextsTest, ValuesAsThePageShowsThem)
{
    Statistics statistics;
    // Each entry is stored as the other type than the one it is read as below: Kills as a float
    // for ReadInt, Time as an integer for ReadFloat. That way both conversions are covered, not
    // just the plain reads.
    statistics.Insert(String("Kills")).value->value = Float(12.9f);
    statistics.Insert(String("Time")).value->value = Int(90);
    EXPECT_EQ(ReadInt(statistics, EStatisticName::Kills), 12) << "a float read as an integer is cut";
    EXPECT_EQ(ReadFloat(statistics, EStatisticName::Time), 90.0f);
    EXPECT_EQ(ReadInt(statistics, EStatisticName::Deaths), 0) << "missing reads as 0";

    int32_t hours = 0, minutes = 0, seconds = 0;
    // 3725.5 is 1 * 3600 + 2 * 60 + 5.5, and the half second is dropped.
    SplitTime(3725.5f, hours, minutes, seconds);
    EXPECT_EQ((std::vector<int32_t>{hours, minutes, seconds}), (std::vector<int32_t>{1, 2, 5}));

    // The pairs sit on both sides of the limits. Kills and damage change to K from ten thousand
    // on, so 9999.94 keeps its one decimal and 10000.7 becomes 10.00K. A total of zero or less
    // gives 0% instead of a division.
    const std::pair<UniString, const char16_t*> cases[] = {
        {Kills(9999), u"9999"},          {Kills(12500), u"12.50K"},       {Kills(2500000), u"2.50M"},
        {Damage(1234.56f), u"1234.6"},   {Damage(9999.94f), u"9999.9"},   {Damage(10000.7f), u"10.00K"},
        {Ratio(3, 40), u"3 / 40"},       {Percent(5, 0), u"0%"},          {Percent(1, 3), u"33%"},
        {Percent(7, -1), u"0%"},         {Count(-4), u"-4"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AsU16(text), expected);
}

class ProfilePageTest : public ::testing::Test
{
protected:
    ProfilePageTest()
    {
        // The page fills in hours, minutes and seconds in this order, so a Time of 3725.5 shows as
        // 1:02:05.
        texts.SetString(String("UI_time_format"), UniString(u"%d:%02d:%02d"));
        // The other keys show as themselves.
        for (const char* key : {"UI_label_stats_time", "UI_label_stats_achiev", "UI_label_stats_secrets",
                                "UI_label_stats_enemies", "UI_label_stats_dmg_done", "UI_label_stats_enemies_env",
                                "UI_label_service_unavailable", "UI_label_steam_retriving_data",
                                "UI_label_steam_error"})
            texts.SetString(String(key), UniString(key));
        // The level names become capitals, levelname_one reading ONE, so that a caption found in
        // the table shows it came from these texts and not from the raw name in q_levels.
        for (const char* level : {"one", "two", "three", "four", "five", "six"})
            texts.SetString(String("levelname_") + level, UniString(String(level).GetBuffer().ToUpper()));
        // Every dispatch sees a second more: a delayed event is due at the
        // next one.
        h.events.SetClock([seconds = std::make_shared<std::atomic<int32_t>>(0)] { return float(++*seconds); });
        h.Start();
        // The user's LevelPoints gives the most points a level has, the profile's LevelPoints
        // those reached. Index 3 therefore reads "3 / 40". Index 2 has a maximum of 0, which makes
        // the page leave level three out.
        h.Run(R"(
            ::q_levels <- ["one", "two", "three", "four", "five", "six"];
            ::q_World.qm_User.LevelPoints <- function(i) { return i == 2 ? 0 : (i + 1) * 10; };
            ::q_World.qm_User.qm_Profile <- {
                LevelPoints = function(i) { return i; },
                AchievementsMax = function() { return 40; },
                SecretsMax = function() { return 12; },
                AchievementsPointsMax = function() { return 1000; },
            };)");
        // The page opens above "main", and the stack check of the button test counts on that
        // entry.
        h.SetStack({"main"});
    }
    // Settle runs the pending work before the page is fetched, so the callers see it after its
    // first frames. The result is null when the open page is of another type.
    CGameMenuProfile* Open(int32_t argument = 0)
    {
        h.manager->ShowMenu(String("profile"), argument);
        h.Settle();
        return dynamic_cast<CGameMenuProfile*>(h.OpenPage());
    }
    // The labels of a grid by cell, "row,column=text [caption]".
    static std::vector<std::string> Cells(CUIContainerGrid& grid)
    {
        std::vector<std::string> cells;
        for (TSet<Ptr<CUIItem>>::Iterator it(grid.GetChildren()); !it.AtEnd(); it.Next())
        {
            auto* label = dynamic_cast<CUIControlLabel*>(it->Get());
            const auto* cell = grid.FindCell(*it);
            // Nested grids are not labels, and the picture labels of column 0 carry no value text.
            // Both are left out, so a full comparison of the result lists the values only.
            if (label == nullptr || label->GetValueText().IsEmpty())
                continue;
            cells.push_back(std::to_string(cell->row) + "," + std::to_string(cell->column) + "=" +
                            CMenuHarness::Narrow(label->GetValueText()) + " [" + CMenuHarness::Narrow(cell->caption) +
                            "]");
        }
        // The children come from a set, so their order says nothing about the cells. The sort
        // compares text, which matches the row order only while rows have one digit, as they do
        // here (0 to 8).
        std::sort(cells.begin(), cells.end());
        return cells;
    }
    // The picture names of a grid's first column, by row.
    static std::vector<std::string> Icons(CUIContainerGrid& grid)
    {
        // The map is keyed by the row number, so the names come out from top to bottom whatever
        // order the set is walked in.
        std::map<int32_t, std::string> byRow;
        for (TSet<Ptr<CUIItem>>::Iterator it(grid.GetChildren()); !it.AtEnd(); it.Next())
        {
            auto* label = dynamic_cast<CUIControlLabel*>(it->Get());
            const auto* cell = grid.FindCell(*it);
            if (label != nullptr && cell->column == 0)
                byRow[cell->row] = label->GetImageName(0).GetText();
        }
        std::vector<std::string> icons;
        for (const auto& [row, name] : byRow)
            icons.push_back(name);
        return icons;
    }
    // Null means either that no child lies in this cell or that the child there is not a grid.
    static CUIContainerGrid* GridAt(CUIContainerGrid& grid, int32_t row, int32_t column)
    {
        for (TSet<Ptr<CUIItem>>::Iterator it(grid.GetChildren()); !it.AtEnd(); it.Next())
        {
            const auto* cell = grid.FindCell(*it);
            if (cell->row == row && cell->column == column)
                return dynamic_cast<CUIContainerGrid*>(it->Get());
        }
        return nullptr;
    }

    // Declared before the harness, which receives its address: the texts are then constructed
    // first and destroyed last.
    CLocalization texts;
    CMenuHarness h{CMenuHarness::EAnswer::OnTick, nullptr, &texts};
};

TEST_F(ProfilePageTest, TheTableIsBuiltOnceAFrameAfterThePage)
{
    // These entries are made before Open, because the table reads them once when it is built.
    // Secrets are left out on purpose and show as "0 / 12".
    h.saves.statistics.Insert(String("Time")).value->value = Float(3725.5f);
    h.saves.statistics.Insert(String("Kills")).value->value = Int(12500);
    h.saves.statistics.Insert(String("KillsByEnv")).value->value = Int(2500);
    h.saves.statistics.Insert(String("Achievements")).value->value = Int(3);
    h.saves.statistics.Insert(String("DmgApplied")).value->value = Float(1234.56f);
    CGameMenuProfile* page = Open();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsTableBuilt());
    // The outer grid holds further grids: the two value tables in row 1, the two level columns in
    // row 3 and one more in row 5.
    CUIContainerGrid& stats = *page->GetStatsGrid();
    CUIContainerGrid* left = GridAt(stats, 1, 0);
    CUIContainerGrid* right = GridAt(stats, 1, 1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(Cells(*left), (std::vector<std::string>{"0,1=1:02:05 [UI_label_stats_time]",
                                                      "1,1=3 / 40 [UI_label_stats_achiev]",
                                                      "2,1=0 / 12 [UI_label_stats_secrets]",
                                                      "3,1=12.50K [UI_label_stats_enemies]",
                                                      "4,1=1234.6 [UI_label_stats_dmg_done]"}));
    // 2500 kills by the environment out of 12500 are 20%. Index 3 is row 3 only because rows 0 to
    // 2 show a value too, though some of their statistics are missing.
    EXPECT_EQ(Cells(*right)[3], "3,1=20% [UI_label_stats_enemies_env]");
    // Each value row starts with its picture of the atlas.
    EXPECT_EQ(Icons(*left), (std::vector<std::string>{"gui_icon_time", "gui_icon_ach", "gui_icon_secrets",
                                                      "gui_icon_kills", "gui_icon_dmg1"}));
    EXPECT_EQ(Icons(*right), (std::vector<std::string>{"gui_icon_deaths", "gui_icon_ach_points", "gui_icon_destr",
                                                       "gui_icon_kills_by_env", "gui_icon_dmg2"}));
    // Five kept levels (the third has no points but counts its index):
    // three left, two right.
    EXPECT_EQ(Cells(*GridAt(stats, 3, 0)),
              (std::vector<std::string>{"6,1=0 / 10 [ONE]", "7,1=1 / 20 [TWO]", "8,1=3 / 40 [FOUR]"}));
    // Both columns count their rows from 6, so FIVE stands beside ONE. With an odd number of
    // levels the left column gets the extra one.
    EXPECT_EQ(Cells(*GridAt(stats, 3, 1)), (std::vector<std::string>{"6,1=4 / 50 [FIVE]", "7,1=5 / 60 [SIX]"}));
    EXPECT_EQ(Cells(*GridAt(stats, 5, 0)).size(), 2u);
    // Later events change nothing.
    CUIContainerGrid* before = GridAt(stats, 1, 0);
    h.events.Post(String("xbox_user_changed"), nullptr);
    h.Frame();
    // A rebuilt table would have a new grid in this cell, so the same address shows that the old
    // one was kept.
    EXPECT_EQ(GridAt(stats, 1, 0), before);
}

TEST_F(ProfilePageTest, TheButtonRowAndWhatItsButtonsDo)
{
    struct SCase
    {
        int32_t argument;
        bool localProfiles;
        bool profilesButton;
    };
    // The profiles button needs both conditions, argument 0 and local profiles. Each of the last
    // two rows takes one of them away.
    for (const SCase& row : {SCase{0, true, true}, SCase{1, true, false}, SCase{0, false, false}})
    {
        h.userService.localProfiles = row.localProfiles;
        CGameMenuProfile* page = Open(row.argument);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(bool(page->GetProfilesButton()), row.profilesButton);
        EXPECT_TRUE(page->GetAchievementsButton() && page->GetLeaderboardButton() && page->GetBackButton());
        // The page is popped so that the next round builds a new one, and so that only "main" is
        // left below the page opened after the loop.
        h.manager->PopMenu();
        h.Settle();
    }
    // Set before Open, so the caption of the new page is made with this prefix.
    texts.SetString(String("UI_prefix_profile"), UniString("Profile: "));
    CGameMenuProfile* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(page->GetCaption()).rfind("Profile: ", 0), 0u);
    EXPECT_EQ(page->GetMinimumCaptionCharacters(), 20) << "the bar reserves 20 characters, however long the prefix";
    // The local service offers no leaderboards: a message, the page stays.
    page->OnValueChanged(Ptr<CUIControl>(page->GetLeaderboardButton().Get()));
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "UI_label_service_unavailable");
    // The message is answered and settled first, so that the second press starts from the page
    // alone.
    h.Answer(0);
    h.Settle();
    h.userService.serviceStatus = 0;
    // The page's handler is called with the button as the changed control. With the status now 0
    // the same call that gave the message opens the leaderboard.
    page->OnValueChanged(Ptr<CUIControl>(page->GetLeaderboardButton().Get()));
    h.Settle();
    EXPECT_EQ(h.Stack(), (std::vector<std::string>{"main", "profile", "leaderboard"}));
}

TEST_F(ProfilePageTest, AStatisticsServiceIsWaitedForAndItsFailureShown)
{
    h.SetStack({"ingame"});
    // With a statistics service present, state 1 keeps the page waiting; state 4, set further
    // down, ends the wait with an error.
    h.userService.statsService = true;
    h.userService.achievementsState = 1;
    h.SetArea(true);
    // The log is emptied here, so the lines looked for below can only come from opening the page.
    h.TakeLog();
    CGameMenuProfile* page = Open();
    ASSERT_NE(page, nullptr);
    const Log log = h.TakeLog();
    for (const char* line : {"UpdateProfile", "service upload", "service update"})
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    // Open has already settled, so in the other tests the table would stand by now. Here it is
    // held back by the service.
    EXPECT_FALSE(page->IsTableBuilt());
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "UI_label_steam_retriving_data");
    h.userService.achievementsState = 4;
    // Two frames give the page time to notice the new state and to put the error in place of the
    // waiting message.
    h.Frame();
    h.Frame();
    EXPECT_FALSE(page->IsDisabled());
    ASSERT_NE(h.TopQuestion(), nullptr);
    EXPECT_EQ(CMenuHarness::Narrow(h.TopQuestion()->GetDisplayedText()), "UI_label_steam_error");
    h.Answer(0);
    h.Frame();
    // Answering the error does not build the table late: the page stays open without it, and the
    // two buttons that need the service are off.
    EXPECT_FALSE(page->IsTableBuilt());
    EXPECT_TRUE(page->GetAchievementsButton()->IsDisabled());
    EXPECT_TRUE(page->GetLeaderboardButton()->IsDisabled());
    h.SetArea(false);
}

} // namespace
