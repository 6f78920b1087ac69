// The artbook over the main menu of a profile without points, drawn on
// llvmpipe with the clocks moved by a fixed step: the first of the two
// sample pictures listed for it, faded in over the whole screen, with the
// counter box bottom left and the back, previous and next buttons bottom
// right, against a reviewed golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program/ProfileFolder.h"
#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

TEST(ArtbookGolden, TheFirstPictureWithItsCounterAndButtons)
{
    // The picture streams in; the screenshot waits for the texture loads
    // to settle, and the page then has faded the picture in long since.
    constexpr int kFrame = 100;
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("corv-shot-artbook-" + std::to_string(getpid())) / "Documents" /
        "Corvane";
    WriteText(user / "profiles.cfg", "active_profile = mara\n");
    WriteText(user / "profiles" / "mara" / "profile.bin", ProfileFile("{ qm_Name = \"mara\" }"));
    const SScreenshotRun shot = RunForScreenshot("artbook", "sqrun menu_page artbook\n", kFrame + 100, kFrame);
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_EQ(shot.run.After("report: menus: open page: "), "artbook") << shot.run.output;
    EXPECT_EQ(shot.run.After("report: menus: artbook: "), "pictures 2, shown 0, counter \"Picture 1 of 2 (67% unlocked)\"")
        << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    EXPECT_LE(width, 320u);
    EXPECT_LE(height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_artbook", small, width, height, {6, 400}));
}
