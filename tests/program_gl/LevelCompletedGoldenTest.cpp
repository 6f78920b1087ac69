// The statistics page at the end of the sample level, drawn on llvmpipe
// with the clocks moved by a fixed step, after every row has counted up:
// against its reviewed golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Box-filters an RGBA picture down by a whole factor.
std::vector<uint8_t> Shrink(const SScreenshotRun& shot, uint32_t factor, uint32_t& width, uint32_t& height)
{
    width = shot.width / factor;
    height = shot.height / factor;
    std::vector<uint8_t> out(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < factor; ++dy)
                    for (uint32_t dx = 0; dx < factor; ++dx)
                        sum += shot.rgba[((size_t(y) * factor + dy) * shot.width + size_t(x) * factor + dx) * 4 + c];
                out[(size_t(y) * width + x) * 4 + c] = uint8_t((sum + factor * factor / 2) / (factor * factor));
            }
    return out;
}
} // namespace

TEST(LevelCompletedGolden, TheStatisticsPageAfterItsCountUp)
{
    constexpr int kFrame = 550;
    const SScreenshotRun shot =
        RunForScreenshot("level-completed", "map sample\nsqrun command_later 0.5 sqrun level_end\n", kFrame + 5, kFrame);
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    // Every row has its final value when the picture is taken.
    const std::string rows = shot.run.After("report: menus: statistics page 0: ");
    EXPECT_TRUE(rows.size() > 7 && rows.substr(rows.size() - 7) == "30 / 40") << shot.run.output;
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> small = Shrink(shot, 5, width, height);
    EXPECT_LE(width, 320u);
    EXPECT_LE(height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_level_completed", small, width, height, {6, 1200}));
}
