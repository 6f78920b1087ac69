// The script API in the running program: the classes are registered when
// the VM starts, "sqrun api_probe" reaches every class, and the shutdown
// report counts the classes and names, and no placeholder.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramScriptApiRun, TheProbeReachesEveryScriptClass)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-api-probe-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "sqrun api_probe\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}}, "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("api_probe: reached 79 of 79 classes")) << run.output;
    // The zero vector's rotation is a yaw of 270.
    EXPECT_TRUE(run.Has("api_probe: CPPVec.GetRotationTo -> CPPVec(270, -0, 0)")) << run.output;
    EXPECT_TRUE(run.Has("api_probe: CBreakInfo.IsSuccess -> bool false")) << run.output;
    // The probe's QVisualDebug.Clear reached the world's store.
    EXPECT_TRUE(run.Has("report: world: visual debug: items 0, cleared 1 times")) << run.output;
    EXPECT_TRUE(run.Has("api_probe: CCurve2D.AddNode -> error Invalid Instance Type")) << run.output;
    // A moveable zone placed 10 m along x: its near side is 9 m away.
    EXPECT_TRUE(run.Has("api_probe: CMoveableTriggerZone.SetPosition -> float 9")) << run.output;
    EXPECT_TRUE(run.Has("api: classes 79, names 1740, variables 39, constructors 11")) << run.output;
    // Every function reaches the engine: none is left to a placeholder. A
    // path mover asked for with no settings table is refused (-1).
    EXPECT_TRUE(run.Has("api: placeholders left 0, placeholder calls 0\n")) << run.output;
    EXPECT_TRUE(run.Has("api_probe: CAnimPathManager.CreateFromTemplate -> integer -1")) << run.output;
}
