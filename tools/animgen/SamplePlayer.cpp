#include "tools/animgen/SamplePlayer.h"

#include "platform/anim/AnimMath.h"
#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SampledClip.h"
#include "tools/animgen/SkinnedBoxes.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kPi = 3.14159265f;
// How far the crouch lowers the eyes: the level's player stands them 1.6 m
// above the feet, 0.95 m crouched.
constexpr float kCrouchDrop = 0.65f;

// Bones in order: name, parent, offset from the parent in the bones' frame
// (x up, y forward, z to the left: the frame the player's look rotations
// turn about), whether it has a box. Offsets run along one axis, so each
// box is a straight bar. The right hand holds the weapon's grip far enough
// ahead and high enough that the whole rifle, its grip and magazine under
// it, stands in the first-person view's lower right. The left forearm runs
// ahead from below the view's lower edge, left of the magazine, to under
// the handguard, where the hand rises to hold it from below and the left.
struct SBone
{
    const char* name;
    int16_t parent;
    float x, y, z;
    bool drawn;
};
constexpr SBone kBones[] = {
    {"Root", -1, 0.0f, 0.0f, 0.0f, false},      {"Spine", 0, kSamplePlayerEyeHeight, 0.0f, 0.0f, false},
    {"Spine1", 1, 0.0f, 0.0f, 0.0f, false},     {"Neck", 2, 0.0f, 0.0f, 0.0f, false},
    {"Head", 3, 0.0f, 0.0f, 0.0f, false},       {"RightArm", 2, -0.24f, -0.1f, -0.32f, true},
    {"RightHand", 5, 0.0f, 0.85f, 0.0f, true},   {"LeftShoulder", 2, -0.27f, 0.3f, -0.17f, true},
    {"LeftForearm", 7, 0.0f, 0.8f, 0.0f, true}, {"LeftHand", 8, 0.12f, 0.0f, 0.0f, true},
};

enum EBone : uint32_t
{
    ROOT, SPINE, SPINE1, NECK, HEAD, RIGHT_ARM, RIGHT_HAND, LEFT_SHOULDER, LEFT_FOREARM, LEFT_HAND,
};

// The root's turn of the bones' frame into the model's.
kit::Quaternion RootTurn() { return anim::AxisAngle({0, 1, 0}, -0.5f * kPi); }

kit::Quaternion AboutX(float angle) { return anim::AxisAngle({1, 0, 0}, angle); }
// About the bones' right, so that a positive angle lifts what points ahead.
kit::Quaternion AboutRight(float angle) { return anim::AxisAngle({0, 0, -1}, angle); }

anim::Skeleton Rig()
{
    anim::Skeleton rig;
    rig.name = "sample_player";
    for (const SBone& bone : kBones)
    {
        anim::QsTransform offset;
        offset.translation = {bone.x, bone.y, bone.z, 0.0f};
        rig.AddBone(bone.name, bone.parent, offset);
    }
    // The root turns the bones' frame into the model's (x right, y ahead,
    // z up), so every bone below it shares the bones' frame.
    rig.referencePose[ROOT].rotation = RootTurn();
    return rig;
}

using TPose = TSampledPose;

anim::Clip Sampled(const char* name, float duration, bool loop, const TPose& pose)
{
    return SampledClip(Rig(), name, duration, loop, pose);
}

// A stride's bob of the eyes' point: it dips twice a cycle and sways once.
TPose Bob(float dip, float sway)
{
    return [dip, sway](float phase, std::vector<anim::QsTransform>& bones) {
        bones[SPINE].translation.x -= dip * 0.5f * (1.0f - std::cos(4.0f * kPi * phase));
        bones[SPINE].translation.z += sway * std::sin(2.0f * kPi * phase);
    };
}

anim::Clip Clip(const std::string& name)
{
    if (name == "idle")
        return Sampled("idle", 2.0f, true, [](float phase, std::vector<anim::QsTransform>& bones) {
            bones[SPINE].translation.x += 0.004f * std::sin(2.0f * kPi * phase);
        });
    if (name == "walk")
        return Sampled("walk", 1.0f, true, Bob(0.012f, 0.008f));
    if (name == "run")
        return Sampled("run", 0.7f, true, Bob(0.02f, 0.014f));
    if (name == "sprint")
        return Sampled("sprint", 0.5f, true, Bob(0.03f, 0.02f));
    if (name == "crouch")
        return Sampled("crouch", 2.0f, true, [](float phase, std::vector<anim::QsTransform>& bones) {
            bones[SPINE].translation.x -= kCrouchDrop;
            bones[SPINE].translation.x += 0.002f * std::sin(2.0f * kPi * phase);
        });
    if (name == "turn")
        return Sampled("turn", 0.6f, false, [](float phase, std::vector<anim::QsTransform>& bones) {
            bones[SPINE].rotation = AboutX(0.05f * std::sin(kPi * phase));
        });
    if (name == "fire")
        return Sampled("fire", 0.25f, false, [](float phase, std::vector<anim::QsTransform>& bones) {
            // A sharp kick back and up, eased back.
            const float kick = phase < 0.2f ? phase / 0.2f : 1.0f - (phase - 0.2f) / 0.8f;
            bones[SPINE1].translation.y -= 0.05f * kick;
            bones[SPINE1].rotation = AboutRight(0.06f * kick);
        });
    if (name == "reload")
        return Sampled("reload", 1.2f, false, [](float phase, std::vector<anim::QsTransform>& bones) {
            // The hand tips the weapon it holds down and back.
            const float down = std::sin(kPi * phase);
            bones[RIGHT_HAND].rotation = AboutRight(-0.7f * down);
            bones[LEFT_SHOULDER].translation.x -= 0.12f * down;
        });
    return {};
}

std::vector<bool> DrawnBones()
{
    std::vector<bool> drawn;
    for (const SBone& bone : kBones)
        drawn.push_back(bone.drawn);
    return drawn;
}
} // namespace

anim::Skeleton MakeSamplePlayerSkeleton() { return Rig(); }

SKitAsset MakeSamplePlayerRig()
{
    const anim::Skeleton rig = Rig();
    // The grip sits in the right hand, a little to its left; turned back
    // by the root's turn, so the weapon hung on it stands in the model's
    // frame (x right, y ahead, z up) while the hand rests.
    anim::QsTransform grip;
    grip.translation = {0.0f, 0.0f, 0.08f, 0.0f};
    grip.rotation = anim::Conjugate(RootTurn());
    anim::BoneAttachment attachment;
    attachment.name = kSamplePlayerWeaponAttachment;
    attachment.skeletonName = rig.name;
    attachment.bone = RIGHT_HAND;
    attachment.boneFromAttachment = grip.ToMatrix();
    return MakeAnimgenRigAsset(rig, &attachment, "the sample player's first-person rig");
}

SKitAsset MakeSamplePlayerClip(const std::string& name)
{
    const anim::Clip clip = Clip(name);
    if (clip.frameCount == 0)
        return {};
    return MakeAnimgenClipAsset(clip, "the sample player's clip \"" + name + "\"");
}

bool WriteSamplePlayer(const std::filesystem::path& programFolder, std::string& error)
{
    if (!WriteAnimgenAsset(programFolder, SamplePlayerRigPath(), MakeSamplePlayerRig(), error))
        return false;
    for (const std::string& clip : SamplePlayerClipNames())
        if (!WriteAnimgenAsset(programFolder, SamplePlayerClipPath(clip), MakeSamplePlayerClip(clip), error))
            return false;
    SSkinnedMeshFiles mesh;
    return BuildSkinnedBoxes(Rig(), "sample_player", kSamplePlayerMaterial, mesh, error, DrawnBones()) &&
           WriteAnimgenMesh(programFolder, SamplePlayerRigPath(), mesh, error);
}
