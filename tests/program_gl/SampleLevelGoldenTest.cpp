// The sample level as a player first sees it: `map sample` from the start
// camera, drawn through the whole frame on llvmpipe with the clocks moved by
// a fixed step, the screenshot the renderer writes, against a reviewed
// golden at a fifth of the output size.
#include <gtest/gtest.h>

#include "program_gl/ScreenshotRun.h"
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
    const SScreenshotRun shot = RunForScreenshot("golden", "map sample\n", 60, 55);
    ASSERT_EQ(shot.run.status, 0) << shot.run.output;
    ASSERT_TRUE(shot.run.Has("report: render: back-end opengl")) << shot.run.output;
    ASSERT_EQ(shot.pictures, 1u) << shot.run.output;
    ASSERT_TRUE(shot.HasPicture()) << shot.reason;
    uint32_t width = 0, height = 0;
    const std::vector<uint8_t> small = Shrink(shot.rgba, shot.width, shot.height, 5, width, height);
    ASSERT_LE(width, 320u);
    ASSERT_LE(height, 180u);
    // Rasterisation may move an edge by a pixel between Mesa builds.
    EXPECT_TRUE(golden::MatchesGolden("program_sample_level", small, width, height, {6, 120}));
}
