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
constexpr const char* kKindsInput = "20 mouse 54 0; 21 mouse 0 27; 40 key mouse_left down; 43 key mouse_left up;"
                                    " 60 mouse 0 10; 80 key mouse_left down; 83 key mouse_left up;"
                                    " 100 mouse 300 -37; 110 key w down; 185 key w up;"
                                    " 200 mouse 1800 0; 210 key w down; 285 key w up";
} // namespace

TEST(SampleKindsRun, EveryKindOfTheSampleLevelRunsAndReportsIt)
{
    // The music's position is the mixer's, which keeps the clock on the
    // wall, while the fixed frames keep the game's: frames no faster than 50
    // a second keep the game's time from running ahead of the mixer's, so
    // the seconds the music was on in the game have all been played (less
    // the moments its stream takes to come in on a loaded machine).
    const SCorvRun run =
        RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                         {"CORV_AUTO_QUIT_FRAMES", "620"}, {"CORV_PLAY_INPUT", kKindsInput}},
                        "r_max_fps 50\nmap sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0,")) << run.output;
    {
        SCOPED_TRACE("decals");
        // The floor shot and the explosion's scorch are world decals; the
        // shot into the ragdoll is a skinned decal its mesh took.
        unsigned made = 0, skinned = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("decals").c_str(), "%u made, %u skinned", &made, &skinned), 2)
            << run.output;
        EXPECT_EQ(made, 2u);
        EXPECT_EQ(skinned, 1u);
        EXPECT_TRUE(run.Has("the explosion's scorch mark is decal")) << run.output;
    }
    {
        SCOPED_TRACE("phantom trigger");
        // The crate dropped into the basin and the player walking up to it.
        unsigned entries = 0, player = 0, objects = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("phantom trigger").c_str(), "%u entries, player %u, objects %u", &entries,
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
        ASSERT_EQ(std::sscanf(run.LevelLine("premade objects").c_str(), "%u made, %u hit by a ray", &made, &hit), 2)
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
        ASSERT_EQ(std::sscanf(run.LevelLine("combat music").c_str(), "started %u, stopped %u, played to %d ms",
                              &started, &stopped, &playedTo),
                  3)
            << run.output;
        EXPECT_EQ(started, 1u);
        EXPECT_EQ(stopped, 1u);
        EXPECT_GT(playedTo, 1000) << "it played for the seconds the NPC saw the player and the calm after: "
                                  << run.LevelLine("combat music");
        unsigned spoken = 0, alert = 0, arrived = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("voice lines").c_str(), "%u spoken (alert %u, arrived %u)", &spoken, &alert,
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
        ASSERT_EQ(std::sscanf(run.LevelLine("accessibility queries").c_str(),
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
        // The NPC waits by it past this run's end before it rides.
        unsigned trips = 0, on = 0, rides = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("lift").c_str(), "%u trips, navigation mesh on %u times, %u rides", &trips,
                              &on, &rides),
                  3)
            << run.output;
        EXPECT_EQ(trips, 2u);
        EXPECT_EQ(on, 3u);
        EXPECT_EQ(rides, 0u);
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
        ASSERT_EQ(std::sscanf(run.LevelLine("moving zone").c_str(), "carried %u times, entered %u, left %u", &carried,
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
        ASSERT_EQ(std::sscanf(run.LevelLine("flamethrower").c_str(), "fired %u times, chain of %u points, its rays hit %u",
                              &fired, &points, &hits),
                  3)
            << run.output;
        EXPECT_GE(fired, 3u);
        EXPECT_EQ(points, 4u);
    }
    {
        SCOPED_TRACE("ragdoll merging");
        // The head cut off three seconds in; two seconds later the limb,
        // chained from its root to its head, hangs merged on the spine
        // (the chain it took along: the ragdoll's own went with the cut).
        unsigned split = 0, merged = 0, chains = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("ragdoll").c_str(), "limb split %u, merged %u, chains %u", &split, &merged,
                              &chains),
                  3)
            << run.output;
        EXPECT_EQ(split, 1u);
        EXPECT_EQ(merged, 1u);
        EXPECT_EQ(chains, 1u);
    }
    {
        SCOPED_TRACE("cable");
        // Sampled a quarter metre apart along its 2 m curve between the
        // posts, from 4 m high at the posts sagging to 3.4 m between them:
        // the box the post-tick job keeps spans that, not its default.
        unsigned cables = 0, samples = 0;
        float top = 0, bottom = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("cable").c_str(), "%u hanging, %u samples, from z %f down to z %f", &cables,
                              &samples, &top, &bottom),
                  4)
            << run.output;
        EXPECT_EQ(cables, 1u);
        EXPECT_GE(samples, 8u);
        EXPECT_NEAR(top, 4.0f, 0.05f);
        EXPECT_NEAR(bottom, 3.4f, 0.1f);
    }
    {
        SCOPED_TRACE("mirror");
        // On the east wall's inner face, facing west into the yard; forced
        // on, its reflected view was culled every frame it stood, and saw
        // the yard.
        float x = 0, y = 0, z = 0, d = 0;
        char active[4] = {};
        unsigned frames = 0, seen = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("mirror").c_str(),
                              "plane (%f, %f, %f, %f), active %3[a-z], frames mirrored %u, last seen in it %u", &x, &y,
                              &z, &d, active, &frames, &seen),
                  7)
            << run.output;
        EXPECT_NEAR(x, -1.0f, 0.01f);
        EXPECT_NEAR(y, 0.0f, 0.01f);
        EXPECT_NEAR(z, 0.0f, 0.01f);
        EXPECT_NEAR(d, 19.45f, 0.01f);
        EXPECT_STREQ(active, "yes");
        EXPECT_GT(frames, 300u);
        EXPECT_GT(seen, 0u);
        // The renderer drew the reflection in those frames, from more than
        // the sky.
        unsigned drawn = 0;
        unsigned long long records = 0;
        ASSERT_EQ(std::sscanf(run.After("report: render: mirror pass: ").c_str(), "frames drawn %u, records %llu",
                              &drawn, &records),
                  2)
            << run.output;
        EXPECT_GT(drawn, 300u);
        EXPECT_GT(records, 2ull * drawn);
    }
    {
        SCOPED_TRACE("proxy");
        // The proxy stands for the prop's rig on the crate by the machine:
        // the lid's hinge, half a metre up, is found through it.
        unsigned made = 0;
        float z = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("proxy").c_str(), "%u made, Lid at z %f", &made, &z), 2) << run.output;
        EXPECT_EQ(made, 1u);
        EXPECT_NEAR(z, 0.5f, 0.05f);
    }
    {
        SCOPED_TRACE("flyer");
        // Its behaviour fed the flight weight: gliding as it hung still,
        // beating its wings well into its cruising speed.
        float lowest = 0, highest = 0;
        ASSERT_EQ(std::sscanf(run.LevelLine("flyer").c_str(), "flight weight from %f to %f", &lowest, &highest), 2)
            << run.output;
        EXPECT_LT(lowest, 0.1f);
        EXPECT_GT(highest, 0.4f);
    }
}

// Left alone, the NPC that walked to the lift's foot is sent on to the
// landing: its path takes the lift's link, and reaching it the NPC rides
// the lift up, steps off at the landing and walks its last steps there;
// the lift goes down again and parks, its navigation on at each stand.
TEST(SampleKindsRun, TheNpcRidesTheLiftToTheLanding)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "1000"}},
        "map sample\n");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0,")) << run.output;
    EXPECT_TRUE(run.Has(" goes on to the landing")) << run.output;
    const size_t rides = run.output.find(" rides it to the landing");
    const size_t off = run.output.find(" steps off at the landing");
    ASSERT_NE(rides, std::string::npos) << run.output;
    ASSERT_NE(off, std::string::npos) << run.output;
    EXPECT_LT(rides, off);
    // Carried with the deck: at the top it stands level with the landing.
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(run.After(" is carried to (").c_str(), "%f, %f, %f", &x, &y, &z), 3) << run.output;
    EXPECT_NEAR(z, 2.0f, 0.1f);
    unsigned trips = 0, on = 0, ridden = 0;
    ASSERT_EQ(std::sscanf(run.LevelLine("lift").c_str(), "%u trips, navigation mesh on %u times, %u rides", &trips, &on,
                          &ridden),
              3)
        << run.output;
    EXPECT_EQ(trips, 4u);
    EXPECT_EQ(on, 5u);
    EXPECT_EQ(ridden, 1u);
}
