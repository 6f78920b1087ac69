// corv's sound pauses with the game: a script pauses the game (its pause
// flags) and the sound engine pauses its categories and plays the pause
// ducking event; resumed, both go back. The window's focus reaches the
// engine through the platform layer's event path (below the program: SDL's
// headless drivers send no focus events).
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>

namespace
{
SCorvRun RunWithCommands(const std::string& lines)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-sound-pause-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << lines;
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_AUTO_QUIT_FRAMES", "20"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}

// The game's pause calls that reached the sound engine: {paused, resumed}.
std::pair<unsigned, unsigned> GamePauseCalls(const SCorvRun& run)
{
    unsigned paused = 0, resumed = 0;
    EXPECT_EQ(std::sscanf(run.After("report: media: sound: pauses: game paused ").c_str(), "%u, resumed %u", &paused,
                          &resumed),
              2)
        << run.output;
    return {paused, resumed};
}
} // namespace

TEST(ProgramSoundPauseRun, TheSoundPausesAndResumesWithTheGame)
{
    // Paused to the end: the categories stay paused, the ducking event plays.
    const SCorvRun paused = RunWithCommands("sqrun game_pause 1\n");
    ASSERT_EQ(paused.status, 0) << paused.output;
    EXPECT_TRUE(paused.Has("game_pause: game paused true, sound paused true, pause ducking true")) << paused.output;
    const auto pausedCalls = GamePauseCalls(paused);
    EXPECT_EQ(pausedCalls.first, 1u) << paused.output;
    EXPECT_NE(paused.After("report: media: sound: state ").find("categories paused"), std::string::npos)
        << paused.output;
    EXPECT_NE(paused.After("report: media: sound: events playing: ").find("global/category_ducking/gamepaused"),
              std::string::npos)
        << paused.output;

    // Paused and resumed: back to running, the ducking event gone.
    const SCorvRun resumed = RunWithCommands("sqrun game_pause 1\nsqrun game_pause 0\n");
    ASSERT_EQ(resumed.status, 0) << resumed.output;
    EXPECT_TRUE(resumed.Has("game_pause: game paused false, sound paused false, pause ducking false"))
        << resumed.output;
    // Start-up's own resume reaches the engine in both runs; the script's
    // adds one.
    const auto resumedCalls = GamePauseCalls(resumed);
    EXPECT_EQ(resumedCalls.first, 1u) << resumed.output;
    EXPECT_EQ(resumedCalls.second, pausedCalls.second + 1) << resumed.output;
    EXPECT_NE(resumed.After("report: media: sound: state ").find("categories running"), std::string::npos)
        << resumed.output;
    EXPECT_EQ(resumed.After("report: media: sound: events playing: ").find("gamepaused"), std::string::npos)
        << resumed.output;
    EXPECT_NE(resumed.After("report: media: sound: events playing: ").find("music/music/menu"), std::string::npos)
        << resumed.output;
}
