// corv's sample level in the physics world: its areas collide, its crates
// (physics system controllers the level's crate script makes) fall onto the
// floor and come to rest there,
// and its breakable box, which the level's physics script builds and blows
// apart one second after the load through its controller, leaves four
// resting pieces: seen in the report and the script's lines.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramLevelPhysicsRun, TheCratesAndTheBrokenBoxsPiecesComeToRestOnTheFloor)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-crates-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    // 540 frames of one physics step each (the first 120 the warm-up behind
    // the loading screen): nine seconds to fall, break, settle and sleep. A frame of exactly one step keeps the steps' phase
    // the same however many frames the load takes; with other frame
    // lengths the pieces' fall (and how soon they sleep) changed with the
    // machine's load.
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.0166667"},
                                  {"CORV_AUTO_QUIT_FRAMES", "420"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    // The level's one physics trigger, over the basin.
    EXPECT_TRUE(run.Has("report: physics: physics triggers 1")) << run.output;
    // The description's four crates, made by the level's crate script: one
    // entity each, whole, resting on the floor (a crate's centre 0.4 above
    // its bottom).
    for (int id = 100000; id < 100004; ++id)
    {
        unsigned entities = 0, restingCrate = 0;
        float centre = 0.0f;
        char crateState[16] = {};
        const std::string prefix = "report: script: script controller " + std::to_string(id) + ": entities ";
        ASSERT_EQ(std::sscanf(run.After(prefix).c_str(), "%u, resting %u, lowest centre at z %f, %15s", &entities,
                              &restingCrate, &centre, crateState),
                  4)
            << id << run.output;
        EXPECT_EQ(entities, 1u) << id;
        EXPECT_EQ(restingCrate, 1u) << id;
        EXPECT_STREQ(crateState, "whole") << id;
        EXPECT_NEAR(centre, 0.4f, 0.05f) << id;
    }
    // The map-object grid follows them: a range query at each resting crate,
    // and at the crate floating in the basin, finds it there.
    EXPECT_TRUE(run.Has("report: level: crates: 4 of 4 found where they rest")) << run.output;
    EXPECT_TRUE(run.Has("report: level: water crate: found where it floats")) << run.output;
    // The belt's material moves its surface east at 1.5 m/s: two seconds in,
    // the crate dropped onto it has travelled most of the 3 m it could.
    float carried = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: level: belt: carried its crate ").c_str(), "%f", &carried), 1)
        << run.output;
    EXPECT_GT(carried, 1.5f);
    EXPECT_LT(carried, 3.1f);
    // The script's box: its whole entity gave way to its four pieces, by one
    // break.
    EXPECT_TRUE(run.Has("level physics: the breakable is broken")) << run.output;
    // Half a second later the script's range query is called back for the
    // four pieces.
    EXPECT_TRUE(run.Has("level physics: 4 objects within 5 m of the broken box")) << run.output;
    // With the four crates' and the floating crate's queries and the chest's
    // sweep: seven; the level's crate plate and debris ring.
    EXPECT_NE(run.After("report: script: script queries: ").find("7, callbacks "), std::string::npos) << run.output;
    EXPECT_TRUE(run.Has("collision phantoms 2, left 2")) << run.output;
    unsigned pieces = 0, restingPieces = 0;
    float lowestPiece = 0.0f;
    char state[16] = {};
    ASSERT_EQ(std::sscanf(run.After("report: script: script controller 200000: entities ").c_str(),
                          "%u, resting %u, lowest centre at z %f, %15s", &pieces, &restingPieces, &lowestPiece, state),
              4)
        << run.output;
    EXPECT_STREQ(state, "broken");
    EXPECT_EQ(pieces, 4u);
    EXPECT_EQ(restingPieces, 4u) << run.output;
    // A piece is 0.5 x 0.5 x 1: its centre rests 0.25 or 0.5 above the floor.
    EXPECT_GE(lowestPiece, 0.2f) << run.output;
    EXPECT_LE(lowestPiece, 0.55f) << run.output;

    unsigned fixed = 0, dynamic = 0, resting = 0;
    float lowest = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: physics: bodies static ").c_str(),
                          "%u, dynamic %u, resting %u, lowest dynamic body at z %f", &fixed, &dynamic, &resting,
                          &lowest),
              4)
        << run.output;
    // The four areas' bodies beside the stand-in boxes, every crate and
    // piece (the whole box left), the crate floating in the basin, the
    // crate on the belt, the sample ragdoll's three bodies and the stump its
    // cut leaves, the proxy's crate, and the cracked box's four pieces and
    // its ruin's (the characters are not counted here).
    EXPECT_GE(fixed, 4u);
    EXPECT_EQ(dynamic, 23u);
    EXPECT_GE(resting, 12u) << run.output;
    // The lowest is the crate on the belt below the yard (30 m down), held
    // by the belt's stop: its centre 0.4 above the belt. Anything that fell
    // through the yard's floor would have fallen far past it.
    EXPECT_GT(lowest, -29.7f) << run.output;
    EXPECT_LT(lowest, -29.5f) << run.output;
}
