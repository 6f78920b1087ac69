// The sample creature as tools/animgen writes it: its files load through
// CHavokRes and play through the kit; loops close and the walk moves its
// root forward; a blend tree cross-fades idle to walk.
#include "AnimationAssets.h"

#include "animation/nodes/AnimAnimationControl.h"
#include "animation/nodes/AnimNodeAnimation.h"
#include "animation/nodes/AnimNodeSelect.h"
#include "animation/skeleton/AnimAnimatedSkeleton.h"
#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/Pose.h"
#include "platform/anim/Sampling.h"
#include "tools/animgen/SampleCreature.h"

#include <cmath>

namespace
{
// Fixture that writes the generated rig and each named clip into the test's files before every
// test, so the tests read them back through the resource manager as they would files from disk.
class SampleCreatureTest : public AnimationAssetsTest
{
protected:
    void SetUp() override
    {
        // The base comes first: Put and the manager used by Load are inherited from it.
        AnimationAssetsTest::SetUp();
        Put(SampleCreatureRigPath().c_str(), MakeSampleCreatureRig());
        for (const std::string& clip : SampleCreatureClipNames())
            Put(SampleCreatureClipPath(clip).c_str(), MakeSampleCreatureClip(clip));
    }
    // The resource comes back with a reference that the caller gives up with Release() when done.
    CHavokRes* Load(const std::string& path) { return manager.Get(CPath(path.c_str())); }
};
} // namespace

TEST_F(SampleCreatureTest, TheRigHasTheBonesTheControllersLookUp)
{
    CHavokRes* rig = Load(SampleCreatureRigPath());
    ASSERT_NE(rig, nullptr);
    const anim::Skeleton* skeleton = rig->GetSkeleton();
    ASSERT_NE(skeleton, nullptr);
    // The mesh test below relies on the same count: one box for each of the 16 bones.
    EXPECT_EQ(skeleton->GetBoneCount(), 16u);
    // FindBone gives a negative index for a name the rig lacks, so 0 (the first bone) is a valid
    // answer.
    for (const char* bone : {"Spine", "Spine1", "Neck", "Head", "LeftHip", "LeftKnee", "LeftFoot", "RightHip",
                             "RightKnee", "RightFoot", "RightHand"})
        EXPECT_GE(skeleton->FindBone(bone), 0) << bone;
    EXPECT_EQ(skeleton->floatSlots.size(), 1u);
    ASSERT_EQ(rig->GetNumAttachments(), 1u);
    EXPECT_EQ(rig->GetAttachment(0)->bone, skeleton->FindBone("RightHand"));
    // The pelvis (a child of the root) keeps its translation free for the
    // walk's bob; the bones below it are locked.
    EXPECT_FALSE(skeleton->lockTranslation[size_t(skeleton->FindBone("Pelvis"))]);
    EXPECT_TRUE(skeleton->lockTranslation[size_t(skeleton->FindBone("Spine"))]);
    rig->Release();
}

TEST_F(SampleCreatureTest, LoopsCloseAndTheWalkMovesForward)
{
    CHavokRes* rigRes = Load(SampleCreatureRigPath());
    const anim::Skeleton& rig = *rigRes->GetSkeleton();
    for (const std::string& name : SampleCreatureClipNames())
    {
        CHavokRes* res = Load(SampleCreatureClipPath(name));
        ASSERT_NE(res, nullptr) << name;
        const anim::Clip* clip = res->GetSingleAnimation();
        ASSERT_NE(clip, nullptr) << name;
        ASSERT_EQ(res->GetNumBindings(), 1u);
        EXPECT_EQ(clip->transformTracks, rig.GetBoneCount()) << name;
        const size_t tracks = clip->transformTracks;
        // "aim" is left out of the closing check because it ends in a held pose that differs from
        // its start.
        const bool loops = name != "aim";
        for (size_t track = 0; track < tracks && loops; ++track)
        {
            const anim::QsTransform& first = clip->transforms[track];
            // Transforms lie frame after frame, one per track, so the last frame starts at
            // (frameCount - 1) * tracks. With 16 tracks and 31 frames, track 5 of the last frame
            // is at 30 * 16 + 5 = 485.
            const anim::QsTransform& last = clip->transforms[(clip->frameCount - 1) * tracks + track];
            EXPECT_EQ(first.translation, last.translation) << name << " " << track;
            EXPECT_EQ(first.rotation, last.rotation) << name << " " << track;
        }
        if (name == "aim")
        {
            // Held at the end with the slot ramped up.
            EXPECT_FLOAT_EQ(clip->floats.back(), 1.0f);
            EXPECT_EQ(clip->floats.front(), 0.0f);
        }
        if (name == "walk")
        {
            // The walk has passed the closing check above, so its bone tracks carry no net travel.
            // The way forward is held apart from them in the reference frame, and without one
            // there would be no motion to extract.
            ASSERT_TRUE(clip->HasReferenceFrame());
            // Start and end time are both 0 with one loop between them, which makes the result the
            // motion of one whole cycle.
            const anim::QsTransform cycle = anim::ExtractMotion(*clip, 0.0f, 0.0f, 1);
            EXPECT_NEAR(cycle.translation.y, kSampleWalkSpeed * clip->duration, 1e-5f);
            EXPECT_NEAR(cycle.translation.x, 0.0f, 1e-6f);
            // Played on the rig through the control and the skeleton.
            anim::AnimatedSkeleton skeleton(rig);
            CAnimAnimationControl* control = new CAnimAnimationControl(res, true);
            // With no ease time the control counts fully from the first step, so the distance
            // summed below is not scaled down by a fade.
            control->EaseIn(0.0f);
            skeleton.AddAnimationControl(control);
            // Gives up the creator's reference; from here the skeleton's own keeps the control
            // alive.
            control->RemoveReference();
            float travelled = 0.0f;
            for (int frame = 0; frame < 75; ++frame) // 2.5 cycles
            {
                // The delta is asked for before the step because it covers the time about to pass.
                // The 75 deltas then join up from 0 to 2.5 s, across two wraps of the loop and
                // half a cycle more.
                travelled += skeleton.GetDeltaReferenceFrame(1.0f / 30.0f).translation.y;
                skeleton.StepDeltaTime(1.0f / 30.0f);
            }
            EXPECT_NEAR(travelled, 2.5f * kSampleWalkSpeed, 1e-3f);
            anim::Pose pose(rig);
            std::vector<float> slots;
            skeleton.SampleAndCombineAnimations(pose, slots);
            // The feet stay below the pelvis, about on the ground.
            const float foot = pose.GetBoneModel(uint32_t(rig.FindBone("LeftFoot"))).translation.z;
            EXPECT_GT(foot, -0.05f);
            EXPECT_LT(foot, 0.2f);
        }
        res->Release();
    }
    rigRes->Release();
}

// A killed creature's pose, at any time of its clip: it lies on its back,
// the head and the pelvis near the floor behind where it stood, the feet
// still about where they were.
TEST_F(SampleCreatureTest, TheDeadPoseLiesOnTheBackBehindTheFeet)
{
    CHavokRes* rigRes = Load(SampleCreatureRigPath());
    const anim::Skeleton& rig = *rigRes->GetSkeleton();
    CHavokRes* res = Load(SampleCreatureClipPath("dead"));
    ASSERT_NE(res, nullptr);
    anim::AnimatedSkeleton skeleton(rig);
    CAnimAnimationControl* control = new CAnimAnimationControl(res, true);
    control->EaseIn(0.0f);
    skeleton.AddAnimationControl(control);
    control->RemoveReference();
    // Samples after 0, 13, 26 and 39 steps, that is at 0, 0.43, 0.87 and 1.3 s; the inner loop
    // makes the 13 steps after the checks, so frame equals the steps taken so far.
    for (int frame = 0; frame < 40; frame += 13)
    {
        SCOPED_TRACE(frame);
        anim::Pose pose(rig);
        std::vector<float> slots;
        skeleton.SampleAndCombineAnimations(pose, slots);
        // Model-space position of a bone in this round's pose. The name must exist in the rig: a
        // negative index would turn into a huge unsigned one.
        auto at = [&](const char* bone) { return pose.GetBoneModel(uint32_t(rig.FindBone(bone))).translation; };
        EXPECT_NEAR(at("Pelvis").z, kSampleFallLift, 1e-3f);
        EXPECT_NEAR(at("Head").z, kSampleFallLift, 0.15f);
        // The walk travels along +y, so negative y is behind. The head stands 1.65 high in the
        // reference pose, and lying flat puts most of that height behind the feet.
        EXPECT_LT(at("Head").y, -1.4f);
        EXPECT_NEAR(at("LeftFoot").y, 0.0f, 0.25f);
        EXPECT_LT(at("LeftFoot").z, 0.3f);
        for (int step = 0; step < 13; ++step)
            skeleton.StepDeltaTime(1.0f / 30.0f);
    }
    res->Release();
    rigRes->Release();
}

#include "resources/AnimSkinnedMeshRes.h"
#include "resources/SkeletonAssets.h"
#include "tools/animgen/SkinnedBoxes.h"

namespace
{
// The skeleton question answered from the kit assets' manager, as the
// program's kit assets do.
class CManagerSkeletons final : public ISkeletonAssets
{
public:
    explicit CManagerSkeletons(CHavokResManager& manager) : m_manager(manager) {}
    // A mesh path that gives no resource counts as having no container. The reference taken for
    // the question is released before answering, so nothing stays held.
    bool HasAnimationContainer(const String& meshPath) override
    {
        CHavokRes* res = m_manager.Get(CPath(meshPath));
        const bool has = res != nullptr && res->GetAnimationContainer() != nullptr;
        if (res != nullptr)
            res->Release();
        return has;
    }

private:
    // Borrowed, so the manager must outlive this object.
    CHavokResManager& m_manager;
};
} // namespace

TEST_F(SampleCreatureTest, TheSkinnedMeshLoadsBoxPerBoneRigidlySkinned)
{
    SSkinnedMeshFiles files;
    std::string error;
    ASSERT_TRUE(MakeSampleCreatureMesh(files, error)) << error;
    // The stem passes through CPath just as the mesh's own path does below, so both start from the
    // same form of the name.
    const std::string stem = CPath(SampleCreatureRigPath().c_str()).ToString().GetText();
    fileSystem.CreateVirtualFile(String((stem + ".qnsm").c_str()), files.description.data(),
                                 uint32_t(files.description.size()));
    fileSystem.CreateVirtualFile(String((stem + ".qns").c_str()), files.vertices.data(), uint32_t(files.vertices.size()));
    fileSystem.CreateVirtualFile(String((stem + ".qnd").c_str()), files.decals.data(), uint32_t(files.decals.size()));
    CManagerSkeletons skeletons(manager);
    // The setting is static and points at a local object: it must be in place before the mesh
    // loads and cleared before this test returns.
    CAnimSkinnedMeshRes::SetSkeletonAssets(&skeletons);
    CAnimSkinnedMeshRes mesh(CPath(SampleCreatureRigPath().c_str()));
    EXPECT_TRUE(mesh.Load());
    ASSERT_TRUE(mesh.LoadDescription());
    ASSERT_TRUE(mesh.LoadVertexData());
    EXPECT_EQ(mesh.LoadDecalData(), CSkinnedMeshData::EDecalRead::Loaded);
    CAnimSkinnedMeshRes::SetSkeletonAssets(nullptr);
    const SGeometryDescription& description = mesh.GetDescription();
    // A box has 6 faces of 4 corners, 24 vertices, and 6 * 2 triangles, 36 indices; 16 boxes make
    // 384 and 576.
    EXPECT_EQ(description.vertexCount, 16u * 24u);
    EXPECT_EQ(description.indexCount, 16u * 36u);
    ASSERT_EQ(mesh.GetData().boneMatrices.size(), 16u);
    // The head's bind transform takes it back to the origin: the inverse
    // of its reference height (0.95 + 0.15 + 0.2 + 0.25 + 0.1).
    EXPECT_NEAR(mesh.GetData().boneMatrices[5].m[3][2], -1.65f, 1e-5f);
    ASSERT_FALSE(description.chunkMaterials.empty());
    const auto* material = description.chunkMaterials.back().stringParams.Find(String("Material"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->value, String(kSampleCreatureMaterial));
}

TEST_F(SampleCreatureTest, ASelectCrossFadesIdleToWalkBetweenTheTwoPoses)
{
    // Three skeletons of the rig: idle alone, walk alone, and a select in
    // the middle of its fade from idle to walk; every clip then at one time.
    struct SPlay
    {
        std::unique_ptr<CAnimAnimatedSkeleton> skeleton;
        // Plain pointers to the nodes built over the skeleton beside them; they are used only
        // while that skeleton lives.
        CAnimNodeAnimation* idle;
        CAnimNodeAnimation* walk;
        CAnimNodeSelect* select;
    };
    // Builds one skeleton with its tree, starts on the given entry and, when fade is above zero,
    // begins a fade to entry 1 (the walk).
    auto play = [&](int entry, float fade) {
        SPlay p;
        p.skeleton = std::make_unique<CAnimAnimatedSkeleton>(manager, String(SampleCreatureRigPath().c_str()));
        p.select = new CAnimNodeSelect(*p.skeleton, nullptr);
        p.idle = new CAnimNodeAnimation(*p.skeleton, String(SampleCreatureClipPath("idle").c_str()), true);
        p.walk = new CAnimNodeAnimation(*p.skeleton, String(SampleCreatureClipPath("walk").c_str()), true);
        // The order of adding sets the entry numbers: idle is 0, walk is 1.
        p.select->AddChild(p.idle);
        p.select->AddChild(p.walk);
        p.select->Switch(entry, 0.0f);
        p.skeleton->SetBlendTreeRoot(p.select);
        if (fade > 0.0f)
            p.select->Switch(1, fade);
        // Five steps of 0.05 s are 0.25 s, which is half of the 0.5 s fade; hence the weight of
        // 0.5 expected below.
        for (int i = 0; i < 5; ++i)
            p.skeleton->Step(0.05f);
        // Set after the stepping, which would move the times on. With both clips at 0.3 s in all
        // three skeletons, the poses differ only by their blend.
        p.idle->SetLocalTime(0.3f);
        p.walk->SetLocalTime(0.3f);
        p.skeleton->ApplyTransformProcedures(nullptr, false);
        // Moving the result leaves the skeleton where it is on the heap, so the nodes' references
        // to it still hold.
        return p;
    };
    SPlay idle = play(0, 0.0f);
    SPlay walk = play(1, 0.0f);
    SPlay fading = play(0, 0.5f);
    ASSERT_NE(walk.walk->GetControl(), nullptr);
    EXPECT_NEAR(fading.select->GetEntry(1).current, 0.5f, 1e-4f);
    // In mid-fade both clips must be playing at once.
    EXPECT_EQ(fading.skeleton->GetKitSkeleton()->GetNumAnimationControls(), 2u);

    const int32_t hip = idle.skeleton->GetBoneIndex("LeftHip");
    auto angle = [hip](SPlay& p) {
        Vec3 position;
        Quaternion rotation;
        p.skeleton->GetBoneModelTransform(hip, position, rotation);
        // Rotation angle from 0 to pi. A quaternion and its negative are the same rotation, so the
        // sign of w is dropped: a vector length of 0.0998 with w = -0.995 gives 0.2, not 6.08.
        return 2.0f * std::atan2(std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y +
                                           rotation.z * rotation.z),
                                 std::fabs(rotation.w));
    };
    const float a = angle(idle), b = angle(walk), mid = angle(fading);
    // The two poses must differ clearly, or lying between them would prove nothing. With angles
    // 0.1 and 0.3, the blend has to fall between 0.11 and 0.29.
    EXPECT_GT(std::fabs(b - a), 0.1f);
    EXPECT_GT(mid, std::min(a, b) + 0.01f);
    EXPECT_LT(mid, std::max(a, b) - 0.01f);
}
