// The sample level's crosshair in the middle of the screen, following the
// crosshair settings as the player changes them and gone under a menu: one
// run of the level, its picture at three moments.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"

#include <cstdint>
#include <string>

namespace
{
struct SCounts
{
    uint32_t green = 0;
    uint32_t red = 0;
};

// Strongly green and strongly red pixels within 30 pixels of the middle of
// the picture (the crosshair at full scale is 38 pixels across at 768
// lines; nothing of the level near the middle of the start view is either).
SCounts MiddleColours(const SScreenshotPicture& picture)
{
    SCounts counts;
    const uint32_t cx = picture.width / 2, cy = picture.height / 2;
    for (uint32_t y = cy - 30; y < cy + 30; ++y)
        for (uint32_t x = cx - 30; x < cx + 30; ++x)
        {
            const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
            counts.green += p[1] > 150 && p[0] < 100 && p[2] < 100 ? 1 : 0;
            counts.red += p[0] > 150 && p[1] < 100 && p[2] < 100 ? 1 : 0;
        }
    return counts;
}
} // namespace

TEST(CrosshairRun, TheCrosshairFollowsItsSettingsAndHidesUnderAMenu)
{
    // Green, full scale, no outline from the start; 1.2 s of game time in,
    // red at half alpha and half scale with its outline; at 3 s the pause
    // menu opens. The level's clock starts about a second after the
    // frames are counted from, so each picture is taken well after its
    // moment.
    const std::string commands = "s_hud_crosshair_custom_color 0xFF00FF00\n"
                                 "s_hud_crosshair_custom_scale 1\n"
                                 "s_hud_crosshair_custom_outline 0\n"
                                 "map sample\n"
                                 "sqrun set_later s_hud_crosshair_custom_color 0xFFFF0000 1.2\n"
                                 "sqrun set_later s_hud_crosshair_custom_alpha 0.5 1.2\n"
                                 "sqrun set_later s_hud_crosshair_custom_scale 0.5 1.2\n"
                                 "sqrun set_later s_hud_crosshair_custom_outline 1 1.2\n"
                                 "sqrun command_later 3.0 menu\n";
    const SScreenshotsRun shots = RunLevelForScreenshots("crosshair", commands, {14, 40, 64});
    EXPECT_EQ(shots.run.status, 0) << shots.run.output;
    ASSERT_EQ(shots.pictures.size(), 3u) << shots.reason;
    EXPECT_TRUE(shots.run.Has("report: menus: open page: ingame")) << shots.run.output;
    EXPECT_TRUE(shots.run.Has("report: level: crosshair: under a menu, colour FF0000, alpha 0.50, scale 0.50, outline 1"))
        << shots.run.output;

    const SCounts first = MiddleColours(shots.pictures[0]);
    EXPECT_GT(first.green, 300u) << "the green ring and dot";
    EXPECT_EQ(first.red, 0u);
    // Half the scale is a quarter of the area; half the alpha keeps the
    // red strong over the grey wall behind it.
    const SCounts second = MiddleColours(shots.pictures[1]);
    EXPECT_EQ(second.green, 0u) << "the colour changed";
    EXPECT_GT(second.red, first.green / 10) << "the red ring and dot";
    EXPECT_LT(second.red, first.green / 2) << "at half the scale";
    const SCounts menu = MiddleColours(shots.pictures[2]);
    EXPECT_EQ(menu.green + menu.red, 0u) << "no crosshair under the pause menu";
}
