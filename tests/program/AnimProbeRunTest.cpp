// The blend-tree node and skeleton rows in the running program: "sqrun
// anim_probe" reads the sample creature's tree through its skeleton, builds
// nodes of its own beside it and gives a mesh without a tree a small one.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(ProgramAnimProbeRun, TheProbeReadsTheCreaturesTreeAndBuildsItsOwn)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                  {"CORV_SCRIPT_STDERR", "1"},
                                  {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "10"}},
                                         "map sample\nsqrun anim_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The creature's tree as its controller built it: a select under the
    // root, playing the idle clip.
    EXPECT_TRUE(run.Has("anim_probe: root Blend tree root, children 1")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: top node Select")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: leaf animation data\\characters\\sample_creature\\animations\\")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: leaf position valid")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: leaf length matches file true")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: missing file length 0")) << run.output;
    // Its own nodes: entries 0 and 1 (null refused), the loop refused, the
    // override's inputs and balance, master-weight indices (none: all bits).
    EXPECT_TRUE(run.Has("anim_probe: select children 0 1 4294967295")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: loops refused 1 2")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: override 2 inputs, balance 0.5")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: master weight index 3 4294967295")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: leaf names true")) << run.output;
    // The clip's number: set, shared by the creature's leaf and the probe's
    // two nodes of that clip, 0 for a node of a missing file.
    EXPECT_TRUE(run.Has("anim_probe: animation number set, same for the clip's nodes true, without animation 0"))
        << run.output;
    EXPECT_TRUE(run.Has("anim_probe: no node made without a skeleton true")) << run.output;
    EXPECT_TRUE(run.Has("anim_probe: creature tree kept yes")) << run.output;
    // The level's other skinned mesh got a tree of one select.
    EXPECT_TRUE(run.Has("anim_probe: free mesh tree 1")) << run.output;
    EXPECT_TRUE(run.Has("report: script: animation nodes made: blend 1, animation 4, override 1, select 2; roots "
                        "set 1; event cursors 1"))
        << run.output;
    // The creature's controller kept playing its tree.
    EXPECT_FALSE(run.Has("anim_probe: creature none")) << run.output;
}
