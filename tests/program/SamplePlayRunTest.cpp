// The sample level played as a game, by keys and mouse motion at their
// frames (CORV_PLAY_INPUT) under a fixed frame step: the flashlight key
// switches a light that follows the view; the use key opens the chest from
// within its reach, and its prompt shows while it is there; the lightning
// between the posts and the creature hurt the player, the HUD's health
// shows it, and at no health left the death page opens; the player's shots
// kill the creature; and a player who breaks the crates, reaches the basin,
// shoots the creature and walks up to the gate ends the level on the
// statistics page, whose rows show what was done, and the profile takes
// the time played. The report's "level" lines say what each part did.
#include "CorvRun.h"
#include "KeyPlay.h"
#include "ProfileFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The level runs' step of 1/15 s, as the drawing tests write it.
const char* const kLevelStep = "0.066667";

// A run of the sample level with the played input, the scripts' output in
// the run's output; frames of step seconds, the window closed at quitFrame.
SCorvRun Play(const SKeyPlay& keys, long quitFrame, const char* step = "0.02",
              const std::map<std::string, std::string>& more = {}, const std::string& commands = "")
{
    std::map<std::string, std::string> environment = {{"CORV_REPORT", "1"},
                                                      {"CORV_SCRIPT_STDERR", "1"},
                                                      {"CORV_FIXED_FRAME", step},
                                                      {"CORV_AUTO_QUIT_FRAMES", std::to_string(quitFrame)},
                                                      {"CORV_PLAY_INPUT", keys.text}};
    for (const auto& [key, value] : more)
        environment[key] = value;
    return RunCorvCommands(environment, "map sample\n" + commands);
}

// From the spawn point (2, -17), facing 10 degrees east of north, round to
// the chest at (-2, -12) and up to it, looking down at it.
SKeyPlay& ToTheChest(SKeyPlay& keys, long walk)
{
    return keys.Wait(10).Turn(-487).Hold("w", walk).Turn(0, 300).Wait(3);
}
} // namespace

TEST(SamplePlayRun, TheFlashlightKeySwitchesALightThatFollowsTheView)
{
    // On, off and on again, then a turn to the right and a look down; dusk
    // falls three seconds in, and the HUD's hint names the key.
    SKeyPlay keys;
    keys.Wait(10).Press("f").Wait(27).Press("f").Wait(17).Press("f").Wait(17).Turn(300, 150);
    const SCorvRun run = Play(keys, 330);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.LevelLine("flashlight"), "on, switched 3 times, 0.00 m from the eyes, 0.0 degrees off the view")
        << run.output;
    EXPECT_TRUE(run.Has("report: agents: player view: yaw 40.0, pitch 15.0 degrees")) << run.output;
    EXPECT_NE(run.After("report: menus: hud lines on screen: ").find("Hint: Night falls: [F] switches the flashlight"),
              std::string::npos)
        << run.output;
}

TEST(SamplePlayRun, TheUseKeyOpensTheChestFromWithinItsReachAndItHoldsTheSecret)
{
    struct SRow
    {
        const char* what;
        bool open;
        const char* hud;
        const char* use;
    };
    // Far from the chest the use key opens nothing; at it the prompt shows
    // until the chest is open.
    const SRow rows[] = {
        {"walked up to it", false, "health 1.00, prompt sample_prompt_open_chest, hurt flashes 0",
         "prompts 1, uses 0 (none), in reach chest"},
        {"and opened it", true, "health 1.00, prompt none, hurt flashes 0", "prompts 1, uses 1 (chest)"},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.what);
        SKeyPlay keys;
        keys.Wait(1).Press("e");
        ToTheChest(keys, 38);
        if (row.open)
            keys.Wait(20).Press("e");
        const SCorvRun run = Play(keys, keys.frame + 60);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.LevelLine("player hud"), row.hud) << run.output;
        EXPECT_EQ(run.LevelLine("use"), row.use) << run.output;
        const std::string kinds = run.LevelLine("agent kinds");
        EXPECT_NE(kinds.find(row.open ? "opened yes" : "opened no"), std::string::npos) << kinds;
        const std::string mission = run.LevelLine("mission");
        EXPECT_NE(mission.find(row.open ? "secrets 1," : "secrets 0,"), std::string::npos) << mission;
        EXPECT_EQ(run.After("report: menus: hud lines on screen: ").find("Secret found!") != std::string::npos,
                  row.open)
            << run.output;
    }
}

// The prompt over the chest names the use key in its cap, as it is bound:
// rebound, the prompt names the new key, and that key opens the chest.
TEST(SamplePlayRun, TheChestsPromptNamesTheUseKeyAsItIsBound)
{
    const struct
    {
        const char* binding;
        const char* key;
        const char* shown;
    } rows[] = {
        {"", "e", "\"Press [E] to open the chest\""},
        {"bind +e \"\"\nbind -e \"\"\nbind +q \"+use\"\nbind -q \"-use\"\n", "q", "\"Press [Q] to open the chest\""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        SKeyPlay keys;
        ToTheChest(keys, 38);
        const SCorvRun shown = Play(keys, keys.frame + 20, "0.02", {}, row.binding);
        ASSERT_EQ(shown.status, 0) << shown.output;
        EXPECT_EQ(shown.After("report: animatix: texts drawn in the last frame: "), row.shown) << shown.output;
        keys.Wait(20).Press(row.key);
        const SCorvRun used = Play(keys, keys.frame + 20, "0.02", {}, row.binding);
        ASSERT_EQ(used.status, 0) << used.output;
        EXPECT_EQ(used.LevelLine("use"), "prompts 1, uses 1 (chest)") << used.output;
    }
}

TEST(SamplePlayRun, TheLightningBetweenThePostsKillsAPlayerWhoStaysAndTheDeathPageOpens)
{
    // North-east from the spawn point to the posts' feet, and there until
    // no health is left: two seconds at 50 a second.
    SKeyPlay keys;
    keys.Wait(3).Turn(265).Hold("w", 225);
    const SCorvRun run = Play(keys, keys.frame + 150);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.LevelLine("player health"), "0.0 of 100.0; hurt by lightning 100.0") << run.output;
    EXPECT_TRUE(run.Has("level player: killed by lightning")) << run.output;
    EXPECT_EQ(run.After("report: menus: pages opened: "), "main, death") << run.output;
    const std::string hud = run.LevelLine("player hud");
    EXPECT_EQ(hud.rfind("health 0.00, prompt none, hurt flashes ", 0), 0u) << hud;
    EXPECT_NE(hud.find(", under a menu"), std::string::npos) << hud;
    const std::string hazards = run.LevelLine("hazards");
    float seconds = 0.0f, taken = 0.0f;
    ASSERT_EQ(std::sscanf(hazards.c_str(), "lightning: struck the player for %f s, took %f", &seconds, &taken), 2)
        << hazards;
    EXPECT_NEAR(seconds, 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(taken, 100.0f);
    const std::string mission = run.LevelLine("mission");
    EXPECT_NE(mission.find("received 100.0, "), std::string::npos) << mission;
    EXPECT_NE(mission.find(", deaths 1, dead"), std::string::npos) << mission;
}

TEST(SamplePlayRun, TheCreatureStrikesAPlayerInItsWayAndItsShotsKillIt)
{
    {
        SCOPED_TRACE("in its way");
        // North-north-east past the screen wall, then north along the
        // landing's east side: the creature walks by on its way to the lift.
        SKeyPlay keys;
        keys.Wait(5).Turn(184).Hold("w", 45).Wait(4).Turn(-284).Hold("w", 170);
        const SCorvRun run = Play(keys, 700);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string combat = run.LevelLine("creature combat");
        int struck = 0;
        ASSERT_EQ(std::sscanf(combat.c_str(), "creature %*d health 100.0 of 100.0, took 0.0, struck the player %d",
                              &struck),
                  1)
            << combat;
        EXPECT_GE(struck, 1) << combat;
        // Each strike takes 15, down to nothing left.
        const int taken = std::min(100, 15 * struck);
        const std::string health = run.LevelLine("player health");
        EXPECT_EQ(health, std::to_string(100 - taken) + ".0 of 100.0; hurt by creature " + std::to_string(taken) +
                              ".0")
            << health;
    }
    {
        SCOPED_TRACE("shot");
        // From the spawn point straight at it (12.3 degrees east of north),
        // four shots before it walks off.
        SKeyPlay keys;
        keys.Wait(20).Turn(23).Wait(18).Press("mouse_left", 4);
        const SCorvRun run = Play(keys, keys.frame + 40);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.LevelLine("creature combat"), "creature 42 dead, took 100.0, struck the player 0 times")
            << run.output;
        EXPECT_TRUE(run.Has("level creature 42: killed")) << run.output;
        const std::string mission = run.LevelLine("mission");
        EXPECT_NE(mission.find("kills 1 (surroundings 0), damage dealt 100.0, received 0.0, experience 20 of 100"),
                  std::string::npos)
            << mission;
    }
}

// The whole level played to its end, at the level runs' step of 1/15 s: the
// chest, the crates (each broken by two shots), the basin, the creature and
// the gate, which opened once the crates and the basin were done.
TEST(SamplePlayRun, APlayerWhoDoesTheObjectivesEndsTheLevelAtTheGateAndItsStatisticsShowWhatWasDone)
{
    SKeyPlay keys;
    ToTheChest(keys, 9).Press("e").Wait(5);
    // The mouse moves (right, down) from one crate of the pile to the next.
    constexpr int kAims[4][2] = {{301, -228}, {-38, -28}, {-55, 34}, {4, -19}};
    for (const auto& aim : kAims)
        keys.Turn(aim[0], aim[1]).Press("mouse_left", 2).Wait(4);
    // East into the basin's trigger; once the creature stands by the lift,
    // four shots at it; round to the gate and up to it; the statistics page
    // counts up, its continue leads to the main menu.
    keys.Turn(964, -59).Hold("w", 30).Wait(33).Turn(-1027).Press("mouse_left", 4).Wait(4);
    keys.Turn(902).Hold("w", 18).Wait(140);
    const long statistics = keys.frame;
    keys.Press("enter").Wait(30);
    // Each run with a fresh profile of its own.
    const auto withProfile = [&keys](long quitFrame) {
        const std::filesystem::path home =
            std::filesystem::temp_directory_path() / ("corv-sample-play-" + std::to_string(getpid()));
        std::filesystem::remove_all(home);
        WriteText(home / "Documents" / "Corvane" / "profiles.cfg", "active_profile = tester\n");
        WriteText(home / "Documents" / "Corvane" / "profiles" / "tester" / "profile.bin",
                  ProfileFile("{ qm_Name = \"tester\" }"));
        const SCorvRun run =
            Play(keys, quitFrame, kLevelStep, {{"HOME", home.string()}, {"XDG_CONFIG_HOME", (home / ".config").string()}});
        std::filesystem::remove_all(home);
        return run;
    };
    const SCorvRun atPage = withProfile(statistics);
    const SCorvRun after = withProfile(keys.frame);

    ASSERT_EQ(atPage.status, 0) << atPage.output;
    EXPECT_TRUE(atPage.Has("level exit: reached")) << atPage.output;
    EXPECT_EQ(atPage.LevelLine("crates broken"), "4 of 4 (2 hits each)") << atPage.output;
    EXPECT_EQ(atPage.LevelLine("mission"),
              "crates completed, basin completed, exit completed; secrets 1, destroyed 4, kills 1 (surroundings 0), "
              "damage dealt 100.0, received 0.0, experience 100 of 100, deaths 0, ended")
        << atPage.output;
    EXPECT_EQ(atPage.After("report: menus: pages opened: "), "main, level_completed") << atPage.output;
    // Time played, deaths, secrets, achievements, experience, objects
    // destroyed, kills, kills by the surroundings, damage dealt and taken,
    // mission points.
    const std::string rows = atPage.After("report: menus: statistics page 0: ");
    EXPECT_EQ(rows.substr(0, 5), "0:00:") << rows;
    EXPECT_EQ(rows.substr(rows.find(" | ")), " | 0 | 1 / 1 | 0 | 100% | 4 | 1 | 0% | 100.0 | 0.0 | 100 / 100") << rows;

    ASSERT_EQ(after.status, 0) << after.output;
    EXPECT_EQ(after.After("report: menus: pages opened: "), "main, level_completed, main") << after.output;
    float played = 0.0f;
    int kills = -1;
    ASSERT_EQ(std::sscanf(after.After("report: save: profile statistics: ").c_str(), "Time %f, Kills %d", &played,
                          &kills),
              2)
        << after.output;
    EXPECT_GT(played, 9.0f) << after.output;
    EXPECT_EQ(kills, 1) << after.output;
}
