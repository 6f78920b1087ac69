// The start-up screen as a player first sees it: the 2D animation of the
// loading menu (background, logo, the pulsing "Press any key to start"),
// played and drawn by the Animatix player through OpenGL, against a
// reviewed golden at a fifth of the output size. The run is not told to
// pass the screen: it is closed once the picture is written.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kShrink = 5;
constexpr int kFrame = 150;
} // namespace

TEST(StartupScreenGolden, PressAnyKeyIsShownOverTheLoadingMenu)
{
    const SScreenshotRun shot =
        RunForScreenshot("startup", "", 0, kFrame, {{"CORV_QUIT_FRAMES", std::to_string(kFrame + 5)}});
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(shot.run.Has("report: animatix: plays started 1")) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    // Box-filtered down by kShrink.
    const uint32_t width = shot.width / kShrink, height = shot.height / kShrink;
    std::vector<uint8_t> small(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < kShrink; ++dy)
                    for (uint32_t dx = 0; dx < kShrink; ++dx)
                        sum += shot.rgba[((size_t(y) * kShrink + dy) * shot.width + size_t(x) * kShrink + dx) * 4 + c];
                small[(size_t(y) * width + x) * 4 + c] = uint8_t((sum + kShrink * kShrink / 2) / (kShrink * kShrink));
            }
    // The background's teal, not black: the tree was drawn.
    const uint8_t* middle = &small[(size_t(height / 2) * width + width / 2) * 4];
    EXPECT_GT(int(middle[1]) + int(middle[2]), 40) << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
    EXPECT_TRUE(golden::MatchesGolden("program_startup_press_any_key", small, width, height, golden::STolerance{6, 200}));
}
