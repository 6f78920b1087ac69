// The loading screen at its end, as a player sees it once the sample level
// stands behind it: the level itself (the picture background goes when
// the level is about to be shown), the hint and the pulsing "Press any key
// to continue", against a reviewed golden at a fifth of the output size.
// The load runs on its thread and the screen waits for its key (the run's
// own automatic start is switched off); the screenshot's frames count from
// that wait, so the prompt's pulse is at the same phase on every machine.
// The hint, though, loops every eight seconds of screen time from the
// load's start, and a slow machine draws more frames of the load: the run
// draws at most 0.6 s of screen time a second on the clock (r_max_fps
// allows that many fixed frames), so a load of up to about ten seconds on
// the clock ends while the first hint stands.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t kLoadingShrink = 5;
constexpr int kLoadingFrame = LevelFrame(1.0);
} // namespace

TEST(LoadingScreenGolden, TheFinishedLoadWaitsForItsKeyWithThePrompt)
{
    const SScreenshotRun shot = RunLevelForScreenshot(
        "loading",
        "d_auto_start_level 0\ns_disable_loading_thread 0\nr_max_fps " + std::to_string(LevelFrame(0.6)) + "\nmap sample\n",
        kLoadingFrame);
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    // The load passed its states up to the key's wait.
    EXPECT_TRUE(shot.run.Has("report: menus: loading states passed 1-7: 1 1 1 0 1 1 1")) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, kLoadingShrink, width, height);
    EXPECT_LE(width, 320u);
    EXPECT_LE(height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_loading_press_any_key", small, width, height, kSampleLevelTolerance));
}
