// The load page over two saves of the sample level, drawn on llvmpipe with
// the clocks moved by a fixed step: the zigzag of their screenshots (two
// colours each, so a picture that did not arrive shows) with the dates, in
// UTC and the C locale, against a reviewed golden at a fifth of the output
// size.
#include <gtest/gtest.h>

#include "program/ProfileFolder.h"
#include "program_gl/ScreenshotRun.h"
#include "support/GoldenImage.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(LoadPageGolden, TwoSavesShowTheirScreenshotsAndDates)
{
    // The grid is built 0.3 s after the page opens and the pictures load in
    // the background: the picture is taken well after.
    constexpr int kFrame = 150;
    const std::filesystem::path profile =
        std::filesystem::temp_directory_path() / ("corv-shot-load-page-" + std::to_string(getpid())) / "Documents" /
        "Corvane" / "profiles" / "tester";
    WriteText(profile.parent_path().parent_path() / "profiles.cfg", "active_profile = tester\n");
    WriteText(profile / "profile.bin", ProfileFile("{ qm_Name = \"tester\" }"));
    WriteText(profile / "save_older.bin", GameSaveFile("sample", 1, 1700000000, 0xd04020, 0x203060));
    WriteText(profile / "save_newer.bin", GameSaveFile("sample", 1, 1700090000, 0x30b040, 0xe0d030));
    const SScreenshotRun shot = RunForScreenshot("load-page", "sqrun menu_probe load_game\n", kFrame + 5, kFrame,
                                                 {{"TZ", "UTC"}, {"LC_ALL", "C"}});
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    EXPECT_TRUE(
        shot.run.Has("report: menus: load page: 2 saves shown, 2 with pictures, 2 drawn from the grid's first frame"))
        << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    uint32_t width = 0;
    uint32_t height = 0;
    const std::vector<uint8_t> small = ShrinkPicture(shot, 5, width, height);
    EXPECT_LE(width, 320u);
    EXPECT_LE(height, 180u);
    EXPECT_TRUE(golden::MatchesGolden("program_load_page", small, width, height, {6, 400}));
}
