// Attachment points on a real transform manager: their nodes in and out of
// the world, their transform against offset x bone, the per-frame pass,
// the first-person field-of-view correction and the camera's list, and
// many skeletons placing their attachments in jobs at once.
#include "SkeletonFixture.h"

#include "app/IJob.h"
#include "app/JobManager.h"
#include "console/definitions/RendererVars.h"
#include "world/EntityCamera.h"

#include <cmath>

namespace
{
// The three axes are passed with w = 0 and the position with w = 1, which keeps the matrix affine.
// The axes are stored as given, so a caller can pass scaled or zero ones.
kit::Matrix4 Offset(const kit::Vector4& x, const kit::Vector4& y, const kit::Vector4& z, const kit::Vector4& position)
{
    kit::Matrix4 m;
    m.columns[0] = x;
    m.columns[1] = y;
    m.columns[2] = z;
    m.columns[3] = position;
    return m;
}

float UnitLength(const Quaternion& q) { return std::sqrt(q.LengthSq()); }

// Holds its skeleton by reference, so the skeleton must outlive the job. Jobs can run side by side
// because each is given a skeleton of its own, although their nodes belong to one transform
// manager.
class CAttachmentJob final : public IJob
{
public:
    explicit CAttachmentJob(CAnimAnimatedSkeleton& skeleton) : m_skeleton(skeleton) {}
    bool Run() override
    {
        m_skeleton.ApplyConstraints();
        m_skeleton.UpdateAttachmentTransforms();
        return true;
    }
    const char* GetName() const override { return "skeleton attachments"; }
    uint32_t GetColor() const override { return 0xFF0000FFu; }

private:
    CAnimAnimatedSkeleton& m_skeleton;
};

class AttachmentsTest : public SkeletonTest
{
protected:
    void TearDown() override
    {
        // The console variable is global and outlives the test. Resetting it here and not in the
        // test body also covers a test that stops early on a failed assertion.
        r_fov.SetString(r_fov.GetDefault());
        SkeletonTest::TearDown();
    }
    // A 3-bone chain with a scaled point on bone 2 and a degenerate one on
    // bone 1.
    std::unique_ptr<CAnimAnimatedSkeleton> MakeRigged()
    {
        // Bones take attachment indices 0 to 2, so "scaled" is 3 and "flat" is 4. The axes of
        // "scaled" are a quarter turn about z with lengths 2 and 3, which must be divided out
        // before a rotation is taken from them. "flat" has x and y axes of length 0, where such a
        // division has nothing to work with.
        return MakeSkeleton(MakeChainRig(3, 0.3f),
                            {{"scaled", 2,
                              Offset({0.0f, 2.0f, 0.0f, 0.0f}, {-3.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                                     {0.1f, 0.2f, 0.3f, 1.0f})},
                             {"flat", 1,
                              Offset({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f},
                                     {0.0f, 0.0f, 0.0f, 1.0f})}});
    }
    // The entity's node placed and recomputed.
    CTestEntity* NewOwner(const Vec3& position)
    {
        CTestEntity* owner = NewEntity(TYPE_MESH | TYPE_SKINNEDMESH);
        owner->SetLocalTransform(position, Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.4f));
        // Recomputing the node here lets the tests read the owner's world matrix at once, without
        // a full update of the manager.
        Transforms().UpdateIfDirty(owner->GetTransformNode());
        return owner;
    }
    // An entity hung on the node.
    CTestEntity* Hang(uint32_t node)
    {
        CTestEntity* hung = NewEntity();
        Transforms().SetParent(hung->GetTransformNode(), node);
        return hung;
    }
};
} // namespace

TEST_F(AttachmentsTest, NodesAreMadeUnderTheEntityAndReleasedDetachingWhatHangsOnThem)
{
    auto skeleton = MakeRigged();
    CTestEntity* owner = NewOwner(Vec3(1.0f, 2.0f, 3.0f));
    // Taken after the owner exists and before the skeleton makes its nodes, so the difference at
    // the end covers the attachments and what is hung on them, not the owner.
    const uint32_t freeBefore = Transforms().GetFreeNodeCount();
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    ASSERT_EQ(skeleton->GetAttachmentCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
    {
        const uint32_t node = skeleton->GetAttachment(i).node;
        ASSERT_NE(node, CAnimAnimatedSkeleton::NO_NODE);
        EXPECT_EQ(Transforms().GetParent(node), owner->GetTransformNode());
        // The nodes have a parent but no owning entity: they belong to the skeleton, which has to
        // release them itself.
        EXPECT_EQ(Transforms().GetOwner(node), nullptr);
    }
    // A second add changes nothing.
    const uint32_t nodes = Transforms().GetNodeCount();
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    EXPECT_EQ(Transforms().GetNodeCount(), nodes);

    // Two entities share one node and a third hangs on another, so a release that detached just
    // the first child of a node would be caught.
    CTestEntity* first = Hang(skeleton->GetAttachment(3).node);
    CTestEntity* second = Hang(skeleton->GetAttachment(3).node);
    CTestEntity* other = Hang(skeleton->GetAttachment(0).node);
    skeleton->RemoveFromWorld(*world);
    EXPECT_FALSE(skeleton->IsInWorld());
    for (CTestEntity* hung : {first, second, other})
        EXPECT_FALSE(hung->IsAttached());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(skeleton->GetAttachment(i).node, CAnimAnimatedSkeleton::NO_NODE);
    // The 8 additional free nodes are the skeleton's 5 and those of the 3 hung entities, which
    // give up their nodes when they are detached.
    EXPECT_EQ(Transforms().GetFreeNodeCount(), freeBefore + 5 + 3);
    EXPECT_EQ(Transforms().GetFirstChild(owner->GetTransformNode()), CTransformManager::NO_NODE);
    // Out of the world: neutral answers.
    EXPECT_EQ(skeleton->GetAttachmentTransformByName(String("b1")), CAnimAnimatedSkeleton::NO_NODE);
    EXPECT_EQ(skeleton->UpdateAttachmentTransform(0), CAnimAnimatedSkeleton::NO_NODE);
}

TEST_F(AttachmentsTest, AnAttachmentIsItsOffsetTimesItsBoneWithUnitRows)
{
    auto skeleton = MakeRigged();
    CTestEntity* owner = NewOwner(Vec3(1.0f, 2.0f, 3.0f));
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    skeleton->ApplyTransformProcedures(owner, false);
    // The bone and a scaled point: unit rotations whose x axis is the first
    // row normalised.
    for (uint32_t index : {2u, 3u})
    {
        SCOPED_TRACE(index);
        const CSkeletonAttachment& record = skeleton->GetAttachment(index);
        const uint32_t node = skeleton->UpdateAttachmentTransform(index);
        ASSERT_EQ(node, record.node);
        // Updating a single attachment leaves its node recomputed, so its world position can be
        // read straight away. The per-frame pass without the correction leaves its nodes dirty
        // instead.
        EXPECT_FALSE(Transforms().IsDirty(node));
        const Matrix44 bone = HkQsTransformToMatrix(skeleton->GetPose()->GetBoneModel(uint32_t(record.bone)));
        // The offset stands on the left, so rows 0 and 1 of the product are the point's x and y
        // axes in the skeleton's space. For "scaled" they are 2 and 3 long, which is why both are
        // normalised before they are compared with the node's rotation.
        const Matrix44 m = MatrixMultiply(record.offset, bone);
        ExpectNear(Transforms().GetLocalPosition(node), m.GetTranslation());
        const Quaternion rotation = Transforms().GetLocalRotation(node);
        EXPECT_NEAR(UnitLength(rotation), 1.0f, 1e-5f);
        Vec3 x = m.GetRow(0);
        x.Normalise();
        ExpectNear(QuaternionToMatrix(rotation).GetRow(0), x);
        Vec3 y = m.GetRow(1);
        y.Normalise();
        ExpectNear(QuaternionToMatrix(rotation).GetRow(1), y);
        // Its world position is the local one under the owner.
        ExpectNear(Transforms().GetWorldPosition(node),
                   Transforms().GetWorldMatrix(owner->GetTransformNode()).TransformPoint(m.GetTranslation()));
    }
    // Rows of length 0 become x: the position still follows the bone and
    // nothing is not a number.
    {
        // Index 4 is "flat". Its offset has no translation, so the expected position is that of
        // bone 1 itself.
        const uint32_t node = skeleton->UpdateAttachmentTransform(4);
        const Quaternion rotation = Transforms().GetLocalRotation(node);
        for (float v : {rotation.w, rotation.x, rotation.y, rotation.z})
            EXPECT_TRUE(std::isfinite(v));
        ExpectNear(Transforms().GetLocalPosition(node),
                   HkToVec3(skeleton->GetPose()->GetBoneModel(1).translation));
    }
    // By name: the world position and the normalised world rotation.
    const Vec3 position = skeleton->GetAttachmentGlobalPosition(String("scaled"));
    ExpectNear(position, Transforms().GetWorldPosition(skeleton->GetAttachment(3).node));
    // Compared as rotations because q and -q turn the same way and either sign may come back.
    ExpectSameRotation(skeleton->GetAttachmentGlobalOrientation(String("scaled")),
                       Transforms().GetWorldOrientation(skeleton->GetAttachment(3).node));
    // An unknown name gives the zero position and the identity rotation, so a caller can't tell it
    // from a point at the origin by the result alone.
    EXPECT_EQ(skeleton->GetAttachmentGlobalPosition(String("neither")), Vec3());
    EXPECT_EQ(skeleton->GetAttachmentGlobalOrientation(String("neither")), Quaternion(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(skeleton->GetAttachmentNode(String("flat")), skeleton->GetAttachment(4).node);
}

TEST_F(AttachmentsTest, ThePerFramePassRewritesOnlyNodesWithSomethingHungOnThem)
{
    auto skeleton = MakeRigged();
    CTestEntity* owner = NewOwner(Vec3(0.0f, 0.0f, 0.0f));
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    skeleton->ApplyTransformProcedures(owner, false);
    // Bones 1 and 2 are used because they lie away from the origin. Bone 0 sits at zero, where a
    // node that was written would look the same as one left alone.
    const uint32_t bare = skeleton->GetAttachment(1).node;
    const uint32_t carrying = skeleton->GetAttachment(2).node;
    CTestEntity* hung = Hang(carrying);
    // Clears the dirty marks left by hanging the entity, so the marks checked below can come only
    // from the pass.
    Transforms().Update();
    skeleton->UpdateAttachmentTransforms();
    EXPECT_EQ(Transforms().GetLocalPosition(bare), Vec3());
    EXPECT_NE(Transforms().GetLocalPosition(carrying), Vec3());
    // Without the correction the nodes are only marked dirty.
    EXPECT_TRUE(Transforms().IsDirty(carrying));
    EXPECT_TRUE(Transforms().IsDirty(hung->GetTransformNode()));
    // Asking for the bare one by name rewrites it.
    skeleton->GetAttachmentGlobalPosition(String("b1"));
    EXPECT_NE(Transforms().GetLocalPosition(bare), Vec3());
}

TEST_F(AttachmentsTest, TheCorrectionMovesCorrectedAttachmentsOnlyWhenTheFieldsOfViewDiffer)
{
    world->CreateCamera();
    CEntityCamera* camera = world->GetCamera();
    camera->SetLocalTransform(Vec3(0.0f, -3.0f, 1.0f), Quaternion::FromAxisAngle(Vec3(1, 0, 0), 1.5707963f));
    CTestEntity* owner = NewOwner(Vec3(0.2f, 0.5f, 0.0f));

    // Both skeletons have the same rig and the same owner, so a difference between their positions
    // comes from the correction alone.
    auto plain = MakeRigged();
    auto corrected = MakeRigged();
    for (CAnimAnimatedSkeleton* s : {plain.get(), corrected.get()})
    {
        s->AddToWorld(*world, owner->GetTransformNode());
        s->ApplyTransformProcedures(owner, false);
    }
    // Names exact: " b1" (a leading space) matches nothing.
    corrected->SetUseFovCorrection(String("scaled, b1,b0"));
    // The list names the attachments to leave out of the correction. Splitting at the commas gives
    // "scaled", " b1" and "b0", so indices 3 and 0 are left out while "b1" stays corrected along
    // with the unlisted "b2".
    EXPECT_FALSE(corrected->GetAttachment(3).useFovCorrection);
    EXPECT_FALSE(corrected->GetAttachment(0).useFovCorrection);
    EXPECT_TRUE(corrected->GetAttachment(1).useFovCorrection);
    EXPECT_TRUE(corrected->GetAttachment(2).useFovCorrection);
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 1u);

    // Places each attachment again before reading it, so a call shows the camera's current view
    // and not positions left from an earlier one.
    const auto positions = [&](CAnimAnimatedSkeleton& s) {
        std::vector<Vec3> out;
        for (uint32_t i = 0; i < s.GetAttachmentCount(); ++i)
            out.push_back(Transforms().GetLocalPosition(s.UpdateAttachmentTransform(i)));
        return out;
    };
    // Equal fields of view: the correction is the identity.
    r_fov.SetInt(50);
    camera->UpdateView();
    // The identity check below means something only if the two fields of view really are equal at
    // this setting, so the test stops here if they are not.
    ASSERT_FLOAT_EQ(camera->GetFovValue(0), camera->GetFovValue(1));
    {
        const std::vector<Vec3> a = positions(*plain), b = positions(*corrected);
        for (size_t i = 0; i < a.size(); ++i)
            ExpectNear(b[i], a[i], 1e-3f);
    }
    // Different ones: the listed attachments stay, the others move.
    r_fov.SetInt(80);
    camera->UpdateView();
    const std::vector<Vec3> a = positions(*plain), b = positions(*corrected);
    // Attachments left out of the correction are held to 1e-5, tighter than the 1e-3 allowed for
    // an identity correction. Those expected to move must do so by more than that same 1e-3, so
    // rounding can't pass for movement.
    for (uint32_t i : {0u, 3u})
        ExpectNear(b[i], a[i], 1e-5f);
    for (uint32_t i : {1u, 2u, 4u})
        EXPECT_GT((b[i] - a[i]).Length(), 1e-3f) << i;

    // The corrected pass recomputes what hangs on a node at once.
    CTestEntity* hung = Hang(corrected->GetAttachment(2).node);
    // No update of the transform manager follows, so the clean node shows that the camera's own
    // update placed the attachment and recomputed the entity below it.
    camera->UpdateView();
    EXPECT_FALSE(Transforms().IsDirty(hung->GetTransformNode()));
}

TEST_F(AttachmentsTest, TheCameraListHoldsASkeletonOnceUntilItLeavesOrIsDestroyed)
{
    world->CreateCamera();
    CEntityCamera* camera = world->GetCamera();
    CTestEntity* owner = NewOwner(Vec3());
    auto skeleton = MakeRigged();
    // Not in the world yet: the flag is kept for AddToWorld.
    skeleton->SetUseFovCorrection(String(""));
    // The skeleton has no world yet and so no camera to register with. The empty string excludes
    // no attachment, but the call still turns the correction on.
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 0u);
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    // Joining the world has already registered the skeleton through the kept flag, so this second
    // request must replace the exclusion list without adding another entry.
    skeleton->SetUseFovCorrection(String("b0"));
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 1u);
    skeleton->RemoveFromWorld(*world);
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 0u);
    skeleton->AddToWorld(*world, owner->GetTransformNode());
    // Leaving the world drops the camera's entry but not the flag, so the skeleton is listed again
    // without a new request.
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 1u);
    // Destroyed while still listed (and in the world): it leaves both.
    const uint32_t freeBefore = Transforms().GetFreeNodeCount();
    // Destruction has to do the work of RemoveFromWorld. Nothing hangs on the nodes this time, so
    // exactly the 5 attachment nodes become free.
    skeleton.reset();
    EXPECT_EQ(camera->GetFovCorrectedSkeletonCount(), 0u);
    EXPECT_EQ(Transforms().GetFreeNodeCount(), freeBefore + 5);
    // Runs the camera's pass once more after the skeleton is gone. An entry left in the list would
    // be a dangling pointer used here.
    camera->UpdateView();
}

TEST_F(AttachmentsTest, ManySkeletonsPlaceTheirAttachmentsInJobsAsASerialRunDoes)
{
    constexpr int kSkeletons = 16;
    std::vector<std::unique_ptr<CAnimAnimatedSkeleton>> serial, parallel;
    // Skeletons i and i + 16 are twins: for 3 and 19 the owner stands at x = 3 and bone 1 is
    // turned by 30. The first goes to the serial half and the second to the parallel one, at the
    // same index.
    for (int i = 0; i < 2 * kSkeletons; ++i)
    {
        auto skeleton = MakeRigged();
        CTestEntity* owner = NewOwner(Vec3(float(i % kSkeletons), 1.0f, 0.0f));
        skeleton->AddToWorld(*world, owner->GetTransformNode());
        skeleton->CreateRotationProcedure(1, Vec3(0, 0, 1), float(10 * (i % kSkeletons)), 0.0f);
        skeleton->ApplyTransformProcedures(owner, false);
        // The per-frame pass skips nodes with nothing hung on them, so every attachment carries an
        // entity. Without these the final comparison would be between untouched nodes.
        for (uint32_t a = 0; a < skeleton->GetAttachmentCount(); ++a)
            Hang(skeleton->GetAttachment(a).node);
        (i < kSkeletons ? serial : parallel).push_back(std::move(skeleton));
    }
    Transforms().Update();
    for (auto& skeleton : serial)
        skeleton->UpdateAttachmentTransforms();
    CJobManager jobs;
    jobs.StartWorkers(3);
    // The vector owns the jobs while the manager is handed plain pointers, so it must keep them
    // until the group has finished. Growing the vector moves the owners and not the jobs, so
    // pointers already submitted stay valid.
    std::vector<std::unique_ptr<CAttachmentJob>> work;
    for (auto& skeleton : parallel)
    {
        work.push_back(std::make_unique<CAttachmentJob>(*skeleton));
        jobs.Submit(work.back().get(), 3, EJG_TRANSFORM_TICK_PREPARE);
    }
    // The results may be read only after this wait, since until then a worker can still be writing
    // nodes.
    jobs.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    jobs.StopThreads();
    for (int i = 0; i < kSkeletons; ++i)
        for (uint32_t a = 0; a < serial[size_t(i)]->GetAttachmentCount(); ++a)
        {
            const uint32_t s = serial[size_t(i)]->GetAttachment(a).node;
            const uint32_t p = parallel[size_t(i)]->GetAttachment(a).node;
            // Compared exactly, without a tolerance: both halves do the same arithmetic on the
            // same input, so a difference would mean that the jobs disturbed each other.
            EXPECT_EQ(Transforms().GetLocalPosition(s), Transforms().GetLocalPosition(p)) << i << " " << a;
            EXPECT_EQ(Transforms().GetLocalRotation(s), Transforms().GetLocalRotation(p)) << i << " " << a;
        }
}
