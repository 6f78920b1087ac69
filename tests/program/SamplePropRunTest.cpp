// The sample prop in the running program: "map sample" has the level's
// machine script place it (the level's "Machines": a skinned mesh of its
// rig with a STATIC_ANIMABLE agent), whose agent spawns the simplified
// controller the blend-tree factory makes from data/scripts/gameplay/const/
// SamplePropBlendTree.nut, and 1.5 s after the load (frame 75) the script
// plays "open" by name: the lid rests shut before, swings open through the
// one-second one-shot after, and the tree takes it back to its default
// "closed" once the clip has ended.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
SCorvRun RunSamplePropFrames(int frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-sample-prop-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                            {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames)}},
                           "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}

struct SMachineLine
{
    char state[32] = {};
    float lid = -1.0f;
};

bool ReadMachine(const SCorvRun& run, SMachineLine& line)
{
    return std::sscanf(run.After("report: animation: machine 0: ").c_str(), "Base=%31[^;]; bones turned Lid %f",
                       line.state, &line.lid) == 2;
}
} // namespace

TEST(ProgramSamplePropRun, TheLidOpensByNameThenTheTreeClosesIt)
{
    struct SCase
    {
        int frames;
        const char* state;
        float minLid, maxLid; // degrees
    };
    // 50 frames a second; "open" plays from frame 75 for 50 frames, eased
    // (half-way at frame 100: half of its 86 degrees).
    const SCase cases[] = {
        {60, "closed", 0.0f, 0.1f},
        {100, "open", 30.0f, 56.0f},
        {200, "closed", 0.0f, 0.1f},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.frames);
        const SCorvRun run = RunSamplePropFrames(test.frames);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(run.Has("report: animation: machines 2")) << run.output;
        SMachineLine line;
        ASSERT_TRUE(ReadMachine(run, line)) << run.output;
        EXPECT_STREQ(line.state, test.state);
        EXPECT_GE(line.lid, test.minLid);
        EXPECT_LE(line.lid, test.maxLid);
        // No machine was refused.
        EXPECT_EQ(run.output.find("level machine"), std::string::npos) << run.output;
        // Each class of the factory's table with its live controllers (the
        // simplified trees of the machine and the chest).
        EXPECT_TRUE(run.Has("report: animation: blend-tree live controllers by class: CNPCBlendTreeController 1, "
                            "CFlyerBlendTreeController 1, CPlayerBlendTreeController 1, "
                            "CSimplifiedBlendTreeController 2, "))
            << run.output;
        // The second machine is the camera rig: its agent's camera tree.
        EXPECT_TRUE(run.Has("report: animation: camera controller current: yes")) << run.output;
    }
}
