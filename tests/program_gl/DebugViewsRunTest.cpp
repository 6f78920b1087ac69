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

using ColourTest = bool (*)(int r, int g, int b);

// Pixels the test accepts as the view's colour.
uint32_t CountColour(const SPicture& picture, ColourTest test)
{
    uint32_t count = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        count += test(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]) ? 1 : 0;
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
    // The view's colour as it reaches the picture (blended where the view
    // is translucent), and how many more such pixels it must bring.
    ColourTest colour;
    uint32_t added;
};

const SViewRun kViews[] = {
    // The zone around the navigation goal: translucent blue walls.
    {"zones", "r_triggers 1\n", "debug views: zones ",
     [](int r, int g, int b) { return b > 150 && r < 100 && g < 100; }, 2000},
    // The sectors' boxes filled in their colours (the camera's yard green).
    {"sectors", "v_show_sector 2\n", ", sector boxes ", [](int r, int g, int b) { return g > r + 40 && g > b + 40; },
     20000},
    // The foliage storages' cells: opaque blue line boxes.
    {"foliage_cells", "r_foliage_show_boxes 1\n", ", foliage cells ",
     [](int r, int g, int b) { return b > 180 && r < 60 && g < 60; }, 500},
    // The characters' capsules in yellow (the creature and the flyer, small
    // in the distance).
    {"characters", "sqrun set_later p_show_player_info 1 0\n", ", characters ",
     [](int r, int g, int b) { return r > 150 && g > 150 && b < 80; }, 20},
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
        const uint32_t before = CountColour(plain, view.colour);
        const uint32_t after = CountColour(picture, view.colour);
        EXPECT_GT(after, before + view.added) << view.name << ": " << before << " pixels of the colour without it";
    }
}
