// The pause menu's and the new-game pages' paths played by keys in the
// program, with a profile: the pause menu's restart row restarts the level
// through the restart load; its options row opens the hub, each hub row its
// page, and Escape leads back to the hub and then to the pause menu. From
// the main menu a campaign difficulty starts the sample level through
// "start_level"; a survival difficulty runs "map" with the first survival
// map, which the sample data does not have, so that load fails with its
// message.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
namespace fs = std::filesystem;

// In the sample level the pause menu opens with its focus on the save row;
// the load row, disabled without saves, is stepped over.
SKeyPlay PauseMenu()
{
    SKeyPlay keys;
    keys.Wait(100).Press("escape").Wait(100);
    return keys;
}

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
};

TEST(MenuPathsRun, PauseMenuAndNewGamePathsByKeysReachTheirPagesAndLoads)
{
    const SPathRow rows[] = {
        {"restart row, Yes", "map sample\n",
         [](SKeyPlay& k) { k.Press("arrow_down", 2).Wait(10).Press("enter").Wait(60).Press("enter").Wait(100); },
         "main, ingame", "none", "1 0 0 0 1 0 0", "2, failed 0", ""},
        {"options hub, each row and back", "map sample\n",
         [](SKeyPlay& k) {
             k.Press("arrow_down", 3).Press("enter").Wait(60);
             for (int row = 0; row < 4; ++row)
                 k.Press("arrow_down", row == 0 ? 0 : 1).Press("enter").Wait(60).Press("escape").Wait(60);
             k.Press("escape").Wait(60);
         },
         "main, ingame, options, options/game, options, options/video, options, options/audio, options, "
         "options/controls, options, ingame",
         "ingame", "1 0 0 0 0 0 0", "1, failed 0", ""},
        {"campaign, first difficulty", "",
         [](SKeyPlay& k) { k.Wait(20).Press("arrow_down").Press("enter").Wait(60).Press("enter").Wait(60).Press("enter").Wait(200); },
         "main, new_game, new_campaign", "none", "1 0 0 0 0 0 0", "1, failed 0", ""},
        {"survival, first map and difficulty", "",
         [](SKeyPlay& k) {
             k.Wait(20).Press("arrow_down").Press("enter").Wait(60).Press("arrow_down").Press("enter").Wait(60);
             k.Press("arrow_down").Press("enter").Wait(200);
         },
         "main, new_game, new_survival", "none", "1 0 0 0 0 0 0", "0, failed 1",
         "Level dlc0_hall_surv: no description at data/levels/dlc0_hall_surv/dlc0_hall_surv.nut"},
    };
    const fs::path home = fs::temp_directory_path() / ("corv-menu-paths-" + std::to_string(getpid()));
    for (const SPathRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        fs::remove_all(home);
        WriteText(home / "Documents" / "Corvane" / "profiles.cfg", "active_profile = tester\n");
        WriteText(home / "Documents" / "Corvane" / "profiles" / "tester" / "profile.bin",
                  ProfileFile("{ qm_Name = \"tester\" }"));
        SKeyPlay keys = std::string(row.commands).empty() ? SKeyPlay() : PauseMenu();
        row.play(keys);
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
        const std::string errors = run.After("report: script: script errors ");
        if (*row.scriptError == '\0')
            EXPECT_EQ(errors, "0, last \"\"") << run.output;
        else
            EXPECT_NE(errors.find(row.scriptError), std::string::npos) << errors;
    }
    fs::remove_all(home);
}
} // namespace
