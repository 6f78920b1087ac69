// The penetration control: a segment through a slab is found, its bodies
// are taken out of collision and pushed back, and restored once clear.
#include "RagdollFixture.h"

#include "physics/PhysicsLayers.h"
#include "physics/ragdoll/RagdollPenetrationControl.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

namespace
{
class RagdollPenetrationTest : public RagdollFixture
{
protected:
    void SetUp() override
    {
        RagdollFixture::SetUp();
        // Without gravity no fall adds to the velocities, so what the tests read there comes from
        // the correction alone.
        World().SetGravity(0.0f);
        res = ThreeBones();
        mesh = &Mesh(*res);
        ragdoll = Build(*res, mesh);
        ragdoll->AddInstanceToWorld(0);
        Flush();
        // A level slab (layer 3) between the spine (1.3) and the head (1.7).
        slab = physics->Body(physics->Hold(kit::BoxShape::Create({1, 1, 0.02f})), {0, 0, 1.5f}, nullptr,
                             kit::MOTION_FIXED, 3);
        World().QueueAddEntity(*slab);
        Flush();
    }
    void TearDown() override
    {
        // Goes before the base teardown, since it was built on the asset and the mesh that the
        // base fixture handed out.
        ragdoll.reset();
        RagdollFixture::TearDown();
    }
    CRagdollInstance& First() { return ragdoll->GetInstance(0); }
    kit::RigidBody& Body(int32_t bone) { return *ragdoll->GetBoneRigidBody(bone); }
    uint32_t Layer(int32_t bone) { return GetFilterLayer(Body(bone).GetCollisionFilterInfo()); }

    CHavokRes* res = nullptr;
    CFakeSkinnedMesh* mesh = nullptr;
    std::unique_ptr<CRagdoll> ragdoll;
    kit::RigidBody* slab = nullptr;
};
} // namespace

// Check only records what it finds; Apply acts on the record, changing layers and pushing. Each
// Check is therefore followed by an Apply before the layers are read, both with the slab in place
// and after it is gone.
TEST_F(RagdollPenetrationTest, ASegmentThroughTheSlabIsPushedBackAndRestoredOnceClear)
{
    First().SetDriveMode(RDM_DYNAMIC);
    ragdoll->SnapInstanceToAnimation(0);
    CRagdollPenetrationControl* control = First().GetPenetrationControl();
    ASSERT_NE(control, nullptr);
    ASSERT_NE(control->GetPhantom(), nullptr);
    EXPECT_EQ(control->GetPhantom()->GetWorld(), World().GetKitWorld()) << "added to the kit world directly";
    EXPECT_EQ(control->GetCheckedBones(), 7u);

    EXPECT_TRUE(control->Check(true));
    // One bit per bone: 6 is 0b110, spine and head, and 4 is 0b100, the head that hangs below the
    // penetrating segment.
    EXPECT_EQ(control->GetPenetratingBones(), 6u) << "the spine and its head";
    EXPECT_EQ(control->GetDescendantBones(), 4u) << "the head";
    ASSERT_EQ(control->GetPenetrations().size(), 1u);
    const SRagdollPenetration& hit = control->GetPenetrations()[0];
    EXPECT_EQ(hit.parentBone, 1);
    EXPECT_EQ(hit.childBone, 2);
    // The segment rises from 1.3 to 1.7 and meets the slab's lower face first: 1.5 - 0.02 = 1.48.
    // The normal there points down, back towards the spine.
    EXPECT_NEAR(hit.point.z, 1.48f, 0.01f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);

    control->Apply();
    EXPECT_EQ(Layer(1), CRagdollPenetrationControl::kNoCollisionLayer);
    EXPECT_EQ(Layer(2), CRagdollPenetrationControl::kNoCollisionLayer);
    EXPECT_EQ(Layer(0), 1u);
    // The spine was pushed along the normal: (1.5 - 0) x 10 capped at 7.
    const float push = -Body(1).GetLinearVelocity().z * Body(1).GetMass();
    // Speed times mass gives back the impulse, and the minus sign turns the downward push
    // positive. Uncapped it would be 15.
    EXPECT_NEAR(push, 7.0f, 0.05f);
    EXPECT_EQ(Body(2).GetLinearVelocity().z, 0.0f) << "descendants are not pushed";

    // Once clear, a check finds nothing and the layers come back.
    World().RemoveEntity(*slab);
    Flush();
    EXPECT_FALSE(control->Check(true));
    control->Apply();
    EXPECT_EQ(Layer(1), 1u);
    EXPECT_EQ(Layer(2), 1u);
}

TEST_F(RagdollPenetrationTest, AClearRagdollLosesItsControlAfterTheForcedChecks)
{
    World().RemoveEntity(*slab);
    Flush();
    First().SetDriveMode(RDM_DYNAMIC);
    ragdoll->SnapInstanceToAnimation(0);
    ASSERT_NE(First().GetPenetrationControl(), nullptr);
    EXPECT_EQ(First().GetCheckCountdown(), 2);
    int frames = 0;
    // The countdown of 2 covers frames one and two; the third check is not forced, finds nothing
    // and drops the control. The bound of 5 ends the loop if the control never goes.
    while (First().GetPenetrationControl() != nullptr && frames < 5)
    {
        ragdoll->DriveInstance(1.0f / 60.0f, 1.0f, &mesh->pose, mesh->world, 0);
        ++frames;
    }
    EXPECT_EQ(frames, 3) << "two forced checks, then one that finds nothing forced";
    // Asked last, because the question itself makes a control when there is none and would disturb
    // the count above.
    EXPECT_FALSE(First().IsPenetrating());
}

TEST_F(RagdollPenetrationTest, KeyframedBodiesAreNeverCorrectedAndModeOneHasNoControl)
{
    // Has to come before IsPenetrating, which creates the control that this line expects to be
    // missing.
    EXPECT_EQ(First().GetPenetrationControl(), nullptr) << "mode 1";
    EXPECT_TRUE(First().IsPenetrating()) << "asking makes a control and checks";
    CRagdollPenetrationControl* control = First().GetPenetrationControl();
    ASSERT_NE(control, nullptr);
    // The check did find a penetration, yet Apply must leave layer and velocity of a keyframed
    // body alone.
    control->Apply();
    EXPECT_EQ(Layer(1), 2u) << "keyframed: its own layer";
    EXPECT_EQ(Body(1).GetLinearVelocity().z, 0.0f);
    // The result tells whether there was a control to drop, so the second call answers false.
    EXPECT_TRUE(First().DisablePenetrationControl());
    EXPECT_FALSE(First().DisablePenetrationControl());
}
