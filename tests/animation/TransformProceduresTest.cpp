// Procedural bone transforms: the pose after ApplyTransformProcedures
// against forward kinematics computed here, the look-at frame and its fade,
// the look-at's target cases, the rotation's wrapping and speed ramps, the
// parameter names and the stored-transform kinds.
#include "SkeletonFixture.h"

#include "animation/skeleton/AnimTransformProcedures.h"
#include "platform/anim/Pose.h"

#include <cmath>

namespace
{
constexpr float kDeg = 3.14159265f / 180.0f;

// Forward kinematics of a chain: the model transform of every bone from
// the locals.
std::vector<anim::QsTransform> ChainModels(const std::vector<anim::QsTransform>& locals)
{
    std::vector<anim::QsTransform> models(locals.size());
    for (size_t b = 0; b < locals.size(); ++b)
        models[b] = b == 0 ? locals[0] : anim::Multiply(models[b - 1], locals[b]);
    return models;
}

void ExpectNearTransform(const anim::QsTransform& a, const anim::QsTransform& b)
{
    ExpectNear(HkToVec3(a.translation), HkToVec3(b.translation));
    ExpectSameRotation(HkToQuaternion(a.rotation), HkToQuaternion(b.rotation));
}

// The model-space axis (0 x, 1 y, 2 z) of a rotation.
Vec3 Axis(const kit::Quaternion& rotation, uint32_t axis)
{
    kit::Vector4 v;
    (&v.x)[axis] = 1.0f;
    return HkToVec3(rotation.Rotate(v));
}
} // namespace

TEST_F(SkeletonTest, ProceduresChangeTheirBoneAndTheDescendantsFollowAsForwardKinematicsSays)
{
    const anim::Skeleton rig = MakeChainRig(4);
    const float quarter[4] = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
    const kit::Quaternion quarterKit = QuaternionToHk(Quaternion(quarter[3], quarter[0], quarter[1], quarter[2]));

    // Local space on bone 1: a quarter turn about its own z, relative to
    // its animated rotation, and a step along its own x.
    {
        auto skeleton = MakeSkeleton(rig);
        skeleton->CreateLocalSpaceTransform(1);
        const float step[4] = {0.5f, 0.0f, 0.0f, 0.0f};
        EXPECT_TRUE(skeleton->SetTransformProcedureVector(1, "Rotation", Vec4(quarter[0], quarter[1], quarter[2], quarter[3])));
        EXPECT_TRUE(skeleton->SetTransformProcedureVector(1, "Translation", Vec4(step[0], step[1], step[2], step[3])));
        EXPECT_FALSE(skeleton->SetTransformProcedureVector(1, "rotation", Vec4()));
        skeleton->ApplyTransformProcedures(nullptr, false);
        std::vector<anim::QsTransform> locals = rig.referencePose;
        locals[1].translation = locals[1].translation + locals[1].rotation.Rotate(kit::Vector4(0.5f, 0.0f, 0.0f));
        locals[1].rotation = locals[1].rotation * quarterKit;
        const std::vector<anim::QsTransform> expected = ChainModels(locals);
        for (uint32_t b = 0; b < 4; ++b)
        {
            SCOPED_TRACE(b);
            ExpectNearTransform(skeleton->GetPose()->GetBoneModel(b), expected[b]);
        }
        Matrix44 matrices[4];
        skeleton->GetBoneMatrices(matrices, 4);
        ExpectNear(matrices[3].GetTranslation(), HkToVec3(expected[3].translation));
    }
    // The identity rotation leaves the bone as animated.
    {
        auto skeleton = MakeSkeleton(rig);
        skeleton->CreateLocalSpaceTransform(2);
        skeleton->SetTransformProcedureVector(2, "Rotation", Vec4(0.0f, 0.0f, 0.0f, 1.0f));
        skeleton->ApplyTransformProcedures(nullptr, false);
        const std::vector<anim::QsTransform> expected = ChainModels(rig.referencePose);
        ExpectNearTransform(skeleton->GetPose()->GetBoneModel(3), expected[3]);
    }
    // A model-space override on bone 1 freezes it while its parent moves;
    // its children keep their animated locals relative to it.
    {
        auto skeleton = MakeSkeleton(rig);
        skeleton->ApplyTransformProcedures(nullptr, false);
        const anim::QsTransform frozen = skeleton->GetPose()->GetBoneModel(1);
        // Applied in list order: bone 0 turns first, then bone 1 is frozen.
        skeleton->CreateRotationProcedure(0, Vec3(0.0f, 1.0f, 0.0f), 60.0f, 0.0f);
        skeleton->CreateModelSpaceOverride(1);
        skeleton->ApplyTransformProcedures(nullptr, false);
        ExpectNearTransform(skeleton->GetPose()->GetBoneModel(1), frozen);
        ExpectNearTransform(skeleton->GetPose()->GetBoneModel(2), anim::Multiply(frozen, rig.referencePose[2]));
        // Bone 0 did turn.
        EXPECT_GT(std::fabs(skeleton->GetPose()->GetBoneModel(0).rotation.y), 0.1f);
        // The override's own "Translation" moves the bone in model space.
        EXPECT_TRUE(skeleton->SetTransformProcedureVector(1, "Translation", Vec4(3.0f, 0.0f, 0.0f, 0.0f)));
        skeleton->ApplyTransformProcedures(nullptr, false);
        ExpectNear(HkToVec3(skeleton->GetPose()->GetBoneModel(1).translation), Vec3(3.0f, 0.0f, 0.0f));
    }
}

TEST_F(SkeletonTest, TheRotationProcedureWrapsItsAbsoluteAngleAndRampsItsSpeed)
{
    CAnimTransformProcedureRotation rotation(Vec3(0.0f, 0.0f, 1.0f), 190.0f, 90.0f);
    EXPECT_NEAR(rotation.GetAngle(), -170.0f * kDeg, 1e-5f);
    rotation.Update(1.0f);
    EXPECT_NEAR(rotation.GetAngle(), -80.0f * kDeg, 1e-5f);

    CAnimTransformProcedureRotation ramp(Vec3(0.0f, 0.0f, 1.0f), 0.0f, 90.0f);
    EXPECT_TRUE(ramp.SetFloat("Acceleration", -45.0f));
    EXPECT_NEAR(ramp.GetAcceleration(), 45.0f * kDeg, 1e-6f);
    EXPECT_TRUE(ramp.SetFloat("TargetSpeed", 180.0f));
    for (int i = 0; i < 20; ++i)
        ramp.Update(0.1f);
    EXPECT_NEAR(ramp.GetSpeed(), 180.0f * kDeg, 1e-5f);
    for (int i = 0; i < 10; ++i)
        ramp.Update(0.1f);
    EXPECT_NEAR(ramp.GetSpeed(), 180.0f * kDeg, 1e-5f);
    // Slowing down goes by the deceleration, not below the target.
    EXPECT_TRUE(ramp.SetFloat("Deceleration", 90.0f));
    EXPECT_TRUE(ramp.SetFloat("TargetSpeed", 0.0f));
    ramp.Update(1.0f);
    EXPECT_NEAR(ramp.GetSpeed(), 90.0f * kDeg, 1e-5f);
    ramp.Update(5.0f);
    EXPECT_EQ(ramp.GetSpeed(), 0.0f);
    EXPECT_TRUE(ramp.SetFloat("Speed", -30.0f));
    EXPECT_NEAR(ramp.GetSpeed(), -30.0f * kDeg, 1e-6f);
    for (const char* unknown : {"speed", "Angle", ""})
        EXPECT_FALSE(ramp.SetFloat(unknown, 1.0f)) << unknown;

    // Wrapping by whole turns keeps every angle in [-pi, pi].
    for (float degrees : {-900.0f, -181.0f, 179.0f, 540.0f, 1000.0f})
    {
        const float wrapped = CAnimTransformProcedureRotation::WrapAngle(degrees * kDeg);
        EXPECT_LE(std::fabs(wrapped), 3.1415927f + 1e-5f) << degrees;
        EXPECT_NEAR(std::cos(wrapped), std::cos(degrees * kDeg), 1e-4f) << degrees;
    }

    // Applied: the bone's rotation times the turn about its own axis.
    anim::QsTransform bone;
    bone.rotation = anim::AxisAngle(kit::Vector4(1.0f, 0.0f, 0.0f), 0.5f);
    CAnimTransformProcedureRotation spin(Vec3(0.0f, 0.0f, 1.0f), 90.0f, 0.0f);
    anim::QsTransform turned = bone;
    spin.Apply(nullptr, turned);
    const kit::Quaternion expected =
        bone.rotation * anim::AxisAngle(bone.rotation.Rotate(kit::Vector4(0.0f, 0.0f, 1.0f)), 90.0f * kDeg);
    ExpectSameRotation(HkToQuaternion(turned.rotation), HkToQuaternion(expected));
}

TEST_F(SkeletonTest, TheLookAtWeightFollowsItsSpeed)
{
    CAnimTransformProcedureLookAt up(1, String(), Vec3(0, 0, 1), 0, 2, 2.0f);
    CAnimTransformProcedureLookAt down(1, String(), Vec3(0, 0, 1), 0, 2, -2.0f);
    EXPECT_EQ(up.GetWeight(), 0.0f);
    for (int i = 0; i < 5; ++i)
    {
        up.Update(0.1f);
        down.Update(0.1f);
    }
    EXPECT_NEAR(up.GetWeight(), 1.0f, 1e-6f);
    EXPECT_EQ(down.GetWeight(), 0.0f);
    up.Update(1.0f);
    EXPECT_EQ(up.GetWeight(), 1.0f);
    EXPECT_TRUE(down.SetFloat("Speed", 1.0f));
    EXPECT_FALSE(down.SetFloat("Weight", 1.0f));
    down.Update(0.25f);
    EXPECT_FLOAT_EQ(down.GetWeight(), 0.25f);
}

TEST_F(SkeletonTest, TheLookAtTurnsTheAimAxisAtTheTargetWithTheUpAxisTowardUp)
{
    // The owner stands at (10, 0, 0) turned a quarter about z; the target is
    // up and to the side of it.
    CTestEntity* owner = NewEntity();
    owner->SetLocalTransform(Vec3(10.0f, 0.0f, 0.0f), Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.7f));
    CTestEntity* target = NewEntity();
    target->SetLocalPosition(Vec3(12.0f, 5.0f, 3.0f));
    Transforms().UpdateIfDirty(owner->GetTransformNode());
    Transforms().UpdateIfDirty(target->GetTransformNode());
    const Vec3 upVector = Vec3(0.2f, 0.1f, 1.0f);
    for (uint32_t aim = 0; aim < 3; ++aim)
        for (uint32_t upAxis = 0; upAxis < 3; ++upAxis)
        {
            if (aim == upAxis)
                continue;
            SCOPED_TRACE(testing::Message() << "aim " << aim << " up " << upAxis);
            CAnimTransformProcedureLookAt look(int32_t(target->GetId()), String(), upVector, aim, upAxis, 10.0f);
            const uint32_t side = look.GetSideAxis();
            EXPECT_NE(side, aim);
            EXPECT_NE(side, upAxis);
            look.Update(1.0f);
            anim::QsTransform bone;
            bone.translation = kit::Vector4(0.0f, 0.0f, 1.0f);
            look.Apply(owner, bone);
            const Vec3 point = Transforms().GetInverseWorldMatrix(owner->GetTransformNode()).TransformPoint(
                Vec3(12.0f, 5.0f, 3.0f));
            Vec3 toTarget = point - Vec3(0.0f, 0.0f, 1.0f);
            toTarget.Normalise();
            ExpectNear(Axis(bone.rotation, aim), toTarget);
            // The up axis lies in the plane of aim and up, on up's side.
            const Vec3 upBone = Axis(bone.rotation, upAxis);
            Vec3 unitUp = upVector;
            unitUp.Normalise();
            EXPECT_GT(Dot(upBone, unitUp), 0.0f);
            EXPECT_NEAR(Dot(Axis(bone.rotation, side), unitUp), 0.0f, 1e-4f);
            // A right-handed unit frame.
            ExpectNear(Cross(Axis(bone.rotation, 0), Axis(bone.rotation, 1)), Axis(bone.rotation, 2));
        }
}

TEST_F(SkeletonTest, TheLookAtAtHalfWeightTurnsHalfway)
{
    CTestEntity* owner = NewEntity();
    CTestEntity* target = NewEntity();
    target->SetLocalPosition(Vec3(0.0f, 5.0f, 0.0f));
    Transforms().UpdateIfDirty(target->GetTransformNode());
    CAnimTransformProcedureLookAt full(int32_t(target->GetId()), String(), Vec3(0, 0, 1), 0, 2, 1.0f);
    CAnimTransformProcedureLookAt half(int32_t(target->GetId()), String(), Vec3(0, 0, 1), 0, 2, 1.0f);
    full.Update(1.0f);
    half.Update(0.5f);
    anim::QsTransform animated;
    anim::QsTransform looked = animated;
    anim::QsTransform halfway = animated;
    full.Apply(owner, looked);
    half.Apply(owner, halfway);
    // Aim x at +y from x: a quarter turn; halfway is an eighth.
    const Quaternion q = HkToQuaternion(halfway.rotation);
    EXPECT_NEAR(2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w))), 45.0f * kDeg, 1e-4f);
    const Vec3 aim = Axis(halfway.rotation, 0);
    ExpectNear(aim, Vec3(0.70710678f, 0.70710678f, 0.0f));
    ExpectNear(Axis(looked.rotation, 0), Vec3(0.0f, 1.0f, 0.0f));
}

TEST_F(SkeletonTest, ALookAtWithoutATargetPointLeavesTheBoneAsAnimated)
{
    CTestEntity* owner = NewEntity();
    CTestEntity* plain = NewEntity();
    CTestEntity* skinned = NewEntity(TYPE_MESH | TYPE_SKINNEDMESH);
    // Registered, never attached: the world deletes it.
    CTestEntity* detached = new CTestEntity(*world);
    struct SCase
    {
        const char* name;
        int32_t target;
        const char* attachment;
        CEntity* entity;
    };
    const SCase cases[] = {
        {"missing target", 9999, "", owner},
        {"negative index", -3, "", owner},
        {"target not in the world", int32_t(detached->GetId()), "", owner},
        {"attachment of an entity that is not a skinned mesh", int32_t(plain->GetId()), "hand", owner},
        {"attachment the target lacks", int32_t(skinned->GetId()), "hand", owner},
        {"no owner entity", int32_t(plain->GetId()), "", nullptr},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAnimTransformProcedureLookAt look(c.target, String(c.attachment), Vec3(0, 0, 1), 0, 2, 1.0f);
        look.Update(1.0f);
        anim::QsTransform bone;
        bone.rotation = anim::AxisAngle(kit::Vector4(0.0f, 1.0f, 0.0f), 0.3f);
        const anim::QsTransform before = bone;
        look.Apply(c.entity, bone);
        EXPECT_EQ(bone.rotation, before.rotation);
        EXPECT_EQ(bone.translation, before.translation);
    }
    // At weight 0 nothing is done even with a target.
    CAnimTransformProcedureLookAt idle(int32_t(plain->GetId()), String(), Vec3(0, 0, 1), 0, 2, 1.0f);
    anim::QsTransform bone;
    idle.Apply(owner, bone);
    EXPECT_EQ(bone.rotation, kit::Quaternion());
}

namespace
{
// A skinned mesh as the look-at sees one: its attachment lookups answer
// through its skeleton.
class CSkinnedTarget final : public CEntity
{
public:
    CSkinnedTarget(CWorld& world, CAnimAnimatedSkeleton& skeleton)
        : CEntity(world, TYPE_MESH | TYPE_SKINNEDMESH), m_skeleton(skeleton)
    {
    }
    uint32_t GetUpdatedAttachmentNode(const String& name) override
    {
        return m_skeleton.GetAttachmentTransformByName(name);
    }

private:
    CAnimAnimatedSkeleton& m_skeleton;
};
} // namespace

TEST_F(SkeletonTest, ALookAtAimsAtAnotherSkeletonsAttachment)
{
    auto targetSkeleton = MakeSkeleton(MakeChainRig(3));
    auto* target = new CSkinnedTarget(*world, *targetSkeleton);
    target->AttachToWorld(*world);
    target->SetLocalPosition(Vec3(4.0f, 0.0f, 0.0f));
    Transforms().UpdateIfDirty(target->GetTransformNode());
    targetSkeleton->AddToWorld(*world, target->GetTransformNode());
    targetSkeleton->ApplyTransformProcedures(target, false);
    CTestEntity* owner = NewEntity();
    CAnimTransformProcedureLookAt look(int32_t(target->GetId()), String("b2"), Vec3(0, 0, 1), 0, 2, 1.0f);
    look.Update(1.0f);
    anim::QsTransform bone;
    look.Apply(owner, bone);
    Vec3 expected = targetSkeleton->GetAttachmentGlobalPosition(String("b2"));
    expected.Normalise();
    ExpectNear(Axis(bone.rotation, 0), expected);
    targetSkeleton->RemoveFromWorld(*world);
    target->DetachFromWorld(*world);
    world->RemoveEntity(*target);
}
