// The pages inside a level in the running program, on the sample level's
// scripts: the objectives, the PDA and the in-game statistics open from
// their console commands; the level's end opens the statistics page, whose
// rows count up to their final values, and its delayed initial save
// writes the save of the next run and its continue leads on; a benchmark result reported by a script
// opens the result page with its rates; the player's death leaves the death
// page alone, and the hints page shows the level's hints, newest first.
#include "CorvRun.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{
struct SPageRun
{
    const char* commands;
    int frames;
    const char* pagesOpened;
    // The statistics page's shown rows at the end; null: no such page open.
    const char* statistics;
    // The open page's texts at the end; null: not checked.
    const char* texts = nullptr;
};
} // namespace

TEST(InLevelPagesRun, TheLevelsPagesOpenFromTheirCommandsAndScripts)
{
    const SPageRun runs[] = {
        {"map sample\nmenu_objectives\n", 100, "main, objectives", nullptr},
        {"map sample\nmenu_pda\n", 100, "main, pda", nullptr},
        // The running game's statistics: final values at once, no points yet
        // (nothing done: the level's one secret not found, no experience of
        // the 100 its deeds give).
        {"map sample\ningame_stats\n", 100, "main, level_completed", "0:00:00 | 0 | 0 / 1 | 0 | 0% | 0 | 0 | 0% | 0.0 | 0.0 | 0 / 100"},
        // The level's end: every row counted up after about eight seconds;
        // the end is the exit's deed.
        {"map sample\nsqrun command_later 0.5 sqrun level_end\n", 550, "main, level_completed",
         "0:00:00 | 0 | 0 / 1 | 0 | 10% | 0 | 0 | 0% | 0.0 | 0.0 | 10 / 100"},
        // Over a level: on a fresh user folder the main menu's profile
        // prompt would hold every other page back.
        {"map sample\nsqrun benchmark_result 61.5 30.25 99\n", 250, "main, level_completed", "30.2 | 99.0 | 61.5"},
        // Without a save the rows that need one are off.
        {"map sample\nsqrun command_later 0.5 sqrun player_dies\n", 150, "main, death", nullptr,
         "Resume last save (off) | Restart level | Load game (off) | Return to main menu | Exit"},
        // The hints name their keys by placeholders: the page tells each key
        // by its bound name (a cap's name, upper-cased), as plain text.
        {"map sample\nsqrun command_later 0.5 sqrun menu_page hints\n", 150, "main, hints", nullptr,
         "Night falls: F switches the flashlight on and off. | Press E to open or work what is within reach. | Fire "
         "at the crates with LEFT MOUSE BUTTON: they break. | Move with W A S D and look around with the mouse. | "
         "Back"},
    };
    for (const SPageRun& r : runs)
    {
        const SCorvRun run = RunCorvCommands(
            {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", std::to_string(r.frames)}},
            r.commands);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), r.pagesOpened) << r.commands;
        EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"") << r.commands;
        if (r.statistics != nullptr)
        {
            const std::string rows = run.After("report: menus: statistics page ");
            const size_t colon = rows.find(": ");
            ASSERT_NE(colon, std::string::npos) << run.output;
            EXPECT_EQ(rows.substr(colon + 2), r.statistics) << r.commands;
        }
        if (r.texts != nullptr)
        {
            EXPECT_EQ(run.After("report: menus: open page texts: "), r.texts) << r.commands;
        }
    }
}

// With a profile, the statistics page's delayed initial save writes the
// save the next run starts from, beside the profile's files; Enter on the
// page (the first press finishes the count-up, the next continues) leads on
// to the main menu, as its return button does. The level is over: it is
// unloaded and the main menu stands over its own background. The sample's
// one level is the whole campaign, so its end wrote a final save: nothing
// to resume or load, and New game offers New game plus from it.
TEST(InLevelPagesRun, TheLevelsEndWritesTheDelayedInitialSaveAndTheMainMenuLeavesTheLevel)
{
    const struct
    {
        const char* button;
        const char* keys;
    } cases[] = {
        {"continue", "250 key enter down; 252 key enter up; 270 key enter down; 272 key enter up; "},
        {"return", "250 key enter down; 252 key enter up; 260 key arrow_left down; 261 key arrow_left up; "
                   "270 key enter down; 272 key enter up; "},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.button);
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("corv-initial-save-" + std::to_string(getpid()));
        std::filesystem::remove_all(home);
        const std::filesystem::path profile = home / "Documents" / "Corvane" / "profiles" / "tester";
        WriteText(home / "Documents" / "Corvane" / "profiles.cfg", "active_profile = tester\n");
        WriteText(profile / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
        // Enter on the main page's New game, once it stands.
        const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                              {"CORV_SCRIPT_STDERR", "1"},
                                              {"CORV_FIXED_FRAME", "0.02"},
                                              {"CORV_AUTO_QUIT_FRAMES", "400"},
                                              {"CORV_PLAY_INPUT", std::string(row.keys) +
                                                                      "340 key enter down; 342 key enter up"},
                                              {"HOME", home.string()},
                                              {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                             "map sample\nsqrun command_later 0.5 sqrun level_end\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), "main, level_completed, main, new_game");
        EXPECT_EQ(run.Has("level end: statistics closed"), std::string(row.button) == "continue") << run.output;
        EXPECT_EQ(run.After("report: world: level: "), "none") << run.output;
        EXPECT_EQ(run.After("report: menus: stack: "), "[\"main\", \"new_game\"]") << run.output;
        EXPECT_EQ(run.After("report: menus: open page texts: ").rfind("Campaign | New game plus | ", 0), 0u)
            << run.output;
        std::vector<std::string> saves;
        for (const auto& entry : std::filesystem::directory_iterator(profile))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("save_", 0) == 0)
                saves.push_back(name);
        }
        std::filesystem::remove_all(home);
        ASSERT_EQ(saves.size(), 1u) << run.output;
        // Final ("x1" before the capture digit).
        EXPECT_NE(saves[0].find("x1x1.bin"), std::string::npos) << saves[0];
        EXPECT_EQ(saves[0].find(".part"), std::string::npos) << saves[0];
    }
}

// The level's page keys by the shipped bindings: "o" opens the objectives
// and closes them again, and opens them once more; "p" over them leads to
// the PDA and "o" back; Tab, held, shows the statistics in their place
// until it is let go; "i" over the objectives leads to the achievements.
TEST(InLevelPagesRun, ThePageKeysOpenCloseAndLeadFromPageToPage)
{
    std::string keys;
    const std::pair<int, const char*> presses[] = {{50, "o"},  {110, "o"}, {170, "o"}, {230, "p"},
                                                   {290, "o"}, {350, "tab"}, {410, "o"}, {470, "i"}};
    for (const auto& [frame, key] : presses)
    {
        // Tab is held for half a second, the others tapped.
        const int up = frame + (std::string(key) == "tab" ? 25 : 1);
        keys += (keys.empty() ? "" : "; ") + std::to_string(frame) + " key " + key + " down; " + std::to_string(up) +
                " key " + key + " up";
    }
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "520"}, {"CORV_PLAY_INPUT", keys}},
        "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "),
              "main, objectives, objectives, pda, objectives, level_completed, objectives, achievements")
        << run.output;
    EXPECT_EQ(run.After("report: menus: stack: "), "[\"achievements\"]");
    EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"");
}

// The statistics stand while Tab is held and go when it is let go, however
// the press and the release fall: a long hold, both in one frame, the
// release before the page is built, a release while the page it replaces
// still hides, a second hold, and Escape while Tab is still held (its
// release then brings nothing back). The page left open over a running game
// with an empty stack (or the stack left holding it) is what a player would
// be trapped in.
TEST(InLevelPagesRun, TheStatisticsKeyShowsTheViewOnlyWhileHeldAndEscapeClosesIt)
{
    const struct
    {
        const char* name;
        const char* keys;
        const char* pagesOpened;
        const char* stack;
        const char* openPage;
    } cases[] = {
        {"held", "100 key tab down; 130 key tab up", "main, level_completed", "[]", "none"},
        {"one frame", "100 key tab down; 100 key tab up", "main", "[]", "none"},
        {"let go before built", "100 key tab down; 101 key tab up", "main, level_completed", "[]", "none"},
        {"held twice", "100 key tab down; 130 key tab up; 160 key tab down; 161 key tab up; 200 key tab down; 230 key tab up",
         "main, level_completed, level_completed, level_completed", "[]", "none"},
        {"escape", "100 key tab down; 130 key escape down; 131 key escape up", "main, level_completed", "[]", "none"},
        // Let go after Escape it brings nothing back, and the next hold
        // opens and closes as the first did.
        {"escape, let go, held again",
         "100 key tab down; 130 key escape down; 131 key escape up; 150 key tab up; 200 key tab down; 230 key tab up",
         "main, level_completed, level_completed", "[]", "none"},
        // Over the objectives the press closes them and asks for the view
        // while they still hide; a release in that frame takes it back, a
        // later one closes the view on its way in.
        {"over the objectives, one frame", "50 key o down; 51 key o up; 100 key tab down; 100 key tab up",
         "main, objectives", "[]", "none"},
        {"over the objectives", "50 key o down; 51 key o up; 100 key tab down; 101 key tab up", "main, objectives",
         "[]", "none"},
        {"still held", "100 key tab down", "main, level_completed", "[\"level_completed\"]", "level_completed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                              {"CORV_FIXED_FRAME", "0.02"},
                                              {"CORV_AUTO_QUIT_FRAMES", "300"},
                                              {"CORV_PLAY_INPUT", c.keys}},
                                             "map sample\n");
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), c.pagesOpened);
        EXPECT_EQ(run.After("report: menus: stack: "), c.stack);
        EXPECT_EQ(run.After("report: menus: open page: "), c.openPage);
    }
}
