#include "tools/animgen/AnimgenFiles.h"

#include "tools/animgen/SkinnedBoxes.h"
#include "tools/levelgen/WholeFile.h"

#include <vector>

void NameAnimgenAsset(SKitAsset& asset, const std::string& what)
{
    // The file names its tool: the container object carries it.
    asset.objects.back().name = "made by tools/animgen: " + what;
}

bool WriteAnimgenAsset(const std::filesystem::path& programFolder, const std::string& path, const SKitAsset& asset,
                       std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!WriteKitAssetBinary(asset, bytes, error))
        return false;
    return WriteWhole(programFolder / (path + ".hkt"), bytes, error);
}

bool WriteAnimgenMesh(const std::filesystem::path& programFolder, const std::string& stem,
                      const SSkinnedMeshFiles& mesh, std::string& error)
{
    return WriteWhole(programFolder / (stem + ".qnsm"), mesh.description, error) &&
           WriteWhole(programFolder / (stem + ".qns"), mesh.vertices, error) &&
           WriteWhole(programFolder / (stem + ".qnd"), mesh.decals, error);
}
