// The main menu as a player first sees it on a fresh home: the page with
// resume and load disabled and "No profile" in its caption, under the
// prompt for a profile name, drawn through OpenGL and compared with a
// reviewed golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <vector>

TEST(MainMenuGolden, AFreshHomeAsksForAProfileNameOverTheMainMenu)
{
    // The prompt opens half a second of real time after the page: the
    // picture is taken well after, whatever the machine's load.
    const SScreenshotRun shot = RunForScreenshot("main_menu", "", 160, 150);
    EXPECT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(shot.run.Has("report: menus: open page: main")) << shot.run.output;
    EXPECT_TRUE(shot.run.Has("report: menus: active profile: none")) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    EXPECT_TRUE(golden::MatchesGolden("program_main_menu_profile_prompt", small, width, height,
                                      golden::STolerance{6, 200}));
}
