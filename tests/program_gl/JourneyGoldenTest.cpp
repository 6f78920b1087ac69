// A new player's whole journey, played by keys, mouse and typed text from
// the press-any-key screen of a fresh home to the exit question's answer: a
// profile named by typing, a graphics option changed and kept, a new game of
// the sample level, a walk and a shot, the pause menu's save and its "Back
// to game", the flashlight switched on at dusk, a death in the lightning
// between the posts, the save loaded from the death page's load page, the
// chest opened with the use key, the crates broken, the basin reached, the
// creature shot dead, the level ended at its gate, the statistics page, and
// the quit from the main menu. Each step's picture is compared with a
// reviewed golden (a fifth of the output size); the report says what the
// level's mission counted, which the statistics page shows, and the home
// folder keeps what the journey wrote: the profile, its settings with the
// kept option and the saves.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Played input and the pictures to take, at frames counted from the end of
// the start-up's own load (CORV_PLAY_INPUT's "@" frames, as
// CORV_SCREENSHOT_FRAMES counts them). The level's frames cost most on
// llvmpipe, so a step waits only as long as its page's animation.
struct SJourney
{
    struct SShot
    {
        std::string name;
        int frame;
        bool overLevel;
    };

    SJourney& Wait(int frames)
    {
        frame += frames;
        return *this;
    }
    SJourney& Press(const char* key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            Event(frame, std::string("key ") + key + " down");
            Event(frame + 1, std::string("key ") + key + " up");
            frame += 3;
        }
        return *this;
    }
    SJourney& Hold(const char* key, int frames)
    {
        Event(frame, std::string("key ") + key + " down");
        Event(frame + frames, std::string("key ") + key + " up");
        frame += frames + 1;
        return *this;
    }
    SJourney& Type(const std::string& text)
    {
        Event(frame, "text " + text);
        frame += 2;
        return *this;
    }
    // The mouse moved by dx, dy (ten units a degree: right, and down).
    SJourney& Turn(int dx, int dy = 0)
    {
        Event(frame, "mouse " + std::to_string(dx) + " " + std::to_string(dy));
        frame += 2;
        return *this;
    }
    SJourney& Shot(const std::string& name)
    {
        shots.push_back({name, frame, inLevel});
        ++frame;
        return *this;
    }
    void Event(int at, const std::string& what)
    {
        input += (input.empty() ? "@" : "; @") + std::to_string(at) + " " + what;
    }

    int frame = 0;
    bool inLevel = false;
    std::string input;
    std::vector<SShot> shots;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The mouse moves (right, down) from one crate of the pile to the next, as
// the crates lie when the journey comes to them.
constexpr int kCrateAims[4][2] = {{928, -208}, {-31, -40}, {-97, 47}, {39, -28}};

} // namespace

TEST(JourneyGolden, ANewPlayerPlaysFromThePressAnyKeyScreenToTheQuit)
{
    SJourney j;
    // The screen has faded in by then.
    j.Wait(45).Shot("press_any_key").Press("space");
    // The name prompt opens half a second after the main page: typed well
    // after, lower-cased by the prompt.
    j.Wait(45).Type("Journey").Wait(3).Shot("profile_name").Press("enter").Wait(20);
    // The focus starts on "New game": down past the disabled resume and
    // load rows to "Profile", then "Options"; the hub's video row; the
    // particles row one step up; Escape asks to keep it, Enter keeps it;
    // back on the main page the focus is on "Options" again. A question
    // takes its answer as soon as it has opened: its waits are for its
    // picture (its fade-in, and the page's pictures streaming in).
    j.Press("arrow_down", 2).Press("enter").Wait(12).Press("arrow_down").Press("enter").Wait(12);
    j.Press("arrow_down", 13).Press("arrow_right").Wait(3).Shot("option_set");
    j.Press("escape").Wait(25).Shot("keep_question").Press("enter").Wait(12).Press("escape").Wait(15);
    j.Shot("main_menu");
    // Up to "New game", the campaign row, the first difficulty; the level
    // starts without the loading screen's key.
    j.Press("arrow_up", 2).Press("enter").Wait(12).Press("enter").Wait(12).Shot("difficulty").Press("enter");
    j.inLevel = true;
    j.Wait(30).Shot("level_start");
    // The shot's first hit loads what it leaves, and a picture waits for
    // twenty frames without a load: the pause menu comes after that.
    j.Hold("w", 15).Turn(120).Press("mouse_left").Wait(30).Shot("walked_fired");
    // The pause menu's focus starts on its save button; up from it round
    // to "Back to game", which gives the game back: the player walks on.
    j.Press("escape").Wait(10).Shot("pause").Press("enter").Wait(10).Shot("saved");
    j.Press("arrow_up").Wait(3).Press("enter").Wait(10).Hold("w", 5).Wait(6).Shot("back_to_game");
    // Dusk has fallen: the flashlight lights the floor ahead.
    j.Press("f").Wait(6).Shot("flashlight");
    // North-east to the posts, whose bolt strikes the player down within
    // two seconds, a look back over the yard meanwhile (the arc, which
    // flickers as it likes, behind); the death page.
    j.Turn(228).Hold("w", 45).Turn(1800).Wait(8).Shot("hurt").Wait(40).Shot("death");
    // Down past "Restart level" to "Load game"; the load page's focus starts
    // on the save's load button, which loads at once from the death page.
    j.Press("arrow_down", 2).Press("enter").Wait(20).Press("enter").Wait(30).Shot("loaded");
    // Round to the chest, a few steps, a look down at it: its prompt; the
    // use key opens it, and it held the level's secret.
    j.Turn(-1317).Hold("w", 7).Turn(0, 300).Wait(6).Shot("use_prompt").Press("e").Wait(8).Shot("chest_opened");
    // Each crate of the pile broken by two shots.
    for (const int* aim : {kCrateAims[0], kCrateAims[1], kCrateAims[2], kCrateAims[3]})
        j.Turn(aim[0], aim[1]).Press("mouse_left", 2).Wait(4);
    // East along the basin's south side, into its trigger; four shots at
    // the creature by the lift; round to the open gate, and up to it.
    j.Turn(1145, -71).Hold("w", 27).Wait(3).Turn(-1117).Press("mouse_left", 4).Wait(4);
    j.Turn(904).Wait(3).Shot("gate_open").Hold("w", 18);
    // The statistics page counts up its rows, then its focus is on
    // "Continue" (the frames its save of the next run takes to write are not
    // counted, while its clock runs on: the picture waits well past the
    // count-up); the main page, up from "New game" round to "Exit" (the
    // question opens at the frame the pointer's click gave it), and the exit
    // question's OK ends the run.
    j.Wait(160).Shot("level_completed").Wait(4).Press("enter").Wait(25);
    j.Press("arrow_up").Wait(3).Press("enter").Wait(10).Shot("exit_question").Press("enter");

    std::vector<int> frames;
    for (const SJourney::SShot& shot : j.shots)
        frames.push_back(shot.frame);
    std::string profilesFile, config;
    bool profileWritten = false;
    std::vector<std::string> saves;
    const auto inspect = [&](const fs::path& home) {
        const fs::path user = home / "Documents" / "Corvane";
        profilesFile = ReadFile(user / "profiles.cfg");
        const fs::path profile = user / "profiles" / "journey";
        profileWritten = fs::is_regular_file(profile / "profile.bin");
        config = ReadFile(profile / "config.cfg");
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(profile, error))
            if (entry.path().filename().string().rfind("save_", 0) == 0)
                saves.push_back(entry.path().filename().string());
    };
    // The player ends the run; the quit switch only stops one that went
    // astray. It counts the frames the played input counts: the frames of
    // the level's loads and of the saves, as many as the machine needs (on
    // a slow or busy one well over a hundred), would otherwise bring it
    // before the last keys.
    const SScreenshotsRun run = RunForScreenshots(
        "journey", "", 0, frames,
        {{"CORV_FIXED_FRAME", std::to_string(kLevelFrameSeconds)},
         {"CORV_AUTO_QUIT_FRAMES", ""},
         {"CORV_QUIT_FRAMES", "@" + std::to_string(j.frame + 100)},
         {"CORV_PLAY_INPUT", j.input}},
        false, inspect);
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    EXPECT_EQ(run.run.After("report: program: quit switch closed at its frame "), "0") << run.run.output;
    // (The exit question is a dialog over the main page.)
    EXPECT_EQ(run.run.After("report: menus: pages opened: "),
              "main, options, options/video, options, main, new_game, new_campaign, ingame, death, load_game, "
              "level_completed, main")
        << run.run.output;
    const std::string saveCounts = run.run.After("report: save: game saves: ");
    EXPECT_NE(saveCounts.find(", loaded 1,"), std::string::npos) << saveCounts;
    // What the level's mission counted, which the statistics page showed:
    // the loaded save's figures (taken before the death) and what followed
    // it; the playthrough's one death; every deed the level offers done.
    EXPECT_EQ(run.run.LevelLine("mission"),
              "crates completed, basin completed, exit completed; secrets 1, destroyed 4, kills 1 (surroundings 0), "
              "damage dealt 100.0, received 0.0, experience 100 of 100, deaths 1, ended")
        << run.run.output;
    EXPECT_EQ(run.run.LevelLine("player health"), "100.0 of 100.0; hurt by nothing") << run.run.output;
    // The profile took the time played, the death and the kill.
    float played = 0.0f;
    int kills = -1;
    ASSERT_EQ(std::sscanf(run.run.After("report: save: profile statistics: ").c_str(), "Time %f, Kills %d", &played,
                          &kills),
              2)
        << run.run.output;
    EXPECT_GT(played, 20.0f);
    EXPECT_EQ(kills, 1);

    EXPECT_NE(profilesFile.find("active_profile = journey"), std::string::npos) << profilesFile;
    EXPECT_TRUE(profileWritten);
    EXPECT_NE(config.find("r_particle_quality \"3\""), std::string::npos) << config;
    // The pause menu's save and the level end's save of the next run.
    EXPECT_EQ(saves.size(), 2u) << run.run.output;

    ASSERT_EQ(run.pictures.size(), j.shots.size()) << run.reason << "\n" << run.run.output;
    for (size_t i = 0; i < j.shots.size(); ++i)
    {
        SCOPED_TRACE(j.shots[i].name);
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> small = ShrinkPicture(run.pictures[i], 5, width, height);
        const std::string golden = "program_journey_" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1) + "_" +
                                   j.shots[i].name;
        EXPECT_TRUE(golden::MatchesGolden(golden, small, width, height,
                                          j.shots[i].overLevel ? kSampleLevelTolerance : golden::STolerance{6, 200}));
    }
}
