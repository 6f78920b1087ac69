// corv on OpenGL with the sample level loaded: every shader its materials
// and the deferred passes ask for comes from the built cache, and the GL
// programs build and draw without a complaint.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
TEST(ProgramRunOpenGl, TheSampleLevelMissesNoShaderKey)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-shaders-map-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    const SCorvRun run = RunCorv({{"SDL_VIDEODRIVER", "offscreen"},
                                  {"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "12"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(run.Has("report: render: back-end opengl")) << run.output;
    EXPECT_TRUE(run.Has("report: world: level data/levels/sample/sample: 4 areas, 4 loaded")) << run.output;
    EXPECT_FALSE(run.Has("gpu: ")) << run.output;
    unsigned created = 0, missing = 0, defaultSet = 0;
    ASSERT_EQ(std::sscanf(run.After("report: resources: shader programs created ").c_str(),
                          "%u, shader keys missing %u, default set shaders %u", &created, &missing, &defaultSet),
              3)
        << run.output;
    EXPECT_EQ(missing, 0u) << run.output;
    EXPECT_GE(created, defaultSet + 2) << run.output;
}
} // namespace
