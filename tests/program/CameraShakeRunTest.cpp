// corv's sample level has a camera controller: its stand-in camera rig (a
// level machine under the camera blend tree of data/scripts/gameplay/
// const/SampleCameraBlendTree.nut) is the current camera controller, and
// the breakable box's explosion 6 m away shakes it once through
// QPhysic.Shake: one shaken frame reaches the pad at the strength the
// distance and s_camera_shake (0.35) leave.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramCameraShakeRun, TheExplosionShakesTheCurrentCameraController)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-camera-shake-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_FIXED_FRAME", "0.0166667"},
                                  {"CORV_AUTO_QUIT_FRAMES", "80"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: animation: camera controller current: yes")) << run.output;
    EXPECT_TRUE(run.Has("CCameraBlendTreeController 1,")) << run.output;
    unsigned frames = 0;
    float strongest = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: animation: camera shakes: ").c_str(), "frames %u, strongest %f", &frames,
                          &strongest),
              2)
        << run.output;
    EXPECT_EQ(frames, 1u) << "a shake lasts while it is asked for";
    // 0.35 x (1 - d / 10) with the box's centre about 6.02 m away.
    EXPECT_NEAR(strongest, 0.35f * (1.0f - 6.02f / 10.0f), 0.005f);
}
