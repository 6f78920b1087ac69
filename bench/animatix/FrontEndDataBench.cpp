// Loading the front end's shipped 2D animation data: every ".aix" file of
// the program folder parsed into the manager's cache (PreLoad) and the UI
// atlas read (GetAtlas), from in-memory copies of the files, with a fresh
// manager each time. Goal: at most 20 ms for all of it.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchTextures.h"
#include "animatix/AnimatixManager.h"
#include "filesystem/FileSystem.h"
#include "tests/support/BuildPaths.h"

#include <benchmark/benchmark.h>

namespace
{
// The program folder's data files below folder, copied into files'
// memory; their paths for the file system.
std::vector<String> CopyIntoMemory(CFileSystem& files, const std::string& folder, const std::string& extension)
{
    std::vector<String> paths;
    const std::filesystem::path data = std::filesystem::path(build_paths::kDataRoot) / "data";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / folder))
    {
        if (!entry.is_regular_file() || entry.path().extension() != extension)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string relative = std::filesystem::relative(entry.path(), data).string();
        for (char& c : relative)
            c = c == '/' ? '\\' : c;
        const String path = files.GetDataFolder() + "\\" + String(relative.c_str());
        files.CreateVirtualFile(path, bytes.data(), uint32_t(bytes.size()));
        paths.push_back(path);
    }
    return paths;
}

void BM_LoadFrontEndData(benchmark::State& state)
{
    CFileSystem files(String(std::filesystem::temp_directory_path().string().c_str()));
    const std::vector<String> trees = CopyIntoMemory(files, "animatix", ".aix");
    CopyIntoMemory(files, "textures/ui", ".hat");
    CBenchTextures textures;
    SAnimatixServices services;
    services.files = &files;
    services.textures = &textures;
    uint32_t entries = 0;
    for (auto _ : state)
    {
        CAnimatixManager manager(services);
        CAnimatixManager* previous = CAnimatixManager::SetCurrent(&manager);
        for (const String& path : trees)
            benchmark::DoNotOptimize(manager.PreLoad(path).Get());
        entries = uint32_t(manager.GetAtlas(String("ui\\atlas\\ui.hat"))->m_entries.Count());
        manager.Shutdown();
        CAnimatixManager::SetCurrent(previous);
    }
    state.counters["files"] = double(trees.size());
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_LoadFrontEndData)->Unit(benchmark::kMillisecond);
} // namespace
