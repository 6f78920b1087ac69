#include "tools/animgen/SampleWeapon.h"

#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SampledClip.h"
#include "tools/animgen/SkinnedBoxes.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kPi = 3.14159265f;

// Bones in order: name, parent, offset from the parent, whether it has a
// box. A box runs from its bone to the bone's first child, so the barrel
// comes before the magazine under the receiver.
struct SBone
{
    const char* name;
    int16_t parent;
    float x, y, z;
    bool drawn;
};
constexpr SBone kBones[] = {
    {"Grip", -1, 0.0f, 0.0f, 0.0f, true},     {"Receiver", 0, 0.0f, -0.1f, 0.12f, true},
    {"Barrel", 1, 0.0f, 0.5f, 0.0f, true},    {"Muzzle", 2, 0.0f, 0.4f, 0.0f, true},
    {"Magazine", 1, 0.0f, 0.2f, 0.0f, true},  {"MagazineBase", 4, 0.0f, 0.03f, -0.22f, false},
};

enum EBone : uint32_t
{
    GRIP, RECEIVER, BARREL, MUZZLE, MAGAZINE, MAGAZINE_BASE,
};

anim::Skeleton Rig()
{
    anim::Skeleton rig;
    rig.name = "sample_weapon";
    for (const SBone& bone : kBones)
    {
        anim::QsTransform offset;
        offset.translation = {bone.x, bone.y, bone.z, 0.0f};
        rig.AddBone(bone.name, bone.parent, offset);
    }
    return rig;
}

using TPose = TSampledPose;

anim::Clip Sampled(const char* name, float duration, bool loop, const TPose& pose)
{
    return SampledClip(Rig(), name, duration, loop, pose);
}

anim::Clip Clip(const std::string& name)
{
    if (name == "idle")
        return Sampled("idle", 2.0f, true, [](float, std::vector<anim::QsTransform>&) {});
    if (name == "fire")
        return Sampled("fire", 0.25f, false, [](float phase, std::vector<anim::QsTransform>& bones) {
            // Driven back at once, eased home: the arms' kick lasts as long.
            const float kick = phase < 0.2f ? phase / 0.2f : 1.0f - (phase - 0.2f) / 0.8f;
            bones[BARREL].translation.y -= kSampleWeaponRecoil * kick;
        });
    if (name == "reload")
        return Sampled("reload", 1.2f, false, [](float phase, std::vector<anim::QsTransform>& bones) {
            bones[MAGAZINE].translation.z -= kSampleWeaponMagazineDrop * std::sin(kPi * phase);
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

anim::Skeleton MakeSampleWeaponSkeleton() { return Rig(); }

SKitAsset MakeSampleWeaponRig()
{
    const anim::Skeleton rig = Rig();
    anim::BoneAttachment flash;
    flash.name = "MuzzleFlash";
    flash.skeletonName = rig.name;
    flash.bone = MUZZLE;
    flash.boneFromAttachment.columns[3] = {0.0f, 0.1f, 0.0f, 1.0f};
    return MakeAnimgenRigAsset(rig, &flash, "the sample weapon's rig");
}

SKitAsset MakeSampleWeaponClip(const std::string& name)
{
    const anim::Clip clip = Clip(name);
    if (clip.frameCount == 0)
        return {};
    return MakeAnimgenClipAsset(clip, "the sample weapon's clip \"" + name + "\"");
}

bool WriteSampleWeapon(const std::filesystem::path& programFolder, std::string& error)
{
    if (!WriteAnimgenAsset(programFolder, SampleWeaponRigPath(), MakeSampleWeaponRig(), error))
        return false;
    for (const std::string& clip : SampleWeaponClipNames())
        if (!WriteAnimgenAsset(programFolder, SampleWeaponClipPath(clip), MakeSampleWeaponClip(clip), error))
            return false;
    SSkinnedMeshFiles mesh;
    return BuildSkinnedBoxes(Rig(), "sample_weapon", kSampleWeaponMaterial, mesh, error, DrawnBones()) &&
           WriteAnimgenMesh(programFolder, SampleWeaponRigPath(), mesh, error);
}
