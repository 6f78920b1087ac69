// The pose exchange between the animation pose, an instance's pose and its
// bodies, and the read-back of many ragdolls in jobs at once.
#include "RagdollFixture.h"

#include "app/IJob.h"
#include "app/JobManager.h"
#include "platform/anim/AnimMath.h"
#include "platform/physics/RigidBody.h"

namespace
{
class RagdollPoseTest : public ThreeBoneRagdollTest
{
protected:
    static Matrix44 At(float x, float y, float z)
    {
        Matrix44 m;
        m.SetTranslation(Vec3(x, y, z));
        return m;
    }

};
} // namespace

TEST_F(RagdollPoseTest, SnappingPlacesTheBodiesAtTheEntitysPose)
{
    // Only the entity's matrix moves: x becomes 5 for the bodies while their heights stay those of
    // the pose, 1.7 for the head.
    mesh->world = At(5.0f, 0.0f, 0.0f);
    ragdoll->SnapInstanceToAnimation(0);
    EXPECT_NEAR(Body(0).GetPosition().x, 5.0f, 1e-5f);
    EXPECT_NEAR(Body(2).GetPosition().z, 1.7f, 1e-5f);
    EXPECT_TRUE(First().IsPoseValid());

    // Without an entity the snap only forgets the pose.
    First().SetOwnerEntity(nullptr);
    // The bodies keep the x of 5 from the snap before, which shows that nothing was written to
    // them.
    First().SnapToAnimation();
    EXPECT_FALSE(First().IsPoseValid());
    EXPECT_NEAR(Body(0).GetPosition().x, 5.0f, 1e-5f);
}

TEST_F(RagdollPoseTest, ReadBackTakesTheBodiesOnlyInFramesThatStepped)
{
    physics->Floor();
    First().SetDriveMode(RDM_DYNAMIC);
    ragdoll->SnapInstanceToAnimation(0);
    physics->Frames(30);
    ASSERT_TRUE(World().SteppedThisFrame());
    ragdoll->ReadBackInstance(&mesh->pose, mesh->world, 0);
    const float pelvis = Body(0).GetPosition().z;
    EXPECT_LT(pelvis, 0.95f) << "it fell";
    EXPECT_NEAR(mesh->pose.GetBoneModel(0).translation.z, pelvis, 1e-4f) << "the animation follows the bodies";
    // The whole rig comes down with them: the spine mapped from its body,
    // the head (a bone the mapper leaves out) carried on the spine.
    for (uint32_t bone : {1u, 2u})
        EXPECT_NEAR(mesh->pose.GetBoneModel(bone).translation.z, Body(bone).GetPosition().z, 0.02f) << bone;

    // A frame without a step: the pose stays, the animation still gets it.
    physics->AdvanceClock(0.0f, false);
    World().AccumulateTime(0.0f);
    World().Step();
    ASSERT_FALSE(World().SteppedThisFrame());
    // Puts the body where a wrong read would be noticed: if the read-back took it in a frame
    // without a step, the pelvis would come out at 3 and not at the stored height. The animation
    // pose is reset too, so the expected height can only come from the instance's own pose.
    Body(0).SetPosition({0, 0, 3.0f});
    mesh->pose.SetToReferencePose();
    ragdoll->ReadBackInstance(&mesh->pose, mesh->world, 0);
    EXPECT_NEAR(mesh->pose.GetBoneModel(0).translation.z, pelvis, 1e-4f);
}

TEST_F(RagdollPoseTest, AnInstanceWhoseLowestBodyIsAboveTheRootReadsRelativeToThatBody)
{
    // The pelvis body leaves the instance's kit ragdoll.
    const anim::RagdollInstance& whole = *First().GetKitRagdoll();
    std::vector<int16_t> map = whole.GetBoneToBodyMap();
    std::vector<kit::RigidBody*> bodies{whole.GetRigidBodies()[1], whole.GetRigidBodies()[2]};
    // Indexed by bone, giving the body's place in the list: the pelvis has none (-1), the spine is
    // body 0 and the head body 1.
    map = {-1, 0, 1};
    // Only the head's joint goes along. The spine's joint would tie the new ragdoll to the pelvis
    // body that it does not hold.
    auto* upper = new anim::RagdollInstance(bodies, {whole.GetConstraints()[1]}, whole.GetSkeleton(), map);
    const uint8_t slot = ragdoll->AllocateInstanceSlot();
    SRagdollInstanceDesc desc;
    desc.kitRagdoll = upper;
    ragdoll->GetInstance(slot).Init(desc, RDM_DYNAMIC);
    // Gives up the reference that came with new; from here on the ragdoll is reached through the
    // instance.
    upper->RemoveReference();

    Body(1).SetPosition({2.0f, 0.0f, 1.3f});
    Body(2).SetPosition({2.0f, 0.0f, 1.7f});
    ragdoll->GetInstance(slot).ReadPoseFromBodies(anim::QsTransform());
    const std::vector<anim::QsTransform>& model = ragdoll->GetInstance(slot).GetPose()->GetSyncedModel();
    EXPECT_NEAR(model[0].translation.x, 2.0f, 1e-5f) << "bone 0 follows the body, not the entity";
    // The pelvis lies 0.3 under the spine in the reference pose, so with the spine's body at 1.3
    // it comes out at 1.3 - 0.3 = 1.0.
    EXPECT_NEAR(model[0].translation.z, 1.0f, 1e-5f);
    EXPECT_NEAR(model[2].translation.z, 1.7f, 1e-5f);
}

TEST_F(RagdollPoseTest, FollowingTeleportsAnInvalidPoseAndMovesAValidOneWithVelocities)
{
    mesh->world = At(1.0f, 0.0f, 0.0f);
    // A new instance has no valid pose and so no earlier place to measure a speed from: the bodies
    // are set down at x = 1 with zero velocity. This also makes the pose valid for the second
    // half.
    ragdoll->FollowAnimation(&mesh->pose, mesh->world, 0);
    EXPECT_NEAR(Body(1).GetPosition().x, 1.0f, 1e-5f) << "teleported";
    EXPECT_EQ(Body(1).GetLinearVelocity().x, 0.0f);

    // The animation moves 0.1 in one clock delta: the bodies get its speed.
    mesh->world = At(1.1f, 0.0f, 0.0f);
    First().SetPoseFromAnimation(mesh->pose, MatrixToHkQsTransform(mesh->world), true);
    EXPECT_NEAR(Body(1).GetPosition().x, 1.1f, 1e-5f);
    EXPECT_NEAR(Body(1).GetLinearVelocity().x, 0.1f / mesh->delta, 1e-3f);
    EXPECT_NEAR(First().GetWorldFromModel().translation.x, 1.1f, 1e-6f);
}

TEST_F(RagdollPoseTest, ManyRagdollsReadBackInJobsAsTheyDoOneByOne)
{
    physics->Floor();
    std::vector<std::unique_ptr<CRagdoll>> ragdolls;
    std::vector<CFakeSkinnedMesh*> owners;
    for (int i = 0; i < 50; ++i)
    {
        CFakeSkinnedMesh& owner = Mesh(*res);
        // Ten to a row, two units apart, at three heights: number 25 stands at x = 10, y = 4, z =
        // 0.2. No two share a place, so a job that wrote another ragdoll's result would show.
        owner.world = At(float(i % 10) * 2.0f, float(i / 10) * 2.0f, 0.2f * float(i % 3));
        ragdolls.push_back(Build(*res, &owner));
        ragdolls.back()->AddInstanceToWorld(0);
        ragdolls.back()->GetInstance(0).SetDriveMode(RDM_DYNAMIC);
        ragdolls.back()->SnapInstanceToAnimation(0);
        owners.push_back(&owner);
    }
    Flush();
    physics->Frames(20);
    std::vector<std::unique_ptr<CReadBackJob>> jobs;
    CJobManager manager;
    manager.StartWorkers(4);
    for (size_t i = 0; i < ragdolls.size(); ++i)
    {
        // The vector owns the jobs and Submit gets a bare pointer, so they have to live until
        // WaitGroup returns. Declared before the manager, they are also destroyed after it.
        jobs.push_back(std::make_unique<CReadBackJob>(*ragdolls[i], *owners[i]));
        manager.Submit(jobs.back().get(), 1, EJG_TRANSFORM_TICK_PREPARE);
    }
    manager.WaitGroup(EJG_TRANSFORM_TICK_PREPARE);
    manager.StopThreads();
    for (size_t i = 0; i < ragdolls.size(); ++i)
    {
        // A copy, because the same pose is reset and filled again by the serial read-back. The
        // reset keeps a read-back that writes nothing from passing on the jobbed values.
        const std::vector<anim::QsTransform> jobbed = owners[i]->pose.GetSyncedModel();
        owners[i]->pose.SetToReferencePose();
        ragdolls[i]->ReadBackInstance(&owners[i]->pose, owners[i]->world, 0);
        const std::vector<anim::QsTransform>& serial = owners[i]->pose.GetSyncedModel();
        // Compared exactly, without a tolerance: the same bodies go through the same arithmetic,
        // whichever thread runs it.
        EXPECT_EQ(jobbed[0].translation, serial[0].translation) << i;
        EXPECT_EQ(jobbed[0].rotation, serial[0].rotation) << i;
    }
    for (auto& r : ragdolls)
        r->RemoveInstanceFromWorld(0);
}
