#include "tools/animgen/SampleWeapon.h"

#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SampledClip.h"
#include "tools/animgen/SkinnedBoxes.h"

#include <cmath>
#include <functional>

namespace
{
constexpr float kPi = 3.14159265f;

// Bones in order: name, parent, offset from the parent.
struct SBone
{
    const char* name;
    int16_t parent;
    float x, y, z;
};
constexpr SBone kBones[] = {
    {"Grip", -1, 0.0f, 0.0f, 0.0f},    {"Receiver", 0, 0.0f, -0.1f, 0.12f}, {"Barrel", 1, 0.0f, 0.5f, 0.0f},
    {"Muzzle", 2, 0.0f, 0.4f, 0.0f},   {"Magazine", 1, 0.0f, 0.2f, 0.0f},   {"MagazineBase", 4, 0.0f, 0.03f, -0.22f},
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

// A box symmetric about the weapon's middle plane (x = 0): half its width,
// then its extent ahead (y) and up (z), model space.
SBoneBox Part(EBone bone, float halfWidth, float y0, float y1, float z0, float z1)
{
    SBoneBox box;
    box.bone = uint8_t(bone);
    box.lo[0] = -halfWidth;
    box.hi[0] = halfWidth;
    box.lo[1] = y0;
    box.hi[1] = y1;
    box.lo[2] = z0;
    box.hi[2] = z1;
    return box;
}
} // namespace

std::vector<SBoneBox> MakeSampleWeaponBoxes()
{
    return {
        // The pistol grip around the hand, raked back toward its foot.
        Part(GRIP, 0.017f, -0.045f, -0.005f, -0.05f, -0.01f),
        Part(GRIP, 0.017f, -0.035f, 0.005f, -0.01f, 0.03f),
        Part(GRIP, 0.017f, -0.025f, 0.015f, 0.03f, 0.07f),
        Part(GRIP, 0.017f, -0.015f, 0.025f, 0.07f, 0.095f),
        // The receiver, its rear sight and short stock; the trigger and its
        // guard under it, ahead of the grip.
        Part(RECEIVER, 0.026f, -0.16f, 0.30f, 0.09f, 0.17f),
        Part(RECEIVER, 0.01f, -0.12f, -0.07f, 0.17f, 0.195f),
        Part(RECEIVER, 0.02f, -0.22f, -0.16f, 0.085f, 0.155f),
        Part(RECEIVER, 0.006f, 0.025f, 0.095f, 0.045f, 0.055f),
        Part(RECEIVER, 0.006f, 0.085f, 0.095f, 0.055f, 0.09f),
        Part(RECEIVER, 0.004f, 0.04f, 0.05f, 0.06f, 0.09f),
        // The handguard round the barrel's root, the gas tube over the
        // barrel and the front sight on it.
        Part(RECEIVER, 0.022f, 0.30f, 0.52f, 0.105f, 0.165f),
        Part(RECEIVER, 0.007f, 0.52f, 0.70f, 0.148f, 0.162f),
        Part(RECEIVER, 0.01f, 0.64f, 0.70f, 0.146f, 0.166f),
        Part(RECEIVER, 0.004f, 0.66f, 0.68f, 0.166f, 0.195f),
        // The barrel, which the shot drives back, and its muzzle brake.
        Part(BARREL, 0.011f, 0.30f, 0.80f, 0.125f, 0.147f),
        Part(MUZZLE, 0.016f, 0.78f, 0.84f, 0.12f, 0.152f),
        // The curved magazine ahead of the trigger guard, which a reload
        // drops.
        Part(MAGAZINE, 0.016f, 0.11f, 0.17f, 0.02f, 0.09f),
        Part(MAGAZINE, 0.016f, 0.125f, 0.185f, -0.05f, 0.02f),
        Part(MAGAZINE, 0.016f, 0.14f, 0.20f, -0.11f, -0.05f),
    };
}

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
    return BuildSkinnedBoxList(Rig(), "sample_weapon", kSampleWeaponMaterial, MakeSampleWeaponBoxes(), mesh, error) &&
           WriteAnimgenMesh(programFolder, SampleWeaponRigPath(), mesh, error);
}
