// The pause menu's and the new-game pages' paths played by keys in the
// program, with a profile: the pause menu's restart row restarts the level
// through the restart load; its options row opens the hub, each hub row its
// page, and Escape leads back to the hub and then to the pause menu. From
// the main menu a campaign difficulty starts the sample level through
// "start_level"; a survival difficulty runs "map" with the first survival
// map, which the sample data does not have, so that load fails with its
// message. The end of the sample level (the last of the campaign) writes a
// final save, which the new game hub's continue row lists on the load page
// and new game plus loads. With the hero switch set (a script sets it, as
// the console keeps it read-only) the hero row asks its question: OK starts
// the campaign's first level, Escape leaves the page open and usable. Back
// on the main page after the level's end, the keys move over its buttons
// and press them as at the start, up to its exit question, whose OK ends
// the run.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

namespace
{
namespace fs = std::filesystem;

// In the sample level the pause menu opens with its focus on the save row;
// the load row, disabled without saves, is stepped over.
SKeyPlay& PauseMenu(SKeyPlay& keys)
{
    return keys.Wait(100).Press("escape").Wait(100);
}

// On the main page (its focus starts on "New game"), into the new game hub,
// whose focus starts on its campaign row; the continue row is stepped over
// while it is disabled.
SKeyPlay& NewGameHub(SKeyPlay& keys)
{
    return keys.Wait(20).Press("enter").Wait(60);
}

// On the hub with the continue row disabled: the hero row and its question,
// which one Enter answers with OK.
SKeyPlay& HeroQuestion(SKeyPlay& keys)
{
    return keys.Press("arrow_down").Press("enter").Wait(60);
}
SKeyPlay& AnswerOk(SKeyPlay& keys)
{
    return keys.Press("enter").Wait(200);
}

// The sample level's end: the statistics page writes its save 1.5 s after it
// starts; two Enters (finish the count-up, continue) lead back to the main
// menu.
const char* const kLevelEnd = "map sample\nsqrun command_later 0.5 sqrun level_end\n";
SKeyPlay& ThroughLevelEnd(SKeyPlay& keys)
{
    return keys.Wait(250).Press("enter").Wait(17).Press("enter").Wait(57);
}
// A home made anew whose active profile "tester" exists, so the main menu
// opens without the profile prompt.
void MakeTesterHome(const fs::path& home)
{
    fs::remove_all(home);
    WriteText(home / "Documents" / "Corvane" / "profiles.cfg", "active_profile = tester\n");
    WriteText(home / "Documents" / "Corvane" / "profiles" / "tester" / "profile.bin",
              ProfileFile("{ qm_Name = \"tester\" }"));
}
const char* const kHeroSwitch = "sqrun set_later d_force_enable_heroic 1 0\n";

struct SPathRow
{
    const char* path;
    // The level the run starts with ("" for the main menu alone).
    const char* commands;
    std::function<void(SKeyPlay&)> play;
    const char* pagesOpened;
    const char* openPage;
    const char* loadsByKind;
    // What the scripts' level loads came to.
    const char* levelsLoaded;
    // The last script error ("" for none).
    const char* scriptError;
    // Saves loaded by the save system.
    int savesLoaded = 0;
};

TEST(MenuPathsRun, PauseMenuAndNewGamePathsByKeysReachTheirPagesAndLoads)
{
    const SPathRow rows[] = {
        {"restart row, Yes", "map sample\n",
         [](SKeyPlay& k) {
             PauseMenu(k).Press("arrow_down").Wait(10).Press("enter").Wait(60).Press("enter").Wait(100);
         },
         "main, ingame", "none", "1 0 0 0 1 0 0", "2, failed 0", ""},
        {"options hub, each row and back", "map sample\n",
         [](SKeyPlay& k) {
             PauseMenu(k).Press("arrow_down", 2).Press("enter").Wait(60);
             for (int row = 0; row < 4; ++row)
                 k.Press("arrow_down", row == 0 ? 0 : 1).Press("enter").Wait(60).Press("escape").Wait(60);
             k.Press("escape").Wait(60);
         },
         "main, ingame, options, options/game, options, options/video, options, options/audio, options, "
         "options/controls, options, ingame",
         "ingame", "1 0 0 0 0 0 0", "1, failed 0", ""},
        {"campaign, first difficulty", "",
         [](SKeyPlay& k) { k.Wait(20).Press("enter").Wait(60).Press("enter").Wait(60).Press("enter").Wait(200); },
         "main, new_game, new_campaign", "none", "1 0 0 0 0 0 0", "1, failed 0", ""},
        {"survival, first map and difficulty", "",
         [](SKeyPlay& k) {
             k.Wait(20).Press("enter").Wait(60).Press("arrow_down").Press("enter").Wait(60);
             k.Press("arrow_down").Press("enter").Wait(200);
         },
         "main, new_game, new_survival", "none", "1 0 0 0 0 0 0", "0, failed 1",
         "Level dlc0_hall_surv: no description at data/levels/dlc0_hall_surv/dlc0_hall_surv.nut"},
        // Back on the main page its focus is on "New game" already. The load
        // page in its new-game-plus mode starts its focus on the final save's
        // continue button; with the level standing below the menus the load
        // question comes first, which Enter answers; the new game plus page
        // then focuses its first difficulty, and the save loads.
        {"new game plus from the level end's final save", kLevelEnd,
         [](SKeyPlay& k) {
             ThroughLevelEnd(k).Wait(20).Press("enter").Wait(60).Press("arrow_down").Press("enter").Wait(80);
             k.Press("enter").Wait(60).Press("enter").Wait(100);
             k.Press("enter").Wait(200);
         },
         "main, level_completed, main, new_game, load_game_plus, new_game_plus", "none", "2 0 0 0 0 0 0",
         "2, failed 0", "", 1},
        {"hero mode, OK", kHeroSwitch, [](SKeyPlay& k) { AnswerOk(HeroQuestion(NewGameHub(k))); }, "main, new_game",
         "none", "1 0 0 0 0 0 0", "1, failed 0", ""},
        // Escape answers at once; the page stays usable: the hero row asks
        // again and OK starts the level.
        {"hero mode, Escape, then OK", kHeroSwitch,
         [](SKeyPlay& k) { AnswerOk(HeroQuestion(HeroQuestion(NewGameHub(k)).Press("escape").Wait(60).Press("arrow_up"))); },
         "main, new_game", "none", "1 0 0 0 0 0 0", "1, failed 0", ""},
    };
    const fs::path home = fs::temp_directory_path() / ("corv-menu-paths-" + std::to_string(getpid()));
    for (const SPathRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        MakeTesterHome(home);
        SKeyPlay keys;
        row.play(keys);
        // The row says which script error it meets, if any.
        std::optional<CScriptErrorsExpected> scriptErrors;
        if (*row.scriptError != '\0')
            scriptErrors.emplace();
        const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                              {"CORV_FIXED_FRAME", "0.02"},
                                              {"CORV_AUTO_QUIT_FRAMES", std::to_string(keys.frame + 20)},
                                              {"CORV_PLAY_INPUT", keys.text},
                                              {"HOME", home.string()},
                                              {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                             row.commands);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), row.pagesOpened) << run.output;
        EXPECT_EQ(run.After("report: menus: open page: "), row.openPage) << run.output;
        // Kind 1 a map load, kind 5 the restart.
        EXPECT_EQ(run.After("report: menus: loads by kind 1-7: "), row.loadsByKind) << run.output;
        EXPECT_EQ(run.After("report: world: levels loaded by the scripts "), row.levelsLoaded) << run.output;
        const std::string saves = run.After("report: save: game saves: ");
        EXPECT_NE(saves.find(", loaded " + std::to_string(row.savesLoaded) + ","), std::string::npos) << saves;
        const std::string errors = run.After("report: script: script errors ");
        if (*row.scriptError == '\0')
            EXPECT_EQ(errors, "0, last \"\"") << run.output;
        else
            EXPECT_NE(errors.find(row.scriptError), std::string::npos) << errors;
    }
    fs::remove_all(home);
}

struct SEndedLevelKeysRow
{
    const char* path;
    std::function<void(SKeyPlay&)> play;
    const char* pagesOpened;
    // The open page's focused control ("none" while a dialog holds the keys).
    const char* focus;
    const char* openDialogs;
    // The player's answer ended the run, before the quit switch's frame.
    bool endedByPlayer = false;
};

// The statistics page's continue leaves the ended level for a main page of
// its own (the focus hint then names that page itself, which no row leads
// to): its focus starts on "New game" as at the start, and the keys are
// the page's from its first frames.
TEST(MenuPathsRun, AfterTheLevelsEndTheMainPagesKeysMoveOverAndPressItsButtons)
{
    const char* const afterEnd = "main, level_completed, main";
    const SEndedLevelKeysRow rows[] = {
        {"no key", [](SKeyPlay&) {}, afterEnd, "New game", "0"},
        {"up round to Exit", [](SKeyPlay& k) { k.Press("arrow_up"); }, afterEnd, "Exit", "0"},
        // The final save leaves nothing to resume or load: those rows are
        // stepped over.
        {"down to Options, right to Extras",
         [](SKeyPlay& k) { k.Press("arrow_down", 2).Press("arrow_right"); }, afterEnd, "Extras", "0"},
        {"down to Profile, Enter", [](SKeyPlay& k) { k.Press("arrow_down").Press("enter").Wait(60); },
         "main, level_completed, main, profile", nullptr, "0"},
        {"Exit, Enter: the exit question", [](SKeyPlay& k) { k.Press("arrow_up").Press("enter").Wait(20); },
         afterEnd, "none", "1"},
        {"Exit, Enter, OK", [](SKeyPlay& k) { k.Press("arrow_up").Press("enter").Wait(20).Press("enter"); },
         afterEnd, nullptr, "0", true},
    };
    const fs::path home = fs::temp_directory_path() / ("corv-ended-level-keys-" + std::to_string(getpid()));
    for (const SEndedLevelKeysRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        MakeTesterHome(home);
        // The keys come well after the main page's first frames.
        SKeyPlay keys;
        ThroughLevelEnd(keys).Wait(10);
        row.play(keys);
        // The automatic quit only passes the press-any-key screen; the quit
        // switch, counted from the start-up's end (so later), closes a run
        // the player did not end.
        const long quitFrame = keys.frame + 200;
        const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                              {"CORV_FIXED_FRAME", "0.02"},
                                              {"CORV_AUTO_QUIT_FRAMES", std::to_string(quitFrame * 10)},
                                              {"CORV_QUIT_FRAMES", std::to_string(quitFrame)},
                                              {"CORV_PLAY_INPUT", keys.text},
                                              {"HOME", home.string()},
                                              {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                             kLevelEnd);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.After("report: menus: pages opened: "), row.pagesOpened) << run.output;
        if (row.focus != nullptr)
        {
            EXPECT_EQ(run.After("report: menus: open page focus: "), row.focus) << run.output;
        }
        EXPECT_EQ(run.After("report: ui: open dialogs "), row.openDialogs) << run.output;
        EXPECT_EQ(run.After("report: program: quit switch closed at its frame ") == "0", row.endedByPlayer)
            << run.output;
    }
    fs::remove_all(home);
}
} // namespace
