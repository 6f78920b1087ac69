// The menu's frame work: the automatic pause, the overlay pause, the mouse
// capture and the script stack's tick.

#include "support/menus/MenuHarness.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/GameVars.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using Log = std::vector<std::string>;

// Matches a whole log entry exactly, so "exec menu" is not found inside a longer line. Where the
// match stands and how often it occurs do not matter.
bool Contains(const Log& log, const char* entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// One game state for the automatic pause: the window, the idle time (engine
// time 200, the last action at 200 - idle; g_autopause_time 120), the
// blockers, and whether the pause fires ("menu" is run).
struct SAutoPauseRow
{
    // The defaults below describe a game being played with nothing in the way and a fresh user
    // action. A row therefore states only what differs from that.
    const char* name;
    bool minimized = false;
    bool active = true;
    float idle = 0.0f;
    bool cutscene = false;
    uint32_t pauseFlags = 0;
    bool stackEmpty = true;
    bool area = true;
    bool inputBlocked = false;
    bool menusBlocked = false;
    bool allowAutoPause = true;
    bool saving = false;
    int32_t enabled = 1;
    bool fires = false;
};

// Each row runs one update in a fresh harness. Most rows minimise the window and add one blocker,
// so a pause that still fires points at that blocker.
TEST(MenuUpdateTest, TheAutomaticPauseFiresWhenThePlayerLeavesTheGameAlone)
{
    std::vector<SAutoPauseRow> rows;
    // Takes the row's change as a generic parameter because every lambda has its own type. The
    // change is applied to a default row, and the expected result is stored beside it.
    auto add = [&rows](const char* name, auto change, bool fires) {
        SAutoPauseRow row;
        row.name = name;
        change(row);
        row.fires = fires;
        rows.push_back(row);
    };
    auto minimized = [](SAutoPauseRow& r) { r.minimized = true; };
    add("playing", [](SAutoPauseRow&) {}, false);
    add("minimised", minimized, true);
    add("inactive", [](SAutoPauseRow& r) { r.active = false; }, true);
    // The last action is then at 200 - 121 = 79, which is 121 s ago and over the limit of 120. The
    // next row, at 119 s, stays under it.
    add("idle past the time", [](SAutoPauseRow& r) { r.idle = 121.0f; }, true);
    add("idle up to the time", [](SAutoPauseRow& r) { r.idle = 119.0f; }, false);
    // A cutscene excuses an idle player but not a window that has gone: the same flag with a
    // minimised window, in the next row, still pauses.
    add("idle in a cutscene", [](SAutoPauseRow& r) { r.idle = 121.0f; r.cutscene = true; }, false);
    add("minimised in a cutscene", [](SAutoPauseRow& r) { r.minimized = true; r.cutscene = true; }, true);
    add("disabled", [](SAutoPauseRow& r) { r.minimized = true; r.enabled = 0; }, false);
    add("paused", [](SAutoPauseRow& r) { r.minimized = true; r.pauseFlags = 1; }, false);
    add("a menu", [](SAutoPauseRow& r) { r.minimized = true; r.stackEmpty = false; }, false);
    add("no level", [](SAutoPauseRow& r) { r.minimized = true; r.area = false; }, false);
    add("input blocks menus", [](SAutoPauseRow& r) { r.minimized = true; r.inputBlocked = true; }, false);
    add("menus blocked", [](SAutoPauseRow& r) { r.minimized = true; r.menusBlocked = true; }, false);
    add("scripts refuse", [](SAutoPauseRow& r) { r.minimized = true; r.allowAutoPause = false; }, false);
    // While a save is being written the scripts' refusal does not count. This is the previous row
    // with only the saving flag added, and the result turns around.
    add("scripts refuse while saving",
        [](SAutoPauseRow& r) { r.minimized = true; r.allowAutoPause = false; r.saving = true; }, true);

    for (const SAutoPauseRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // A new harness for each row keeps the stack, the log and the blockers of one row out of
        // the next.
        CMenuHarness h;
        h.Start();
        g_autopause_enabled.SetInt(row.enabled);
        g_autopause_time.SetFloat(120.0f);
        h.application.engineTime = 200.0f;
        h.input.lastAction = 200.0f - row.idle;
        h.application.minimized = row.minimized;
        h.application.active = row.active;
        h.application.pauseFlags = row.pauseFlags;
        h.SetArea(row.area);
        // The value is handed over as script text, hence the words "true" and "false" instead of a
        // bool.
        h.SetUser("cutscene", row.cutscene ? "true" : "false");
        h.SetUser("allowAutoPause", row.allowAutoPause ? "true" : "false");
        if (!row.stackEmpty)
            h.SetStack({"ingame"});
        h.input.menuBlocked = row.inputBlocked;
        h.manager->SetMenusBlocked(row.menusBlocked);
        h.saves.saving = row.saving;
        h.manager->Update();
        const Log log = h.TakeLog();
        EXPECT_EQ(Contains(log, "exec menu"), row.fires);
        // Firing counts as a user action now.
        EXPECT_EQ(Contains(log, "user action"), row.fires);
        // The stamp equals the engine time in two cases: the pause fired and moved it, or the row
        // began with idle 0. With idle 119 it must stay at 81, which shows that an update without
        // a pause leaves it alone.
        EXPECT_EQ(h.input.lastAction == 200.0f, row.fires || row.idle == 0.0f);
    }
    // Console variables are global and outlive the harness, so the last row's value must not reach
    // the tests that follow.
    g_autopause_enabled.SetInt(1);
}

// Walks one harness through the overlay coming, staying and going, and compares the whole log
// after each step, so an additional request would fail as well.
TEST(MenuUpdateTest, TheOverlayPausesAGameWithoutMenusAndLiftsItsOwnPause)
{
    CMenuHarness h;
    h.Start();
    // Keeps the automatic pause out of the log, which is compared as a whole here.
    g_autopause_enabled.SetInt(0);
    h.SetArea(true);
    h.users.overlay = true;
    h.manager->Update();
    EXPECT_EQ(h.TakeLog(), (Log{"pause 4"}));
    // The test sets the flag itself, so the next update sees the overlay still up and its pause in
    // force. It must not ask a second time.
    h.application.pauseFlags = 4;
    h.manager->Update();
    EXPECT_TRUE(h.TakeLog().empty());
    h.users.overlay = false;
    h.manager->Update();
    EXPECT_EQ(h.TakeLog(), (Log{"unpause 4"}));

    // Over a menu, or while the game is paused for another reason when the
    // overlay comes, nothing changes.
    h.application.pauseFlags = 0;
    // Two cases share the log check at the end: first the overlay over an open menu, then, with
    // the stack emptied, a game already paused with flag 1. Neither may add a pause or an unpause.
    h.SetStack({"ingame"});
    h.users.overlay = true;
    h.manager->Update();
    h.SetStack({});
    h.application.pauseFlags = 1;
    h.manager->Update();
    EXPECT_TRUE(h.TakeLog().empty());
    g_autopause_enabled.SetInt(1);
}

// The mouse: captured over the game (application running) and over the
// final level-completed view, free over any other page.
struct SCaptureRow
{
    const char* name;
    // The script stack's page names from bottom to top. It is set apart from openPage so that a
    // row can hold a stack entry for which no page was opened.
    std::vector<const char*> stack;
    // The page opened through the flow before the stack is set, and its
    // argument (nullptr: none).
    const char* openPage;
    int32_t argument;
    int32_t state;
    uint32_t pauseFlags;
    // -1: left alone.
    int32_t captured;
};

// Compares what one update does to the capture for combinations of stack, open page, application
// state and pause flags. For "level_completed" the open page's argument decides: -2 captures the
// mouse, 0 frees it.
TEST(MenuUpdateTest, TheMouseIsCapturedOverTheGameAndFreeOverPages)
{
    const int32_t running = IGameMenuApplication::kStateRunning;
    const SCaptureRow rows[] = {
        {"game", {}, nullptr, 0, running, 0, 1},
        {"game, not running", {}, nullptr, 0, 3, 0, -1},
        {"a page", {"ingame"}, "ingame", 0, running, 0, 0},
        {"a page, not running", {"ingame"}, "ingame", 0, 3, 0, 0},
        {"level completed, no page", {"level_completed"}, nullptr, 0, running, 0, 1},
        {"level completed, final view", {"level_completed"}, "level_completed", -2, running, 0, 1},
        {"level completed, sequence", {"level_completed"}, "level_completed", 0, running, 0, 0},
        {"level completed over another page", {"main", "level_completed"}, "main", 0, running, 0, 0},
        {"full stop", {}, nullptr, 0, running, IGameMenuApplication::kPauseFullStop, -1},
        {"full stop, camera moves",
         {},
         nullptr,
         0,
         running,
         IGameMenuApplication::kPauseFullStop | IGameMenuApplication::kPauseCameraOnly,
         1},
    };
    for (const SCaptureRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        CMenuHarness h;
        h.Start();
        h.SetArea(true);
        if (row.openPage != nullptr)
        {
            // Opening goes through the manager so that it really holds an open page with this
            // argument. The assertions stop the test if the page did not open, since the capture
            // check would then prove nothing.
            ASSERT_TRUE(h.manager->ShowMenu(String(row.openPage), row.argument));
            h.Settle();
            ASSERT_STREQ(h.manager->GetOpenMenuName().GetText(), row.openPage);
        }
        // Drops whatever opening the page left on the stack, so that it holds just the row's
        // names.
        h.SetStack(std::initializer_list<const char*>());
        // The names are in a vector, which cannot become an initializer list at run time, so they
        // are appended by script one after another, the last one on top.
        for (const char* page : row.stack)
            h.Run(std::string("::q_menuManager.pages.append({ name = \"") + page + "\", arg = 0 });");
        // Reset after the page has opened, as the frames run for that may have set the capture
        // already. If -1 is still there after the update, the update did not touch it.
        h.input.captured = -1;
        h.application.state = row.state;
        h.application.pauseFlags = row.pauseFlags;
        h.manager->Update();
        EXPECT_EQ(h.input.captured, row.captured);
    }
}

TEST(MenuUpdateTest, TheStackIsNotTickedWhileASaveIsWrittenOrALoadRuns)
{
    // With this mode the page's answer waits for a tick of the stack, so the count of pending
    // answers tells whether a frame ticked it.
    CMenuHarness h(CMenuHarness::EAnswer::OnTick);
    h.Start();
    ASSERT_TRUE(h.manager->ShowMenu(String("main"), 0));
    ASSERT_EQ(h.PendingReadies(), 1);
    h.saves.saving = true;
    // The answer is still pending and no page is open, so this frame passed the stack by.
    h.Frame();
    EXPECT_EQ(h.PendingReadies(), 1);
    EXPECT_EQ(h.manager->GetOpenPage(), nullptr);
    h.saves.saving = false;
    // Nor while a load runs (the loading screen has the frame).
    h.manager->SetLoadingState(2);
    h.Frame();
    EXPECT_EQ(h.PendingReadies(), 1);
    h.manager->SetLoadingState(0);
    // With both blockers gone a single frame is enough: the answer is delivered and the page
    // opens. The request was held back, not lost.
    h.Frame();
    EXPECT_EQ(h.PendingReadies(), 0);
    EXPECT_STREQ(h.manager->GetOpenMenuName().GetText(), "main");
}

// The override wins while it is not 0. Setting it back to 0 brings back the scripts' 2, so the
// override does not overwrite the stored level.
TEST(MenuUpdateTest, TheDrawLevelIsTheConsoleOverrideOrTheScriptsLevel)
{
    CMenuHarness h;
    h.manager->SetDrawMenuLevel(2);
    EXPECT_EQ(h.manager->GetMenuDrawLevel(), 2);
    d_draw_menu_level.SetInt(1);
    EXPECT_EQ(h.manager->GetMenuDrawLevel(), 1);
    d_draw_menu_level.SetInt(0);
    EXPECT_EQ(h.manager->GetMenuDrawLevel(), 2);
}

} // namespace
