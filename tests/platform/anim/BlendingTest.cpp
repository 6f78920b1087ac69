// The animated skeleton's combination against the blending rule written
// out for one bone and one float slot, case by case.
#include "AnimFixtures.h"

#include "platform/anim/AnimatedSkeleton.h"
#include "platform/anim/Pose.h"

#include <gtest/gtest.h>

#include <vector>

using namespace animtest;

namespace
{
// One contribution: a control of weight w playing a constant pose (bone 1
// at x, turned by angle) with byte weights.
struct SInput
{
    float w;
    uint8_t trackByte;
    float x;
    float angle;
    float value;
    uint8_t floatByte = 255;
};

struct SCase
{
    const char* name;
    std::vector<SInput> inputs;
    bool locked = false;
};

// The rule as its text says, for bone 1 (reference: x 1, no turn) and slot 0
// (reference 0).
void Expected(const SCase& c, float& x, float& angle, float& value)
{
    float sumX = 0.0f, sumW = 0.0f, sumV = 0.0f, sumFloatW = 0.0f;
    kit::Quaternion sumR(0, 0, 0, 0);
    bool first = true;
    kit::Quaternion firstR;
    for (const SInput& in : c.inputs)
    {
        const float e = in.w * float(in.trackByte) / 255.0f;
        if (e > 0.0f)
        {
            kit::Quaternion q = AboutZ(in.angle);
            if (first)
                firstR = q, first = false;
            else if (anim::Dot(firstR, q) < 0.0f)
                q = {-q.x, -q.y, -q.z, -q.w};
            sumR = {sumR.x + e * q.x, sumR.y + e * q.y, sumR.z + e * q.z, sumR.w + e * q.w};
            sumX += e * in.x;
            sumW += e;
        }
        const float f = in.w * float(in.floatByte) / 255.0f;
        sumV += f * in.value;
        sumFloatW += f;
    }
    if (sumW == 0.0f)
        x = 1.0f, angle = 0.0f;
    else if (sumW >= 1.0f)
        x = sumX / sumW, angle = 2.0f * std::atan2(sumR.z, sumR.w);
    else
        x = sumX + (1.0f - sumW) * 1.0f, sumR.w += (1.0f - sumW) * (anim::Dot(sumR, {0, 0, 0, 1}) < 0 ? -1.0f : 1.0f),
        angle = 2.0f * std::atan2(sumR.z, sumR.w);
    if (c.locked)
        x = 1.0f;
    value = sumFloatW >= 1.0f ? sumV / sumFloatW : sumV;
}

// Constant pose of bone 1 at in.x turned by in.angle; float track value.
std::shared_ptr<anim::Binding> Constant(const SInput& in)
{
    auto clip = std::make_shared<anim::Clip>();
    clip->duration = 1.0f;
    clip->frameCount = 1;
    clip->transformTracks = 1;
    clip->floatTracks = 1;
    clip->transforms = {At(in.x, 0, 0, AboutZ(in.angle))};
    clip->floats = {in.value};
    return Bind(clip, {1}, {0});
}

class CWeighted : public anim::AnimationControl
{
public:
    CWeighted(std::shared_ptr<const anim::Binding> binding, float weight)
    {
        SetBinding(std::move(binding));
        m_weight = weight;
    }
    void Update(float) override {}
};
} // namespace

TEST(AnimBlending, TheRuleCaseByCase)
{
    const SCase cases[] = {
        {"one control", {{1.0f, 255, 3.0f, 0.5f, 2.0f}}},
        {"two controls", {{1.0f, 255, 3.0f, 0.5f, 2.0f}, {1.0f, 255, 5.0f, 0.9f, 4.0f}}},
        {"below one", {{0.25f, 255, 3.0f, 0.8f, 2.0f}, {0.25f, 255, 5.0f, 0.2f, 6.0f}}},
        {"above one", {{2.0f, 255, 3.0f, 0.5f, 2.0f}, {1.0f, 255, 6.0f, -0.4f, 5.0f}}},
        {"byte weight zero", {{1.0f, 0, 3.0f, 0.5f, 2.0f}, {0.5f, 255, 5.0f, 0.3f, 4.0f}}},
        {"byte weight half", {{1.0f, 128, 3.0f, 0.5f, 2.0f}}},
        {"weight zero", {{0.0f, 255, 3.0f, 0.5f, 2.0f}}},
        {"across the hemisphere", {{0.6f, 255, 3.0f, 3.0f, 2.0f}, {0.6f, 255, 5.0f, -3.0f, 4.0f}}},
        {"locked translation", {{1.0f, 255, 3.0f, 0.5f, 2.0f}}, true},
        {"float-track weights", {{1.0f, 255, 3.0f, 0.5f, 2.0f, 51}, {1.0f, 255, 3.0f, 0.5f, 7.0f, 255}}},
    };
    for (const SCase& c : cases)
    {
        anim::Skeleton rig = Chain(3, 1);
        rig.lockTranslation[1] = c.locked;
        anim::AnimatedSkeleton skeleton(rig);
        for (const SInput& in : c.inputs)
        {
            CWeighted* control = new CWeighted(Constant(in), in.w);
            control->GetTrackWeights()[0] = in.trackByte;
            control->GetFloatTrackWeights()[0] = in.floatByte;
            skeleton.AddAnimationControl(control);
            control->RemoveReference();
        }
        std::vector<anim::QsTransform> bones(3);
        float value = -1.0f;
        skeleton.SampleAndCombineAnimations(bones.data(), &value);
        float x, angle, expectedValue;
        Expected(c, x, angle, expectedValue);
        EXPECT_NEAR(bones[1].translation.x, x, 1e-5f) << c.name;
        EXPECT_NEAR(2.0f * std::atan2(bones[1].rotation.z, bones[1].rotation.w), angle, 1e-4f) << c.name;
        EXPECT_NEAR(value, expectedValue, 1e-5f) << c.name;
        EXPECT_NEAR(anim::Dot(bones[1].rotation, bones[1].rotation), 1.0f, 1e-5f) << c.name;
        // Bones without tracks keep the reference pose.
        EXPECT_EQ(bones[2].translation.x, 1.0f) << c.name;
    }
}

TEST(AnimBlending, BetweenSamplesEachTrackTakesItsOwnByteWeight)
{
    // One control of weight 1 at 0.6 s of a ramp sampled each second: each
    // track is the lerp 0.6 of the way from frame 0 (x 10 k, no turn) to
    // frame 1 (x 1 + 10 k, turned 0.1; the rotation lerped and normalised),
    // weighted by its own byte; below a weight of 1 the reference pose (x 1,
    // no turn) fills the rest.
    const uint8_t bytes[] = {255, 128, 0, 51, 255, 1};
    constexpr size_t kTracks = sizeof(bytes);
    const anim::Skeleton rig = Chain(int(kTracks) + 1);
    anim::AnimatedSkeleton skeleton(rig);
    CWeighted* control = new CWeighted(Bind(Ramp(3, 2.0f, kTracks), {1, 2, 3, 4, 5, 6}), 1.0f);
    control->SetLocalTime(0.6f);
    for (size_t k = 0; k < kTracks; ++k)
        control->GetTrackWeights()[k] = bytes[k];
    skeleton.AddAnimationControl(control);
    control->RemoveReference();
    std::vector<anim::QsTransform> bones(kTracks + 1);
    skeleton.SampleAndCombineAnimations(bones.data(), nullptr);
    for (size_t k = 0; k < kTracks; ++k)
    {
        const float e = float(bytes[k]) / 255.0f;
        const float x = e * (0.6f + 10.0f * float(k)) + (1.0f - e);
        const float z = 0.6f * std::sin(0.05f), w = 0.4f + 0.6f * std::cos(0.05f);
        const float length = std::hypot(z, w);
        const float angle = 2.0f * std::atan2(e * z / length, e * w / length + (1.0f - e));
        const anim::QsTransform& bone = bones[k + 1];
        EXPECT_NEAR(bone.translation.x, x, 1e-4f) << "byte " << int(bytes[k]);
        EXPECT_NEAR(2.0f * std::atan2(bone.rotation.z, bone.rotation.w), angle, 1e-6f) << "byte " << int(bytes[k]);
        EXPECT_NEAR(anim::Dot(bone.rotation, bone.rotation), 1.0f, 1e-5f) << "byte " << int(bytes[k]);
    }
}

TEST(AnimBlending, TracksOfBonesTheRigLacksContributeNothing)
{
    const anim::Skeleton rig = Chain(2, 1);
    anim::AnimatedSkeleton skeleton(rig);
    auto clip = Ramp(2, 1.0f, 2, 2);
    CWeighted* control = new CWeighted(Bind(clip, {7, -1}, {5, -1}), 1.0f);
    skeleton.AddAnimationControl(control);
    control->RemoveReference();
    std::vector<anim::QsTransform> bones(2);
    float value = -1.0f;
    skeleton.SampleAndCombineAnimations(bones.data(), &value);
    EXPECT_EQ(bones[0].translation.x, 0.0f);
    EXPECT_EQ(bones[1].translation.x, 1.0f);
    EXPECT_EQ(value, 0.0f);
}

TEST(AnimBlending, RootMotionBlendsByMotionWeightWithTheIdentityBelowOne)
{
    const anim::Skeleton rig = Chain(1);
    anim::AnimatedSkeleton skeleton(rig);
    // 2 m/s and 4 m/s, half weight each, the second at motion weight 0.5:
    // 0.5 * 0.5 + 0.25 * 1.0 in 0.25 s, the identity filling the rest.
    auto slow = anim::DefaultAnimationControl::Create(Bind(Ramp(5, 1.0f, 1, 0, 0.0f, 2.0f), {0}));
    auto fast = anim::DefaultAnimationControl::Create(Bind(Ramp(5, 1.0f, 1, 0, 0.0f, 4.0f), {0}));
    slow->masterWeight = 0.5f;
    fast->masterWeight = 0.5f;
    fast->SetMotionTrackWeight(0.5f);
    slow->Update(0.0f);
    fast->Update(0.0f);
    skeleton.AddAnimationControl(slow);
    skeleton.AddAnimationControl(fast);
    slow->RemoveReference();
    fast->RemoveReference();
    EXPECT_NEAR(skeleton.GetDeltaReferenceFrame(0.25f).translation.x, 0.5f * 0.5f + 0.25f * 1.0f, 1e-5f);
    EXPECT_EQ(skeleton.GetAnimationControl(0)->GetLocalTime(), 0.0f) << "the query changes nothing";
}

TEST(AnimPose, ModelAndLocalStayInStepThroughTheirFlags)
{
    const anim::Skeleton rig = Chain(3);
    anim::Pose pose(rig);
    EXPECT_NEAR(pose.GetBoneModel(2).translation.x, 2.0f, 1e-6f);
    // A ragdoll writes bone 1 in model space, the child staying put.
    pose.SetBoneModel(1, At(1.0f, 1.0f), anim::Pose::EDescendants::STAY);
    EXPECT_EQ(pose.GetFlags(1), anim::Pose::LOCAL_STALE);
    EXPECT_NEAR(pose.GetBoneModel(2).translation.x, 2.0f, 1e-6f);
    EXPECT_NEAR(pose.GetBoneLocal(2).translation.y, -1.0f, 1e-6f);
    EXPECT_NEAR(pose.GetBoneLocal(1).translation.y, 1.0f, 1e-6f);
    // Turned a quarter about z with its child following.
    pose.SetBoneModel(1, At(1.0f, 0.0f, 0.0f, AboutZ(1.5707964f)), anim::Pose::EDescendants::FOLLOW);
    const anim::QsTransform& child = pose.GetBoneModel(2);
    EXPECT_NEAR(child.translation.x, 2.0f, 1e-5f);
    EXPECT_NEAR(child.translation.y, 1.0f, 1e-5f);
    const std::vector<anim::QsTransform>& locals = pose.GetSyncedLocal();
    EXPECT_NEAR(locals[2].translation.y, -1.0f, 1e-5f);
}
