// The graphics options page and the pad options page as the program draws
// them through OpenGL for a player with a profile, each opened from the
// page table over the main menu (the pad page's button stays disabled while
// no pad is connected) and compared with a reviewed golden at a fifth of
// the output size.
#include <gtest/gtest.h>

#include "program/ProfileFolder.h"
#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct SPageGolden
{
    const char* golden;
    const char* page;
};

const SPageGolden kPages[] = {
    {"program_options_video", "options/video"},
    {"program_options_pad", "options/controls/pad"},
};
} // namespace

TEST(OptionsPagesGolden, TheGraphicsAndPadPagesMatchTheirGoldens)
{
    for (const SPageGolden& page : kPages)
    {
        SCOPED_TRACE(page.page);
        // The run's home (as RunForScreenshot names it) holds the profile.
        const std::filesystem::path documents = std::filesystem::temp_directory_path() /
                                                ("corv-shot-" + std::string(page.golden) + "-" +
                                                 std::to_string(getpid())) /
                                                "Documents" / "Corvane";
        WriteText(documents / "profiles.cfg", "active_profile = mara\n");
        WriteText(documents / "profiles" / "mara" / "profile.bin", ProfileFile("{ qm_Name = \"mara\" }"));
        const SScreenshotRun shot =
            RunForScreenshot(page.golden, std::string("sqrun menu_page ") + page.page + "\n", 80, 70);
        ASSERT_EQ(shot.run.status, 0) << shot.run.output;
        EXPECT_EQ(shot.run.After("report: menus: open page: "), page.page) << shot.run.output;
        ASSERT_TRUE(shot.HasPicture()) << shot.reason;
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
        EXPECT_LE(width, 320u);
        EXPECT_LE(height, 180u);
        EXPECT_TRUE(golden::MatchesGolden(page.golden, small, width, height, golden::STolerance{6, 200}))
            << shot.run.output;
    }
}
