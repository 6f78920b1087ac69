// levelgen PROGRAM_FOLDER [LEVEL...]: writes the sample level under each
// name (default "sample" and "level2benchmark") into the program folder's
// data, with the material cache of their areas. The build runs it.
#include "tools/levelgen/SampleLevel.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: levelgen PROGRAM_FOLDER [LEVEL...]\n");
        return 2;
    }
    std::vector<std::string> levels;
    for (int i = 2; i < argc; ++i)
        levels.push_back(argv[i]);
    if (levels.empty())
        levels = {"sample", "level2benchmark"};
    std::vector<CMaterialCache::SMaterialCacheEntry> materials;
    std::string error;
    for (const std::string& level : levels)
        if (!WriteSampleLevel(argv[1], level, materials, error))
        {
            std::fprintf(stderr, "levelgen: %s\n", error.c_str());
            return 1;
        }
    if (!WriteMaterialCache(argv[1], materials, error))
    {
        std::fprintf(stderr, "levelgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
