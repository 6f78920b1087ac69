// Ragdoll instances: drive modes, pinning, impulses, slow motion, mass, and
// the two ways the animation drives the bodies.
#include "RagdollFixture.h"

#include "console/definitions/PhysicsVars.h"
#include "physics/PhysicsLayers.h"
#include "platform/anim/AnimMath.h"
#include "platform/anim/RagdollController.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

namespace
{
// Runs one ragdoll instance, already in the world, through its drive modes and checks the effect
// on its three bodies. DrivenFrames passes the mesh's current pose and world matrix to the ragdoll
// and then steps physics once per frame, so a test steers the bodies by changing the mesh between
// calls. The drive has to come before the step, or the step would run on the previous frame's
// target.
class RagdollInstanceTest : public ThreeBoneRagdollTest
{
protected:
    // Frames of 1/60 s: the drive before each step, as the owner does it.
    void DrivenFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ragdoll->DriveInstance(1.0f / 60.0f, 1.0f, &mesh->pose, mesh->world, 0);
            physics->Frames(1);
        }
    }

};

float AngleBetween(const kit::Quaternion& a, const kit::Quaternion& b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. The clamp
    // below keeps a dot product rounded just above 1 from making acos return NaN. For 0.25 rad the
    // dot is cos(0.125), about 0.9922, and twice its acos gives 0.25 back.
    const float dot = std::fabs(anim::Dot(a, b));
    return 2.0f * std::acos(std::min(1.0f, dot));
}
} // namespace

TEST_F(RagdollInstanceTest, EachDriveModeSetsMotionLayersControllerMotorsAndPenetrationControl)
{
    struct SRow
    {
        ERagdollDriveMode mode;
        kit::MotionType motion;
        uint32_t layer;
        bool controller;
        bool motors;
        bool penetrationControl;
    };
    // The order matters, since each row starts from the mode before it: keyframed is set twice to
    // show that repeating a mode changes nothing, and the last row shows that leaving it drops the
    // controller and brings penetration control back.
    const SRow rows[] = {
        {RDM_DYNAMIC, kit::MOTION_BOX_INERTIA, 1, false, false, true},
        {RDM_POWERED, kit::MOTION_BOX_INERTIA, 1, false, true, true},
        {RDM_KEYFRAMED, kit::MOTION_KEYFRAMED, 2, true, false, false},
        {RDM_KEYFRAMED, kit::MOTION_KEYFRAMED, 2, true, false, false},
        {RDM_DYNAMIC, kit::MOTION_BOX_INERTIA, 1, false, false, true},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(int(row.mode));
        First().SetDriveMode(row.mode);
        First().DriveToPose(&mesh->pose, anim::QsTransform(), 1.0f / 60.0f);
        EXPECT_EQ(First().GetDriveMode(), row.mode);
        for (int32_t bone = 0; bone < 3; ++bone)
        {
            EXPECT_EQ(Body(bone).GetMotionType(), row.motion) << bone;
            EXPECT_EQ(GetFilterLayer(Body(bone).GetCollisionFilterInfo()), row.layer) << bone;
        }
        EXPECT_EQ(First().GetController() != nullptr, row.controller);
        for (const kit::Constraint* joint : First().GetKitRagdoll()->GetConstraints())
            EXPECT_EQ(joint->IsMotorActive(), row.motors);
        EXPECT_EQ(First().GetPenetrationControl() != nullptr, row.penetrationControl);
    }
    // Overriding the mode-0 layer in mode 1 leaves the bodies; mode 0 uses it.
    First().SetDriveMode(RDM_KEYFRAMED);
    // The layer argument is a mask with one bit per layer: 8 is bit 3, so the bodies end up on
    // layer 3, just as 1u << 26 gives layer 26 further down.
    First().OverrideCollisionLayer(8, RDM_DYNAMIC);
    EXPECT_EQ(GetFilterLayer(Body(1).GetCollisionFilterInfo()), 2u);
    First().SetDriveMode(RDM_DYNAMIC);
    EXPECT_EQ(GetFilterLayer(Body(1).GetCollisionFilterInfo()), 3u);
    // In the current mode the bodies move with the table.
    First().OverrideBoneCollisionLayer(1u << 26, RDM_DYNAMIC, 2);
    EXPECT_EQ(GetFilterLayer(Body(2).GetCollisionFilterInfo()), 26u);
    EXPECT_EQ(GetFilterLayer(Body(1).GetCollisionFilterInfo()), 3u);
}

TEST_F(RagdollInstanceTest, PinningKeyframesOneBoneAtATime)
{
    // Pinning only shows in a mode whose bodies are not keyframed already.
    First().SetDriveMode(RDM_DYNAMIC);
    EXPECT_TRUE(First().PinBone(1, true));
    EXPECT_EQ(Body(1).GetMotionType(), kit::MOTION_KEYFRAMED);
    EXPECT_TRUE(First().PinBone(2, true));
    EXPECT_EQ(Body(1).GetMotionType(), kit::MOTION_BOX_INERTIA) << "the other bone is unpinned first";
    EXPECT_EQ(Body(2).GetMotionType(), kit::MOTION_KEYFRAMED);
    EXPECT_FALSE(First().PinBone(1, false)) << "not the pinned bone";
    // This succeeds because the refused call above left bone 2 pinned.
    EXPECT_TRUE(First().PinBone(2, false));
    EXPECT_EQ(First().GetPinnedBone(), -1);
    EXPECT_EQ(Body(2).GetMotionType(), kit::MOTION_BOX_INERTIA);
    // Switching modes keeps a pinned bone keyframed.
    First().PinBone(0, true);
    First().SetDriveMode(RDM_POWERED);
    EXPECT_EQ(Body(0).GetMotionType(), kit::MOTION_KEYFRAMED);
}

TEST_F(RagdollInstanceTest, ImpulsesSplitByMassSpreadAndLeaveKeyframedBodiesAlone)
{
    First().SetDriveMode(RDM_DYNAMIC);
    // The three bodies weigh the same, so each gets an impulse of 1, and 1 / 10 kg is 0.1 m/s.
    First().ApplyImpulse(Vec3(3.0f, 0.0f, 0.0f));
    for (int32_t bone = 0; bone < 3; ++bone)
        EXPECT_NEAR(Body(bone).GetLinearVelocity().x, 0.1f, 1e-5f) << "each 10 kg body a third";
    for (int32_t bone = 0; bone < 3; ++bone)
        Body(bone).SetLinearVelocity({0, 0, 0});
    // A last argument of 1 spreads the impulse over all bodies: 3 x 0.3333 / 10 kg = 0.09999 m/s.
    // The tolerance of 1e-6 is tight enough to tell this from an exact third, 0.1.
    First().ApplyImpulseToBone(1, Vec3(3.0f, 0.0f, 0.0f), 1.0f);
    for (int32_t bone = 0; bone < 3; ++bone)
        EXPECT_NEAR(Body(bone).GetLinearVelocity().x, 0.09999f, 1e-6f) << "each 3 x 0.3333";
    // With a last argument of 0 the whole impulse stays on the one bone: 5 / 10 kg = 0.5 m/s.
    First().ApplyImpulseToBone(2, Vec3(0.0f, 5.0f, 0.0f), 0.0f);
    EXPECT_NEAR(Body(2).GetLinearVelocity().y, 0.5f, 1e-5f);
    EXPECT_EQ(Body(1).GetLinearVelocity().y, 0.0f);
    const kit::Vector4 before = Body(0).GetLinearVelocity();
    // The impulse is multiplied by the body's mass, so the mass cancels out: 3 x 10 x 0.3333 / 10
    // = 0.9999 m/s. The point is the pelvis's own position, 1 m up.
    First().ApplyPointImpulseToBone(0, Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 3.0f, 0.0f));
    EXPECT_NEAR(Body(0).GetLinearVelocity().y - before.y, 3.0f * 0.3333f, 1e-4f) << "impulse x mass x 0.3333";

    First().SetDriveMode(RDM_KEYFRAMED);
    // Clears the speed left by the earlier impulses, so that the check for zero sees only the next
    // call.
    Body(0).SetLinearVelocity({0, 0, 0});
    First().ApplyPointImpulseToBone(0, Vec3(0.0f, 0.0f, 1.0f), Vec3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(Body(0).GetLinearVelocity().y, 0.0f);
    EXPECT_FALSE(First().SetBoneVelocity(7, Vec3(), Vec3()));
}

TEST_F(RagdollInstanceTest, SlowMotionOnlyInDynamicModeAndMassFollowsTheMultiplier)
{
    First().SetDriveMode(RDM_POWERED);
    First().SetSlowMotion(1.0f, 0.5f);
    EXPECT_EQ(First().GetSlowMotionIntensity(), 0.0f) << "nothing stored outside mode 0";
    First().SetDriveMode(RDM_DYNAMIC);
    First().SetSlowMotion(1.0f, 0.5f);
    EXPECT_EQ(First().GetSlowMotionIntensity(), 1.0f);
    EXPECT_EQ(First().GetSlowMotionWeight(), 0.5f);
    // GetMass divides the bodies' summed mass by this factor; a variable value of 4 at weight 0.5,
    // for example, would give 4 x 0.5 + 1 = 3.
    const float factor = p_slow_mo.GetFloat() * 0.5f + 1.0f;
    float sum = 0.0f;
    for (int32_t bone = 0; bone < 3; ++bone)
        sum += Body(bone).GetMass();
    EXPECT_NEAR(First().GetMass(), sum / factor, 1e-4f);

    First().SetDriveMode(RDM_KEYFRAMED);
    // 10 kg x 2 = 20 kg, with nothing of the slow-motion factor left in the bodies' mass.
    First().SetMassMultiplier(2.0f);
    for (int32_t bone = 0; bone < 3; ++bone)
        EXPECT_FLOAT_EQ(Body(bone).GetMass(), 20.0f) << "keyframed bodies keep the mass for later";
    First().SetDriveMode(RDM_DYNAMIC);
    EXPECT_FLOAT_EQ(Body(0).GetMass(), 20.0f);
}

TEST_F(RagdollInstanceTest, AKeyframedRagdollFollowsAMovingTargetPose)
{
    // The entity walks along x at 1 m/s; the bodies track its pose.
    float x = 0.0f;
    for (int frame = 0; frame < 180; ++frame)
    {
        x += 1.0f / 60.0f;
        // The matrix moves before the drive, so each step aims at this frame's place. After 180
        // frames the entity has walked 3 m.
        mesh->world.SetTranslation(Vec3(x, 0.0f, 0.0f));
        DrivenFrames(1);
    }
    const float heights[] = {1.0f, 1.3f, 1.7f};
    for (int32_t bone = 0; bone < 3; ++bone)
    {
        const kit::Vector4 p = Body(bone).GetPosition();
        // One frame covers about 0.017 m, so the tolerance lets a body trail by just under three
        // frames.
        EXPECT_NEAR(p.x, x, 0.05f) << bone;
        EXPECT_NEAR(p.z, heights[bone], 0.02f) << bone;
    }
}

TEST_F(RagdollInstanceTest, PoweredModePullsTheJointsTowardThePose)
{
    // The pelvis pinned in place; the pose bends the spine 0.25 rad about x
    // (within the joint's 0.3 limit that way).
    World().SetGravity(0.0f);
    // Starting from the reference transform keeps the spine's offset from the pelvis; only the
    // rotation is replaced.
    anim::QsTransform bent = res->GetSkeleton()->referencePose[1];
    bent.rotation = anim::AxisAngle({1, 0, 0}, 0.25f);
    mesh->pose.SetBoneLocal(1, bent);
    // Measures the spine relative to the pelvis, inverse parent times child, so a turn of the
    // whole ragdoll does not count as a bend.
    const auto spineAngle = [this] {
        const kit::Quaternion parent = Body(0).GetRotation();
        const kit::Quaternion child = Body(1).GetRotation();
        return AngleBetween(anim::Multiply(anim::Inverse(anim::QsTransform{{}, parent, {1, 1, 1, 1}}),
                                           anim::QsTransform{{}, child, {1, 1, 1, 1}})
                                .rotation,
                            kit::Quaternion());
    };
    // The pin outlasts both mode changes below, so the pelvis stays a fixed base for the spine to
    // turn against.
    First().PinBone(0, true);
    First().SetDriveMode(RDM_DYNAMIC);
    // One second with the bent pose already set is the control: the pose alone must not move a
    // dynamic spine, so the later bend can be credited to the motors.
    DrivenFrames(60);
    EXPECT_LT(spineAngle(), 0.05f) << "limp: nothing bends it";
    First().SetDriveMode(RDM_POWERED);
    DrivenFrames(120);
    EXPECT_NEAR(spineAngle(), 0.25f, 0.05f) << "the motor turned it to the pose";
    EXPECT_NEAR(Body(0).GetPosition().z, 1.0f, 0.01f) << "the pinned bone follows the animation";
}
