// A full device reset in the sample level: the new device's constant
// buffers start empty, so every skinned mesh in the world, the still and
// the animated alike, sends its skinning matrices once more, beside the
// uploads of its own skinning updates.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(ProgramDeviceResetRun, AFullRestartSendsEverySkinnedMeshItsMatricesAgain)
{
    const SCorvRun run = RunCorvCommands(
        {{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "30"}},
        "map sample\nvid_restart_full\n");
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned restarts = 0, fullRestarts = 0;
    ASSERT_EQ(std::sscanf(run.After("report: render: restarts ").c_str(), "%u, full restarts %u", &restarts,
                          &fullRestarts),
              2)
        << run.output;
    ASSERT_EQ(fullRestarts, 1u) << run.output;

    unsigned scripted = 0;
    ASSERT_EQ(std::sscanf(run.After("report: script: script skinned meshes ").c_str(), "%u", &scripted), 1)
        << run.output;
    ASSERT_GT(scripted, 0u) << run.output;
    unsigned meshes = 0, parts = 0, chunks = 0;
    unsigned long long updates = 0, uploads = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdoll skinned meshes ").c_str(),
                          "%u, parts %u, chunks shown %u, skinning updates %llu, uploads %llu", &meshes, &parts,
                          &chunks, &updates, &uploads),
              5)
        << run.output;
    EXPECT_EQ(uploads - updates, scripted) << "one upload more for each skinned mesh of the level\n" << run.output;
}
