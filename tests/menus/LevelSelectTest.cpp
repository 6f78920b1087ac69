// The level-select page: its rows from "q_levels", the start line, and
// that only Start runs anything.

#include "PlayPagesFixture.h"

#include "menus/pages/GameMenuLevelSelect.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlListBox.h"

#include <gtest/gtest.h>

namespace
{

using Rows = std::vector<std::string>;

// The levels are a script array literal, set before the page is built because its rows come from
// it. The log is emptied at the end, so a test sees just its own actions.
Ptr<CGameMenuLevelSelect> OpenLevelSelect(CMenuHarness& h, const char* levels)
{
    h.Run(std::string("::q_levels <- ") + levels + ";");
    h.SetStack({"main", "level_select"});
    Ptr<CGameMenuLevelSelect> page(new CGameMenuLevelSelect(*h.manager));
    h.manager->SetOpenPage(String("level_select"), Ptr<CUIWindow>(page.Get()));
    h.TakeLog();
    return page;
}

TEST(LevelSelectTest, RowsComeFromTheScriptsLevelsAndStartNeedsOne)
{
    struct SRow
    {
        const char* levels;
        Rows values;
    };
    // The row values are positions in the script's array, not names: three levels give "0", "1"
    // and "2". An empty array gives no rows, an empty value and a disabled start button.
    for (const SRow& row : {SRow{"[\"one\", \"two\", \"three\"]", {"0", "1", "2"}}, SRow{"[]", {}}})
    {
        SCOPED_TRACE(row.levels);
        CMenuHarness h;
        StartPlayHarness(h);
        const Ptr<CGameMenuLevelSelect> page = OpenLevelSelect(h, row.levels);
        Rows values;
        for (const auto& item : page->GetLevelList()->GetItems())
            values.push_back(String(item.first).GetText());
        EXPECT_EQ(values, row.values);
        EXPECT_EQ(page->GetLevelList()->GetValueString(), String(row.values.empty() ? "" : "0"));
        EXPECT_EQ(page->GetDifficultyBox()->GetOptions().Count(), 4u);
        EXPECT_EQ(page->GetDifficultyBox()->GetValueString(), String("1"));
        // Of the four rows, the last one alone has a target, the way back.
        EXPECT_EQ(RowTargets(*page), (Rows{"", "", "", "__back"}));
        EXPECT_EQ(page->GetStartButton()->IsDisabled(), row.values.empty());
    }
}

TEST(LevelSelectTest, StartRunsTheChosenLevelAndDifficultyAndCloses)
{
    CMenuHarness h;
    StartPlayHarness(h);
    const Ptr<CGameMenuLevelSelect> page = OpenLevelSelect(h, "[\"one\", \"two\", \"three\"]");
    // Changing the choices runs nothing.
    page->GetLevelList()->SetValue(UniString("2"));
    page->GetDifficultyBox()->SetValue(UniString("0"));
    EXPECT_TRUE(Only(h.TakeLog(), {"exec", "Pop"}).empty());
    Press(page->GetStartButton().Get());
    // The command carries the level's position first and the difficulty second, and runs before
    // the page is popped.
    EXPECT_EQ(Only(h.TakeLog(), {"exec", "Pop"}), (Rows{"exec start_level 2 0", "Pop"}));
    EXPECT_TRUE(page->IsDisabled());
}

TEST(LevelSelectTest, StartWithoutALevelRunsNothing)
{
    CMenuHarness h;
    StartPlayHarness(h);
    const Ptr<CGameMenuLevelSelect> page = OpenLevelSelect(h, "[]");
    // The button is disabled here; pressing it all the same must neither run a command nor pop the
    // page.
    Press(page->GetStartButton().Get());
    EXPECT_TRUE(Only(h.TakeLog(), {"exec", "Pop"}).empty());
}

} // namespace
