// corv's mesh particles: the sample level's tuft emitter draws its
// particles as instances of the tuft mesh, one instanced record per drawn
// pass every frame, and draws nothing with r_draw_mesh_particles off.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
SCorvRun RunSample(const std::string& before)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-mesh-particles-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\n" << before << "map sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "60"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}

bool ReadMeshCounts(const SCorvRun& run, unsigned& records, unsigned& instances)
{
    return std::sscanf(run.After("report: effects: mesh particle records ").c_str(), "%u, mesh particle instances %u",
                       &records, &instances) == 2;
}
} // namespace

TEST(ProgramMeshParticlesRun, TheTuftEmitterDrawsInstancedRecordsEveryFrame)
{
    const SCorvRun run = RunSample("");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(run.Has("does not load")) << run.output;
    unsigned records = 0, instances = 0;
    ASSERT_TRUE(ReadMeshCounts(run, records, instances)) << run.output;
    // At least one record a frame once the level is in and the first crates
    // are up; every record carries at least one instance.
    EXPECT_GT(records, 30u);
    EXPECT_GE(instances, records);
}

TEST(ProgramMeshParticlesRun, TheVariableOffDrawsNoMeshParticles)
{
    const SCorvRun run = RunSample("r_draw_mesh_particles 0\n");
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned records = 1, instances = 1;
    ASSERT_TRUE(ReadMeshCounts(run, records, instances)) << run.output;
    EXPECT_EQ(records, 0u);
    EXPECT_EQ(instances, 0u);
    // The fountain's sprites still draw.
    EXPECT_FALSE(run.Has("sprite records 0,")) << run.output;
}
