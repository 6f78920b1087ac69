// Every kind the sample level puts to work runs in a plain "map sample": the
// level played in the first person under a fixed frame step with scripted
// input (CORV_PLAY_INPUT): the player turns toward the ragdoll lying past
// the ramp and shoots it, shoots the floor, turns toward the basin and
// walks up to its rim (into the NPC's sight), then turns round and walks
// back out of it, while the level's own timed events run (the breakable
// box's explosion, the crate dropped into the basin, the NPC's walk).
// The report's level section has one line per kind saying what it did in
// this run; one run serves every check, each kind's line read and checked
// in its own block.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Frames count from the main menu, 0.02 s each; the level stands by then.
// 54 mouse units turn the view 5.4 degrees right (at the ragdoll, 15 degrees
// east of north from the spawn point), 27 down 2.7 degrees; then 30 degrees
// further right and level again, toward the basin's south-west corner;
// then 180 degrees round.
constexpr const char* kInput = "20 mouse 54 0; 21 mouse 0 27; 40 key mouse_left down; 43 key mouse_left up;"
                               " 60 mouse 0 10; 80 key mouse_left down; 83 key mouse_left up;"
                               " 100 mouse 300 -37; 110 key w down; 185 key w up;"
                               " 200 mouse 1800 0; 210 key w down; 285 key w up";

std::string Line(const SCorvRun& run, const char* kind)
{
    return run.After(std::string("report: level: ") + kind + ": ");
}
} // namespace

TEST(SampleKindsRun, EveryKindOfTheSampleLevelRunsAndReportsIt)
{
    const SCorvRun run =
        RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                         {"CORV_AUTO_QUIT_FRAMES", "620"}, {"CORV_PLAY_INPUT", kInput}},
                        "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0,")) << run.output;
    {
        SCOPED_TRACE("decals");
        // The floor shot and the explosion's scorch are world decals; the
        // shot into the ragdoll is a skinned decal its mesh took.
        unsigned made = 0, skinned = 0;
        ASSERT_EQ(std::sscanf(Line(run, "decals").c_str(), "%u made, %u skinned", &made, &skinned), 2) << run.output;
        EXPECT_EQ(made, 2u);
        EXPECT_EQ(skinned, 1u);
        EXPECT_TRUE(run.Has("the explosion's scorch mark is decal")) << run.output;
    }
    {
        SCOPED_TRACE("phantom trigger");
        // The crate dropped into the basin and the player walking up to it.
        unsigned entries = 0, player = 0, objects = 0;
        ASSERT_EQ(std::sscanf(Line(run, "phantom trigger").c_str(), "%u entries, player %u, objects %u", &entries,
                              &player, &objects),
                  3)
            << run.output;
        EXPECT_EQ(player, 1u);
        EXPECT_GE(objects, 1u);
        EXPECT_EQ(entries, player + objects);
    }
    {
        SCOPED_TRACE("premade objects");
        // The barrel's premade body is in the physics world where the level
        // placed it: a ray meeting only that body's layer hits the barrel.
        unsigned made = 0, hit = 0;
        ASSERT_EQ(std::sscanf(Line(run, "premade objects").c_str(), "%u made, %u hit by a ray", &made, &hit), 2)
            << run.output;
        EXPECT_EQ(made, 1u);
        EXPECT_EQ(hit, 1u);
    }
    {
        SCOPED_TRACE("combat music and voice lines");
        // The NPC saw the player at the basin (its alert line, the music
        // starting) and lost sight of it as it walked away (the music fading
        // three seconds later); it said its second line at its goal.
        unsigned started = 0, stopped = 0;
        int playedTo = 0;
        ASSERT_EQ(std::sscanf(Line(run, "combat music").c_str(), "started %u, stopped %u, played to %d ms", &started,
                              &stopped, &playedTo),
                  3)
            << run.output;
        EXPECT_EQ(started, 1u);
        EXPECT_EQ(stopped, 1u);
        EXPECT_GT(playedTo, 1000) << "it played for the seconds the NPC saw the player and the calm after";
        unsigned spoken = 0, alert = 0, arrived = 0;
        ASSERT_EQ(std::sscanf(Line(run, "voice lines").c_str(), "%u spoken (alert %u, arrived %u)", &spoken, &alert,
                              &arrived),
                  3)
            << run.output;
        EXPECT_EQ(alert, 1u);
        EXPECT_EQ(arrived, 1u);
        EXPECT_TRUE(run.Has("says alert: level/npc/alert")) << "the line of its own sound set";
    }
    {
        SCOPED_TRACE("accessibility queries");
        // Before its walk the NPC asked whether it stands on the graph, the
        // graph's closest point and the closest place it reaches by its
        // goal (2, 11, 0), each answered, and walks there.
        unsigned asked = 0, answered = 0;
        char onGraph[4] = {};
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(Line(run, "accessibility queries").c_str(),
                              "%u asked, %u answered, on the graph %3[a-z], walks to (%f, %f, %f)", &asked, &answered,
                              onGraph, &x, &y, &z),
                  6)
            << run.output;
        EXPECT_EQ(asked, 3u);
        EXPECT_EQ(answered, 3u);
        EXPECT_STREQ(onGraph, "yes");
        EXPECT_NEAR(x, 2.0f, 1.0f);
        EXPECT_NEAR(y, 11.0f, 1.0f);
    }
    {
        SCOPED_TRACE("lift");
        // Up to the landing and down again, its own navigation placed at
        // each of its three stands; parked, it gives the level its own back,
        // with the lift's link from the floor to the landing in it.
        unsigned trips = 0, on = 0;
        ASSERT_EQ(std::sscanf(Line(run, "lift").c_str(), "%u trips, navigation mesh on %u times", &trips, &on), 2)
            << run.output;
        EXPECT_EQ(trips, 2u);
        EXPECT_EQ(on, 3u);
        EXPECT_TRUE(run.Has("level lift: stands at the top")) << run.output;
        EXPECT_TRUE(run.Has("level lift: parked after 2 trips")) << run.output;
        EXPECT_TRUE(run.Has("level lift: meta connection 0 from the floor to the landing")) << run.output;
        EXPECT_NE(run.After("report: navigation: level \"").find("meta connections 1"), std::string::npos)
            << run.output;
    }
    {
        SCOPED_TRACE("moving zone");
        // Carried every frame of the trips; the NPC's walk ends by the
        // parked lift's foot, inside it.
        unsigned carried = 0, entered = 0, left = 0;
        ASSERT_EQ(std::sscanf(Line(run, "moving zone").c_str(), "carried %u times, entered %u, left %u", &carried,
                              &entered, &left),
                  3)
            << run.output;
        EXPECT_GE(carried, 90u);
        EXPECT_EQ(entered, 1u);
        EXPECT_EQ(left, 0u);
    }
    {
        SCOPED_TRACE("flamethrower");
        // A burst every three seconds from the gun, each with its chain.
        unsigned fired = 0, points = 0, hits = 0;
        ASSERT_EQ(std::sscanf(Line(run, "flamethrower").c_str(), "fired %u times, chain of %u points, its rays hit %u",
                              &fired, &points, &hits),
                  3)
            << run.output;
        EXPECT_GE(fired, 3u);
        EXPECT_EQ(points, 4u);
    }
}
