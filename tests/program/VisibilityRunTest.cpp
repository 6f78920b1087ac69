// corv culls every frame of a level with the world's visibility scene: the
// occluder, visibility and render-list jobs run on the job threads.
#include <gtest/gtest.h>

#include "CorvRun.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

TEST(ProgramVisibilityRun, MapSampleIsCulledEveryFrameOnTheJobThreads)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned frames = 0;
    unsigned long long jobs = 0;
    ASSERT_EQ(std::sscanf(run.After("report: visibility: frames culled ").c_str(), "%u, jobs run %llu", &frames, &jobs),
              2)
        << run.output;
    EXPECT_GT(frames, 0u);
    // Each culled frame: three occluder jobs, two visibility jobs, their
    // gathering jobs and the render-list jobs.
    EXPECT_GE(jobs, 10ull * frames) << run.output;
    EXPECT_TRUE(run.Has("report: visibility: registered: renderables ")) << run.output;
    EXPECT_TRUE(run.Has("report: visibility: last frame: visible ")) << run.output;
    const std::string standIns = run.After("report: program: stand-ins: ");
    ASSERT_FALSE(standIns.empty()) << run.output;
    EXPECT_EQ(standIns.substr(0, standIns.find('\n')).find("visibility"), std::string::npos) << "no longer a stand-in";
}
