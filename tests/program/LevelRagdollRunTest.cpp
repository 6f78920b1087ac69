// corv's sample ragdoll: a skinned mesh of the sample asset, made by the
// level's ragdoll script with its ragdoll enabled where the level places
// it, falls onto the floor, rests
// there and has its head cut off three seconds after the load (a second
// instance owned by a part entity, a stump left on the neck, a wound decal
// cut from the mesh at the neck just before); its pose is read back in the
// transform jobs, skinned, uploaded and drawn.
#include "CorvRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(ProgramLevelRagdollRun, TheSampleRagdollFallsAndRestsOnTheFloor)
{
    const std::filesystem::path commands =
        std::filesystem::temp_directory_path() / ("corv-ragdoll-" + std::to_string(getpid()) + ".cfg");
    std::ofstream(commands) << "d_auto_start_level 1\nmap sample\n";
    const SCorvRun run = RunCorv({{"CORV_REPORT", "1"}, {"CORV_FIXED_FRAME", "0.02"}, {"CORV_AUTO_QUIT_FRAMES", "300"}},
                                 "-autoexec:" + commands.string());
    std::filesystem::remove(commands);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned ragdolls = 0, bodies = 0, resting = 0;
    float lowest = 0.0f;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdolls ").c_str(),
                          "%u, bodies %u, resting %u, lowest ragdoll body at z %f", &ragdolls, &bodies, &resting,
                          &lowest),
              4)
        << run.output;
    EXPECT_EQ(ragdolls, 1u);
    unsigned scripted = 0, withRagdoll = 0, refused = 0;
    ASSERT_EQ(std::sscanf(run.After("report: script: script skinned meshes ").c_str(), "%u, with ragdoll %u, not made %u",
                          &scripted, &withRagdoll, &refused),
              3)
        << run.output;
    EXPECT_EQ(scripted, 12u) << "the level's scripts made the ragdoll, the two machines, the four animated kinds' "
                                "props, the creature, the player's first-person rig, the weapon it holds, "
                                "the flyer's body and the chest";
    EXPECT_EQ(withRagdoll, 1u);
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(bodies, 3u) << "the bodies of both instances";
    EXPECT_EQ(resting, 3u) << run.output;
    // Let go standing: it slumps onto the floor, its
    // capsules (0.12 in radius, 0.22 to their ends) on it, not in it.
    EXPECT_GT(lowest, 0.1f) << run.output;
    EXPECT_LT(lowest, 0.3f) << run.output;

    unsigned instances = 0, stumps = 0, cuts = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdoll instances ").c_str(), "%u, stumps %u, cuts %u",
                          &instances, &stumps, &cuts),
              3)
        << run.output;
    EXPECT_EQ(cuts, 1u);
    EXPECT_EQ(instances, 2u) << "the head apart";
    EXPECT_EQ(stumps, 1u);

    // Limp from its making, the ragdoll drives the pose: its skeleton never
    // steps nor runs its procedures after the one pass of its making, while
    // its constraints and attachments run after each read-back.
    unsigned steps = 1, procedures = 0, constraints = 0, attachments = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdoll skeleton phases: ").c_str(),
                          "steps %u, procedures %u, constraints %u, attachments %u", &steps, &procedures,
                          &constraints, &attachments),
              4)
        << run.output;
    EXPECT_EQ(steps, 0u);
    EXPECT_EQ(procedures, 1u);
    EXPECT_GE(constraints, 250u);
    EXPECT_EQ(attachments, constraints);

    unsigned wounds = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdoll decals spawned ").c_str(), "%u", &wounds), 1)
        << run.output;
    EXPECT_EQ(wounds, 1u);
    unsigned decalUpdates = 0, skinnedDecals = 0, decalMeshes = 0;
    ASSERT_EQ(std::sscanf(run.After("report: world: decals: updates ").c_str(), "%u, skinned %u on %u meshes",
                          &decalUpdates, &skinnedDecals, &decalMeshes),
              3)
        << run.output;
    EXPECT_EQ(skinnedDecals, 1u) << "the wound's build job cut it from the mesh";
    EXPECT_EQ(decalMeshes, 1u) << "on the owner: the part was made before it was built";

    unsigned meshes = 0, parts = 0, chunks = 0;
    unsigned long long updates = 0, uploads = 0, records = 0, merged = 0;
    ASSERT_EQ(std::sscanf(run.After("report: physics: ragdoll skinned meshes ").c_str(),
                          "%u, parts %u, chunks shown %u, skinning updates %llu, uploads %llu, draw records %llu, "
                          "merged %llu",
                          &meshes, &parts, &chunks, &updates, &uploads, &records, &merged),
              7)
        << run.output;
    EXPECT_EQ(meshes, 1u);
    EXPECT_EQ(parts, 1u) << "the head's part entity";
    EXPECT_EQ(chunks, 1u) << "the owner's one chunk; the part shows none";
    EXPECT_GE(updates, 300u) << "skinned every frame while the bodies move the pose";
    EXPECT_EQ(uploads, updates) << "each rebuild uploaded";
    EXPECT_GT(records, 0u) << "drawn";
}
