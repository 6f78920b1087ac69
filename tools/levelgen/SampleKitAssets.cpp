#include "tools/levelgen/SampleKitAssets.h"

#include "physics/asset/KitAssetAnimation.h"
#include "physics/asset/KitAssetBodies.h"
#include "physics/asset/KitAssetSystems.h"
#include "platform/physics/Shapes.h"
#include "tools/hktool/KitAssetFixtures.h"
#include "tools/levelgen/WholeFile.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// An asset of one system (named system) of one box body standing on the
// origin: half its width and depth half.x, half.y, its height 2 half.z, its
// mass, its properties.
SKitAsset MakeOneBoxAsset(const char* body, const char* system, const kit::Vector4& half, float mass,
                          const std::vector<std::pair<uint32_t, uint64_t>>& properties)
{
    SKitAsset asset;
    CKitShapeWriter writer(asset);
    kit::BoxShape* box = kit::BoxShape::Create(half);
    kit::BodyDesc desc;
    desc.name = body;
    desc.shape = box;
    desc.position = kit::Vector4(0.0f, 0.0f, half.z);
    desc.mass = mass;
    desc.motionType = kit::MOTION_BOX_INERTIA;
    const int32_t index = WriteKitBody(asset, writer, desc, properties);
    box->RemoveReference();
    const int32_t written = WriteKitSystem(asset, {-1, system, {index}, {}, 0, true});
    WriteKitPhysicsData(asset, {-1, {written}});
    return asset;
}

// The crate that floats: the premade crate's box (0.8 m, standing on the
// origin, named "crate" like the crate mesh's part) at 40 kg, carrying the
// water's body properties: its volume (1), the square of its edge for the
// drag (2) and an empty step stamp (3).
SKitAsset MakeFloatingCrateAsset()
{
    return MakeOneBoxAsset("crate", "floater", {0.4f, 0.4f, 0.4f}, 40.0f,
                           {{1u, kit::PropertyFromReal(0.8f * 0.8f * 0.8f)},
                            {2u, kit::PropertyFromReal(0.8f * 0.8f)},
                            {3u, 0u}});
}

// The barrel: one body, a 0.6 m wide, 0.9 m tall box standing on the
// origin (named "barrel" like its mesh), which the level places as a
// premade object: a static mesh that carries this body fixed beside its own.
SKitAsset MakeBarrelAsset() { return MakeOneBoxAsset("barrel", "barrel", {0.3f, 0.3f, 0.45f}, 30.0f, {}); }

// The breakable box's skeleton: the box's base and its lid 1 m above it,
// with a "Handle" point on the lid's front (the level's physics script
// gives the box this skeleton, whose proxy carries the handle's node), and
// its one clip, "lift": the lid rising half a metre over half a second from
// where it rests (the box's parts follow no bone, so the box does not move
// with it).
SKitAsset MakeBoxRigAsset()
{
    SKitAsset asset;
    anim::Skeleton rig;
    rig.name = "box_rig";
    anim::QsTransform top;
    top.translation = kit::Vector4(0.0f, 0.0f, 1.0f);
    rig.AddBone("base", -1);
    rig.AddBone("lid", 0, top);
    SKitAnimationContainerRecord container;
    container.skeletons.push_back(WriteKitSkeleton(asset, rig));
    anim::BoneAttachment handle;
    handle.name = "Handle";
    handle.skeletonName = rig.name;
    handle.bone = 1;
    handle.boneFromAttachment.columns[3] = kit::Vector4(0.0f, -0.5f, 0.0f, 1.0f);
    container.attachments.push_back(WriteKitAttachment(asset, handle));

    anim::Clip lift;
    lift.name = "lift";
    lift.duration = 0.5f;
    lift.frameCount = 2;
    lift.transformTracks = 2;
    anim::QsTransform raised = top;
    raised.translation = kit::Vector4(0.0f, 0.0f, 1.5f);
    lift.transforms = {anim::QsTransform(), top, anim::QsTransform(), raised};
    const int32_t clip = WriteKitClip(asset, lift);
    anim::Binding binding;
    binding.trackToBone = {0, 1};
    container.animations.push_back(clip);
    container.bindings.push_back(WriteKitBinding(asset, clip, binding));
    WriteKitAnimationContainer(asset, container);
    return asset;
}

SKitAsset MakeLimbAsset() { return MakeRagdollAsset(kSampleLimbColumn); }

struct SSampleKitAsset
{
    const char* name;
    SKitAsset (*make)();
};
constexpr SSampleKitAsset kAssets[] = {
    {"crate", &MakePremadeBodyAsset},
    {"breakable", &MakeBreakableBoxAsset},
    {"ragdoll", &MakeRagdollAsset},
    {"floater", &MakeFloatingCrateAsset},
    {"box_rig", &MakeBoxRigAsset},
    {"barrel", &MakeBarrelAsset},
    {"limb", &MakeLimbAsset},
};
} // namespace

std::vector<std::string> SampleKitAssetNames()
{
    std::vector<std::string> names;
    for (const SSampleKitAsset& asset : kAssets)
        names.push_back(asset.name);
    return names;
}

std::string SampleKitAssetPath(const std::string& name) { return "data/physics/sample/" + name; }

bool WriteSampleKitAssetSources(const std::filesystem::path& folder, std::string& error)
{
    for (const SSampleKitAsset& asset : kAssets)
    {
        std::string xml;
        if (!WriteKitAssetXml(asset.make(), xml, error) ||
            !WriteText(folder / (std::string(asset.name) + ".xml"), xml, error))
            return false;
    }
    return true;
}
