// The debug views in the running game on llvmpipe: `map sample` from the
// start camera, a picture without any view, then each view's console
// variable switched on for a picture of its own and off again, all in one
// run (a load and its warm-up cost more than all the pictures), the
// screenshots the renderer wrote read back and each view's colour looked
// for. The picture without any view gives the count of such pixels the
// level has anyway; each view must add many. No golden per view: the
// lines' exact pixels are the drawer's, tested with its own pictures.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"

#include <iterator>
#include <string>
#include <vector>

namespace
{
// The variables are switched by the sample's set_later script, on the
// game clock that starts when the lines after `map sample` run; the
// screenshot frames count from the main menu. A switch at t seconds first
// shows in the picture of frame LevelFrame(t) + 11 (measured for switches
// from 0.6 to 4.2 s; where the game clock's steps, summed in floats, land
// beside t may move it by a frame). A view's picture is taken at
// LevelFrame(t) + kShowsAfter, while the view is still on for
// kViewSeconds, so the schedule holds for offsets from kEarliestShow (10)
// to kShowsAfter (14) frames.
constexpr int kShowsAfter = 14;
constexpr double kViewSeconds = 0.3;
constexpr int kEarliestShow = kShowsAfter - LevelFrame(kViewSeconds) + 1;

// The frame of the picture of a view switched on at seconds.
constexpr int ViewFrame(double seconds)
{
    return LevelFrame(seconds) + kShowsAfter;
}

// The lines that switch variable to value at seconds and off (0) again
// after kViewSeconds.
std::string SwitchFor(const std::string& variable, const std::string& value, double seconds)
{
    return "sqrun set_later " + variable + " " + value + " " + std::to_string(seconds) + "\n" + "sqrun set_later " +
           variable + " 0 " + std::to_string(seconds + kViewSeconds) + "\n";
}

// The sample level with the command lines after `map sample`, its
// screenshots at frames. The views are timed on the assumption that each
// picture is taken at its frame, not later for textures still streaming
// in: the report says so.
SScreenshotsRun RunSample(const std::string& name, const std::string& lines, const std::vector<int>& frames)
{
    // The pictures are drawn once, not from 16 samples: the views' colours
    // are looked for, no golden compared, and each supersampled picture
    // cost sixteen frames' drawing (most of the run).
    SScreenshotsRun shots = RunLevelForScreenshots("debug-view-" + name, "map sample\n" + lines, frames,
                                                   {{"CORV_SCRIPT_STDERR", "1"}, {"CORV_SCREENSHOT_ONE_SAMPLE", "1"}});
    EXPECT_EQ(shots.run.status, 0) << shots.run.output;
    std::string asked;
    for (int frame : frames)
        asked += (asked.empty() ? "" : " ") + std::to_string(frame);
    EXPECT_EQ(shots.run.After("report: render: screenshot requests at frames: "), asked) << shots.run.output;
    EXPECT_EQ(shots.pictures.size(), frames.size()) << shots.reason << "\n" << shots.run.output;
    return shots;
}

using ColourTest = bool (*)(int r, int g, int b);

// Pixels the test accepts as the view's colour.
uint32_t CountColour(const SScreenshotPicture& picture, ColourTest test)
{
    uint32_t count = 0;
    for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        count += test(picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]) ? 1 : 0;
    return count;
}

// The report counts what the view drew, summed over the frames: more than
// nothing.
void ExpectDrawn(const SScreenshotsRun& shots, const char* reportPrefix, const char* name)
{
    const std::string drawn = shots.run.After(reportPrefix);
    ASSERT_FALSE(drawn.empty()) << name << shots.run.output;
    EXPECT_GT(std::stoull(drawn), 0u) << name << shots.run.output;
}

struct SViewRun
{
    const char* name;
    // The console variable and its value that show the view; the
    // character view's variable is one the console keeps read-only, which
    // the script sets all the same.
    const char* variable;
    const char* value;
    // What the report counts the view drew (summed over the frames).
    const char* reportPrefix;
    // The view's colour as it reaches the picture (blended where the view
    // is translucent), and how many more such pixels it must bring.
    ColourTest colour;
    uint32_t added;
};

const SViewRun kViews[] = {
    // The zone around the navigation goal: translucent blue walls.
    {"zones", "r_triggers", "1", "debug views: zones ",
     [](int r, int g, int b) { return b > 150 && r < 100 && g < 100; }, 2000},
    // The sectors' boxes filled in their colours (the camera's yard green).
    {"sectors", "v_show_sector", "2", ", sector boxes ", [](int r, int g, int b) { return g > r + 40 && g > b + 40; },
     20000},
    // The foliage storages' cells: opaque blue line boxes.
    {"foliage_cells", "r_foliage_show_boxes", "1", ", foliage cells ",
     [](int r, int g, int b) { return b > 180 && r < 60 && g < 60; }, 500},
    // The characters' capsules in yellow (the creature and the flyer, small
    // in the distance).
    {"characters", "p_show_player_info", "1", ", characters ",
     [](int r, int g, int b) { return r > 150 && g > 150 && b < 80; }, 20},
    // The sectors' boxes as beams: the hall's, seen from the yard, in cyan
    // across the sky.
    {"level_sectors", "d_draw_sectors", "1", ", level sectors ",
     [](int r, int g, int b) { return g > 230 && b > 220 && r < 130; }, 300},
    // The flyer zones' outlines, magenta beams over the walls.
    {"level_zones", "d_draw_zones", "1", ", zone shapes ",
     [](int r, int g, int b) { return r > 170 && b > 170 && g < 110; }, 1000},
    // The sector graph on its board up and right of the view's centre: the
    // dark backdrop (blended over the sky) around its blocks.
    {"level_graphs", "d_draw_graphs", "1", ", graph items ",
     [](int r, int g, int b) { return r < 70 && g < 85 && b < 110 && b > r + 15; }, 20000},
};

// The plain picture, and the first view's switch after it (shown from
// frame 20).
constexpr int kPlainFrame = LevelFrame(1.1);
constexpr double kFirstViewSeconds = 0.6;
static_assert(LevelFrame(kFirstViewSeconds) + kEarliestShow > kPlainFrame, "no view in the plain picture");
} // namespace

TEST(DebugViewsRun, EachViewDrawsItsColourIntoThePicture)
{
    // One view after the other, each on for kViewSeconds: the last picture
    // at frame 50, before the dusk (three seconds after the level's lines:
    // from frame 56), which darkens the sky into the graph view's colour
    // and out of the zones'. Until then the counts
    // without a view stay within a few hundred pixels of the plain
    // picture's, far less than any view's margin.
    std::string lines;
    std::vector<int> frames = {kPlainFrame};
    for (size_t i = 0; i < std::size(kViews); ++i)
    {
        const double seconds = kFirstViewSeconds + double(i) * kViewSeconds;
        lines += SwitchFor(kViews[i].variable, kViews[i].value, seconds);
        frames.push_back(ViewFrame(seconds));
    }
    const SScreenshotsRun shots = RunSample("views", lines, frames);
    ASSERT_EQ(shots.pictures.size(), frames.size());
    const SScreenshotPicture& plain = shots.pictures.front();
    for (size_t i = 0; i < std::size(kViews); ++i)
    {
        const SViewRun& view = kViews[i];
        const SScreenshotPicture& picture = shots.pictures[i + 1];
        ASSERT_EQ(picture.width, plain.width) << view.name;
        ExpectDrawn(shots, view.reportPrefix, view.name);
        const uint32_t before = CountColour(plain, view.colour);
        const uint32_t after = CountColour(picture, view.colour);
        EXPECT_GT(after, before + view.added) << view.name << ": " << before << " pixels of the colour without it";
    }
}

// The physics trigger over the basin, ahead on the right: a see-through
// orange box with orange edges, which covers some 50000 pixels more. On its
// own, for a run short enough for one test; the orange the level has anyway
// changes by about a thousand pixels from frame to frame.
TEST(DebugViewsRun, ThePhysicsTriggersAreDrawnAsSolidBoxes)
{
    const ColourTest orange = [](int r, int g, int b) { return r > 120 && r > g + 30 && g > b + 20; };
    const SScreenshotsRun shots =
        RunSample("physics_triggers", SwitchFor("d_draw_physics_triggers", "1", kFirstViewSeconds),
                  {kPlainFrame, ViewFrame(kFirstViewSeconds)});
    ASSERT_EQ(shots.pictures.size(), 2u);
    ExpectDrawn(shots, ", physics trigger boxes ", "physics triggers");
    EXPECT_GT(CountColour(shots.pictures[1], orange), CountColour(shots.pictures[0], orange) + 2000);
}

// The level's navigation, once the lift has parked and given the level its
// own back: the graph's links as blue beams over the floor (at dusk, no blue
// sky). On its own, for the later frames it needs.
TEST(DebugViewsRun, TheNavigationIsDrawnWithSolidShapes)
{
    const ColourTest blue = [](int r, int g, int b) { return b > 200 && r < 80 && g < 140; };
    // The lift parks about four seconds of game time after the main menu;
    // the view comes on after the plain picture of 4.6 s.
    constexpr int kFrame = LevelFrame(4.6);
    constexpr double kViewOn = 4.2;
    static_assert(LevelFrame(kViewOn) + kEarliestShow > kFrame, "no view in the plain picture");
    const SScreenshotsRun shots =
        RunSample("navigation", SwitchFor("d_draw_navmesh", "1", kViewOn), {kFrame, ViewFrame(kViewOn)});
    ASSERT_EQ(shots.pictures.size(), 2u);
    ExpectDrawn(shots, ", navigation parts ", "navigation");
    EXPECT_GT(CountColour(shots.pictures[1], blue), CountColour(shots.pictures[0], blue) + 2000);
}
