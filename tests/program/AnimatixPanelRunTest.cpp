// The Animatix panel and the attachment phantom in the running program: the
// sample level's entity script makes a panel over the glass pane, which
// plays its "screens/sample_panel" tree through the 2D animation player
// (object made, prepared, playing); "sqrun phantom_probe" makes a collision
// phantom of the level ragdoll's head shape at its hat attachment and asks
// the panel what it answers (its start keeps the play's id, its stop ends
// the play).
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramAnimatixPanelRun, TheLevelsPanelAndTheAttachmentPhantom)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                         "map sample\nsqrun phantom_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;

    // The level's panel: made by its script, playing under a play id.
    EXPECT_FALSE(run.Has("Level panel 0: play -1")) << run.output;
    EXPECT_TRUE(run.Has("Level panel 0: play ")) << run.output;
    const std::string scripted = run.After("report: script: script entities: ");
    EXPECT_NE(scripted.substr(0, scripted.find('\n')).find("animatix panel 1"), std::string::npos) << run.output;
    // Flat, with its object, prepared; the probe stopped it; no cursor; its
    // box is the pane's texture layout laid over the pane, flat along one
    // axis.
    const std::string panels = run.After("report: entities: animatix panels ");
    EXPECT_EQ(panels.substr(0, panels.find(';')), "1 (flat 1): with object 1, prepared 1, playing 0, with cursor 0")
        << run.output;
    float box[6] = {};
    ASSERT_EQ(std::sscanf(panels.c_str() + panels.find(';'), "; first at (%f %f %f)-(%f %f %f)", &box[0], &box[1],
                          &box[2], &box[3], &box[4], &box[5]),
              6)
        << run.output;
    // Near the pane (at (23, 8, 0), 2 m wide and high).
    const float centre[3] = {0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]), 0.5f * (box[2] + box[5])};
    EXPECT_NEAR(centre[0], 23.0f, 3.0f) << run.output;
    EXPECT_NEAR(centre[1], 8.0f, 3.0f) << run.output;
    EXPECT_NEAR(centre[2], 1.0f, 3.0f) << run.output;
    EXPECT_TRUE(run.Has("phantom_probe: panels 1")) << run.output;
    EXPECT_TRUE(run.Has("phantom_probe: panel at 23 8 0")) << run.output;
    EXPECT_FALSE(run.Has("phantom_probe: panel start -1")) << run.output;
    EXPECT_TRUE(run.Has("phantom_probe: panel stop true")) << run.output;

    // The phantom of the ragdoll's head shape at its hat, and the refusals.
    EXPECT_TRUE(run.Has("phantom_probe: ragdoll mesh true")) << run.output;
    EXPECT_TRUE(run.Has("phantom_probe: contacts at the hat ")) << run.output;
    // Made once: the shape and the attachment the mesh lacks made none. The
    // level's crate plate and debris ring are the two left.
    EXPECT_NE(run.After("report: script: script queries: ").find("collision phantoms 3, left 2"), std::string::npos)
        << run.output;
}
