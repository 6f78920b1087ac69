// levelgen PROGRAM_FOLDER [--walkable FOLDER] [--kit-sources FOLDER]
//          [LEVEL...]: writes the sample level under each name (default
// "sample" and "level2benchmark") into the program folder's data, with the
// material cache of their areas and the textures they share. With --walkable it also writes each
// level's walkable surface as FOLDER/LEVEL.obj and its lift's deck as
// FOLDER/LEVEL_lift.obj, from which the build makes their navigation meshes; with --kit-sources the XML sources of the
// sample kit assets as FOLDER/NAME.xml, from which the build makes their
// ".hkt" files with hktool. The build runs it.
#include "tools/levelgen/SampleKitAssets.h"
#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/SampleLift.h"
#include "tools/levelgen/SampleRain.h"
#include "tools/levelgen/SampleSceneData.h"
#include "tools/levelgen/SampleTextures.h"
#include "tools/levelgen/SampleWater.h"

#include <cstdio>
#include <cstring>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: levelgen PROGRAM_FOLDER [--walkable FOLDER] [--kit-sources FOLDER] [LEVEL...]\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    int first = 2;
    const char* walkableFolder = nullptr;
    const char* kitSourceFolder = nullptr;
    while (first < argc && std::strncmp(argv[first], "--", 2) == 0)
    {
        if (first + 1 >= argc)
            return Usage();
        if (std::strcmp(argv[first], "--walkable") == 0)
            walkableFolder = argv[first + 1];
        else if (std::strcmp(argv[first], "--kit-sources") == 0)
            kitSourceFolder = argv[first + 1];
        else
            return Usage();
        first += 2;
    }
    std::vector<std::string> levels;
    for (int i = first; i < argc; ++i)
        levels.push_back(argv[i]);
    if (levels.empty())
        levels = {"sample", "level2benchmark"};
    std::vector<CMaterialCache::SMaterialCacheEntry> materials;
    std::string error;
    for (const std::string& level : levels)
    {
        if (!WriteSampleLevel(argv[1], level, materials, error) || !WriteSampleSceneData(argv[1], level, materials, error) ||
            !WriteSampleWater(argv[1], level, materials, error) || !WriteSampleRainMap(argv[1], level, error) ||
            (walkableFolder != nullptr &&
             (!WriteSampleWalkableSurface(std::filesystem::path(walkableFolder) / (level + ".obj"), level, error) ||
              !WriteSampleLiftWalkableSurface(std::filesystem::path(walkableFolder) / (level + "_lift.obj"), level,
                                              error))))
        {
            std::fprintf(stderr, "levelgen: %s\n", error.c_str());
            return 1;
        }
    }
    if ((kitSourceFolder != nullptr && !WriteSampleKitAssetSources(kitSourceFolder, error)) ||
        !WriteSampleBreakable(argv[1], materials, error) || !WriteSampleBarrel(argv[1], materials, error) ||
        !WriteSampleTextures(argv[1], error))
    {
        std::fprintf(stderr, "levelgen: %s\n", error.c_str());
        return 1;
    }
    AppendSampleCreatureMaterial(materials);
    AppendSamplePropMaterial(materials);
    AppendSampleFlyerMaterial(materials);
    AppendSampleRagdollMaterial(materials);
    AppendSamplePlayerMaterial(materials);
    AppendSampleWeaponMaterial(materials);
    if (!WriteMaterialCache(argv[1], materials, error))
    {
        std::fprintf(stderr, "levelgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
