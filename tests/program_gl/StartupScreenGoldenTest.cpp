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
constexpr uint32_t kStartupShrink = 5;
constexpr int kStartupFrame = 150;
} // namespace

TEST(StartupScreenGolden, PressAnyKeyIsShownOverTheLoadingMenu)
{
    const SScreenshotRun shot =
        RunForScreenshot("startup", "", 0, kStartupFrame, {{"CORV_QUIT_FRAMES", std::to_string(kStartupFrame + 5)}});
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(shot.run.Has("report: animatix: plays started 1")) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    // Box-filtered down by kStartupShrink.
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, kStartupShrink, width, height);
    // The background's teal, not black: the tree was drawn.
    const uint8_t* middle = &small[(size_t(height / 2) * width + width / 2) * 4];
    EXPECT_GT(int(middle[1]) + int(middle[2]), 40) << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
    EXPECT_TRUE(golden::MatchesGolden("program_startup_press_any_key", small, width, height, golden::STolerance{6, 200}));
}
