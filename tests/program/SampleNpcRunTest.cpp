// corv's sample creature as an NPC: the level's creature script makes it a
// CREATURE agent and, 4.2 s after the load, sends it (TaskMove) to its goal
// beyond the landing's wall (the navigation probe's); it walks there by its
// walk's root motion and steering, its foot-downs queued, reports
// MOVE_COMPLETED to the scripts, enters the level's zone around the goal
// and reports no block on the way; its planted feet hold their place. Left
// there, it goes on to the landing by the lift (LevelLift.nut) and reports
// MOVE_COMPLETED again.
#include "CorvRun.h"
#include "FootLockingReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// How often text occurs in the output.
size_t Count(const std::string& output, const std::string& text)
{
    size_t count = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + text.size()))
        ++count;
    return count;
}
} // namespace

TEST(ProgramSampleNpcRun, TheSampleCreatureWalksToTheProbesGoal)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-npc-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    // 30 s of game time in steps of 0.1 s (the first 2 s the warm-up behind
    // the loading screen): sent after 4.2 s, the walk of
    // about 15 m done within some 24 s.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.1"},
                                  {"CORV_AUTO_QUIT_FRAMES", "280"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;

    unsigned id = 0;
    int control = -1;
    char path[16] = {}, blocked[8] = {};
    float task = -1.0f, distance = -1.0f;
    ASSERT_EQ(std::sscanf(run.After("report: agents: npc: agent ").c_str(),
                          "%u, task answer %f, path %15[a-z], distance to goal %f, blocked %7[a-z], control state %d",
                          &id, &task, path, &distance, blocked, &control),
              6)
        << run.output;
    EXPECT_EQ(task, 0.0f) << "a path to the goal itself was found";
    EXPECT_STREQ(path, "idle") << run.output;
    // Past its goal it went on, rode the lift and stands on the landing,
    // 4 m south of the goal.
    EXPECT_NEAR(distance, 4.0f, 0.5f) << run.output;
    EXPECT_TRUE(run.Has(" steps off at the landing")) << run.output;
    EXPECT_STREQ(blocked, "no");
    EXPECT_EQ(control, 0);

    const std::string agent = "agent " + std::to_string(id) + " event ";
    EXPECT_EQ(Count(run.output, agent + "2\n"), 2u) << "MOVE_COMPLETED at the goal and on the landing\n" << run.output;
    for (const char* code : {"3", "5", "13", "14", "15", "16"})
        EXPECT_EQ(Count(run.output, agent + code), 0u) << "event " << code << "\n" << run.output;
    EXPECT_TRUE(run.Has(" entered by " + std::to_string(id) + "\n")) << run.output;
    // The walk's foot-downs, queued by its controller's tree.
    unsigned controlled = 0;
    unsigned long long events = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: controller of agent ").c_str(),
                          "%u: machines running %*u, states %*[^;]; nodes %*u, active controls %*u after %*u frames, "
                          "events queued %llu",
                          &controlled, &events),
              2)
        << run.output;
    EXPECT_EQ(controlled, id);
    EXPECT_GE(events, 2u);
    // Its leg IK locks its planted feet again and again on the way; a held
    // foot slides a few centimetres at most in these 0.1 s steps, where a
    // free one rides 14 cm a step with the body.
    // (Since the warm-up behind the loading screen the largest slide seen is
    // 6.4 cm, on the walk: none while the warm-up runs and at its end, where
    // the creature stands. How much game time the run holds depends on the
    // machine: the world also ticks in the loading frames, which the frame
    // count leaves out, so a slow machine gives it more: 26 s here, 32 s in
    // a loaded sanitizer build, whose later steps slide up to 7.1 cm.)
    SFootLockingReport feet;
    ASSERT_TRUE(ReadFootLocking(run, feet)) << run.output;
    EXPECT_GE(feet.locks, 4u);
    EXPECT_GT(feet.heldFrames, 0u);
    EXPECT_LT(feet.largestDrift, 0.08f);
}
