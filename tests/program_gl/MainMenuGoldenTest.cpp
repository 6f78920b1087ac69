// The main menu as a player first sees it on a fresh home: the page with
// resume and load disabled and "No profile" in its caption, under the
// prompt for a profile name, drawn through OpenGL and compared with a
// reviewed golden at a fifth of the output size. The prompt's separator
// between its text and its buttons is a thin rule, not a bar.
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
    // Down a column right of the name box and of the buttons, inside the
    // prompt's rows (the middle third of the screen, within its frame):
    // only the separator lights it, in the skin's teal.
    uint32_t lit = 0;
    const uint32_t x = shot.width * 3 / 4;
    for (uint32_t y = shot.height / 3; y < shot.height * 2 / 3; ++y)
    {
        const uint8_t* p = &shot.rgba[(size_t(y) * shot.width + x) * 4];
        lit += p[1] > 50 && p[1] > p[0] + 25 ? 1 : 0;
    }
    EXPECT_GE(lit, 1u) << "no separator";
    EXPECT_LE(lit, 4u) << "the separator is a bar, not a rule";
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    EXPECT_TRUE(golden::MatchesGolden("program_main_menu_profile_prompt", small, width, height,
                                      golden::STolerance{6, 200}));
}
