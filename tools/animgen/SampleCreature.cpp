#include "tools/animgen/SampleCreature.h"

#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/AnimMath.h"
#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SkinnedBoxes.h"
#include "tools/levelgen/WholeFile.h"

#include <cmath>

namespace
{
constexpr const char* kTool = "tools/animgen";
constexpr float kPi = 3.14159265f;
constexpr float kFrameRate = 30.0f;

// Bones in order: name, parent, offset from the parent (z up, +y forward,
// +x to the creature's left).
struct SBone
{
    const char* name;
    int16_t parent;
    float x, y, z;
};
constexpr SBone kBones[] = {
    {"Root", -1, 0.0f, 0.0f, 0.0f},       {"Pelvis", 0, 0.0f, 0.0f, 0.95f},  {"Spine", 1, 0.0f, 0.0f, 0.15f},
    {"Spine1", 2, 0.0f, 0.0f, 0.2f},      {"Neck", 3, 0.0f, 0.0f, 0.25f},    {"Head", 4, 0.0f, 0.0f, 0.1f},
    {"LeftHip", 1, 0.12f, 0.0f, -0.05f},  {"LeftKnee", 6, 0.0f, 0.0f, -0.45f}, {"LeftFoot", 7, 0.0f, 0.0f, -0.45f},
    {"RightHip", 1, -0.12f, 0.0f, -0.05f}, {"RightKnee", 9, 0.0f, 0.0f, -0.45f}, {"RightFoot", 10, 0.0f, 0.0f, -0.45f},
    {"LeftArm", 3, 0.2f, 0.0f, 0.2f},     {"LeftHand", 12, 0.0f, 0.0f, -0.55f}, {"RightArm", 3, -0.2f, 0.0f, 0.2f},
    {"RightHand", 14, 0.0f, 0.0f, -0.55f},
};
constexpr size_t kBoneCount = sizeof(kBones) / sizeof(kBones[0]);
static_assert(kBoneCount == 16, "the sample rig has sixteen bones");

enum EBone : uint32_t
{
    ROOT, PELVIS, SPINE, SPINE1, NECK, HEAD, LEFT_HIP, LEFT_KNEE, LEFT_FOOT, RIGHT_HIP, RIGHT_KNEE, RIGHT_FOOT,
    LEFT_ARM, LEFT_HAND, RIGHT_ARM, RIGHT_HAND,
};

anim::QsTransform Offset(const SBone& bone)
{
    anim::QsTransform t;
    t.translation = {bone.x, bone.y, bone.z, 0.0f};
    return t;
}

anim::Skeleton Rig()
{
    anim::Skeleton rig;
    rig.name = "sample_creature";
    for (const SBone& bone : kBones)
        rig.AddBone(bone.name, bone.parent, Offset(bone));
    rig.floatSlots = {"Blink"};
    return rig;
}

kit::Quaternion AboutX(float angle) { return anim::AxisAngle({1, 0, 0}, angle); }
kit::Quaternion AboutY(float angle) { return anim::AxisAngle({0, 1, 0}, angle); }

// One frame of a clip: the rig's reference pose changed by pose(phase,
// bones, slot), phase the frame's share of the clip (0 to 1).
template <typename TPose>
anim::Clip Sampled(const char* name, float duration, bool loop, TPose pose)
{
    const anim::Skeleton rig = Rig();
    anim::Clip clip;
    clip.name = name;
    clip.duration = duration;
    clip.frameCount = uint32_t(std::lround(duration * kFrameRate)) + 1;
    clip.transformTracks = uint32_t(kBoneCount);
    clip.floatTracks = 1;
    for (uint32_t f = 0; f < clip.frameCount; ++f)
    {
        // A loop's last frame is its first, exactly.
        const uint32_t g = loop && f + 1 == clip.frameCount ? 0 : f;
        const float phase = float(g) / float(clip.frameCount - 1);
        std::vector<anim::QsTransform> bones = rig.referencePose;
        float slot = 0.0f;
        pose(phase, bones, slot);
        clip.transforms.insert(clip.transforms.end(), bones.begin(), bones.end());
        clip.floats.push_back(slot);
    }
    return clip;
}

anim::Clip Idle()
{
    return Sampled("idle", 2.0f, true, [](float phase, std::vector<anim::QsTransform>& bones, float&) {
        const float breath = std::sin(2.0f * kPi * phase);
        bones[SPINE1].rotation = AboutX(0.03f * breath);
        bones[PELVIS].translation.z += 0.005f * breath;
        bones[LEFT_ARM].rotation = AboutY(-0.02f * breath);
        bones[RIGHT_ARM].rotation = AboutY(0.02f * breath);
    });
}

anim::Clip Walk()
{
    anim::Clip clip = Sampled("walk", 1.0f, true, [](float phase, std::vector<anim::QsTransform>& bones, float&) {
        const float swing = std::sin(2.0f * kPi * phase);
        // Legs swing opposite each other; each knee bends while its leg
        // swings forward; the pelvis bobs twice a cycle.
        bones[LEFT_HIP].rotation = AboutX(0.45f * swing);
        bones[RIGHT_HIP].rotation = AboutX(-0.45f * swing);
        bones[LEFT_KNEE].rotation = AboutX(-0.6f * std::max(0.0f, swing));
        bones[RIGHT_KNEE].rotation = AboutX(-0.6f * std::max(0.0f, -swing));
        bones[LEFT_ARM].rotation = AboutX(-0.3f * swing);
        bones[RIGHT_ARM].rotation = AboutX(0.3f * swing);
        bones[PELVIS].translation.z += 0.03f * std::cos(4.0f * kPi * phase);
    });
    // The reference frame moves forward at constant speed.
    for (uint32_t f = 0; f < clip.frameCount; ++f)
    {
        anim::QsTransform frame;
        frame.translation.y = kSampleWalkSpeed * clip.duration * float(f) / float(clip.frameCount - 1);
        clip.referenceFrame.push_back(frame);
    }
    return clip;
}

anim::Clip Aim()
{
    return Sampled("aim", 0.5f, false, [](float phase, std::vector<anim::QsTransform>& bones, float& slot) {
        // Eased rise to a held pose: both arms forward, level.
        const float rise = phase * phase * (3.0f - 2.0f * phase);
        bones[LEFT_ARM].rotation = AboutX(0.5f * kPi * rise);
        bones[RIGHT_ARM].rotation = AboutX(0.5f * kPi * rise);
        bones[SPINE1].rotation = AboutX(-0.1f * rise);
        slot = phase;
    });
}

// A killed creature's pose: on its back, tipped over about its feet, arms
// flung out, held still. The blend tree's blend into it is the fall: the
// root swings the body down round the feet.
anim::Clip Dead()
{
    return Sampled("dead", 1.0f, true, [](float, std::vector<anim::QsTransform>& bones, float&) {
        // The root (at the feet, and drawn as the box up to the pelvis)
        // lies along the floor, the whole body with it; the pelvis is
        // lifted off the floor by the body's thickness.
        bones[ROOT].rotation = AboutX(0.5f * kPi);
        bones[PELVIS].translation.y = kSampleFallLift;
        bones[LEFT_KNEE].rotation = AboutX(-0.3f);
        bones[RIGHT_KNEE].rotation = AboutX(-0.2f);
        bones[LEFT_ARM].rotation = AboutY(-0.9f);
        bones[RIGHT_ARM].rotation = AboutY(0.9f);
    });
}

} // namespace

SKitAsset MakeSampleCreatureRig()
{
    const anim::Skeleton rig = Rig();
    anim::BoneAttachment weapon;
    weapon.name = "RightHandWeapon";
    weapon.skeletonName = rig.name;
    weapon.bone = RIGHT_HAND;
    weapon.boneFromAttachment.columns[3] = {0.0f, 0.05f, -0.08f, 1.0f};
    return MakeAnimgenRigAsset(rig, &weapon, "the sample creature's rig");
}

SKitAsset MakeSampleCreatureClip(const std::string& name)
{
    anim::Clip clip;
    if (name == "idle")
        clip = Idle();
    else if (name == "walk")
        clip = Walk();
    else if (name == "aim")
        clip = Aim();
    else if (name == "dead")
        clip = Dead();
    else
        return {};
    return MakeAnimgenClipAsset(clip, "the sample creature's clip \"" + name + "\"");
}

std::string SampleCreatureWalkEvents()
{
    return "// Made by " + std::string(kTool) + R"(: the events of the sample creature's walk.
// Generated at build time; edit the generator, not this file.
return {
    Events = [
        { time = 0.25, type = "FootDown", Data = { Foot = "LeftFoot" } },
        { time = 0.75, type = "FootDown", Data = { Foot = "RightFoot" } }
    ]
}
)";
}

bool MakeSampleCreatureMesh(SSkinnedMeshFiles& out, std::string& error)
{
    return BuildSkinnedBoxes(Rig(), "sample_creature", kSampleCreatureMaterial, out, error);
}

bool WriteSampleCreature(const std::filesystem::path& programFolder, std::string& error)
{
    if (!WriteAnimgenAsset(programFolder, SampleCreatureRigPath(), MakeSampleCreatureRig(), error))
        return false;
    for (const std::string& clip : SampleCreatureClipNames())
        if (!WriteAnimgenAsset(programFolder, SampleCreatureClipPath(clip), MakeSampleCreatureClip(clip), error))
            return false;
    if (!WriteText(programFolder / (SampleCreatureClipPath("walk") + ".nut"), SampleCreatureWalkEvents(), error))
        return false;
    SSkinnedMeshFiles mesh;
    return MakeSampleCreatureMesh(mesh, error) && WriteAnimgenMesh(programFolder, SampleCreatureRigPath(), mesh, error);
}
