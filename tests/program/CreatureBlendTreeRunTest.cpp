// The sample creature's blend-tree controller in the running program: "map
// sample" reads the creature's NPC table (data/scripts/gameplay/const/
// SampleCreatureBlendTree.nut) through the blend-tree factory, whose
// controller its stand-in agent holds and updates every frame. At frame 50
// the agent's control state moves forward, so the NPC blends from its
// idle into its walk (its foot-downs queue events); at frame 125 it
// switches to the aim set with the look-at chain on. The factory reports
// two cached definitions and two live controllers: the creature's and the
// sample prop's (SamplePropRunTest).
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
SCorvRun RunFrames(int frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-creature-tree-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "map sample\n";
    SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                            {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames)}},
                           "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    return run;
}

struct SControllerLine
{
    int agent = -1;
    unsigned running = 0, nodes = 0, controls = 0, frames = 0;
    char states[96] = {};
    unsigned long long events = 0;
};

bool ReadController(const SCorvRun& run, SControllerLine& line)
{
    return std::sscanf(run.After("report: animation: controller 0 of agent ").c_str(),
                       "%d: machines running %u, states %95[^;]; nodes %u, active controls %u after %u frames, "
                       "events queued %llu",
                       &line.agent, &line.running, line.states, &line.nodes, &line.controls, &line.frames,
                       &line.events) == 7;
}
} // namespace

TEST(ProgramCreatureBlendTreeRun, TheSampleCreaturesNPCControllerWalksThenAimsFromItsScriptTable)
{
    const SCorvRun run = RunFrames(200);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned controllers = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: blend-tree controllers ").c_str(), "%u", &controllers), 1)
        << run.output;
    // The stand-in agents hold the creature's and the camera rig's; the
    // prop's is its move agent's.
    EXPECT_EQ(controllers, 2u) << "the creature's and the camera rig's";
    unsigned cached = 0, live = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: blend-tree factory: ").c_str(),
                          "cached definitions %u, live controllers %u", &cached, &live),
              2)
        << run.output;
    // The breakable box's animated-system tree besides (its physics
    // system holds it, not an agent), and the level script's cutscene
    // actor and stationary gun (its attachment and wings wait for the
    // creature's agent, which comes after this run).
    EXPECT_EQ(cached, 6u);
    EXPECT_EQ(live, 6u);
    SControllerLine line;
    ASSERT_TRUE(ReadController(run, line)) << run.output;
    EXPECT_GE(line.agent, 0);
    // Root, the sets' machine and the aim set's own.
    EXPECT_EQ(line.running, 3u);
    EXPECT_STREQ(line.states, "Aim=Default AnimSets=Aim Root=Default");
    // The root, Root's and AnimSets' selects, each set's select, the
    // default set's idle-walk blend with its two leaves, the aim's leaf and
    // the two custom slots.
    EXPECT_EQ(line.nodes, 11u);
    EXPECT_GT(line.frames, 195u);
    // Foot-downs of the walk between frames 50 and 125.
    EXPECT_GE(line.events, 2u);
    EXPECT_EQ(run.output.find("blend tree gives no controller"), std::string::npos);
    // The chain, on since the aim, has faded fully in.
    EXPECT_NE(run.output.find("report: animation: controller 0: look-at flags 7, weight 1.00"), std::string::npos)
        << run.output;
}

TEST(ProgramCreatureBlendTreeRun, BeforeTheAimTheCreatureBlendsIntoItsWalk)
{
    // Ten frames after the agent set off: the movement ramps at 2 a second.
    const SCorvRun run = RunFrames(60);
    ASSERT_EQ(run.status, 0) << run.output;
    SControllerLine line;
    ASSERT_TRUE(ReadController(run, line)) << run.output;
    EXPECT_STREQ(line.states, "AnimSets=Default Default=Default Root=Default");
    // The idle and the walk both play while the speed weight ramps; the
    // look-at waits for the aim (script bit off).
    EXPECT_EQ(line.controls, 2u);
    EXPECT_NE(run.output.find("report: animation: controller 0: look-at flags 3, weight 0.00"), std::string::npos)
        << run.output;
}
