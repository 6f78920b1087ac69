// The sample level as a player first sees it: `map sample` from the start
// camera, drawn through the whole frame on llvmpipe with the clocks moved by
// a fixed step, the screenshot the renderer writes, against a reviewed
// golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program/CorvRun.h"
#include "support/GoldenImage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Box-filters an RGBA picture down by a whole factor (the right and bottom
// remainders dropped).
std::vector<uint8_t> Shrink(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t height, uint32_t factor,
                            uint32_t& outWidth, uint32_t& outHeight)
{
    outWidth = width / factor;
    outHeight = height / factor;
    std::vector<uint8_t> out(size_t(outWidth) * outHeight * 4);
    for (uint32_t y = 0; y < outHeight; ++y)
        for (uint32_t x = 0; x < outWidth; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t sum = 0;
                for (uint32_t dy = 0; dy < factor; ++dy)
                    for (uint32_t dx = 0; dx < factor; ++dx)
                        sum += rgba[((size_t(y) * factor + dy) * width + size_t(x) * factor + dx) * 4 + c];
                out[(size_t(y) * outWidth + x) * 4 + c] = uint8_t((sum + factor * factor / 2) / (factor * factor));
            }
    return out;
}
} // namespace

TEST(SampleLevelGolden, TheStartCameraSeesTheLitLevel)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-golden-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const std::filesystem::path commands = home / "golden.cfg";
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"SDL_VIDEODRIVER", "offscreen"},
                                  {"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "60"},
                                  {"CORV_SCREENSHOT_FRAMES", "55"},
                                  {"HOME", home.string()},
                                  {"XDG_CONFIG_HOME", (home / ".config").string()}},
                                 "-autoexec:" + commands.string());
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    std::vector<uint8_t> rgba;
    uint32_t shotWidth = 0, shotHeight = 0;
    std::string reason = "no screenshot";
    const bool read = pictures.size() == 1 && golden::ReadRgbaPng(pictures[0], rgba, shotWidth, shotHeight, reason);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.Has("report: render: back-end opengl")) << run.output;
    ASSERT_EQ(pictures.size(), 1u) << run.output;
    ASSERT_TRUE(read) << reason;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = Shrink(rgba, shotWidth, shotHeight, 5, width, height);
    ASSERT_LE(width, 320u);
    ASSERT_LE(height, 180u);
    // Rasterisation may move an edge by a pixel between Mesa builds.
    EXPECT_TRUE(golden::MatchesGolden("program_sample_level", small, width, height, {6, 120}));
}
