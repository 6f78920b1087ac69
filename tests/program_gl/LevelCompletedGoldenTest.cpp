// The statistics page at the end of the sample level, drawn on llvmpipe
// with the clocks moved by a fixed step, after every row has counted up:
// against its reviewed golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

TEST(LevelCompletedGolden, TheStatisticsPageAfterItsCountUp)
{
    // The page's count-up and its buttons follow the clock's real time,
    // which the fixed frame steps as it steps the game's. Its eleven
    // seconds are drawn at a tenth of a second a frame, twice the other
    // level runs' step, which halves the frames (llvmpipe draws the level
    // behind the page in every one). At that step the physics, at most four
    // steps of 1/60 s a frame, runs at two thirds of the game's pace: the
    // page does not depend on it, and the crates behind the page have long
    // come to rest when the picture is taken, so it matches the same golden.
    constexpr double kStep = 0.1;
    constexpr int kFrame = int(11.0 / kStep + 0.5);
    const SScreenshotRun shot =
        RunLevelForScreenshot("level-completed", "map sample\nsqrun command_later 0.5 sqrun level_end\n", kFrame,
                              {{"CORV_FIXED_FRAME", std::to_string(kStep)}});
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    // Every row has its final value when the picture is taken.
    const std::string rows = shot.run.After("report: menus: statistics page 0: ");
    EXPECT_TRUE(rows.size() > 8 && rows.substr(rows.size() - 8) == "10 / 100") << shot.run.output;
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    EXPECT_LE(width, 320u);
    EXPECT_LE(height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_level_completed", small, width, height, {6, 1200}));
}
