// corv run in the test process for a player whose profile is already made,
// with mods switched on and one mod folder "alpha" (active) below the data
// folder: past the start-up screen's key the main menu names the profile;
// by keys alone the walk opens the profile page, goes back, opens the
// extras page through its button and the mods page from there, unticks the
// mod and leaves with Cancel, which keeps both mod variables as they were,
// and goes back to the main menu.
#include "ProgramScenario.h"

#include "app/System.h"
#include "console/definitions/GameVars.h"
#include "menus/pages/GameMenuMods.h"
#include "program/ProfileFolder.h"
#include "ui/UIFormsManager.h"
#include "ui/controls/UIControlButton.h"
#include "ui/controls/UIControlCheckBox.h"

#include <gtest/gtest.h>

namespace
{
std::function<bool(SProgramFrame&)> PageShows(const char* page, const char* text)
{
    return [=](SProgramFrame& f) { return TopMenu(f) == page && DrewText(f, text); };
}

// The mods page while it is the top window (null otherwise).
CGameMenuMods* TopModsPage()
{
    CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr ? dynamic_cast<CGameMenuMods*>(forms->GetTopWindow().Get()) : nullptr;
}

// The mods page's one mod row and its buttons pass `holds`.
std::function<bool(SProgramFrame&)> ModsPage(std::function<bool(CGameMenuMods&, const CGameMenuMods::CMod&)> holds)
{
    return [holds = std::move(holds)](SProgramFrame& f) {
        CGameMenuMods* page = TopModsPage();
        return TopMenu(f) == "mods" && page != nullptr && page->GetMods().Count() == 1 &&
               holds(*page, page->GetMods()[0]);
    };
}

struct SModVariables
{
    std::string active = "?";
    std::string order = "?";
};
} // namespace

TEST(ProgramFrontEndPagesScenario, KeysWalkTheProfileExtrasAndModsPagesAndCancelKeepsTheModVariables)
{
    CProgramScenario scenario;
    scenario.MakeActiveProfile("tester");
    const std::filesystem::path mod = scenario.OwnDataFolder() / "mods" / "alpha";
    WriteText(mod / "caption.txt", "Alpha pack");
    WriteText(mod / "info.txt", "Crates in new colours");

    const auto down = KeyStroke(win::VK_DOWN, win::SCAN_DOWN);
    const auto enter = KeyStroke(win::VK_RETURN, win::SCAN_ENTER);
    const auto escape = KeyStroke(win::VK_ESCAPE, win::SCAN_ESCAPE);
    SModVariables afterCancel;
    const std::vector<SScenarioStep> steps = {
        {"the start-up screen asks for a key", [](SProgramFrame& f) { return DrewText(f, "Press any key"); },
         KeyStroke(win::VK_SPACE, win::SCAN_SPACE)},
        // The focus starts on "New game"; the first arrow key skips the
        // disabled resume and load rows.
        {"the main menu names the profile", PageShows("main", "Profile: TESTER"), nullptr},
        {"the main menu stands with the focus on new game", FocusAfterFrames("New game", 30), down},
        {"profile has the focus", FocusAfterFrames("Profile"), enter},
        {"the profile page shows its statistics", PageShows("profile", "Total points"), nullptr},
        {"the profile page stands", AfterFrames(30), escape},
        {"Escape goes back to the main menu", PageShows("main", "Profile: TESTER"), nullptr},
        // The focus is back on the profile row; the next row holds the
        // options and extras buttons side by side.
        {"the main menu stands again", FocusAfterFrames("Profile", 30), down},
        {"options has the focus", FocusAfterFrames("Options"), KeyStroke(win::VK_RIGHT, win::SCAN_RIGHT)},
        {"extras has the focus", FocusAfterFrames("Extras"), enter},
        {"the extras page lists mods", PageShows("extras", "  Mods  "), nullptr},
        {"the extras page stands with mods focused", FocusAfterFrames("Mods", 30), enter},
        // The caption shows in capitals; the active mod is ticked, and with
        // nothing changed OK is disabled.
        {"the mods page shows the ticked mod with its check box focused",
         ModsPage([](CGameMenuMods& page, const CGameMenuMods::CMod& row) {
             return row.m_checkBox->IsChecked() && row.m_checkBox->IsFocused() && page.GetOkButton()->IsDisabled();
         }),
         nullptr},
        {"the mods page stands", AfterFrames(30),
         [](SProgramFrame& f, win::ScriptedBackend& w) {
             // A check box toggles on the character a Space key types.
             StrokeKey(f, w, win::VK_SPACE, win::SCAN_SPACE);
             w.Push(f.system.GetWindow(), win::WM_CHAR, win::WPARAM(' '));
         }},
        // Unticked, OK is enabled and disable-all (nothing left to disable)
        // not, so the focus moves on to OK and then Cancel.
        {"Space unticks the mod",
         ModsPage([](CGameMenuMods& page, const CGameMenuMods::CMod& row) {
             return !row.m_checkBox->IsChecked() && !page.GetOkButton()->IsDisabled() &&
                    page.GetDisableAllButton()->IsDisabled() && page.GetPendingActive().IsEmpty();
         }),
         down},
        // The buttons stand in one row: the arrow that leads to Cancel is
        // Right.
        {"OK has the focus", FocusAfterFrames("OK"), KeyStroke(win::VK_RIGHT, win::SCAN_RIGHT)},
        {"Cancel has the focus", FocusAfterFrames("Cancel"), enter},
        {"Cancel goes back to the extras page", PageShows("extras", "  Mods  "),
         [&afterCancel](SProgramFrame&, win::ScriptedBackend&) {
             afterCancel = {g_mods_active.GetString().GetText(), g_mods_order.GetString().GetText()};
         }},
        {"the extras page stands again", AfterFrames(30), escape},
        {"Escape goes back to the main menu from extras", PageShows("main", "Profile: TESTER"),
         [](SProgramFrame& f, win::ScriptedBackend&) { f.system.RequestQuit(true); }},
    };
    const SScenarioResult result = scenario.Run("g_mods_enabled 1\ng_mods_active alpha\n", steps, 2500);
    ASSERT_EQ(result.stepsDone, steps.size()) << MissedStep(result, steps);
    EXPECT_EQ(result.status, 0);
    // OK would have written "" and "alpha".
    EXPECT_EQ(afterCancel.active, "alpha");
    EXPECT_EQ(afterCancel.order, "");
}
