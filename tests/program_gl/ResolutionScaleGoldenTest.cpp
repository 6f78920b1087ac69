// The resolution scale shrinks or grows only the 3D scene's targets: the
// picture still fills the window, the scene stretched onto the back buffer
// and the menus, HUD and console laid out over the whole of it. Each run
// sets the scale and restarts the display (as the video options' Apply
// does), then its picture is compared with the golden of the same moment at
// the full scale.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::string ScaleCommands(int scale)
{
    return "r_resolution_scale " + std::to_string(scale) + "\nvid_restart\n";
}

// The report line of a 1024 x 768 window at a render size.
std::string SizesLine(uint32_t renderWidth, uint32_t renderHeight)
{
    return "report: render: output 1024x768, render " + std::to_string(renderWidth) + "x" +
           std::to_string(renderHeight) + ", full screen 0";
}
} // namespace

TEST(ResolutionScaleGolden, TheMainMenuFillsTheWindowAtEveryScale)
{
    struct SCase
    {
        int scale;
        uint32_t renderWidth, renderHeight;
    };
    // 1024 x 768 times the scale, truncated.
    const SCase cases[] = {{40, 409, 307}, {60, 614, 460}, {100, 1024, 768}, {200, 2048, 1536}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        const SScreenshotRun shot =
            RunForScreenshot("menu_scale_" + std::to_string(c.scale), ScaleCommands(c.scale), 160, 150);
        EXPECT_EQ(shot.run.status, 0) << shot.run.output;
        EXPECT_TRUE(shot.run.Has(SizesLine(c.renderWidth, c.renderHeight))) << shot.run.output;
        ASSERT_TRUE(shot.HasPicture()) << shot.reason;
        EXPECT_EQ(shot.width, 1024u);
        EXPECT_EQ(shot.height, 768u);
        // The page and the name prompt where they stand at the full scale,
        // not squeezed into a corner.
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
        EXPECT_TRUE(golden::MatchesGolden("program_main_menu_profile_prompt", small, width, height,
                                          golden::STolerance{6, 200}));
    }
}

TEST(ResolutionScaleGolden, TheSampleLevelFillsTheWindowAtSixty)
{
    // The start view of the sample level's own golden test, its scene drawn
    // at 614 x 460 and stretched. The coarser scene softens the tiles'
    // joints and the rain's streaks too much for the full scale's golden,
    // so the picture has its own; each quarter of it is the level (hardly
    // a black pixel), as none would be were the scene or the HUD drawn
    // into a corner.
    const SScreenshotRun shot = RunLevelForScreenshot("level_scale_60", ScaleCommands(60) + "map sample\n",
                                                      LevelFrame(2.6));
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(shot.run.Has(SizesLine(614, 460))) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    EXPECT_EQ(shot.width, 1024u);
    EXPECT_EQ(shot.height, 768u);
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    for (uint32_t quarter = 0; quarter < 4; ++quarter)
    {
        const uint32_t x0 = quarter % 2 * width / 2, y0 = quarter / 2 * height / 2;
        uint32_t black = 0;
        for (uint32_t y = y0; y < y0 + height / 2; ++y)
            for (uint32_t x = x0; x < x0 + width / 2; ++x)
            {
                const uint8_t* p = &small[(size_t(y) * width + x) * 4];
                black += p[0] < 8 && p[1] < 8 && p[2] < 8 ? 1 : 0;
            }
        EXPECT_LE(black, width * height / 80) << black << " black pixels in quarter " << quarter;
    }
    EXPECT_TRUE(golden::MatchesGolden("program_sample_start_scale_60", small, width, height, kSampleLevelTolerance));
}
