// The skinned mesh on a fake skeleton: creation, skinning matrices and
// their upload, pre-tick flags, skeleton mapping, chunks and dissolve.
#include "SkinnedMeshRig.h"

#include "console/definitions/RendererVars.h"
#include "entities/SceneEntityKinds.h"
#include "resources/RenderServices.h"
#include "support/ScriptRecorder.h"
#include "world/TransformManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// Makes a path the rig's createSkeleton turns into bone names: Bones(3) is "bones:3" and yields
// "b0", "b1" and "b2". Without the "posed" prefix the fake skeleton has no pose, so GetPose
// answers null.
std::string Bones(uint32_t count) { return "bones:" + std::to_string(count); }

// The skinning rows a 4 x 4 reference product gives for bone i.
void ReferenceRows(const Matrix44& bone, const Matrix44* inverseBind, const Matrix44& world, float out[12])
{
    // The bone's fourth column is replaced by 0, 0, 0, 1. RandomMatrix puts noise there, so the
    // comparison in CompactsAgainstTheReferenceProduct holds only if the mesh ignores that column
    // too.
    Matrix44 b = bone;
    for (int r = 0; r < 4; ++r)
        b.m[r][3] = r == 3 ? 1.0f : 0.0f;
    // Matrices act on row vectors and keep the translation in row 3, so the bone stands left of
    // the world matrix: a vertex goes through the bone first and the world after it.
    Matrix44 placed;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            placed.m[r][c] = 0.0f;
            for (int k = 0; k < 4; ++k)
                placed.m[r][c] += b.m[r][k] * world.m[k][c];
        }
    // Without an inverse bind the placed bone is already the result. With one it goes on the left,
    // since it has to act on the vertex before the bone does.
    Matrix44 s = placed;
    if (inverseBind != nullptr)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                s.m[r][c] = 0.0f;
                for (int k = 0; k < 4; ++k)
                    s.m[r][c] += inverseBind->m[r][k] * placed.m[k][c];
            }
    // Transposes while dropping the fourth column: each group of four floats is one column of s,
    // so its last float is a translation component. The x translation lands in out[3], y in out[7]
    // and z in out[11].
    for (int k = 0; k < 3; ++k)
        for (int r = 0; r < 4; ++r)
            out[k * 4 + r] = s.m[r][k];
}

// Fills all 16 floats, so the result is generally not affine. The generator comes in by reference
// and moves on with each call, which makes successive matrices differ.
Matrix44 RandomMatrix(std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    Matrix44 m;
    for (auto& row : m.m)
        for (float& v : row)
            v = value(random);
    return m;
}
} // namespace

// The constant buffer takes 64 bytes per bone and an upload 48 (three rows of four floats), and
// neither goes below 192 bytes. Five bones give 64 * 5 = 320 and 48 * 5 = 240; three bones would
// upload only 144 and are raised to 192.
TEST(SkinnedMeshCreate, BoneLimitBuffersAndUploadSizes)
{
    struct SCase
    {
        uint32_t bones;
        bool made;
        uint32_t bufferBytes;
        uint32_t uploadBytes;
    };
    // The rows sit on both sides of each limit: up to three bones the buffer is at its minimum, up
    // to four the upload is, and 114 is the largest bone count accepted.
    const SCase cases[] = {{0, true, 192, 192},   {3, true, 192, 192},       {4, true, 256, 192},
                           {5, true, 320, 240},   {114, true, 64 * 114, 48 * 114}, {115, false, 0, 0}};
    for (const SCase& c : cases)
    {
        SSkinnedRig rig;
        // Counted after the rig is built, so that a difference can only come from the refused
        // CreateMesh.
        const uint32_t before = rig.world->GetEntityCount();
        CEntitySkinnedMesh* mesh = rig.Make(Bones(c.bones).c_str(), false);
        ASSERT_EQ(mesh != nullptr, c.made) << c.bones;
        if (!c.made)
        {
            // A refused mesh leaves nothing behind in the world.
            EXPECT_EQ(rig.world->GetEntityCount(), before);
            continue;
        }
        EXPECT_TRUE(mesh->IsAttached());
        EXPECT_EQ(mesh->GetSkinningBufferSize(), c.bufferBytes) << c.bones;
        // The renderer is asked for the buffer behind the handle as well, so the size the mesh
        // reports must match what was really created.
        EXPECT_EQ(rig.services.renderer.GetConstantBuffer(mesh->GetConstantBuffer()).size(), c.bufferBytes);
        EXPECT_EQ(mesh->GetViewDistance(), -2.0f) << "no mesh: never faded";
        EXPECT_EQ(mesh->GetRagdoll(), nullptr);
        mesh->UploadSkinningMatrices();
        const std::vector<CFakeRenderer::SCommand> commands = rig.services.renderer.GetCommands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.back().id, uint32_t(RENDER_COMMAND_CONSTANT_DATA));
        // The payload opens with 6 bytes, a 16 bit buffer handle and a 32 bit byte count; the
        // matrices follow. For five bones that makes 6 + 240 = 246.
        EXPECT_EQ(commands.back().payload.size(), 6u + c.uploadBytes) << c.bones;
        EXPECT_EQ(mesh->GetBoundingBox(), AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))) << "empty bounds";
        EXPECT_STREQ(mesh->GetResourceName().GetText(), "") << "no mesh: the empty name";
    }
}

// A ragdoll that cannot be loaded must not fail the creation: CreateMesh still returns a mesh, and
// it is still flagged as skinned.
TEST(SkinnedMeshCreate, AMissingRagdollAssetGivesAMeshWithoutRagdoll)
{
    SSkinnedRig rig;
    CEntitySkinnedMesh* mesh = CEntitySkinnedMesh::CreateMesh(*rig.world, rig.context, String("bones:2"), String(""),
                                                              String("no/such/ragdoll"), String(""));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetRagdoll(), nullptr);
    // Masking first checks that the bits of FLAG_SKINNED are all set while allowing other flags
    // beside them.
    EXPECT_EQ(mesh->GetFlags() & CEntitySkinnedMesh::FLAG_SKINNED, CEntitySkinnedMesh::FLAG_SKINNED);
}

TEST(SkinnedMeshSkinning, CompactsAgainstTheReferenceProduct)
{
    // The fixed seed repeats the same matrices on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (bool withMesh : {false, true})
    {
        SSkinnedRig rig;
        const uint32_t bones = 9;
        if (withMesh)
        {
            // The inverse binds are written before Make, so the mesh finds the final values
            // whether it reads them at creation or at each update.
            CFixtureSkinnedMesh& res = rig.MeshResource(2, bones);
            for (Matrix44& m : res.InverseBinds())
                m = RandomMatrix(random);
        }
        CEntitySkinnedMesh* mesh = rig.Make(Bones(bones).c_str(), withMesh);
        ASSERT_NE(mesh, nullptr);
        // The rig keeps a plain pointer to each skeleton it hands out, in creation order, so
        // back() is the one made for this mesh. It is valid only as long as the skeleton's owner
        // keeps it.
        CFakeSkinSkeleton& skeleton = *rig.skeletons.back();
        for (Matrix44& m : skeleton.matrices)
            m = RandomMatrix(random);
        const Matrix44 world = RandomMatrix(random);
        // The world matrix is passed in directly, bypassing the transform node, so that an
        // arbitrary matrix can be tested.
        mesh->UpdateSkinning(world);
        AABB expected = AABB::Empty();
        for (uint32_t i = 0; i < bones; ++i)
        {
            float rows[12];
            const Matrix44* inverse = withMesh ? &rig.meshes.back()->InverseBinds()[i] : nullptr;
            ReferenceRows(skeleton.matrices[i], inverse, world, rows);
            // Bone i owns the 12 floats from 12 * i on. The tolerance leaves room for rounding, as
            // the mesh may multiply in another order than the reference loops.
            for (int k = 0; k < 12; ++k)
                EXPECT_NEAR(mesh->GetSkinningMatrices()[12 * i + k], rows[k], 1e-3f)
                    << "bone " << i << " float " << k << (withMesh ? " with" : " without") << " inverse binds";
            // The bounds come from the bones placed in the world, without the inverse binds. The
            // boxes are compared exactly, so the expected points go through MultiplyAffine instead
            // of the reference loops, whose rounding could differ.
            Matrix44 placed;
            Matrix44::MultiplyAffine(skeleton.matrices[i], world, placed);
            expected.AddPoint(placed.GetTranslation());
        }
        EXPECT_EQ(mesh->GetBoundingBox(), expected) << "the bones' world positions";
    }
}

TEST(SkinnedMeshSkinning, TransformUpdateUploadsTheBytesAndGrowsTheBounds)
{
    SSkinnedRig rig;
    CFixtureSkinnedMesh& res = rig.MeshResource(2, 5);
    // Set before the mesh is made. This point lies well above the bones, so its effect on the box
    // can be told from theirs.
    res.BoundPoints() = {Vec3(0, 0, 10)};
    CEntitySkinnedMesh* mesh = rig.Make("bones:5");
    CFakeSkinSkeleton& skeleton = *rig.skeletons.back();
    for (uint32_t i = 0; i < 5; ++i)
        skeleton.matrices[i].SetTranslation(Vec3(float(i), 0, 0));
    mesh->SetLocalPosition(Vec3(100, 0, 0));
    CTransformManager& transforms = rig.world->GetTransformManager();
    // The node's world matrix has to be current before the tick, or the bones would be placed
    // without the move to x = 100.
    transforms.UpdateIfDirty(mesh->GetTransformNode());
    // Drops the commands sent during creation, so that the log holds just what the tick sends.
    rig.services.renderer.ClearLog();
    mesh->TransformTick(0, mesh->GetTransformNode());

    const std::vector<CFakeRenderer::SCommand> commands = rig.services.renderer.GetCommands();
    ASSERT_FALSE(commands.empty());
    const CFakeRenderer::SCommand& upload = commands.back();
    ASSERT_EQ(upload.payload.size(), 6u + 240u);
    // The fields are copied out with memcpy because the byte count starts at offset 2, where a
    // uint32_t may not be aligned.
    uint16_t handle;
    uint32_t bytes;
    std::memcpy(&handle, upload.payload.data(), 2);
    std::memcpy(&bytes, upload.payload.data() + 2, 4);
    EXPECT_EQ(handle, mesh->GetConstantBuffer());
    EXPECT_EQ(bytes, 240u);
    EXPECT_EQ(std::memcmp(upload.payload.data() + 6, mesh->GetSkinningMatrices(), 240), 0);
    // Bone 2 at (102, 0, 0): its row x ends in the translation.
    EXPECT_EQ(mesh->GetSkinningMatrices()[12 * 2 + 3], 102.0f);
    // The bones lie at x = 100 to 104 with y = z = 0, and the box reaches 0.5 beyond them: 99.5 to
    // 104.5 in x. The bound point (0, 0, 10) becomes (100, 0, 10) in the world and raises max.z to
    // exactly 10, with no margin added.
    const AABB box = mesh->GetBoundingBox();
    EXPECT_EQ(box.min, Vec3(99.5f, -0.5f, -0.5f));
    EXPECT_EQ(box.max, Vec3(104.5f, 0.5f, 10.0f)) << "the extra bound point";

    // Paused: neither rebuilt nor uploaded; no handle: nothing sent.
    const size_t sent = rig.services.renderer.GetCommands().size();
    // Bone 2 is moved while the mesh is paused. A rebuild would give 100 + 50 = 150 in its row x,
    // so the old 102 shows that the matrices were left alone.
    mesh->PauseAnim(true);
    skeleton.matrices[2].SetTranslation(Vec3(50, 0, 0));
    mesh->TransformTick(0, mesh->GetTransformNode());
    EXPECT_EQ(rig.services.renderer.GetCommands().size(), sent);
    EXPECT_EQ(mesh->GetSkinningMatrices()[12 * 2 + 3], 102.0f);
    mesh->PauseAnim(false);
    // The pause is lifted first, so the absent renderer is the only reason left for sending
    // nothing.
    rig.services.withRenderer = false;
    mesh->TransformTick(0, mesh->GetTransformNode());
    EXPECT_EQ(rig.services.renderer.GetCommands().size(), sent);
}

// A re-created device asks every skinned mesh for its bones again: a paused
// one sends the pose it holds, though its transform updates send nothing.
TEST(SkinnedMeshSkinning, APausedMeshResendsItsHeldPoseWhenAsked)
{
    SSkinnedRig rig;
    CEntitySkinnedMesh* mesh = rig.Make("bones:2");
    CFakeSkinSkeleton& skeleton = *rig.skeletons.back();
    skeleton.matrices[1].SetTranslation(Vec3(7, 0, 0));
    rig.world->GetTransformManager().UpdateIfDirty(mesh->GetTransformNode());
    // A normal tick has to come before the pause: it builds the matrices that the paused mesh then
    // holds and resends.
    mesh->TransformTick(0, mesh->GetTransformNode());
    mesh->PauseAnim(true);
    rig.services.renderer.ClearLog();
    CSceneEntityKinds kinds;
    kinds.ResendBones(*mesh);
    const std::vector<CFakeRenderer::SCommand> commands = rig.services.renderer.GetCommands();
    ASSERT_EQ(commands.size(), 1u);
    // Two bones would need only 96 bytes, but the upload is raised to its minimum of 192, after
    // the 6 bytes of handle and size.
    ASSERT_EQ(commands[0].payload.size(), 6u + 192u);
    EXPECT_EQ(std::memcmp(commands[0].payload.data() + 6, mesh->GetSkinningMatrices(), 192), 0);
    EXPECT_EQ(mesh->GetSkinningMatrices()[12 + 3], 7.0f);
}

// A mesh asks for the late pre-tick only when it is attached, not paused, and either animating or
// forced. The "paused" and "detached" rows set both forced and animating to show that these do not
// override the other two conditions.
TEST(SkinnedMeshTick, PreTickFlags)
{
    struct SCase
    {
        const char* name;
        bool attached;
        bool paused;
        bool forced;
        bool animating;
        uint32_t flags;
    };
    const SCase cases[] = {
        {"idle", true, false, false, false, 0},
        {"animating", true, false, false, true, TICK_LATE},
        {"forced", true, false, true, false, TICK_LATE},
        {"paused", true, true, true, true, 0},
        {"detached", false, false, true, true, 0},
    };
    for (const SCase& c : cases)
    {
        SSkinnedRig rig;
        CEntitySkinnedMesh* mesh = rig.Make("bones:2", false);
        rig.skeletons.back()->animating = c.animating;
        mesh->SetSkeletonUpdateForced(c.forced);
        mesh->PauseAnim(c.paused);
        // Detached last, after the other switches are set, so the row differs from an attached
        // mesh in this one respect.
        if (!c.attached)
            mesh->DetachFromWorld(*rig.world);
        EXPECT_EQ(mesh->GetPreTickFlags(), c.flags) << c.name;
        if (c.flags != 0)
        {
            // One late pre-tick must step the skeleton once and refresh its attachments once; a
            // second step would run the animation at double speed.
            mesh->PreTickLate();
            EXPECT_EQ(rig.skeletons.back()->steps, 1) << c.name;
            EXPECT_EQ(rig.skeletons.back()->attachmentUpdates, 1) << c.name;
        }
    }
}

// A mapping copies bones by name from one skeleton's pose to another's. Root and Trajectory do not
// count as shared, and the first shared bone after them only selects the part to map; the ones
// that follow become pairs.
TEST(SkinnedMeshMapping, SharedBonesButRootAndTrajectoryAreCopied)
{
    SSkinnedRig rig;
    CEntitySkinnedMesh* source = rig.Make("posedrig:Trajectory,Root,pelvis,spine,head", false);
    CEntitySkinnedMesh* target = rig.Make("posedrig:Root,pelvis,spine,head,tail", false);
    CEntitySkinnedMesh* lonely = rig.Make("posedrig:Root,Trajectory,pelvis", false);
    // The list follows the order of the Make calls: 0 is the source, 1 the target and 2 the lonely
    // mesh.
    CFakeSkinSkeleton& from = *rig.skeletons[0];
    CFakeSkinSkeleton& to = *rig.skeletons[1];

    // Root and Trajectory are left out, so pelvis is the only shared bone. It yields no pair, and
    // without pairs no source is kept.
    lonely->CreateSkeletonMapping(*source);
    EXPECT_EQ(lonely->GetMappingSource(), 0u) << "one shared bone selects the part, adds no pair";
    target->CreateSkeletonMapping(*source);
    EXPECT_EQ(target->GetMappingSource(), source->GetId());
    EXPECT_EQ(target->GetMappingPairCount(), 2u) << "spine and head";

    // The source publishes its pose in its preparation; the target copies.
    anim::QsTransform moved;
    // The head is bone 4 in the source but bone 3 in the target, so the copy is right only if the
    // pair holds both indices. The source must be prepared before the target ticks, or the target
    // would copy a pose without this move.
    moved.translation = {1, 2, 3, 0};
    from.pose->SetBoneLocal(4, moved);
    source->TransformPrepare(0, source->GetTransformNode());
    target->TransformTick(0, target->GetTransformNode());
    EXPECT_EQ(to.pose->GetBoneLocal(3).translation.y, 2.0f) << "head copied";
    EXPECT_EQ(to.pose->GetBoneLocal(1).translation.y, 0.0f) << "pelvis selects the part only";

    // A deleted source: the mapping goes, the last pose stays.
    source->DetachFromWorld(*rig.world);
    rig.world->RemoveEntity(*source);
    // Nothing is called on the target between the removal and this tick, so the tick itself has to
    // cope with a source that is gone.
    target->TransformTick(0, target->GetTransformNode());
    EXPECT_EQ(target->GetMappingSource(), 0u);
    EXPECT_EQ(target->GetMappingPairCount(), 0u);
    EXPECT_EQ(to.pose->GetBoneLocal(3).translation.y, 2.0f);
}

TEST(SkinnedMeshChunks, VisibleListStaysSortedAndUnique)
{
    SSkinnedRig rig;
    rig.MeshResource(4, 2);
    CEntitySkinnedMesh* mesh = rig.Make("bones:2");
    EXPECT_TRUE(mesh->GetVisibleChunks().Empty()) << "a new mesh shows nothing";
    EXPECT_EQ(mesh->GetRenderItemCount(), 0u);
    // The indices come unsorted, with 3 twice and with -1, 4 and 99 outside the four chunks. What
    // remains is 0, 1, 3.
    for (int32_t chunk : {3, 1, 3, 0, -1, 4, 99})
        mesh->SetChunkVisibleByIndex(true, chunk);
    ASSERT_EQ(mesh->GetVisibleChunks().Count(), 3u) << "out of range changes nothing";
    EXPECT_EQ(mesh->GetVisibleChunks()[0], 0);
    EXPECT_EQ(mesh->GetVisibleChunks()[1], 1);
    EXPECT_EQ(mesh->GetVisibleChunks()[2], 3);
    mesh->SetChunkVisibleByIndex(false, 1);
    // Chunk 2 was not visible, so hiding it changes nothing and 0 and 3 stay.
    mesh->SetChunkVisibleByIndex(false, 2);
    EXPECT_EQ(mesh->GetVisibleChunks().Count(), 2u);
    // Chunk 3 is already listed, so the name adds only chunk 1: two entries become three, not
    // four.
    mesh->SetChunkVisible(true, String("odd"));
    EXPECT_EQ(mesh->GetVisibleChunks().Count(), 3u) << "1 and 3 are odd";
    mesh->ShowAllChunks();
    EXPECT_EQ(mesh->GetVisibleChunks().Count(), 4u);
    // Four visible chunks give a single render item. The fixture gives them equal group ids and
    // index ranges that adjoin: 12 indices each, from 0, 12, 24 and 36.
    EXPECT_EQ(mesh->GetRenderItemCount(), 1u);
    mesh->HideAllChunks(false);
    EXPECT_TRUE(mesh->GetVisibleChunks().Empty());
    // Only a part of the name is looked for, so the test does not depend on how CPath writes the
    // rest.
    EXPECT_NE(std::string(mesh->GetResourceName().GetText()).find("fixture"), std::string::npos);
}

TEST(SkinnedMeshDissolve, StartingTwiceCallsTheScriptsOnceAndChunksVanish)
{
    // Declared before the rig and so destroyed after it, which keeps the recorder alive while the
    // world is torn down.
    CScriptRecorder scripts;
    scripts.Record("CEntitySkinnedMesh_StartDissolve");
    SSkinnedRig rig;
    rig.MeshResource(3, 2);
    CEntitySkinnedMesh* mesh = rig.Make("bones:2");
    mesh->ShowAllChunks();
    mesh->SetAgent(12);
    mesh->ManualDissolveChunk(1, 0.5f);
    EXPECT_FLOAT_EQ(mesh->GetChunkDissolve(1), 0.5f);
    // The mesh has three chunks, so index 7 is out of range and must be ignored.
    mesh->ManualDissolveChunk(7, 0.5f);
    mesh->StartDissolving(-1.0f, 0.5f);
    mesh->StartDissolving(-1.0f, 0.5f);
    ASSERT_EQ(scripts.Calls().size(), 1u);
    EXPECT_EQ(scripts.Calls()[0].arguments[0], "12");
    EXPECT_EQ(mesh->GetShaderVariant(), 1);
    EXPECT_TRUE(mesh->WantsPostPhysicsTick());
    mesh->ManualDissolve(0.0f);
    EXPECT_EQ(mesh->GetShaderVariant(), 1) << "manual dissolve after a start does nothing";
    // 0.5 s fade: chunk 1 (half gone) ends first.
    for (int frame = 0; frame < 40 && mesh->AreChunksDissolving(); ++frame)
    {
        // The clock moves before the tick, so each tick sees 0.05 s gone by. Forty frames make 2
        // s, four times the fade, so a fade that never ends fails the check below instead of
        // looping forever.
        rig.fixture.AdvanceClock(0.05, false);
        mesh->PostPhysicsTick();
    }
    EXPECT_FALSE(mesh->AreChunksDissolving());
    EXPECT_TRUE(mesh->GetVisibleChunks().Empty());
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(mesh->GetChunkDissolve(c), 0.0f);
    mesh->SetAutoDelete(5.0f);
    EXPECT_EQ(rig.world->GetSkinnedDeadlineCount(), 0u) << "no automatic deletion after a dissolve";
}

TEST(SkinnedMeshDissolve, ManualDissolveAndAutoDelete)
{
    SSkinnedRig rig;
    rig.MeshResource(2, 2);
    CEntitySkinnedMesh* mesh = rig.Make("bones:2");
    mesh->ShowAllChunks();
    mesh->ManualDissolve(0.5f);
    EXPECT_EQ(mesh->GetShaderVariant(), 1);
    EXPECT_FLOAT_EQ(mesh->GetChunkDissolve(0), 0.5f);
    // The argument is the part dissolved, while GetChunkDissolve answers the part left: 0.5 gives
    // 0.5, and 0 gives 1, a whole chunk. Back at 0 the mesh also returns to shader variant 0.
    mesh->ManualDissolve(0.0f);
    EXPECT_EQ(mesh->GetShaderVariant(), 0);
    EXPECT_FLOAT_EQ(mesh->GetChunkDissolve(1), 1.0f);
    mesh->SetAutoDelete(5.0f);
    EXPECT_EQ(rig.world->GetSkinnedDeadlineCount(), 1u);
    // A negative delay takes the registered deadline back and starts the dissolve in the same
    // call.
    mesh->SetAutoDelete(-1.0f);
    EXPECT_EQ(rig.world->GetSkinnedDeadlineCount(), 0u);
    EXPECT_TRUE(mesh->IsDissolveStarted()) << "a negative delay dissolves at once";
}
