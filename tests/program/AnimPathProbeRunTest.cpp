// "map sample" then "sqrun anim_path_probe": the world's tick moves the
// probe's agent along a path mover whose owner is a template object, the
// path's events reach that owner, and a looping path is deleted by its
// owner from inside the frame's update.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(ProgramAnimPathProbe, APathMovesTheProbesAgentAndTellsItsOwner)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"},
                                          {"CORV_SCRIPT_STDERR", "1"},
                                          {"CORV_FIXED_FRAME", "0.02"},
                                          {"CORV_AUTO_QUIT_FRAMES", "20"}},
                                         "map sample\nsqrun anim_path_probe\n");
    ASSERT_EQ(run.status, 0) << run.output;

    // The probe's start is (2, 1, 0); the mover's vertices run 2 m east,
    // then 2 m north.
    EXPECT_TRUE(run.Has("anim_path_probe: mover's last vertex (4.00, 3.00, 0.00)")) << run.output;
    EXPECT_TRUE(run.Has("anim_path_probe: mover OnPathStarted")) << run.output;
    EXPECT_TRUE(run.Has("anim_path_probe: mover OnPathCompleted")) << run.output;
    EXPECT_LT(run.output.find("anim_path_probe: mover OnPathStarted"),
              run.output.find("anim_path_probe: mover OnPathCompleted"));
    // The agent and its template stand at the path's end.
    EXPECT_TRUE(run.Has("anim_path_probe: agent after the path (4.00, 3.00, 0.00)")) << run.output;
    EXPECT_TRUE(run.Has("anim_path_probe: agent's template after the path (4.00, 3.00, 0.00)")) << run.output;
    // Deactivating tags the agent's object with the receiver id (the
    // mover's id, 0x7FFF0202); the deleted handle names nothing.
    EXPECT_TRUE(run.Has("anim_path_probe: agent tagged by the path 2147418626")) << run.output;
    EXPECT_TRUE(run.Has("anim_path_probe: mover deleted, its time now -1")) << run.output;
    // The looper wrapped twice after its start and was deleted mid-update.
    EXPECT_TRUE(run.Has("anim_path_probe: looper started 3 times, deleted during the update; its time now -1"))
        << run.output;

    // Every function of the script interface reaches the engine.
    EXPECT_TRUE(run.Has("report: script: api: placeholders left 0, placeholder calls 0\n")) << run.output;
    // Both paths were made and deleted, none refused; the level's lift
    // holds its own, standing still this early.
    unsigned made = 0, deleted = 0, held = 0, active = 0, refused = 0;
    ASSERT_EQ(std::sscanf(run.After("report: script: path mover natives: made ").c_str(),
                          "%u, deleted %u, held %u, active %u, bad calls %u", &made, &deleted, &held, &active, &refused),
              5)
        << run.output;
    EXPECT_EQ(made, 3u);
    EXPECT_EQ(deleted, 2u);
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(active, 0u);
    EXPECT_EQ(refused, 0u);
}
