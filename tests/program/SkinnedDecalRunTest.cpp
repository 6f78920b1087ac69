// corv draws the decals cut from its skinned meshes and those placed in the
// world: a script places one on the sample level's ragdoll
// (QDecal.SpawnFromPosForSkinnedMesh, as a hit would) and one on the floor
// beside it (QDecal.Spawn on a shot's contact); the mesh's decal job cuts
// the first, the floor's geometry the second, and from then on every frame
// hands both to the decal renderer, which adds their draw records.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramSkinnedDecalRun, ScriptedDecalsOnTheRagdollAndTheFloorAreDrawnEveryFrame)
{
    const SCorvRun run = RunCorvCommands({{"CORV_REPORT", "1"}, {"CORV_SCRIPT_STDERR", "1"}, {"CORV_FIXED_FRAME", "0.02"},
                                  {"CORV_AUTO_QUIT_FRAMES", "60"}},
                                         "map sample\nsqrun skinned_decal_probe 10\n");
    ASSERT_EQ(run.status, 0) << run.output;
    int ragdoll = 0, key = -2;
    ASSERT_EQ(std::sscanf(run.After("skinned_decal_probe: ragdoll ").c_str(), "%d decal %d", &ragdoll, &key), 2)
        << run.output;
    EXPECT_GE(key, 0) << "the mesh took the decal\n" << run.output;
    int floor = 0;
    ASSERT_EQ(std::sscanf(run.After("skinned_decal_probe: floor decal ").c_str(), "%d", &floor), 1) << run.output;
    EXPECT_GT(floor, 0) << "the world decal's entity";
    unsigned long long placed = 0, skinned = 0, runs = 0, textured = 0;
    ASSERT_EQ(std::sscanf(run.After("report: render: decals drawn: static ").c_str(),
                          "%llu, skinned %llu in %llu runs; with a colour texture %llu", &placed, &skinned, &runs,
                          &textured),
              4)
        << run.output;
    // Placed about 45 frames before the end, drawn in each frame after its
    // job ended (one run: the whole mesh is one part of value 1).
    EXPECT_GT(skinned, 20u) << run.output;
    EXPECT_LT(skinned, 60u) << run.output;
    EXPECT_EQ(runs, skinned) << run.output;
    EXPECT_GT(placed, 20u) << run.output;
    EXPECT_LT(placed, 60u) << run.output;
    // The decals take their textures from the resource system (an unnamed
    // decal falls back to "blank_d" and the others).
    EXPECT_EQ(textured, placed + skinned) << run.output;
}
