#include "tools/levelgen/SampleKitAssets.h"

#include "tools/hktool/KitAssetFixtures.h"
#include "tools/levelgen/WholeFile.h"

namespace
{
struct SSampleKitAsset
{
    const char* name;
    SKitAsset (*make)();
};
constexpr SSampleKitAsset kAssets[] = {
    {"crate", &MakePremadeBodyAsset},
    {"breakable", &MakeBreakableBoxAsset},
    {"ragdoll", &MakeRagdollAsset},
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
