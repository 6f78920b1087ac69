// A command file of mistakes, run by the game drawing on llvmpipe: every
// error or warning is one line on standard error, and a field of view of 0
// still shows the level (the variable keeps what it is given; the camera
// guards the angle it uses).
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Lines of standard error with piece, the report's lines (which repeat the
// console's) left out.
size_t CountLinesWith(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        count += line.rfind("report: ", 0) != 0 && line.find(piece) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST(ConsoleErrorsRun, EachMistakeIsOneLineAndAFieldOfViewOfZeroStillShowsTheLevel)
{
    // The missing level's load is a script error.
    const CScriptErrorsExpected scriptErrors;
    const SScreenshotRun shot = RunLevelForScreenshot(
        "console-errors", "no_such_command 1\nr_fov -5000\nmap nosuchlevel\nmap sample\nr_fov banana\n", LevelFrame(1.3),
        {}, true);
    const SCorvRun& run = shot.run;
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_NE(run.errors.find("report: render: back-end opengl"), std::string::npos) << run.errors;

    EXPECT_EQ(CountLinesWith(run.errors, "no_such_command"), 1u) << run.errors;
    EXPECT_EQ(CountLinesWith(run.errors, "Unknown function: no_such_command"), 1u) << run.errors;
    EXPECT_EQ(CountLinesWith(run.errors, "nosuchlevel"), 1u) << run.errors;
    EXPECT_EQ(CountLinesWith(run.errors, "r_fov: \"banana\" is not a number"), 1u) << run.errors;
    EXPECT_EQ(CountLinesWith(run.errors, "-5000"), 0u) << "a number out of the range is no mistake: " << run.errors;
    EXPECT_NE(run.errors.find("report: world: level data/levels/sample/sample: 4 areas, 4 loaded"), std::string::npos)
        << run.errors;

    // Resource names are engine paths: never the machine's folder.
    std::istringstream lines(run.errors);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("report: render: texture ", 0) == 0)
        {
            const size_t quote = line.find('"');
            ASSERT_NE(quote, std::string::npos) << line;
            EXPECT_NE(line[quote + 1], '\\') << line;
            EXPECT_NE(line[quote + 1], '/') << line;
        }

    // r_fov "banana" reads as 0: the camera takes the nearest angle it can
    // draw with (1 degree), so the picture shows a magnified patch of the
    // level, not black (a zero angle culled everything). The picture is
    // taken well after the level's first frames, 1.3 s of game time in: at
    // 0.7 s a loaded machine once gave a mostly dark picture (when the
    // frames of the load behind the loading screen still counted).
    ASSERT_EQ(shot.pictures, 1u) << run.errors;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    size_t lit = 0;
    uint32_t least = 255, most = 0;
    for (size_t i = 0; i + 3 < shot.rgba.size(); i += 4)
    {
        const uint32_t brightness = std::max({shot.rgba[i], shot.rgba[i + 1], shot.rgba[i + 2]});
        lit += brightness > 24 ? 1 : 0;
        least = std::min(least, brightness);
        most = std::max(most, brightness);
    }
    EXPECT_GT(lit, size_t(shot.width) * shot.height / 2) << "most of the picture is drawn";
    EXPECT_GT(most - least, 32u) << "the picture is not one flat colour";
}
