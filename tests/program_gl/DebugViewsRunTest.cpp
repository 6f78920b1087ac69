// The debug views in the running game on llvmpipe: `map sample` from the
// start camera with one view's console variable on, the screenshot the
// renderer writes read back, and the view's colour looked for. A run
// without any view gives the count of such pixels the level has anyway;
// each view must add many. No golden per view: the lines' exact pixels are
// the drawer's, tested with its own pictures.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"

#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The sample level with the command lines after `map sample`, its
// screenshot at frame shotFrame (1.1 s of game time after the main menu
// unless told).
SScreenshotRun RunSample(const std::string& name, const std::string& lines, int shotFrame = LevelFrame(1.1))
{
    SScreenshotRun shot =
        RunLevelForScreenshot("debug-view-" + name, "map sample\n" + lines, shotFrame, {{"CORV_SCRIPT_STDERR", "1"}});
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    return shot;
}

using ColourTest = bool (*)(int r, int g, int b);

// Pixels the test accepts as the view's colour.
uint32_t CountColour(const SScreenshotRun& picture, ColourTest test)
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
    // The sectors' boxes as beams: the hall's, seen from the yard, in cyan
    // across the sky.
    {"level_sectors", "d_draw_sectors 1\n", ", level sectors ",
     [](int r, int g, int b) { return g > 230 && b > 220 && r < 130; }, 300},
    // The flyer zones' outlines, magenta beams over the walls.
    {"level_zones", "d_draw_zones 1\n", ", zone shapes ",
     [](int r, int g, int b) { return r > 170 && b > 170 && g < 110; }, 1000},
    // The sector graph on its board up and right of the view's centre: the
    // dark backdrop (blended over the sky) around its blocks.
    {"level_graphs", "d_draw_graphs 1\n", ", graph items ",
     [](int r, int g, int b) { return r < 70 && g < 85 && b < 110 && b > r + 15; }, 20000},
};
} // namespace

TEST(DebugViewsRun, EachViewDrawsItsColourIntoThePicture)
{
    // The runs are independent: they go side by side, so the test takes
    // about as long as its slowest run. The plain run comes first.
    std::vector<std::function<SScreenshotRun()>> runs = {[] { return RunSample("plain", ""); }};
    for (const SViewRun& view : kViews)
        runs.push_back([&view] { return RunSample(view.name, view.lines); });
    std::vector<SScreenshotRun> pictures = RunSideBySide(runs);
    const SScreenshotRun plain = std::move(pictures.front());
    pictures.erase(pictures.begin());
    ASSERT_TRUE(plain.HasPicture()) << plain.run.output;
    for (size_t i = 0; i < std::size(kViews); ++i)
    {
        const SViewRun& view = kViews[i];
        const SScreenshotRun& picture = pictures[i];
        const std::string& output = picture.run.output;
        ASSERT_EQ(picture.width, plain.width) << view.name << output;
        // The view ran in every frame it was on.
        const std::string drawn = picture.run.After(view.reportPrefix);
        ASSERT_FALSE(drawn.empty()) << view.name << output;
        EXPECT_GT(std::stoull(drawn), 0u) << view.name << output;
        const uint32_t before = CountColour(plain, view.colour);
        const uint32_t after = CountColour(picture, view.colour);
        EXPECT_GT(after, before + view.added) << view.name << ": " << before << " pixels of the colour without it";
    }
}

// The physics trigger over the basin, ahead on the right: a see-through
// orange box with orange edges. On its own, with a plain run of its own
// beside it, so each test stays within the run time one test may take.
TEST(DebugViewsRun, ThePhysicsTriggersAreDrawnAsSolidBoxes)
{
    const ColourTest orange = [](int r, int g, int b) { return r > 120 && r > g + 30 && g > b + 20; };
    const std::vector<SScreenshotRun> runs =
        RunSideBySide({[] { return RunSample("plain_triggers", ""); },
                       [] { return RunSample("physics_triggers", "d_draw_physics_triggers 1\n"); }});
    const SScreenshotRun& plain = runs[0];
    const SScreenshotRun& picture = runs[1];
    ASSERT_TRUE(plain.HasPicture()) << plain.run.output;
    ASSERT_TRUE(picture.HasPicture()) << picture.run.output;
    const std::string drawn = picture.run.After(", physics trigger boxes ");
    ASSERT_FALSE(drawn.empty()) << picture.run.output;
    EXPECT_GT(std::stoull(drawn), 0u) << picture.run.output;
    EXPECT_GT(CountColour(picture, orange), CountColour(plain, orange) + 2000);
}

// The level's navigation, once the lift has parked and given the level its
// own back: the graph's links as blue beams over the floor (at dusk, no blue
// sky). On its own, for the later frame it needs.
TEST(DebugViewsRun, TheNavigationIsDrawnWithSolidShapes)
{
    const ColourTest blue = [](int r, int g, int b) { return b > 200 && r < 80 && g < 140; };
    // The lift parks about four seconds of game time after the main menu.
    constexpr int kFrame = LevelFrame(4.6);
    const std::vector<SScreenshotRun> runs =
        RunSideBySide({[] { return RunSample("plain_navigation", "", kFrame); },
                       [] { return RunSample("navigation", "d_draw_navmesh 1\n", kFrame); }});
    const SScreenshotRun& plain = runs[0];
    const SScreenshotRun& picture = runs[1];
    ASSERT_TRUE(plain.HasPicture()) << plain.run.output;
    ASSERT_TRUE(picture.HasPicture()) << picture.run.output;
    const std::string drawn = picture.run.After(", navigation parts ");
    ASSERT_FALSE(drawn.empty()) << picture.run.output;
    EXPECT_GT(std::stoull(drawn), 0u) << picture.run.output;
    EXPECT_GT(CountColour(picture, blue), CountColour(plain, blue) + 2000);
}
