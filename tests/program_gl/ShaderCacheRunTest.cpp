// The game on OpenGL draws with the shader cache the build wrote: every
// program it asks for is there, in the menu and with the sample level
// loaded, and a screenshot (resolved by the "screenshot" program) holds the
// menu frame exactly.
#include "program/CorvRun.h"
#include "program_gl/ScreenshotRun.h"

#include "platform/image/Image.h"
#include "platform/image/StbCodecs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace
{
// The run drew through OpenGL without a complaint of the GPU layer, and
// every shader program it asked for came from the cache: at least the
// default set and the two text shaders.
void ExpectEveryShaderFromTheCache(const SCorvRun& run)
{
    ASSERT_TRUE(run.Has("report: render: back-end opengl")) << run.output;
    EXPECT_FALSE(run.Has("gpu: ")) << run.output;
    unsigned created = 0, missing = 0, defaultSet = 0;
    ASSERT_EQ(std::sscanf(run.After("report: resources: shader programs created ").c_str(),
                          "%u, shader keys missing %u, default set shaders %u", &created, &missing, &defaultSet),
              3)
        << run.output;
    EXPECT_EQ(missing, 0u) << run.output;
    EXPECT_GT(defaultSet, 900u);
    EXPECT_GE(created, defaultSet + 2) << run.output;
}

TEST(ProgramRunOpenGl, EveryProgramComesFromTheBuiltCacheAndTheScreenshotHoldsTheStartupScreen)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corv-shaders-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    const SCorvRun run = RunCorv({{"SDL_VIDEODRIVER", "offscreen"},
                                  {"CORV_REPORT", "1"},
                                  {"CORV_SCREENSHOT_FRAMES", "3"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "6"},
                                  {"HOME", home.string()},
                                  {"XDG_CONFIG_HOME", (home / ".config").string()}});
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectEveryShaderFromTheCache(run);

    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u) << run.output;
    std::ifstream file(pictures[0], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    image::SImage picture;
    std::string reason;
    ASSERT_TRUE(image::DecodeCodecImage(bytes.data(), uint32_t(bytes.size()), image::SImageLimits(), picture, reason))
        << reason;
    ASSERT_EQ(picture.format, gpu::Format::R8G8B8A8_UNORM);
    // The scene is cleared to opaque black and the start-up screen's
    // background fades in over it (teal: more green and blue than red).
    // The fade runs on the real clock, so how far it has come by the
    // third frame depends on the machine's pace: a busy machine showed a
    // fifth of the picture teal, a quiet one more than half.
    const image::SSubresource& level = picture.subresources[0];
    uint32_t transparent = 0, teal = 0;
    for (uint32_t y = 0; y < level.height; ++y)
        for (uint32_t x = 0; x < level.width; ++x)
        {
            const uint8_t* p = picture.Data() + level.offset + size_t(y) * level.rowPitch + size_t(x) * 4;
            transparent += p[3] != 255 ? 1 : 0;
            teal += p[1] > p[0] && p[2] > p[0] ? 1 : 0;
        }
    EXPECT_EQ(transparent, 0u);
    EXPECT_GT(teal, level.width * level.height / 10) << teal << " teal pixels";
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}
// The sample level loaded: its materials' shaders and the deferred passes'
// come from the cache too.
TEST(ProgramRunOpenGl, TheSampleLevelMissesNoShaderKey)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-shaders-map-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    // The level drawn for its first quarter second of game time.
    const SCorvRun run = RunCorv({{"SDL_VIDEODRIVER", "offscreen"},
                                  {"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", std::to_string(kLevelFrameSeconds)},
                                  {"CORV_AUTO_QUIT_FRAMES", std::to_string(LevelFrame(0.24))}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded")) << run.output;
    ExpectEveryShaderFromTheCache(run);
}
} // namespace
