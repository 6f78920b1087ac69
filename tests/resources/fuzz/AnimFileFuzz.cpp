// Arbitrary text as an animated texture's ".anim" file, loaded through the
// texture manager with a fake renderer: its frames may name ordinary
// textures, missing ones, itself or another animation naming it back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "filesystem/FileSystem.h"
#include "resources/ResourceSystem.h"
#include "support/FakeRenderer.h"

namespace
{
struct SAnimWorld
{
    std::filesystem::path root;
    CFakeRenderer renderer;
    std::unique_ptr<CFileSystem> fileSystem;
    std::unique_ptr<CResourceSystem> system;
    String fuzzPath;

    SAnimWorld()
    {
        root = std::filesystem::temp_directory_path() / ("corv_fuzz_anim_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "data" / "textures");
        for (const char* name : {"generic.dds", "a.dds", "b.png", "fuzz.anim", "back.anim"})
            std::ofstream(root / "data" / "textures" / name) << "x";
        std::ofstream(root / "data" / "textures" / "back.anim") << "[Main]\nFrames = \"a fuzz\"\n";
        renderer.SetReuseFreeRecords(true);
        fileSystem = std::make_unique<CFileSystem>(String(root.string().c_str()));
        system = std::make_unique<CResourceSystem>(*fileSystem, renderer, String("local/cache"));
        system->BuildTextureIndex();
        fuzzPath = fileSystem->FindInFileIndex(0, String("fuzz"));
        if (fuzzPath.IsEmpty())
            std::abort();
    }
    ~SAnimWorld()
    {
        system.reset();
        fileSystem.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SAnimWorld world;
    // The in-memory file stands in for the one on disk.
    world.fileSystem->CreateVirtualFile(world.fuzzPath, data, uint32_t(size));
    if (CTextureRes* texture = world.system->textures.GetByName(String("fuzz")))
    {
        world.system->textures.UpdateAll(1.5f);
        texture->Release();
    }
    world.system->textures.Clear();
    world.fileSystem->DeleteVirtualFile(world.fuzzPath);
    // The renderer's call log and its queue of releases would grow with
    // every input: an input that leaves memory behind has the fuzzer scan
    // the whole heap for leaks after it, which cost most of each run.
    world.renderer.PlayReleases();
    world.renderer.ClearLog();
    return 0;
}
