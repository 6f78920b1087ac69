// A new player's whole journey, played by keys and typed text from the
// press-any-key screen of a fresh home to the exit question's answer: a
// profile named by typing, a graphics option changed and kept, a new game of
// the sample level, a walk and a shot, the pause menu's save, back to the
// main menu, the save loaded from the load page, and the quit. Each step's
// picture is compared with a reviewed golden (a fifth of the output size),
// and the home folder keeps what the journey wrote: the profile, its
// settings with the kept option and the save.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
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
    SJourney& Turn(int dx)
    {
        Event(frame, "mouse " + std::to_string(dx) + " 0");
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
    // The pause menu's focus starts on its save button.
    j.Press("escape").Wait(10).Shot("pause").Press("enter").Wait(10).Shot("saved");
    // Up to "Return to main menu", its question's Yes; down past "Resume
    // game" to "Load game"; the load page's focus starts on the newest
    // save's load button, and with the level standing under the menus its
    // question comes first.
    j.Press("arrow_up", 2).Press("enter").Wait(10).Shot("return_question").Press("enter").Wait(15);
    // (The load page itself shows the save's real date: no picture of it.)
    // The load page's save pictures stream in, and a picture waits until
    // nothing has streamed for twenty frames.
    j.Shot("main_menu_with_save").Press("arrow_down", 2).Press("enter").Wait(20).Press("enter").Wait(25);
    j.Shot("load_question").Press("enter").Wait(30).Shot("loaded");
    // Back to the main menu, up from "New game" round to "Exit", and its
    // question's OK ends the run.
    j.Press("escape").Wait(10).Press("arrow_up", 2).Press("enter").Wait(3).Press("enter").Wait(15);
    j.Press("arrow_up").Press("enter").Wait(10).Shot("exit_question").Press("enter");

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
    // astray.
    const SScreenshotsRun run = RunForScreenshots(
        "journey", "", 0, frames,
        {{"CORV_FIXED_FRAME", std::to_string(kLevelFrameSeconds)},
         {"CORV_AUTO_QUIT_FRAMES", ""},
         {"CORV_QUIT_FRAMES", std::to_string(j.frame + 100)},
         {"CORV_PLAY_INPUT", j.input}},
        false, inspect);
    ASSERT_EQ(run.run.status, 0) << run.run.output;
    EXPECT_EQ(run.run.After("report: program: quit switch closed at its frame "), "0") << run.run.output;
    // (The exit question is a dialog over the main page.)
    EXPECT_EQ(run.run.After("report: menus: pages opened: "),
              "main, options, options/video, options, main, new_game, new_campaign, ingame, main, load_game, ingame, "
              "main")
        << run.run.output;
    const std::string saveCounts = run.run.After("report: save: game saves: ");
    EXPECT_NE(saveCounts.find(", loaded 1,"), std::string::npos) << saveCounts;

    EXPECT_NE(profilesFile.find("active_profile = journey"), std::string::npos) << profilesFile;
    EXPECT_TRUE(profileWritten);
    EXPECT_NE(config.find("r_particle_quality \"3\""), std::string::npos) << config;
    EXPECT_EQ(saves.size(), 1u) << run.run.output;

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
