#pragma once
// One run of the game drawing on llvmpipe: a command file in a home folder
// of its own, fixed frames (of 0.02 s, or of kLevelFrameSeconds for the runs
// that load a level), the report on, and the screenshots the renderer wrote
// read back as RGBA in the order taken. The home folder is removed
// afterwards.
#include "program/CorvRun.h"
#include "support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>
#include "support/BuildPaths.h"

// One screenshot read back.
struct SScreenshotPicture
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    bool HasPicture() const { return !rgba.empty(); }
};

// A run that asked for one screenshot, and it.
struct SScreenshotRun : SScreenshotPicture
{
    SCorvRun run;
    // PNG files the run wrote; the picture is read only when it is one.
    size_t pictures = 0;
    // Why no picture was read.
    std::string reason = "no screenshot";
};

// A run that asked for screenshots at several frames, and them.
struct SScreenshotsRun
{
    SCorvRun run;
    // PNG files the run wrote.
    size_t files = 0;
    // The pictures in the order taken; read only when there is one file for
    // each frame asked for and each reads (otherwise empty).
    std::vector<SScreenshotPicture> pictures;
    // Why no pictures were read.
    std::string reason;
};

// The fixed frame of the runs that load the sample level: 15 frames a
// second. llvmpipe draws the level at 1024 x 768 in some 0.3 processor
// seconds a frame, so such a run costs what its frames cost, while what it
// checks happens at moments of game time: the level's two-second warm-up
// behind the loading screen alone is 30 frames at this step. Fifteen frames
// a second is still a faster pace than llvmpipe draws the level at, and the
// physics keeps its own fixed steps (four of 1/60 s a frame here, as many
// as it takes in one frame), so the level stands much as it does at finer
// steps and its pictures match the same goldens (at 0.05 s a run drew a
// third more frames). The menus' runs keep 0.02 s: their frames are cheap.
constexpr double kLevelFrameSeconds = 1.0 / 15.0;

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

// The number the renderer gave a screenshot file ("screen_NN X Y Z.png"):
// it counts up in the order the pictures were taken, and past 99 it has
// more digits, so the names alone do not sort in that order. Other files
// come last.
inline unsigned long ScreenshotFileNumber(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const std::string prefix = "screen_";
    if (name.rfind(prefix, 0) != 0)
        return std::numeric_limits<unsigned long>::max();
    return std::strtoul(name.c_str() + prefix.size(), nullptr, 10);
}

// name: tells the run's home folder (and kept copies) apart; commands: the
// command file's lines; the window closes autoQuitFrames after the main
// menu and a screenshot is taken at each of screenshotFrames (ascending,
// as CORV_SCREENSHOT_FRAMES takes them); more: environment variables added
// or replaced; separateErrors: as RunCorv's; inspectHome, when given, sees
// the home folder after the run, before it is removed. With CORV_KEEP_SCREENSHOTS
// naming a folder, the pictures are copied there for a person to look at,
// as NAME.png when there is one and as NAME-FRAME.png when there are more
// (also when the run wrote fewer or more than asked for).
inline SScreenshotsRun RunForScreenshots(const std::string& name, const std::string& commands, int autoQuitFrames,
                                         const std::vector<int>& screenshotFrames,
                                         const std::map<std::string, std::string>& more = {},
                                         bool separateErrors = false,
                                         const std::function<void(const std::filesystem::path&)>& inspectHome = {})
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-shot-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    std::string frames;
    for (int frame : screenshotFrames)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    std::map<std::string, std::string> environment = {{"SDL_VIDEODRIVER", "offscreen"},
                                                      {"CORV_REPORT", "1"},
                                                      {"CORV_FIXED_FRAME", "0.02"},
                                                      {"CORV_AUTO_QUIT_FRAMES", std::to_string(autoQuitFrames)},
                                                      {"CORV_SCREENSHOT_FRAMES", frames},
                                                      {"HOME", home.string()},
                                                      {"XDG_CONFIG_HOME", (home / ".config").string()}};
    for (const auto& [key, value] : more)
        environment[key] = value;
    SScreenshotsRun shots;
    shots.run = RunCorvCommands(environment, commands, build_paths::kCorvProgram, separateErrors);
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path());
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return ScreenshotFileNumber(a) < ScreenshotFileNumber(b);
    });
    shots.files = found.size();
    // Kept whether or not they are as many as asked for: a run that went
    // astray is looked into by its pictures.
    if (const char* keep = std::getenv("CORV_KEEP_SCREENSHOTS"))
        for (size_t i = 0; i < found.size(); ++i)
        {
            const int frame = i < screenshotFrames.size() ? screenshotFrames[i] : -1;
            const std::string kept =
                found.size() == 1 && screenshotFrames.size() == 1 ? name : name + "-" + std::to_string(frame);
            std::filesystem::copy_file(found[i], std::filesystem::path(keep) / (kept + ".png"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    if (found.empty())
        shots.reason = "no screenshot";
    else if (found.size() != screenshotFrames.size())
        shots.reason = std::to_string(found.size()) + " screenshots for " + std::to_string(screenshotFrames.size()) +
                       " frames";
    else
        for (size_t i = 0; i < found.size(); ++i)
        {
            SScreenshotPicture& picture = shots.pictures.emplace_back();
            if (!golden::ReadRgbaPng(found[i], picture.rgba, picture.width, picture.height, shots.reason))
            {
                shots.pictures.clear();
                break;
            }
        }
    if (inspectHome)
        inspectHome(home);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return shots;
}

// The one picture of a run that asked for one.
inline SScreenshotRun OnlyScreenshot(SScreenshotsRun&& shots)
{
    SScreenshotRun shot;
    shot.run = std::move(shots.run);
    shot.pictures = shots.files;
    if (!shots.pictures.empty())
        static_cast<SScreenshotPicture&>(shot) = std::move(shots.pictures.front());
    else if (!shots.reason.empty())
        shot.reason = shots.reason;
    return shot;
}

// RunForScreenshots with the one screenshot at screenshotFrame.
inline SScreenshotRun RunForScreenshot(const std::string& name, const std::string& commands, int autoQuitFrames,
                                       int screenshotFrame, const std::map<std::string, std::string>& more = {},
                                       bool separateErrors = false)
{
    return OnlyScreenshot(RunForScreenshots(name, commands, autoQuitFrames, {screenshotFrame}, more, separateErrors));
}

// RunForScreenshots of a run that loads a level, at kLevelFrameSeconds: the
// screenshots at screenshotFrames (LevelFrame), the window closed five
// frames after the last, once its picture is written.
inline SScreenshotsRun RunLevelForScreenshots(const std::string& name, const std::string& commands,
                                              const std::vector<int>& screenshotFrames,
                                              std::map<std::string, std::string> more = {},
                                              bool separateErrors = false)
{
    more.emplace("CORV_FIXED_FRAME", std::to_string(kLevelFrameSeconds));
    const int last = screenshotFrames.empty() ? 0 : screenshotFrames.back();
    return RunForScreenshots(name, commands, last + 5, screenshotFrames, more, separateErrors);
}

// RunLevelForScreenshots with the one screenshot at screenshotFrame.
inline SScreenshotRun RunLevelForScreenshot(const std::string& name, const std::string& commands,
                                            int screenshotFrame, std::map<std::string, std::string> more = {},
                                            bool separateErrors = false)
{
    return OnlyScreenshot(RunLevelForScreenshots(name, commands, {screenshotFrame}, std::move(more), separateErrors));
}

// The picture box-filtered down by factor (each output pixel the rounded
// mean of factor x factor input pixels); width and height receive its size.
inline std::vector<uint8_t> ShrinkPicture(const SScreenshotPicture& shot, uint32_t factor, uint32_t& width,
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
