/*
 * Builds a two-bone rig and its lid clips in code and writes them, with a box mesh, under the
 * program folder. Both clips come from one sampler, which turns a hinge angle given as a function
 * of phase into whole poses at 30 frames a second; only the lid's rotation departs from the
 * reference pose.
 */
#include "tools/animgen/SampleProp.h"

#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/AnimMath.h"
#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SkinnedBoxes.h"
#include "tools/levelgen/WholeFile.h"

#include <cmath>

namespace
{
constexpr float kFrameRate = 30.0f;
constexpr uint32_t kLid = 1;

anim::Skeleton Rig()
{
    anim::Skeleton rig;
    rig.name = "sample_prop";
    rig.AddBone("Base", -1, anim::QsTransform());
    anim::QsTransform hinge;
    hinge.translation = {0.0f, -0.3f, 0.5f, 0.0f};
    rig.AddBone("Lid", 0, hinge);
    return rig;
}

// The lid's hinge angle at phase (0 to 1) of a clip.
template <typename TAngle>
anim::Clip Sampled(const char* name, bool loop, TAngle angle)
{
    const anim::Skeleton rig = Rig();
    anim::Clip clip;
    clip.name = name;
    clip.duration = 1.0f;
    clip.frameCount = uint32_t(std::lround(clip.duration * kFrameRate)) + 1;
    // Must match the bones in Rig(), since each frame below appends one transform per bone.
    clip.transformTracks = 2;
    for (uint32_t f = 0; f < clip.frameCount; ++f)
    {
        // Only a loop ends on frame 0's pose. A one-shot's last frame, f = 30 of 31, samples phase
        // 1, so "open" ends at its full angle.
        const uint32_t g = loop && f + 1 == clip.frameCount ? 0 : f;
        std::vector<anim::QsTransform> bones = rig.referencePose;
        bones[kLid].rotation = anim::AxisAngle({1, 0, 0}, angle(float(g) / float(clip.frameCount - 1)));
        clip.transforms.insert(clip.transforms.end(), bones.begin(), bones.end());
    }
    return clip;
}

} // namespace

SKitAsset MakeSamplePropRig() { return MakeAnimgenRigAsset(Rig(), nullptr, "the sample prop's rig"); }

SKitAsset MakeSamplePropClip(const std::string& name)
{
    anim::Clip clip;
    if (name == "closed")
        clip = Sampled("closed", true, [](float) { return 0.0f; });
    else if (name == "open")
        clip = Sampled("open", false, [](float phase) {
            // The cubic runs from 0 to 1 with no slope at either end, so the lid starts and stops
            // gently: phase 0.25 gives 0.156 of the angle, phase 0.5 half of it, -0.75 radians.
            return -kSamplePropOpenAngle * phase * phase * (3.0f - 2.0f * phase);
        });
    else
        return {};
    return MakeAnimgenClipAsset(clip, "the sample prop's clip \"" + name + "\"");
}

bool WriteSampleProp(const std::filesystem::path& programFolder, std::string& error)
{
    if (!WriteAnimgenAsset(programFolder, SamplePropRigPath(), MakeSamplePropRig(), error))
        return false;
    for (const std::string& clip : SamplePropClipNames())
        if (!WriteAnimgenAsset(programFolder, SamplePropClipPath(clip), MakeSamplePropClip(clip), error))
            return false;
    SSkinnedMeshFiles mesh;
    return BuildSkinnedBoxes(Rig(), "sample_prop", kSamplePropMaterial, mesh, error) &&
           WriteAnimgenMesh(programFolder, SamplePropRigPath(), mesh, error);
}
