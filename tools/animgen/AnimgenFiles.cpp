/*
 * Builds kit assets in memory and writes them, and mesh data, as files. Both Make functions add
 * the content objects first, keep the indices these return, and pass them to a container object
 * that ties them together. The container goes in last because NameAnimgenAsset labels whichever
 * object is at the end.
 */
#include "tools/animgen/AnimgenFiles.h"

#include "physics/asset/KitAssetAnimation.h"
#include "tools/animgen/SkinnedBoxes.h"
#include "tools/levelgen/WholeFile.h"

#include <vector>

SKitAsset MakeAnimgenRigAsset(const anim::Skeleton& rig, const anim::BoneAttachment* attachment,
                              const std::string& what)
{
    SKitAsset asset;
    const int32_t skeleton = WriteKitSkeleton(asset, rig);
    std::vector<int32_t> attachments;
    // Without an attachment the list stays empty and the container refers to the skeleton alone.
    if (attachment != nullptr)
        attachments.push_back(WriteKitAttachment(asset, *attachment));
    WriteKitAnimationContainer(asset, {{skeleton}, {}, {}, attachments, {}});
    NameAnimgenAsset(asset, what);
    return asset;
}

SKitAsset MakeAnimgenClipAsset(const anim::Clip& clip, const std::string& what)
{
    SKitAsset asset;
    const int32_t index = WriteKitClip(asset, clip);
    anim::Binding binding;
    // Tracks map straight to bones of the same number: three tracks give 0, 1, 2.
    for (uint32_t track = 0; track < clip.transformTracks; ++track)
        binding.trackToBone.push_back(int16_t(track));
    for (uint32_t track = 0; track < clip.floatTracks; ++track)
        binding.floatTrackToSlot.push_back(int16_t(track));
    const int32_t bindingIndex = WriteKitBinding(asset, index, binding);
    WriteKitAnimationContainer(asset, {{}, {index}, {bindingIndex}, {}, {}});
    NameAnimgenAsset(asset, what);
    return asset;
}

void NameAnimgenAsset(SKitAsset& asset, const std::string& what)
{
    // The file names its tool: the container object carries it.
    asset.objects.back().name = "made by tools/animgen: " + what;
}

bool WriteAnimgenAsset(const std::filesystem::path& programFolder, const std::string& path, const SKitAsset& asset,
                       std::string& error)
{
    std::vector<uint8_t> bytes;
    // The asset is turned into bytes before any file is touched, so a refusal here writes nothing.
    if (!WriteKitAssetBinary(asset, bytes, error))
        return false;
    return WriteWhole(programFolder / (path + ".hkt"), bytes, error);
}

bool WriteAnimgenMesh(const std::filesystem::path& programFolder, const std::string& stem,
                      const SSkinnedMeshFiles& mesh, std::string& error)
{
    // Stops at the first failure; files already written stay, so the three can be out of step
    // after an error.
    return WriteWhole(programFolder / (stem + ".qnsm"), mesh.description, error) &&
           WriteWhole(programFolder / (stem + ".qns"), mesh.vertices, error) &&
           WriteWhole(programFolder / (stem + ".qnd"), mesh.decals, error);
}
