// Every kind the sample level puts to work runs in a plain "map sample": the
// level played in the first person under a fixed frame step with scripted
// input (CORV_PLAY_INPUT): the player turns toward the ragdoll lying past
// the ramp and shoots it, then shoots the floor, while the level's own
// timed events run (the breakable box's explosion, the crates, the NPC).
// The report's level section has one line per kind saying what it did in
// this run; each is read and checked here.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Frames count from the main menu, 0.02 s each; the level stands by then.
// 54 mouse units turn the view 5.4 degrees right (at the ragdoll, 15 degrees
// east of north from the spawn point), 27 down 2.7 degrees.
constexpr const char* kInput = "20 mouse 54 0; 21 mouse 0 27; 40 key mouse_left down; 43 key mouse_left up;"
                               " 60 mouse 0 10; 80 key mouse_left down; 83 key mouse_left up";

const SCorvRun& SampleRun()
{
    static const SCorvRun run =
        RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                         {"CORV_AUTO_QUIT_FRAMES", "200"}, {"CORV_PLAY_INPUT", kInput}},
                        "map sample\n");
    return run;
}

std::string Line(const char* kind) { return SampleRun().After(std::string("report: level: ") + kind + ": "); }
} // namespace

TEST(SampleKindsRun, TheRunEndsCleanlyWithoutScriptErrors)
{
    const SCorvRun& run = SampleRun();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("report: script: script errors 0,")) << run.output;
}

TEST(SampleKindsRun, ShotsAndTheExplosionLeaveDecalsOneOnTheRagdollsSkin)
{
    // The floor shot and the explosion's scorch are world decals; the shot
    // into the ragdoll is a skinned decal its mesh took.
    unsigned made = 0, skinned = 0;
    ASSERT_EQ(std::sscanf(Line("decals").c_str(), "%u made, %u skinned", &made, &skinned), 2) << SampleRun().output;
    EXPECT_EQ(made, 2u);
    EXPECT_EQ(skinned, 1u);
    EXPECT_TRUE(SampleRun().Has("the explosion's scorch mark is decal")) << SampleRun().output;
    EXPECT_TRUE(SampleRun().Has("report: world: decals: updates")) << SampleRun().output;
}
