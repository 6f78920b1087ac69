#pragma once
// One run of the game drawing on llvmpipe: a command file in a home folder
// of its own, fixed frames (of 0.02 s, or of kLevelFrameSeconds for the runs
// that load a level), the report on, and the screenshot the renderer wrote
// read back as RGBA. The home folder is removed afterwards.
#include "program/CorvRun.h"
#include "support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include "support/BuildPaths.h"

struct SScreenshotRun
{
    SCorvRun run;
    // PNG files the run wrote; the picture is read only when it is one.
    size_t pictures = 0;
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    // Why no picture was read.
    std::string reason = "no screenshot";

    bool HasPicture() const { return !rgba.empty(); }
};

// The fixed frame of the runs that load the sample level: 20 frames a
// second. llvmpipe draws the level at 1024 x 768 in some 0.4 processor
// seconds a frame, so such a run costs what its frames cost, while what it
// checks happens at moments of game time: the level's two-second warm-up
// behind the loading screen alone is 40 frames at this step. Twenty frames
// a second is still a faster pace than llvmpipe draws the level at, and the
// physics keeps its own fixed steps (three of 1/60 s a frame here), so the
// level stands much as it does at finer steps and its pictures match the
// same goldens. The menus' runs keep 0.02 s: their frames are cheap.
constexpr double kLevelFrameSeconds = 0.05;

// The frame (as CORV_SCREENSHOT_FRAMES and CORV_AUTO_QUIT_FRAMES count them:
// from the main menu, the frames of a load behind the loading screen left
// out) at which seconds of game time have passed at kLevelFrameSeconds. A
// moment that is a count of frames whatever the step (the player's first
// frames, which take no input) stays a frame number.
constexpr int LevelFrame(double seconds)
{
    return int(seconds / kLevelFrameSeconds + 0.5);
}

// The tolerance of the goldens of the sample level's runs (pictures shrunk
// to a fifth), the loading screen's over the level too. Rasterisation may
// move an edge by a pixel between Mesa builds, and some of the picture
// follows the machine's pace, not the fixed frame step: the rain's streaks,
// the sun's glow (its occlusion queries are answered a frame or more later
// on a busy machine) and the edges of what settles or sways. On a loaded
// machine that is up to about 650 of the 31,212 pixels; a missing sky,
// floor, creature or weapon changes thousands.
constexpr golden::STolerance kSampleLevelTolerance{6, 1200};

// name: tells the run's home folder (and a kept copy) apart; commands: the
// command file's lines; the window closes autoQuitFrames after the main
// menu and the screenshot is taken at screenshotFrame; more: environment
// variables added or replaced; separateErrors: as RunCorv's. With
// CORV_KEEP_SCREENSHOTS naming a folder, the picture is copied there as
// NAME.png for a person to look at.
inline SScreenshotRun RunForScreenshot(const std::string& name, const std::string& commands, int autoQuitFrames,
                                       int screenshotFrame, const std::map<std::string, std::string>& more = {},
                                       bool separateErrors = false)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-shot-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::map<std::string, std::string> environment = {{"SDL_VIDEODRIVER", "offscreen"},
                                                      {"CORV_REPORT", "1"},
                                                      {"CORV_FIXED_FRAME", "0.02"},
                                                      {"CORV_AUTO_QUIT_FRAMES", std::to_string(autoQuitFrames)},
                                                      {"CORV_SCREENSHOT_FRAMES", std::to_string(screenshotFrame)},
                                                      {"HOME", home.string()},
                                                      {"XDG_CONFIG_HOME", (home / ".config").string()}};
    for (const auto& [key, value] : more)
        environment[key] = value;
    SScreenshotRun shot;
    shot.run = RunCorvCommands(environment, commands, build_paths::kCorvProgram, separateErrors);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path());
    shot.pictures = found.size();
    if (found.size() == 1)
    {
        if (const char* keep = std::getenv("CORV_KEEP_SCREENSHOTS"))
            std::filesystem::copy_file(found[0], std::filesystem::path(keep) / (name + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        if (!golden::ReadRgbaPng(found[0], shot.rgba, shot.width, shot.height, shot.reason))
            shot.rgba.clear();
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return shot;
}

// RunForScreenshot of a run that loads a level, at kLevelFrameSeconds: the
// screenshot at screenshotFrame (LevelFrame), the window closed five frames
// later, once the picture is written.
inline SScreenshotRun RunLevelForScreenshot(const std::string& name, const std::string& commands,
                                            int screenshotFrame, std::map<std::string, std::string> more = {},
                                            bool separateErrors = false)
{
    more.emplace("CORV_FIXED_FRAME", std::to_string(kLevelFrameSeconds));
    return RunForScreenshot(name, commands, screenshotFrame + 5, screenshotFrame, more, separateErrors);
}

// Runs each of the given runs and gives their results in order, side by
// side: at most CORV_TEST_RUNS_AT_ONCE at a time when it is set (the
// sanitizer builds set it, as each of their game runs takes some 2 GB),
// otherwise all at once.
inline std::vector<SScreenshotRun> RunSideBySide(const std::vector<std::function<SScreenshotRun()>>& runs)
{
    size_t atOnce = runs.size();
    if (const char* limit = std::getenv("CORV_TEST_RUNS_AT_ONCE"); limit != nullptr && std::atoi(limit) > 0)
        atOnce = size_t(std::atoi(limit));
    std::vector<SScreenshotRun> results(runs.size());
    for (size_t first = 0; first < runs.size(); first += atOnce)
    {
        std::vector<std::future<SScreenshotRun>> wave;
        for (size_t i = first; i < std::min(first + atOnce, runs.size()); ++i)
            wave.push_back(std::async(std::launch::async, runs[i]));
        for (size_t i = 0; i < wave.size(); ++i)
            results[first + i] = wave[i].get();
    }
    return results;
}

// The picture box-filtered down by factor (each output pixel the rounded
// mean of factor x factor input pixels); width and height receive its size.
inline std::vector<uint8_t> ShrinkPicture(const SScreenshotRun& shot, uint32_t factor, uint32_t& width,
                                          uint32_t& height)
{
    width = shot.width / factor;
    height = shot.height / factor;
    std::vector<uint8_t> small(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < factor; ++dy)
                    for (uint32_t dx = 0; dx < factor; ++dx)
                        sum += shot.rgba[((size_t(y) * factor + dy) * shot.width + size_t(x) * factor + dx) * 4 + c];
                small[(size_t(y) * width + x) * 4 + c] = uint8_t((sum + factor * factor / 2) / (factor * factor));
            }
    return small;
}
