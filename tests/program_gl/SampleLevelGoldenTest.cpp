// The sample level as a player sees it: `map sample` through the player's
// eyes, drawn through the whole frame on llvmpipe with the clocks moved by a
// fixed step, the screenshot the renderer writes, against reviewed goldens
// at a fifth of the output size: the start view, the same view after the
// level's switch to dusk, the first-person weapon and the foliage's lawn. Each also checks
// plain facts of its picture that survive small driver differences (the
// start view: the sun's shadows on the floor).
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/BuildPaths.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
struct SPicture
{
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;

    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgba[(size_t(y) * width + x) * 4]; }
    float Brightness(uint32_t x, uint32_t y) const
    {
        const uint8_t* p = At(x, y);
        return (0.299f * float(p[0]) + 0.587f * float(p[1]) + 0.114f * float(p[2])) / 255.0f;
    }
};

// The picture box-filtered down by a whole factor.
SPicture Shrink(const SScreenshotPicture& shot, uint32_t factor)
{
    SPicture out;
    out.rgba = ShrinkPicture(shot, factor, out.width, out.height);
    return out;
}

// The level's views at the screenshot frames (ascending), each as a
// picture of at most 320 x 180, in the order taken; commands run before the
// map is loaded, afterMap once it is (console lines).
std::vector<SPicture> ShootAt(const std::string& name, const std::string& commands, const std::vector<int>& frames,
                              const std::map<std::string, std::string>& more = {}, const std::string& afterMap = "")
{
    const SScreenshotsRun shots = RunLevelForScreenshots(name, commands + "map sample\n" + afterMap, frames, more);
    EXPECT_EQ(shots.run.status, 0) << shots.run.output;
    EXPECT_TRUE(shots.run.Has("report: render: back-end opengl")) << shots.run.output;
    EXPECT_EQ(shots.files, frames.size()) << shots.run.output;
    EXPECT_EQ(shots.pictures.size(), frames.size()) << shots.reason;
    std::vector<SPicture> pictures;
    for (const SScreenshotPicture& shot : shots.pictures)
    {
        SPicture& small = pictures.emplace_back(Shrink(shot, 5));
        EXPECT_LE(small.width, 320u);
        EXPECT_LE(small.height, 180u);
    }
    return pictures;
}

// The level's view at the screenshot frame, as ShootAt gives it.
SPicture Shoot(const std::string& name, const std::string& commands, int frame,
               const std::map<std::string, std::string>& more = {}, const std::string& afterMap = "")
{
    std::vector<SPicture> pictures = ShootAt(name, commands, {frame}, more, afterMap);
    return pictures.empty() ? SPicture{} : std::move(pictures.front());
}

// The reviewed start view (the golden the first test matches), read back.
SPicture ReviewedStartView()
{
    SPicture day;
    std::string reason;
    EXPECT_TRUE(golden::ReadRgbaPng(std::filesystem::path(build_paths::kGoldenFolder) / "program_sample_start.png",
                                    day.rgba, day.width, day.height, reason))
        << reason;
    return day;
}

// Mean brightness of the rectangle [x0, x1) x [y0, y1) of a picture.
float MeanBrightness(const SPicture& picture, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1)
{
    double sum = 0.0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x)
            sum += picture.Brightness(x, y);
    return float(sum / double((x1 - x0) * (y1 - y0)));
}

// Two strips of floor across the start view (in the 204 x 153 picture):
// one in the shadow the sun throws from the wall in the middle of the view
// to its right, the other nearer the player in the open sun. Both hold
// whole tiles and their joints.
struct SFloorStrips
{
    float shadowed;
    float lit;
};
SFloorStrips FloorStrips(const SPicture& picture)
{
    return {MeanBrightness(picture, 70, 88, 100, 92), MeanBrightness(picture, 70, 100, 100, 110)};
}

float MeanBrightness(const SPicture& picture)
{
    return MeanBrightness(picture, 0, 0, picture.width, picture.height);
}

// The start view once the dropped crates rest, before the dusk switch
// (three seconds in), and well after it.
constexpr int kDayFrame = LevelFrame(2.6);
constexpr int kDuskFrame = LevelFrame(4.6);
} // namespace

TEST(SampleLevelGolden, TheStartViewHasSkyFloorAndCreatureAndDuskDarkensIt)
{
    // One run for both pictures (a load and its warm-up cost as much as
    // the frames between them): the start view, then the same view after
    // the level's switch to dusk.
    const std::vector<SPicture> pictures = ShootAt("start", "", {kDayFrame, kDuskFrame});
    ASSERT_EQ(pictures.size(), 2u);
    const SPicture& day = pictures[0];
    const SPicture& dusk = pictures[1];
    // The sky closes the view: hardly a pixel is black.
    uint32_t black = 0;
    for (uint32_t y = 0; y < day.height; ++y)
        for (uint32_t x = 0; x < day.width; ++x)
            black += day.Brightness(x, y) < 0.02f ? 1 : 0;
    EXPECT_LE(black, day.width * day.height / 20) << black << " black pixels";
    // The wall's shadow falls across the floor: that strip is clearly
    // darker than the sunlit floor nearer the player.
    const SFloorStrips floor = FloorStrips(day);
    EXPECT_LT(floor.shadowed, floor.lit * 0.7f) << "shadowed " << floor.shadowed << ", lit " << floor.lit;
    EXPECT_TRUE(golden::MatchesGolden("program_sample_start", day.rgba, day.width, day.height, kSampleLevelTolerance));

    EXPECT_LT(MeanBrightness(dusk), MeanBrightness(day) - 0.08f)
        << "day " << MeanBrightness(day) << ", dusk " << MeanBrightness(dusk);
    EXPECT_TRUE(golden::MatchesGolden("program_sample_dusk", dusk.rgba, dusk.width, dusk.height,
                                      kSampleLevelTolerance));
}

// Without culling ("r_vis" 1) the world draws every attached entity itself,
// into the frame's own list: the start view is the same picture.
TEST(SampleLevelGolden, WithoutCullingTheStartViewIsTheSame)
{
    const SPicture day = Shoot("start-unculled", "r_vis 1\n", kDayFrame);
    EXPECT_TRUE(golden::MatchesGolden("program_sample_start", day.rgba, day.width, day.height, kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheSunLightsTheFloorWhereTheShadowFalls)
{
    // The start view with the sun's pass switched off (the console keeps
    // the variable out of command files, so a script sets it): the sunlit
    // strip loses most of its light and no longer stands out from the
    // shadowed one, so the difference in the start view is the sun's. The
    // view with the sun is the reviewed one, which the first test shoots.
    const SPicture day = ReviewedStartView();
    ASSERT_FALSE(day.rgba.empty());
    const SPicture dark =
        Shoot("start-no-sun", "", kDayFrame, {}, "sqrun set_later r_draw_lights_directional 0 0\n");
    ASSERT_FALSE(dark.rgba.empty());
    const SFloorStrips sun = FloorStrips(day), none = FloorStrips(dark);
    EXPECT_LT(none.lit, sun.lit * 0.6f) << "lit strip with the sun " << sun.lit << ", without " << none.lit;
    EXPECT_GT(none.shadowed, none.lit * 0.8f) << "without the sun: shadowed " << none.shadowed << ", lit " << none.lit;
}

TEST(SampleLevelGolden, TheWeaponIsInTheLowerRight)
{
    // Looking a little down at the floor ahead, just after a shot. The look
    // is played at the fifth frame whatever the step: the player takes no
    // input in the first frames after the level stands, so that moment is a
    // count of frames, not of game time.
    const std::string input = "5 mouse 0 150; " + std::to_string(LevelFrame(0.8)) + " key mouse_left down; " +
                              std::to_string(LevelFrame(0.84)) + " key mouse_left up";
    const SPicture picture = Shoot("weapon", "", kDayFrame, {{"CORV_PLAY_INPUT", input}});
    ASSERT_FALSE(picture.rgba.empty());
    // Below the horizon the weapon's gunmetal grey (neither the warm floor
    // nor the arms' olive sleeves) lies in the right half: the lower right
    // quarter. (Above it the far walls are grey too.)
    uint32_t weapon = 0, lowerRight = 0;
    for (uint32_t y = picture.height / 2; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const int r = picture.At(x, y)[0], g = picture.At(x, y)[1], b = picture.At(x, y)[2];
            if (r < 25 || r > 170 || std::abs(g - r) > 12 || b < r - 2 || b - r > 20)
                continue;
            ++weapon;
            lowerRight += x >= picture.width / 2 ? 1 : 0;
        }
    EXPECT_GT(weapon, picture.width * picture.height / 50) << weapon << " pixels of the weapon's grey";
    EXPECT_GE(lowerRight * 10, weapon * 9) << lowerRight << " of " << weapon << " in the lower right";
    EXPECT_TRUE(golden::MatchesGolden("program_sample_weapon", picture.rgba, picture.width, picture.height,
                                      kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheRagdollAndTheCreatureAreLitAndColoured)
{
    // A probe holds the camera over the floor south of them, before dusk,
    // once the ragdoll has come to rest and before its head is cut three
    // seconds of physics time in (the cut leaves the neck's stump pale), of
    // which the level's warm-up behind the loading screen took two.
    const SPicture picture = Shoot("ragdoll", "sqrun camera_probe 9.5 8.5 1.6 5 20\n", LevelFrame(0.8));
    ASSERT_FALSE(picture.rgba.empty());
    // The ragdoll's dull red and the creature's sandy brown, lit: neither
    // black nor the level's greys.
    uint32_t red = 0, sandy = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const int r = picture.At(x, y)[0], g = picture.At(x, y)[1], b = picture.At(x, y)[2];
            red += r > 90 && r > 2 * g && r > 2 * b ? 1 : 0;
            sandy += r > 90 && g * 10 > r * 6 && g * 10 < r * 9 && r - b > 50 ? 1 : 0;
        }
    EXPECT_GT(red, 20u) << "ragdoll pixels";
    EXPECT_GT(sandy, 20u) << "creature pixels";
}

TEST(SampleLevelGolden, TheLawnStandsOnThePatchWestOfTheRamp)
{
    // A probe holds the camera at the patch's south end, looking north and
    // a little down over it: grass blades and tufts in the material's
    // green, fading out by dissolving towards their range.
    const SPicture picture = Shoot("lawn", "sqrun camera_probe -14 -19 1.6 0 25\n", kDayFrame);
    ASSERT_FALSE(picture.rgba.empty());
    // The plants' unlit green (0.3, 0.55, 0.25): green well above red and
    // blue, which neither the floor, the walls nor the sky have.
    uint32_t green = 0, lowerHalf = 0;
    for (uint32_t y = 0; y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            const int r = picture.At(x, y)[0], g = picture.At(x, y)[1], b = picture.At(x, y)[2];
            if (g > r + 40 && g > b + 40)
            {
                ++green;
                lowerHalf += y >= picture.height / 2 ? 1 : 0;
            }
        }
    EXPECT_GT(green, picture.width * picture.height / 10) << green << " pixels of the plants' green";
    EXPECT_GT(lowerHalf, green / 3) << "the near plants stand in the lower half";
    EXPECT_TRUE(golden::MatchesGolden("program_sample_lawn", picture.rgba, picture.width, picture.height,
                                      kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheTweakablesWindowStandsOverTheStartView)
{
    // "sqrun tweak_probe" leaves three rows (a float, a bounded float with
    // its slider, a vector) in the window it opens over the level.
    const SPicture picture = Shoot("tweakables", "", kDayFrame, {}, "sqrun tweak_probe\n");
    ASSERT_FALSE(picture.rgba.empty());
    EXPECT_TRUE(golden::MatchesGolden("program_tweakables_window", picture.rgba, picture.width, picture.height,
                                      kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheMirrorShowsTheYardBehindTheCamera)
{
    // A probe holds the camera three metres before the mirror on the east
    // wall, looking square at it, before dusk.
    const SPicture picture = Shoot("mirror", "sqrun camera_probe 16.5 8.5 1.6 90 0\n", kDayFrame);
    ASSERT_FALSE(picture.rgba.empty());
    // The glass (about x 62 to 142, y 41 to 121 of the 204 x 153 picture)
    // shows the yard behind the camera: the sky's blue over its horizon
    // and the tiled floor under it, where the glass alone is an even grey.
    auto count = [&](uint32_t y0, uint32_t y1, auto&& test) {
        uint32_t n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 66; x < 138; ++x)
                n += test(picture.At(x, y)[0], picture.At(x, y)[1], picture.At(x, y)[2]) ? 1 : 0;
        return n;
    };
    auto sky = [](int r, int g, int b) { return b > r + 40 && b > g + 10; };
    auto floor = [](int r, int g, int b) { return r > 90 && r >= b && std::abs(r - g) < 30 && b > 60; };
    const uint32_t area = 72 * 25;
    EXPECT_GT(count(45, 70, sky), area * 9 / 10) << "sky pixels above the reflected horizon";
    EXPECT_GT(count(92, 117, floor), area * 9 / 10) << "floor pixels below it";
    EXPECT_LT(count(92, 117, sky), area / 20) << "sky pixels below the reflected horizon";
    EXPECT_TRUE(golden::MatchesGolden("program_sample_mirror", picture.rgba, picture.width, picture.height,
                                      kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheProfilesPageOnAFreshHome)
{
    // No profile yet: an empty list, "Use this profile" and "Delete
    // profile" disabled, "New profile" and "Back" enabled.
    const SScreenshotRun shot = RunForScreenshot("profiles", "sqrun menu_probe profile_change\n", 160, 150);
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(shot.run.Has("report: menus: open page: profile_change")) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    const SPicture small = Shrink(shot, 5);
    EXPECT_LE(small.width, 320u);
    EXPECT_LE(small.height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_profiles_page", small.rgba, small.width, small.height,
                                      kSampleLevelTolerance));
}

TEST(SampleLevelGolden, TheMachinesAndTheFlyerAreDrawnInTheirColours)
{
    // A probe holds the camera a few metres south of each, looking north at
    // it: the two machines are the sample prop, drawn with its mesh in the
    // prop's dark green in the middle of the view (the lawn's brighter green
    // stays to the left of the camera rig), and the flyer, idling over the
    // south-west quarter, a slate-blue shape against the bright sky above
    // the south wall.
    struct SView
    {
        const char* name;
        const char* probe;
        // The part of the picture it stands in (fractions of the size).
        float left, top, right, bottom;
        bool flyer;
    };
    const SView views[] = {
        {"machine", "sqrun camera_probe 15.5 8.5 1.4 0 12\n", 0.42f, 0.5f, 0.54f, 0.66f, false},
        {"camera-rig", "sqrun camera_probe -8 -7.5 1.4 0 12\n", 0.46f, 0.5f, 0.54f, 0.68f, false},
        {"flyer", "sqrun camera_probe -10 -24 2 0 -12\n", 0.3f, 0.3f, 0.6f, 0.46f, true},
    };
    for (const SView& view : views)
    {
        SCOPED_TRACE(view.name);
        const SPicture picture = Shoot(view.name, view.probe, kDayFrame);
        ASSERT_FALSE(picture.rgba.empty());
        uint32_t pixels = 0;
        for (uint32_t y = uint32_t(view.top * float(picture.height)); y < uint32_t(view.bottom * float(picture.height)); ++y)
            for (uint32_t x = uint32_t(view.left * float(picture.width)); x < uint32_t(view.right * float(picture.width));
                 ++x)
            {
                const int r = picture.At(x, y)[0], g = picture.At(x, y)[1], b = picture.At(x, y)[2];
                pixels += view.flyer ? (b > r + 20 && r + g + b < 300) : (g > r + 25 && g > b + 15 && g < 150);
            }
        EXPECT_GT(pixels, view.flyer ? 4u : 30u);
    }
}
