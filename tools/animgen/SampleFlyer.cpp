/*
 * Builds the flyer's rig and its two wing clips in code and writes them, with a box mesh, under
 * the program folder. Rig() is the one source of the bones: the clips sample over its reference
 * pose, and the rig asset and the mesh are made from it, so all three agree on bone order.
 */
#include "tools/animgen/SampleFlyer.h"

#include "physics/asset/KitAssetAnimation.h"
#include "platform/anim/AnimMath.h"
#include "tools/animgen/AnimgenFiles.h"
#include "tools/animgen/SkinnedBoxes.h"
#include "tools/levelgen/WholeFile.h"

#include <cmath>

namespace
{
constexpr float kFrameRate = 30.0f;
constexpr float kPi = 3.14159265f;
// Indices into the rig's bones, fixed by the order of the AddBone calls in Rig(): reordering those
// means changing these.
constexpr uint32_t kWingL = 2;
constexpr uint32_t kWingR = 4;

anim::QsTransform At(float x, float y, float z)
{
    anim::QsTransform t;
    t.translation = {x, y, z, 0.0f};
    return t;
}

anim::Skeleton Rig()
{
    anim::Skeleton rig;
    rig.name = "sample_flyer";
    rig.AddBone("Body", -1, anim::QsTransform());
    rig.AddBone("Head", 0, At(0.0f, 0.4f, 0.0f));
    rig.AddBone("WingL", 0, At(-0.05f, 0.15f, 0.0f));
    rig.AddBone("WingLTip", kWingL, At(-0.7f, 0.0f, 0.0f));
    rig.AddBone("WingR", 0, At(0.05f, 0.15f, 0.0f));
    rig.AddBone("WingRTip", kWingR, At(0.7f, 0.0f, 0.0f));
    return rig;
}

// The wings' angle above level at phase (0 to 1) of a one-second loop; the
// right wing mirrors the left.
template <typename TAngle>
anim::Clip Sampled(const char* name, TAngle angle)
{
    const anim::Skeleton rig = Rig();
    anim::Clip clip;
    clip.name = name;
    clip.duration = 1.0f;
    clip.frameCount = uint32_t(std::lround(clip.duration * kFrameRate)) + 1;
    clip.transformTracks = uint32_t(rig.referencePose.size());
    for (uint32_t f = 0; f < clip.frameCount; ++f)
    {
        // The last frame repeats frame 0 exactly, not the sine's rounded value at phase 1, so the
        // loop closes without a step. Of the 31 frames, f = 15 samples phase 0.5 and f = 30 phase
        // 0.
        const uint32_t g = f + 1 == clip.frameCount ? 0 : f;
        const float a = angle(float(g) / float(clip.frameCount - 1));
        std::vector<anim::QsTransform> bones = rig.referencePose;
        bones[kWingL].rotation = anim::AxisAngle({0, 1, 0}, a);
        bones[kWingR].rotation = anim::AxisAngle({0, 1, 0}, -a);
        // Frames lie one after another, each with every bone in rig order: 31 frames of 6 bones
        // give 186 transforms.
        clip.transforms.insert(clip.transforms.end(), bones.begin(), bones.end());
    }
    return clip;
}
} // namespace

SKitAsset MakeSampleFlyerRig() { return MakeAnimgenRigAsset(Rig(), nullptr, "the sample flyer's rig"); }

SKitAsset MakeSampleFlyerClip(const std::string& name)
{
    anim::Clip clip;
    if (name == "glide")
        clip = Sampled("glide", [](float phase) { return 0.05f * std::sin(2.0f * kPi * phase); });
    else if (name == "beat")
        clip = Sampled("beat", [](float phase) { return kSampleFlyerBeatAngle * std::sin(4.0f * kPi * phase); });
    else
        return {};
    return MakeAnimgenClipAsset(clip, "the sample flyer's clip \"" + name + "\"");
}

bool WriteSampleFlyer(const std::filesystem::path& programFolder, std::string& error)
{
    if (!WriteAnimgenAsset(programFolder, SampleFlyerRigPath(), MakeSampleFlyerRig(), error))
        return false;
    for (const std::string& clip : SampleFlyerClipNames())
        if (!WriteAnimgenAsset(programFolder, SampleFlyerClipPath(clip), MakeSampleFlyerClip(clip), error))
            return false;
    // The tips only end their wings' boxes.
    SSkinnedMeshFiles mesh;
    // The flags follow the rig's bone order, so a bone added in Rig() needs its flag here.
    return BuildSkinnedBoxes(Rig(), "sample_flyer", kSampleFlyerMaterial, mesh, error,
                             {true, true, true, false, true, false}) &&
           WriteAnimgenMesh(programFolder, SampleFlyerRigPath(), mesh, error);
}
