// packdata: packs the sample data as the game ships it. Usage:
//   packdata SOURCE PROGRAM
// SOURCE is a folder laid out as a program folder whose data/ holds the
// loose files the build generated and linked; PROGRAM is the program folder
// that receives "pc_arch_level2.bin", "pc_arch_scripts.bin" and one
// "pc_arch_" + level + ".bin" per level folder, beside "data/playgo_levels.txt"
// and the file-list cache. PackRules.h says which file ships where, stored or
// deflated; DataPacker.h how the outputs are kept up to date.
#include <cstdio>
#include <string>

#include "tools/packdata/DataPacker.h"

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: packdata SOURCE PROGRAM\n");
        return 2;
    }
    packdata::SPackSummary summary;
    std::string error;
    if (!packdata::PackData(argv[1], argv[2], summary, &error))
    {
        std::fprintf(stderr, "packdata: %s\n", error.c_str());
        return 1;
    }
    for (const packdata::SArchiveSummary& archive : summary.archives)
    {
        if (archive.written)
            std::printf("packdata: %s: %u entries (%u deflated), %llu bytes packed into %llu\n", archive.name.c_str(),
                        archive.entries, archive.deflated, static_cast<unsigned long long>(archive.size),
                        static_cast<unsigned long long>(archive.packedSize));
        else
            std::printf("packdata: %s: %u entries, up to date\n", archive.name.c_str(), archive.entries);
    }
    return 0;
}
