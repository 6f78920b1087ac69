// The save system in the running program: on a fresh per-user folder no
// profile is made and nothing is written for one; a profile made earlier is
// chosen at start-up from "profiles.cfg" and comes back with its settings,
// its bindings and its script data (read as data, never run); a damaged
// "profile.bin" falls back to its sound backup, both files kept. With a
// profile, the sample level is saved and quick-saved in one run and loaded
// back in the next, with the settings and the console history.
#include "CorvRun.h"
#include "ProfileFolder.h"
#include "SaveHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Every path below the folder.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    std::set<std::string> found;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            found.insert(entry.path().string());
    return found;
}
} // namespace

TEST(ProgramSaveRun, AFreshFolderStartsWithoutAProfileAndWritesNothingForOne)
{
    const SSaveHome home;
    // A shipped binding acts from the first frame: "bind" alone lists them.
    const SCorvRun run = home.Run("bind\n");
    const std::set<std::string> written = FilesBelow(home.home / "Documents");
    ASSERT_EQ(run.status, 0) << run.output;

    // Shown with the system's separators.
    const std::string folder = home.UserFolder().string();
    EXPECT_TRUE(run.Has("report: save: per-user folder " + folder + ", profiles folder " + folder + "/profiles"))
        << run.output;
    EXPECT_GT(run.NumberAfter("report: save: shipped settings: run, lines run "), 40u) << "default.cfg and binds.cfg";
    EXPECT_GT(run.NumberAfter("report: save: snapshot: variables "), 500u) << run.output;
    const std::string snapshot = run.After("report: save: snapshot: variables ");
    EXPECT_NE(snapshot.find(", binding lines 4"), std::string::npos) << snapshot;
    EXPECT_TRUE(run.Has("report: save: profiles 0\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: active profile: none\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: profile data: none\n")) << run.output;
    const std::string input = run.After("report: input: key names ");
    const size_t bound = input.find("bound keys ");
    ASSERT_NE(bound, std::string::npos) << run.output;
    EXPECT_GE(std::stoul(input.substr(bound + 11)), 29u) << "the keys of data\\binds.cfg";
    EXPECT_FALSE(run.Has("Command file \"data/default.cfg\"")) << "every shipped line runs";
    EXPECT_FALSE(run.Has("Command file \"data/binds.cfg\"")) << "every shipped line runs";
    // No profile is made and no settings file written (other parts keep
    // their screenshots and logs there).
    EXPECT_FALSE(written.empty()) << "the per-user folder was " << folder;
    for (const std::string& path : written)
        for (const char* saved : {"profiles", ".cfg", "profile.bin"})
            EXPECT_EQ(path.find(saved), std::string::npos) << path;
}

TEST(ProgramSaveRun, TheRememberedProfileComesBackWithItsSettingsBindingsAndData)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = mara\n");
    WriteText(home.Profile("ben") / "profile.bin", ProfileFile("{ qm_Name = \"ben\" }"));
    WriteText(home.Profile("mara") / "profile.bin",
              ProfileFile("return { qm_Name = \"mara\", qm_ProfileKills = 7, qm_ProfileTime = 12.5,\n"
                          "         qm_Achievements = { explorer = 0, hunter = 1 } };"));
    WriteText(home.Profile("mara") / "config.cfg", "r_fov \"80\"\r\n");
    WriteText(home.Profile("mara") / "binds.cfg", "bind f7 \"say from the profile\"\r\n");
    // The "achievements" command reaches the user service, which does nothing
    // locally.
    const SCorvRun run = home.Run("achievements 3\n");
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_TRUE(run.Has("report: save: profiles 2\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: active profile: mara\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: profile data: file\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: profile statistics: Time 12.5, Kills 7, Achievements 2\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: achievement unlocks asked 1\n")) << run.output;
    EXPECT_TRUE(run.Has("fov 80.0 degrees")) << "the profile's r_fov: " << run.output;
    EXPECT_TRUE(run.Has("bound keys 30,")) << "the shipped 29 and the profile's f7: " << run.output;
    EXPECT_FALSE(run.Has("is not used")) << run.output;
    std::ifstream list(home.UserFolder() / "profiles.cfg");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(list), std::istreambuf_iterator<char>()),
              "active_profile = mara\n");
}

TEST(ProgramSaveRun, ADamagedProfileFileFallsBackToItsBackupAndBothAreKept)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = mara\n");
    // Code where data belongs is refused like damage: nothing of it runs.
    WriteText(home.Profile("mara") / "profile.bin", ProfileFile("{ qm_ProfileKills = ::QSystem.Quit() }"));
    const std::string backup = ProfileFile("{ qm_Name = \"mara\", qm_ProfileKills = 3 }");
    WriteText(home.Profile("mara") / "profile.binb", backup);
    const SCorvRun run = home.Run("");
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_TRUE(run.Has("report: save: active profile: mara\n")) << run.output;
    EXPECT_TRUE(run.Has("report: save: profile data: backup\n")) << run.output;
    EXPECT_TRUE(run.Has("Kills 3,")) << run.output;
    EXPECT_TRUE(run.Has("profile.bin\" is not used: script data:")) << run.output;
    EXPECT_TRUE(fs::exists(home.Profile("mara") / "profile.bin.damaged"));
    // The restored copy was "profile.bin" until the program quit; the
    // quit's profile save then made it the backup.
    std::ifstream restored(home.Profile("mara") / "profile.binb", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), std::istreambuf_iterator<char>()), backup);
    EXPECT_TRUE(fs::exists(home.Profile("mara") / "profile.bin"));
    EXPECT_TRUE(run.Has("report: save: game saves: listed 0, written 1, loaded 0,")) << run.output;
}

TEST(ProgramSaveRun, TheSampleLevelIsSavedQuickSavedAndLoadedBackInTheNextRun)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    const std::map<std::string, std::string> more = {
        {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "180"}, {"CORV_SCRIPT_STDERR", "1"}};
    // The player walks for a second, then "save" and later "quicksave"
    // (a manual save is the quick save); a history line to keep. A save is
    // refused while another is written, and frames of fixed game time take
    // any real time: the quick save waits for the first save's thread.
    const SCorvRun first = home.Run("map sample\n+move_forward\nsqrun command_later 1 -move_forward\n"
                                    "sqrun command_when_saved 1.2 save\nsqrun command_when_saved 2 quicksave\n"
                                    "s_console_commands_history \"{map sample}{kept line}\"\n",
                                    more);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Has("command_when_saved: quicksave")) << first.output;
    // Each game save kept the skeleton states of the level's two animated
    // physics systems.
    EXPECT_TRUE(first.Has("report: animation: physics system skeleton states saved 4, restored 0")) << first.output;
    // Two saves of profile and game, and the profile when the program quit.
    EXPECT_TRUE(first.Has("report: save: game saves: listed 1, written 5, loaded 0, last size ")) << first.output;
    // Each save shows the HUD's saving icon ("hud\saving" played); the
    // first goes when the second starts, the second stays its 3 seconds
    // past the end of the run.
    EXPECT_TRUE(first.Has("report: save: saving icon: shown 2, hidden 1\n")) << first.output;
    // While a save's thread runs the scripts the main thread calls none:
    // no call is refused, and the run meets no script error.
    EXPECT_FALSE(first.Has("call refused")) << first.output;
    EXPECT_EQ(first.After("report: script: script errors "), "0, last \"\"") << first.output;
    const std::set<std::string> written = FilesBelow(home.Profile("tester"));
    for (const char* name : {"save_quicksavex1xax0x1.bin", "profile.bin", "profile.binb", "config.cfg", "binds.cfg"})
        EXPECT_EQ(written.count((home.Profile("tester") / name).string()), 1u)
            << name << " in " << ::testing::PrintToString(written);
    for (const std::string& path : written)
        EXPECT_EQ(path.find(".part"), std::string::npos) << path;
    const std::string walked = first.After("report: agents: player: position (");
    ASSERT_FALSE(walked.empty()) << first.output;
    EXPECT_NE(walked.find("2.00, -17.00"), 0u) << "the player walked from the spawn point";
    // Each save's picture is what the player saw: taken from the view's
    // camera, wherever the player stands.
    const std::string pictures = first.After("report: render: save images ");
    const size_t taken = pictures.find("taken at (");
    const size_t view = pictures.find(", the view at (");
    ASSERT_TRUE(taken != std::string::npos && view != std::string::npos) << first.output;
    EXPECT_EQ(pictures.rfind("2, ", 0), 0u) << pictures;
    EXPECT_EQ(pictures.substr(taken + 10, view - taken - 10), pictures.substr(view + 15)) << pictures;

    // The next run: the history is back, and loading the quick save from
    // the main menu restores the level with the player where the save left
    // it ("quickload" waits for a game without a menu page).
    const SCorvRun second = home.Run("load save_quicksave\n", more);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(second.Has("save game: restored sample (map state day, player ")) << second.output;
    // The creature's and the two animated physics systems' (the breakable box
    // and the proxy) states came back from the save.
    EXPECT_TRUE(second.Has("creature states 1, system states 2, play parts 8)")) << second.output;
    EXPECT_TRUE(second.Has("report: animation: physics system skeleton states saved 0, restored 2")) << second.output;
    EXPECT_TRUE(second.Has("report: save: game saves: listed 1, written 1, loaded 1,")) << second.output;
    EXPECT_EQ(second.After("report: agents: player: position ("), walked) << second.output;
    std::ifstream config(home.Profile("tester") / "config.cfg");
    const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("s_console_commands_history \"{map sample}{kept line}\""), std::string::npos) << text;
}

// What the player did in the level is kept in its save: the chest opened
// (and its secret found), a crate broken by two shots, the flashlight on;
// the next run's load puts each back, the mission's figures with them.
TEST(ProgramSaveRun, ThePlayOfTheLevelIsKeptInItsSaveAndComesBackWithItsLoad)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    // Round to the chest and up to it, the use key; the aim at the nearest
    // crate of the pile, two shots; the flashlight key.
    const char* const keys = "13 mouse -487 0; 15 key w down; 53 key w up; 60 key e down; 61 key e up;"
                             " 70 mouse 236 88; 80 key mouse_left down; 81 key mouse_left up;"
                             " 83 key mouse_left down; 84 key mouse_left up; 90 key f down; 91 key f up";
    const SCorvRun first = home.Run("map sample\nsqrun command_when_saved 2.5 save\n",
                                    {{"CORV_FIXED_FRAME", "0.02"},
                                     {"CORV_AUTO_QUIT_FRAMES", "220"},
                                     {"CORV_SCRIPT_STDERR", "1"},
                                     {"CORV_PLAY_INPUT", keys}});
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_TRUE(first.Has("command_when_saved: save")) << first.output;
    const std::string mission = "crates available, basin available, exit not given; secrets 1, destroyed 1, kills 0 "
                                "(surroundings 0), damage dealt 0.0, received 0.0, experience 15 of 100, deaths 0, ";
    EXPECT_EQ(first.LevelLine("mission"), mission + "running") << first.output;

    const SCorvRun second = home.Run("load save_quicksave\n", {{"CORV_FIXED_FRAME", "0.02"},
                                                              {"CORV_AUTO_QUIT_FRAMES", "120"},
                                                              {"CORV_SCRIPT_STDERR", "1"}});
    ASSERT_EQ(second.status, 0) << second.output;
    // The mission, the health, the crates, the chest, the creatures (their
    // health and their places), the flashlight and the HUD each took their
    // part of the save back.
    EXPECT_TRUE(second.Has(", play parts 8)")) << second.output;
    EXPECT_EQ(second.LevelLine("mission"), mission + "running") << second.output;
    EXPECT_EQ(second.LevelLine("crates broken"), "1 of 4 (2 hits each)") << second.output;
    EXPECT_NE(second.LevelLine("agent kinds").find("opened yes"), std::string::npos) << second.output;
    EXPECT_EQ(second.LevelLine("flashlight").rfind("on, switched 0 times", 0), 0u) << second.output;
    EXPECT_FALSE(second.Has("Secret found!")) << "the save's secret is not found again: " << second.output;
}

// The pause menu and the load page by keys, in the sample level with a
// profile. Escape opens the pause menu, whose focus starts on its save button,
// and Enter saves (played keys wait while a save is written). Up twice to
// "Return to main menu", Enter and the question's Yes; on the main page down
// past "Resume game" (which the save enabled) to "Load game" and Enter. The
// load page's focus starts on the newest save's load button, and Enter loads
// the level back. While a save's thread runs the scripts the main thread calls
// none. The load page asks its question first (the pause menu's page stays at
// the bottom of the script stack), and Enter answers it.
TEST(ProgramSaveRun, ThePauseMenuSavesAndTheLoadPageReachedByKeysLoadsTheSaveBack)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    // Frames after the main menu at a fixed step; a page opens and closes
    // through its animation, so each step waits well past it.
    const std::pair<int, const char*> steps[] = {
        {100, "escape"}, {250, "enter"},      {420, "arrow_up"},   {430, "arrow_up"}, {440, "enter"},
        {540, "enter"},  {700, "arrow_down"}, {710, "arrow_down"}, {720, "enter"},    {882, "enter"},
        {960, "enter"},
    };
    std::string keys;
    for (const auto& [frame, key] : steps)
        keys += (keys.empty() ? "" : "; ") + std::to_string(frame) + " key " + key + " down; " +
                std::to_string(frame + 1) + " key " + key + " up";
    const SCorvRun run = home.Run("map sample\n", {{"CORV_FIXED_FRAME", "0.02"},
                                                   {"CORV_AUTO_QUIT_FRAMES", "1500"},
                                                   {"CORV_SCRIPT_STDERR", "1"},
                                                   {"CORV_PLAY_INPUT", keys}});
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, ingame, main, load_game") << run.output;
    EXPECT_TRUE(run.Has("save game: restored sample (map state ")) << run.output;
    const std::string saves = run.After("report: save: game saves: ");
    EXPECT_NE(saves.find(", loaded 1,"), std::string::npos) << saves;
    EXPECT_FALSE(run.Has("call refused")) << run.output;
    EXPECT_EQ(run.After("report: script: script errors "), "0, last \"\"") << run.output;
}

// A save that cannot be written: the pause menu's save (Escape, then Enter
// on its save button) meets a folder where the save's file goes. The
// player is told in a message box, and the saving ring goes as the box
// comes, well before its three seconds. Escape is no answer to a box of one
// button; Enter on its OK, which has the focus, dismisses it and leaves the
// pause menu open.
TEST(ProgramSaveRun, AFailedSaveIsToldInABoxThatTakesTheRingAwayAndItsOkDismisses)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    WriteText(home.Profile("tester") / "save_quicksavex1xax0x1.bin.part" / "in the way", "x");
    WriteText(home.Profile("tester") / "save_quicksavex1xax0x1.bin" / "in the way", "x");
    const SCorvRun run = home.Run("map sample\n", {{"CORV_FIXED_FRAME", "0.02"},
                                                   {"CORV_AUTO_QUIT_FRAMES", "330"},
                                                   {"CORV_PLAY_INPUT", "100 key escape down; 101 key escape up; "
                                                                       "250 key enter down; 251 key enter up; "
                                                                       "290 key escape down; 291 key escape up; "
                                                                       "300 key enter down; 301 key enter up"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: console: output: Could not write")) << run.output;
    // Quit 1.6 s after the request: only the failure took the ring away.
    EXPECT_TRUE(run.Has("report: save: saving icon: shown 1, hidden 1\n")) << run.output;
    EXPECT_EQ(run.After("report: menus: stack: "), "[\"ingame\"]") << run.output;
    EXPECT_EQ(run.After("report: ui: windows "), "1, shown 1, minimised 0, active 'Paused'") << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, ingame") << run.output;
}

// Resume takes the newest save that loads, so a profile whose only save is
// damaged has nothing to resume, while its load page shows the save marked
// (choosing it says why it does not load) and lets it be deleted; a save
// without "meta", which loads, counts as any other.
TEST(ProgramSaveRun, ResumeNeedsASaveThatLoadsAndTheLoadPageShowsADamagedOne)
{
    std::vector<uint8_t> buffer(1 << 16);
    CZipWriter zip(buffer.data(), buffer.size());
    zip.OpenNewFileInZip("bin");
    zip.WriteInFileInZip("{}", 2);
    size_t size = 0;
    ASSERT_TRUE(zip.Close(size));
    const std::string withoutMeta(buffer.begin(), buffer.begin() + std::ptrdiff_t(size));
    const struct
    {
        const char* label;
        const char* file;
        std::string bytes;
        const char* mainRows;
    } cases[] = {
        {"only a damaged save", "save_brokenx1xax0x0.bin", "not a container",
         "New game | Resume game (off) | Load game |"},
        {"a save without meta", "save_plainx1xax0x0.bin", withoutMeta, "New game | Resume game | Load game |"},
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.label);
        const SSaveHome home;
        WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
        WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
        WriteText(home.Profile("tester") / row.file, row.bytes);
        const SCorvRun main = home.Run("", {{"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "40"}});
        ASSERT_EQ(main.status, 0) << main.output;
        EXPECT_EQ(main.After("report: menus: open page texts: ").rfind(row.mainRows, 0), 0u) << main.output;
        EXPECT_TRUE(main.Has("report: save: game saves: listed 1,")) << main.output;
    }

    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    WriteText(home.Profile("tester") / cases[0].file, cases[0].bytes);
    const SCorvRun page = home.Run("sqrun menu_probe load_game\n",
                                   {{"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "120"}});
    ASSERT_EQ(page.status, 0) << page.output;
    EXPECT_EQ(page.After("report: menus: open page: "), "load_game") << page.output;
    const std::string texts = page.After("report: menus: open page texts: ");
    EXPECT_NE(texts.find("(damaged) | Load | Delete"), std::string::npos) << texts;
}

// The load page's grid comes once the pictures of the saves it shows have
// streamed in: no thumbnail is drawn black first, the page's first opening
// of a run (when no picture was loaded before) included.
TEST(ProgramSaveRun, TheLoadPageDrawsEachSavesPictureFromItsGridsFirstFrame)
{
    const SSaveHome home;
    WriteText(home.UserFolder() / "profiles.cfg", "active_profile = tester\n");
    WriteText(home.Profile("tester") / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    WriteText(home.Profile("tester") / "save_older.bin", GameSaveFile("sample", 1, 1700000000, 0xd04020, 0x203060));
    WriteText(home.Profile("tester") / "save_newer.bin", GameSaveFile("sample", 1, 1700090000, 0x30b040, 0xe0d030));
    const SCorvRun run = home.Run("sqrun menu_probe load_game\n",
                                  {{"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "120"}});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.After("report: menus: load page: "),
              "2 saves shown, 2 with pictures, 2 drawn from the grid's first frame")
        << run.output;
}
