// A command file of mistakes, run by the game drawing on llvmpipe: every
// error or warning is one line on standard error, and a field of view of 0
// still draws (the variable keeps what it is given; the projection guards
// its own use).
#include <gtest/gtest.h>

#include "program/CorvRun.h"
#include "support/GoldenImage.h"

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

TEST(ConsoleErrorsRun, EachMistakeIsOneLineAndAFieldOfViewOfZeroStillDraws)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-console-errors-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const SCorvRun run = RunCorvCommands({{"SDL_VIDEODRIVER", "offscreen"},
                                          {"CORV_REPORT", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "40"},
                                          {"CORV_SCREENSHOT_FRAMES", "35"},
                                          {"HOME", home.string()},
                                          {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                         "no_such_command 1\nr_fov -5000\nmap nosuchlevel\nmap sample\nr_fov banana\n",
                                         CORV_PROGRAM, true);
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string reason = "no screenshot";
    const bool read = pictures.size() == 1 && golden::ReadRgbaPng(pictures[0], rgba, width, height, reason);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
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

    // r_fov "banana" is 0: the projection takes the nearest angle it can
    // draw with (1 degree); the picture is taken, but at that angle the start
    // camera sees one flat patch, so whether it shows the level is still
    // open.
    ASSERT_EQ(pictures.size(), 1u) << run.errors;
    ASSERT_TRUE(read) << reason;
}
