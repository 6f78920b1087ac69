// The pause menu and the options hub: their rows, when quick saving is
// offered, the save button, and where each row leads.

#include "PlayPagesFixture.h"

#include "console/definitions/DebugVars.h"
#include "menus/pages/GameMenuInGame.h"
#include "menus/pages/GameMenuOptions.h"
#include "ui/UIContainerOrder.h"
#include "ui/UIKeys.h"
#include "ui/controls/UIControlLabel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Rows = std::vector<std::string>;

// Returns null when the open page is of another type. The plain pointer does not keep the page
// alive, so it is good only while the page exists.
CGameMenuInGame* OpenPauseMenu(CMenuHarness& h)
{
    h.SetArea(true);
    h.manager->ShowMenu(String("ingame"), 0);
    h.Settle();
    return dynamic_cast<CGameMenuInGame*>(h.OpenPage());
}

TEST(PauseMenuTest, RowsFollowTheCheatsSwitchAndTheLoadRowTheSaveCount)
{
    struct SRow
    {
        int32_t cheats;
        int32_t saves;
        Rows targets;
    };
    // The two lists differ only by "cheats", which sits at index 4 and moves the last two rows
    // down by one.
    const Rows plain{"", "load_game", "restart_level", "options", "return_to_main", "back_to_game"};
    const Rows cheats{"", "load_game", "restart_level", "options", "cheats", "return_to_main", "back_to_game"};
    for (const SRow& row : {SRow{0, 0, plain}, SRow{0, 2, plain}, SRow{1, 0, cheats}, SRow{1, 3, cheats}})
    {
        SCOPED_TRACE(::testing::Message() << "cheats " << row.cheats << " saves " << row.saves);
        d_enable_cheats_menu.SetInt(row.cheats);
        CMenuHarness h;
        StartPlayHarness(h);
        h.saves.counts[0] = row.saves;
        CGameMenuInGame* page = OpenPauseMenu(h);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(RowTargets(*page), row.targets);
        // Item 1 is the load row. It stays in the list without saves and is merely disabled.
        EXPECT_EQ(page->FindItem(1)->m_disabled, row.saves == 0);
        if (row.cheats)
        {
            EXPECT_EQ(CMenuHarness::Narrow(page->FindItem(4)->m_text), "CHEATS");
        }
        // The blank gap sits between "return to menu" and "back to game".
        auto* content = dynamic_cast<CUIContainerOrder*>(page->GetContent().Get());
        // Counting from the end works for both lists: the last two items are 5 and 4 without
        // cheats, and 6 and 5 with them.
        const int32_t backRow = content->FindCell(page->FindItem(int32_t(row.targets.size()) - 1)->m_item)->row;
        const int32_t returnRow = content->FindCell(page->FindItem(int32_t(row.targets.size()) - 2)->m_item)->row;
        // A difference of 2 leaves exactly one grid row between the two buttons.
        EXPECT_EQ(backRow - returnRow, 2);
        bool gapBetween = false;
        // The gap is not among the page's items, so it is searched for among the container's
        // children: a label with collapseWhenEmpty set, in the row just after "return to menu".
        for (TSet<Ptr<CUIItem>>::Iterator it(content->GetChildren()); !it.AtEnd(); it.Next())
            if (auto* label = dynamic_cast<CUIControlLabel*>((*it).Get()); label != nullptr && label->collapseWhenEmpty)
                gapBetween = gapBetween || content->FindCell(*it)->row == returnRow + 1;
        EXPECT_TRUE(gapBetween);
    }
    // Global state again: the switch is cleared so that later tests get the menu without cheats.
    d_enable_cheats_menu.SetInt(0);
}

TEST(PauseMenuTest, TheLoadRowFollowsASaveThatEndsWhileThePageIsOpen)
{
    CMenuHarness h;
    StartPlayHarness(h);
    h.saves.counts[0] = 0;
    CGameMenuInGame* page = OpenPauseMenu(h);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->FindItem(1)->m_disabled);
    // The page's save runs and writes the first save of the profile.
    h.saves.saving = true;
    // One frame passes while the save is running, so the page can see it in progress before it
    // ends.
    h.Frame();
    // The count rises before the saving flag drops, and no frame runs between them, so the page
    // never meets a finished save with the old count.
    h.saves.counts[0] = 1;
    h.saves.saving = false;
    h.Frame();
    h.Frame();
    EXPECT_FALSE(page->FindItem(1)->m_disabled) << "the save just made can be loaded";
}

// Each row after the first breaks one condition. In the rows refused before the script is asked,
// the script would answer true, so the disabled button cannot be its doing.
TEST(PauseMenuTest, QuickSaveIsOfferedOnlyWhenEveryConditionHoldsAndTheScriptIsAskedLast)
{
    struct SRow
    {
        const char* what;
        int32_t state;
        int32_t loading;
        bool survival;
        bool benchmark;
        int32_t difficulty;
        bool scriptAnswer;
        bool offered;
        // Whether IsQuickSavePossible is called at all; it must not be once an earlier condition
        // has failed.
        bool asked;
    };
    const SRow rows[] = {
        {"all hold", 5, 0, false, false, 3, true, true, true},
        {"script says no", 5, 0, false, false, 0, false, false, true},
        {"start-up not finished", 4, 0, false, false, 0, true, false, false},
        {"loading", 5, 1, false, false, 0, true, false, false},
        {"survival", 5, 0, true, false, 0, true, false, false},
        {"benchmark", 5, 0, false, true, 0, true, false, false},
        {"hero mode", 5, 0, false, false, 4, true, false, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        CMenuHarness h;
        StartPlayHarness(h);
        // All conditions are set before the page is built, because the log is read straight after
        // the constructor and must already hold the script call.
        h.application.state = row.state;
        h.manager->SetLoadingState(row.loading);
        if (row.survival)
            h.SetUser("survival", "{}");
        if (row.benchmark)
            h.manager->SetBenchmark();
        h.SetUser("difficulty", std::to_string(row.difficulty).c_str());
        h.Run(std::string("::__quickSave = ") + (row.scriptAnswer ? "true;" : "false;"));
        const Ptr<CGameMenuInGame> page(new CGameMenuInGame(*h.manager));
        const Rows log = h.TakeLog();
        // The count is exact: the script is asked once for a page, not once for each use of the
        // answer.
        EXPECT_EQ(std::count(log.begin(), log.end(), "IsQuickSavePossible"), row.asked ? 1 : 0);
        // Shown either way; usable only when offered.
        ASSERT_TRUE(page->GetSaveButton());
        EXPECT_EQ(page->FindItem(0)->m_item.Get(), static_cast<CUIItem*>(page->GetSaveButton().Get()));
        EXPECT_EQ(page->GetSaveButton()->IsDisabled(), !row.offered);
        h.manager->SetLoadingState(0);
        // This page was built directly and never given to the manager, so the test itself has to
        // hand it over for destruction.
        CUIItem::DestroyDeferred(Ptr<CUIItem>(page.Get()));
    }
}

TEST(PauseMenuTest, TheSaveButtonHandsEachPressToTheScriptsAndThePageStays)
{
    CMenuHarness h;
    StartPlayHarness(h);
    CGameMenuInGame* page = OpenPauseMenu(h);
    ASSERT_NE(page, nullptr);
    // Opening the menu may log page changes of its own; they are dropped so that the check for
    // "Push" and "Pop" covers only the presses.
    h.TakeLog();
    Press(page->GetSaveButton().Get());
    Press(page->GetSaveButton().Get());
    h.Settle();
    // Two presses give two calls, so the button does not lock itself after the first, unlike the
    // new-game rows. No "Push" or "Pop" means the page stack is untouched.
    EXPECT_EQ(Only(h.TakeLog(), {"SaveGameFromMenu", "Push", "Pop"}), (Rows{"SaveGameFromMenu", "SaveGameFromMenu"}));
    EXPECT_EQ(h.OpenPage(), page);
    EXPECT_FALSE(page->IsDisabled());
}

TEST(OptionsHubTest, EachRowOpensItsPageAndTheHubGoes)
{
    const char* const pages[] = {"options/game", "options/video", "options/audio", "options/controls"};
    for (int32_t row = 0; row < 4; ++row)
    {
        SCOPED_TRACE(pages[row]);
        CMenuHarness h;
        StartPlayHarness(h);
        h.manager->ShowMenu(String("main"), 0);
        h.Settle();
        h.manager->ShowMenu(String("options"), 0);
        h.Settle();
        // The counted pointer keeps the hub alive after another page has replaced it, so its
        // detached state can be read at the end.
        const Ptr<CGameMenu> hub(dynamic_cast<CGameMenuOptions*>(h.OpenPage()));
        ASSERT_TRUE(hub);
        EXPECT_EQ(RowTargets(*hub), (Rows{"options/game", "options/video", "options/audio", "options/controls",
                                          "__back"}));
        Press(RowButton(*hub, row));
        h.Settle();
        // Settle has let the change of page finish, so the open name is already that of the target
        // page.
        EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), pages[row]);
        EXPECT_TRUE(hub->IsPageDetached());
    }
}

TEST(OptionsHubTest, EscapeGoesOnePageBackFromTheHubAndThePauseMenu)
{
    for (const char* page : {"options", "ingame"})
    {
        SCOPED_TRACE(page);
        CMenuHarness h;
        StartPlayHarness(h);
        h.SetArea(true);
        // Opening "main" first gives both pages something to return to.
        h.manager->ShowMenu(String("main"), 0);
        h.Settle();
        h.manager->ShowMenu(String(page), 0);
        h.Settle();
        ASSERT_NE(h.OpenPage(), nullptr);
        h.OpenPage()->OnKey(ui_keys::kKeyEscape, true);
        h.Settle();
        // The stack holds a single "main": Escape removes the top page and does not push the main
        // menu a second time.
        EXPECT_EQ(h.Stack(), (Rows{"main"}));
        EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "main");
    }
}

} // namespace
