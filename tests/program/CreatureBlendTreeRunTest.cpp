// The sample creature's blend-tree controller in the running program: "map
// sample" runs the level's creature script, whose CREATURE agent spawns
// the controller from the creature's NPC table (data/scripts/gameplay/
// const/SampleCreatureBlendTree.nut) through the blend-tree factory and
// updates it every frame. 2.5 s after the load (frame 125) the script
// switches it to the aim set with the look-at chain on; at 4.2 s back to
// its default set, the chain off, and sends the agent to its goal, so the
// NPC blends from its idle into its walk (its foot-downs queue events).
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
// frames: of the level's life since its load, the first 100 of which (the
// 2 s warm-up) ran behind the loading screen.
SCorvRun RunCreatureFrames(int frames)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-creature-tree-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                            {"CORV_AUTO_QUIT_FRAMES", std::to_string(frames - 100)}},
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
    return std::sscanf(run.After("report: animation: creature 0: controller of agent ").c_str(),
                       "%d: machines running %u, states %95[^;]; nodes %u, active controls %u after %u frames, "
                       "events queued %llu",
                       &line.agent, &line.running, line.states, &line.nodes, &line.controls, &line.frames,
                       &line.events) == 7;
}
} // namespace

TEST(ProgramCreatureBlendTreeRun, TheSampleCreaturesNPCControllerAimsFromItsScriptTable)
{
    const SCorvRun run = RunCreatureFrames(200);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned cached = 0, live = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: blend-tree factory: ").c_str(),
                          "cached definitions %u, live controllers %u", &cached, &live),
              2)
        << run.output;
    // The breakable box's animated-system tree besides (its physics
    // system holds it, not an agent), and the level script's cutscene
    // actor, stationary gun, attachment and wings (the last two follow the
    // creature's agent, there from the load), the player's tree, the
    // weapon kind's tree of the weapon in its hand, the flyer's tree and
    // the chest's.
    EXPECT_EQ(cached, 12u);
    EXPECT_EQ(live, 12u);
    SControllerLine line;
    ASSERT_TRUE(ReadController(run, line)) << run.output;
    EXPECT_GE(line.agent, 0);
    // Root, the sets' machine and the aim set's own.
    EXPECT_EQ(line.running, 3u);
    EXPECT_STREQ(line.states, "Aim=Default AnimSets=Aim Root=Default");
    // The root, Root's and AnimSets' selects, each set's select, the
    // default set's idle-walk blend with its two leaves, the aim's leaf, the
    // dead set's leaf and the two custom slots.
    EXPECT_EQ(line.nodes, 13u);
    EXPECT_GT(line.frames, 195u);
    // Standing still so far: no foot-down.
    EXPECT_EQ(line.events, 0u);
    EXPECT_EQ(run.output.find("blend tree gives no controller"), std::string::npos);
    // The chain, on since the aim, has faded fully in.
    EXPECT_NE(run.output.find("report: animation: creature 0: look-at flags 7, weight 1.00"), std::string::npos)
        << run.output;
}

TEST(ProgramCreatureBlendTreeRun, SentToItsGoalTheCreatureBlendsIntoItsWalk)
{
    // 1.2 s after it was sent (frame 210): the movement still ramps.
    const SCorvRun run = RunCreatureFrames(270);
    ASSERT_EQ(run.status, 0) << run.output;
    SControllerLine line;
    ASSERT_TRUE(ReadController(run, line)) << run.output;
    EXPECT_STREQ(line.states, "AnimSets=Default Default=Default Root=Default");
    // The idle and the walk both play while the speed weight ramps; the
    // walk's first foot-down is queued.
    EXPECT_EQ(line.controls, 2u);
    EXPECT_GE(line.events, 1u);
    // The chain is off again (script bit off) and faded out.
    EXPECT_NE(run.output.find("report: animation: creature 0: look-at flags 3, weight 0.00"), std::string::npos)
        << run.output;
}
