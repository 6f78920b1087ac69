// The sample creature in the running program: "map sample" runs the level's
// creature script, which makes it a drawn skinned mesh driven by a CREATURE
// agent; its skeleton runs its four phases every frame, the head's look-at
// chain (its controller's) turns it toward its box, the box it carries
// follows its hand, the leg IK lifts its left foot onto its IK blocker while
// its right foot stays on the floor the agent's character stands on, and
// its asset's bone constraint runs every frame.
#include "CorvRun.h"
#include "FootLockingReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

TEST(ProgramCreatureRun, TheSampleCreatureAnimatesLooksAtItsBoxCarriesOneAndStandsOnItsBlocker)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-creature-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    // 200 frames of 0.02 s (the first 100 the warm-up behind the loading
    // screen): the creature's script switches its controller's
    // look-at chain on at frame 125 (with its aim set), full within a
    // second; it stands still until 4.2 s.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "100"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // One skeleton of 16 bones and one named point: 17 attachment nodes,
    // the carried box hung on one of them, the look-at its one procedure.
    const std::string creatures = run.After("report: animation: creatures 1: skeletons 1, transform procedures 1, "
                                            "attachment nodes 17, entities hung 1, skeleton updates ");
    ASSERT_FALSE(creatures.empty()) << run.output;
    // Every frame steps its skeleton.
    EXPECT_GE(std::stoi(creatures), 190);
    // Animation drives it: its skeleton runs all four phases every frame.
    unsigned steps = 0, procedures = 0, constraintPasses = 0, attachmentPasses = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: phases ").c_str(),
                          "steps %u, procedures %u, constraints %u, attachments %u", &steps, &procedures,
                          &constraintPasses, &attachmentPasses),
              4)
        << run.output;
    EXPECT_GE(steps, 190u);
    EXPECT_EQ(procedures, steps + 1) << "and once at its making";
    EXPECT_EQ(constraintPasses, steps);
    EXPECT_GE(attachmentPasses, steps);
    float off = 180.0f;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: Head aims ").c_str(), "%f", &off), 1)
        << run.output;
    EXPECT_LT(off, 1.0f) << run.output;
    float x = 0, y = 0, z = 0, distance = 1.0f;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: carries a box on RightHandWeapon at ").c_str(),
                          "(%f, %f, %f), %f", &x, &y, &z, &distance),
              4)
        << run.output;
    EXPECT_LT(distance, 1e-3f);
    // Beside the creature, at about hand height.
    EXPECT_NEAR(x, 9.0f, 1.0f);
    EXPECT_NEAR(y, 15.0f, 1.0f);
    EXPECT_GT(z, 0.3f);
    EXPECT_LT(z, 1.5f);
    // Placed 0.15 above the floor with its left foot over a blocker of that
    // height: its agent's character stands on the floor (its capsule's skin
    // above it), the IK lowers the body by that gap and lifts the left foot
    // onto the blocker.
    float offset = 1.0f, left = 1.0f, right = 1.0f;
    uint32_t constraints = 0;
    ASSERT_EQ(std::sscanf(run.After("report: animation: creature 0: IK on, offset ").c_str(),
                          "%f m, feet LeftFoot at %f, RightFoot at %f; constraints applied %u", &offset, &left,
                          &right, &constraints),
              4)
        << run.output;
    EXPECT_LT(offset, 0.0f);
    EXPECT_GT(offset, -0.05f);
    EXPECT_NEAR(left, 0.15f, 0.01f);
    EXPECT_NEAR(right, 0.0f, 0.01f);
    EXPECT_EQ(constraints, 1u);
    // Standing, its feet lock once placement has faded in and stay put.
    SFootLockingReport feet;
    ASSERT_TRUE(ReadFootLocking(run, feet)) << run.output;
    EXPECT_EQ(feet.locks, 2u);
    EXPECT_GT(feet.heldFrames, 300u);
    EXPECT_LT(feet.largestDrift, 1e-3f);
}
