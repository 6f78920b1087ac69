// The sample level's parts that work the engine's less travelled paths, in
// a plain "map sample" left to run for some 13 seconds: the navigation
// occluders (an outline file navtool wrote, a zone's and the crates'
// boxes), the flyer's patrol route and its watch over the NPC, the notice
// faded by a track the script keyed, the skiff, ragdoll and chest agents,
// the collision phantoms, the passively cracked box with the ruin its
// history rebuilds, and the hoist that works the ragdoll's bone natives.
// One run serves every check; each part's "level" report line is read in
// its own block.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(SampleLevelPartsRun, TheLevelsPartsReachWhatTheyUse)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "800"}},
                                         "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0,")) << run.output;
    {
        SCOPED_TRACE("navigation occluders");
        // The screen wall stands on the navigation mesh: only its outline
        // blocks a walk through it.
        EXPECT_EQ(run.LevelLine("navigation occluders").find("outlines screen, water fenced yes, crate boxes 4"), 0u)
            << run.output;
        EXPECT_NE(run.LevelLine("navigation occluders").find("through the screen open before, blocked after"),
                  std::string::npos)
            << run.output;
        unsigned occluders = 0;
        const std::string navigation = run.After("report: navigation: level ");
        ASSERT_NE(navigation.find("occluders "), std::string::npos) << run.output;
        std::sscanf(navigation.c_str() + navigation.find("occluders "), "occluders %u", &occluders);
        EXPECT_EQ(occluders, 6u) << "the screen's, the water's and four crates'";
    }
    {
        SCOPED_TRACE("flyer route");
        unsigned from = 0, to = 0, offered = 0;
        float after = 0.0f;
        ASSERT_EQ(std::sscanf(run.LevelLine("flyer route").c_str(),
                              "plotted from zone 0x%X to zone 0x%X (zones offered %u), reached after %f s", &from,
                              &to, &offered, &after),
                  4)
            << run.output;
        EXPECT_NE(from, to);
        EXPECT_GE(offered, 1u);
        EXPECT_GT(after, 0.0f);
        EXPECT_NE(run.LevelLine("flyer route").find("circling the NPC"), std::string::npos) << run.output;
        // The route's search and, while it watches the NPC walking outside
        // its zones, a search for the way to the zone nearest the NPC.
        int searches = 0;
        const std::string flyers = run.After("report: agents: flyers: ");
        ASSERT_NE(flyers.find("searches "), std::string::npos) << run.output;
        std::sscanf(flyers.c_str() + flyers.find("searches "), "searches %d", &searches);
        EXPECT_GE(searches, 2) << run.output;
    }
    {
        SCOPED_TRACE("notices");
        // Keyed full until three quarters of its time, then down to zero: at
        // seven eighths, timed by x, half (by arc length it would be 0.22).
        unsigned shown = 0, keys = 0;
        float alpha = -1.0f;
        ASSERT_EQ(std::sscanf(run.LevelLine("notices").c_str(),
                              "%u shown, alpha keys %u, alpha half way through the fade %f", &shown, &keys, &alpha),
                  3)
            << run.output;
        EXPECT_EQ(shown, 1u);
        EXPECT_EQ(keys, 3u);
        EXPECT_NEAR(alpha, 0.5f, 0.1f);
    }
    {
        SCOPED_TRACE("agent kinds");
        unsigned laps = 0, corners = 0, splashes = 0, bumps = 0, flags = 0;
        float fromBody = -1.0f;
        char swept[4] = {}, opened[4] = {};
        ASSERT_EQ(std::sscanf(run.LevelLine("agent kinds").c_str(),
                              "skiff laps %u, corners %u, splashes %u, bumps %u; ragdoll agent %f m from the body; "
                              "chest flags 0x%X, swept %3[a-z], opened %3[a-z]",
                              &laps, &corners, &splashes, &bumps, &fromBody, &flags, swept, opened),
                  8)
            << run.output;
        EXPECT_GE(corners, 4u) << "round the loop once";
        EXPECT_EQ(splashes, 1u) << "lowered onto the water, reported once";
        EXPECT_LT(fromBody, 0.5f) << "the ragdoll's agent follows its body";
        EXPECT_EQ(flags & 0x4100u, 0x4100u) << "a solid animated obstacle, affected by explosions";
        EXPECT_STREQ(swept, "yes") << "filed with the moving agents";
        EXPECT_STREQ(opened, "no") << "the player opens it (SamplePlayRun)";
    }
    {
        SCOPED_TRACE("collision phantoms");
        unsigned checks = 0, onPlate = 0, most = 0, near = 0, pieces = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("collision phantoms").c_str(),
                              "crate plate: checks %u, crates on it %u (at most %u), way blocked; debris ring: %u of "
                              "%u pieces within 3 m",
                              &checks, &onPlate, &most, &near, &pieces),
                  5)
            << run.output;
        EXPECT_GT(checks, 0u);
        EXPECT_EQ(most, 4u) << "the four crates lie on the plate";
        EXPECT_GE(pieces, 2u) << "the blast broke the box";
        EXPECT_GE(near, 1u);
        EXPECT_LE(near, pieces);
    }
    {
        SCOPED_TRACE("cracked box");
        unsigned pieces = 0, entities = 0, pinned = 0, history = 0, ruin = 0;
        float mass = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f, shove = 0.0f;
        ASSERT_EQ(std::sscanf(run.LevelLine("cracked box").c_str(),
                              "cracked yes, pieces %u of %u (%f kg, pinned %u), their box centred at (%f, %f, %f), "
                              "history %u, ruin of %u entities, shoved at %f m/s",
                              &pieces, &entities, &mass, &pinned, &x, &y, &z, &history, &ruin, &shove),
                  10)
            << run.output;
        EXPECT_GE(pieces, 2u);
        EXPECT_GT(mass, 0.0f);
        EXPECT_EQ(pinned, 0u) << "a loose box's pieces are loose";
        EXPECT_NEAR(x, -14.5f, 1.0f) << "the pieces' box where the box stood";
        EXPECT_NEAR(y, -11.0f, 1.0f);
        EXPECT_GE(history, 1u);
        EXPECT_EQ(ruin, entities) << "the ruin rebuilt from the history stands broken the same way";
        EXPECT_GT(shove, 0.0f);
    }
    {
        SCOPED_TRACE("hoist");
        float body = 0.0f, bone = 0.0f, bones = 0.0f, lifted = 0.0f, under = 0.0f;
        ASSERT_EQ(std::sscanf(run.LevelLine("hoist").c_str(),
                              "body %f kg, its main bone %f kg, %f kg in its bones, off the ground after %f m, "
                              "hinged yes, hanging %f m under the block",
                              &body, &bone, &bones, &lifted, &under),
                  5)
            << run.output;
        EXPECT_GT(bone, 0.0f);
        EXPECT_GE(bones, body) << "the head's bones count among the ragdoll's";
        EXPECT_GT(lifted, 0.0f) << "the bone's phantom saw it leave the ground";
        EXPECT_LT(lifted, 1.0f);
        EXPECT_LT(under, 1.5f) << "it hangs from the block, not lying on the floor 2.4 m below";
        EXPECT_NE(run.LevelLine("hoist").find("highest bone at z"), std::string::npos) << run.output;
    }
}
