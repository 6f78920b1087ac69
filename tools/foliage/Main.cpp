// foliagetool PROGRAM_FOLDER [--debug-images] regenerate AREA...
// foliagetool PROGRAM_FOLDER [--debug-images] regenerate-all
//
// Regenerates foliage instances from each foliage file's elements over its
// spawn geometry and writes the file again: "regenerate" for the named areas
// (paths below the program folder without ".fol", as the engine names
// them), "regenerate-all" for every ".fol" file below data/levels. With
// --debug-images each spawn part's density raster is also written as a TGA
// into the user folder's "debug" folder. Exits with 1 when a file could not
// be regenerated or written (the reason is printed), 2 on a wrong command
// line.

#include "filesystem/FileSystem.h"
#include "platform/win/DocumentsFolder.h"
#include "resources/GeometryRes.h"
#include "resources/ResourceManager.h"
#include "resources/ResourceServices.h"
#include "scene/foliage/FoliageGeometrySource.h"
#include "scene/foliage/FoliageManager.h"
#include "scene/reflection/RTTIRegistry.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: foliagetool PROGRAM_FOLDER [--debug-images] regenerate AREA...\n"
                         "       foliagetool PROGRAM_FOLDER [--debug-images] regenerate-all\n");
    return 2;
}

// The user folder's debug folder: Documents/Corvane/debug, or local/debug
// below the program folder without a home.
std::filesystem::path DebugFolder(const std::filesystem::path& programFolder)
{
    const std::string documents = win::DocumentsFolder::Find();
    const std::filesystem::path user =
        documents.empty() ? programFolder / "local" : std::filesystem::path(documents) / "Corvane";
    return user / "debug";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::filesystem::path programFolder = argv[1];
    int next = 2;
    SFoliageGenerateOptions options;
    if (std::strcmp(argv[next], "--debug-images") == 0)
    {
        options.debugImageFolder = DebugFolder(programFolder);
        std::error_code ec;
        std::filesystem::create_directories(options.debugImageFolder, ec);
        ++next;
    }
    if (next >= argc)
        return Usage();
    const std::string command = argv[next++];
    std::vector<std::string> areas(argv + next, argv + argc);
    if ((command == "regenerate" && areas.empty()) || (command == "regenerate-all" && !areas.empty()) ||
        (command != "regenerate" && command != "regenerate-all"))
        return Usage();

    CFileSystem files{String(programFolder.string().c_str())};
    SetFileSystem(&files);
    GetResourceServices().fileSystem = &files;
    CRTTIRegistry registry;
    registry.Init();
    int result = 0;
    {
        CResourceManager<CGeometryRes> geometries;
        CFoliageGeometrySource source(geometries);
        CFoliageManager foliage(files, &registry, &source);
        foliage.Init();
        if (command == "regenerate-all")
        {
            if (!foliage.RegenerateAll(String("data/levels"), options))
            {
                std::fprintf(stderr, "foliagetool: some foliage files could not be regenerated\n");
                result = 1;
            }
        }
        for (const std::string& area : areas)
        {
            if (!foliage.Load(String(area.c_str())))
            {
                std::fprintf(stderr, "foliagetool: %s.fol is missing or not a foliage file\n", area.c_str());
                result = 1;
                continue;
            }
            if (!foliage.Regenerate(options))
            {
                std::fprintf(stderr, "foliagetool: %s: the spawn geometry %s does not load\n", area.c_str(),
                             foliage.GetGraph()->m_spawnGeometry.GetText());
                result = 1;
                continue;
            }
            if (!foliage.Save())
            {
                std::fprintf(stderr, "foliagetool: %s.fol could not be written\n", area.c_str());
                result = 1;
                continue;
            }
            std::printf("%s.fol: %u batches, %u instances\n", area.c_str(), foliage.GetGraph()->m_batches.Count(),
                        foliage.GetGraph()->GetInstanceCount());
        }
        foliage.Shutdown();
    }
    registry.Shutdown();
    GetResourceServices().fileSystem = nullptr;
    SetFileSystem(nullptr);
    return result;
}
