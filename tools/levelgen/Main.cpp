// levelgen PROGRAM_FOLDER [--walkable FOLDER] [LEVEL...]: writes the sample
// level under each name (default "sample" and "level2benchmark") into the
// program folder's data, with the material cache of their areas. With
// --walkable it also writes each level's walkable surface as FOLDER/LEVEL.obj,
// from which the build makes the level's navigation mesh. The build runs it.
#include "tools/levelgen/SampleLevel.h"
#include "tools/levelgen/SampleSceneData.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: levelgen PROGRAM_FOLDER [--walkable FOLDER] [LEVEL...]\n");
        return 2;
    }
    int first = 2;
    const char* walkableFolder = nullptr;
    if (argc > 2 && std::strcmp(argv[2], "--walkable") == 0)
    {
        if (argc < 4)
        {
            std::fprintf(stderr, "usage: levelgen PROGRAM_FOLDER [--walkable FOLDER] [LEVEL...]\n");
            return 2;
        }
        walkableFolder = argv[3];
        first = 4;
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
            (walkableFolder != nullptr &&
             !WriteSampleWalkableSurface(std::filesystem::path(walkableFolder) / (level + ".obj"), level, error)))
        {
            std::fprintf(stderr, "levelgen: %s\n", error.c_str());
            return 1;
        }
    }
    if (!WriteMaterialCache(argv[1], materials, error))
    {
        std::fprintf(stderr, "levelgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
