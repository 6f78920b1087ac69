// The debug views in the running game on llvmpipe: `map sample` from the
// start camera with one view's console variable on, the screenshot the
// renderer writes read back, and the view's colour looked for. A run
// without any view gives the count of such pixels the level has anyway;
// each view must add many. No golden per view: the lines' exact pixels are
// the drawer's, tested with its own pictures.
#include <gtest/gtest.h>

#include "program/CorvRun.h"
#include "support/GoldenImage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct SPicture
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

// The sample level with the command lines after `map sample`, its
// screenshot at frame 55 of 60 (0.02 s each).
SPicture RunSample(const std::string& name, const std::string& lines, std::string& output)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-debug-view-" + name + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::filesystem::path commands = home / "views.cfg";
    std::ofstream(commands) << "map sample\n" << lines;
    const SCorvRun run = RunCorv({{"SDL_VIDEODRIVER", "offscreen"},
                                  {"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "60"},
                                  {"CORV_SCREENSHOT_FRAMES", "55"},
                                  {"HOME", home.string()},
                                  {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                 "-autoexec:" + commands.string());
    output = run.output;
    SPicture picture;
    std::string reason;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
        {
            if (const char* keep = std::getenv("CORV_KEEP_SCREENSHOTS"))
                std::filesystem::copy_file(entry.path(), std::filesystem::path(keep) / (name + ".png"),
                                           std::filesystem::copy_options::overwrite_existing);
            golden::ReadRgbaPng(entry.path(), picture.rgba, picture.width, picture.height, reason);
        }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    EXPECT_EQ(run.status, 0) << output;
    return picture;
}

// Pixels within tolerance of colour (0xRRGGBB) on every channel.
uint32_t CountColour(const SPicture& picture, uint32_t colour, int tolerance)
{
    const int want[3] = {int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF)};
    uint32_t count = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
    {
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near &= std::abs(int(picture.rgba[i + c]) - want[c]) <= tolerance;
        count += near ? 1 : 0;
    }
    return count;
}

struct SViewRun
{
    const char* name;
    // Console lines after the map; the character view's variable is one
    // the console keeps read-only, so a script sets it.
    const char* lines;
    // What the report counts the view drew (summed over the frames).
    const char* reportPrefix;
    // The colour the view draws in, as it reaches the picture.
    uint32_t colour;
    int tolerance;
};

const SViewRun kViews[] = {
    {"zones", "r_triggers 1\n", "debug views: zones ", 0xFFFFFF, 8},
    {"sectors", "v_show_sector 2\n", ", sector boxes ", 0x7F7F7F, 8},
    {"foliage_cells", "r_foliage_show_boxes 1\n", ", foliage cells ", 0x0000FF, 8},
    {"characters", "sqrun set_later p_show_player_info 1 0\n", ", characters ", 0xFFFF00, 8},
};
} // namespace

TEST(DebugViewsRun, EachViewDrawsItsColourIntoThePicture)
{
    std::string output;
    const SPicture plain = RunSample("plain", "", output);
    ASSERT_FALSE(plain.rgba.empty()) << output;
    for (const SViewRun& view : kViews)
    {
        const SPicture picture = RunSample(view.name, view.lines, output);
        ASSERT_EQ(picture.width, plain.width) << view.name << output;
        // The view ran in every frame it was on.
        const std::string drawn = SCorvRun{0, output}.After(view.reportPrefix);
        ASSERT_FALSE(drawn.empty()) << view.name << output;
        EXPECT_GT(std::stoull(drawn), 0u) << view.name << output;
        const uint32_t before = CountColour(plain, view.colour, view.tolerance);
        const uint32_t after = CountColour(picture, view.colour, view.tolerance);
        EXPECT_GT(after, before + 200) << view.name << ": " << before << " pixels of the colour without it";
    }
}
