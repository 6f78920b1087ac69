// The developer tools' goals:
// - the file dialog opening on a folder of 10,000 files (listed, sorted,
//   lower-cased and put into its list) and closing again: under 50 ms;
// - a tree window of 1,000 items as the script class builds them (200
//   top-level items of 4 sub-items each in the window's model), brought onto
//   the screen's tree control in one frame: under 20 ms.
// On the null device with the tests' fake bitmap fonts.
#include "bench/ui/BenchUI.h"
#include "program/DeveloperTools.h"
#include "ui/editor/UIDialogFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace
{
constexpr int kFiles = 10000;
constexpr int kRoots = 200;
constexpr int kSubItems = 4;

void FileDialogListsAFolder(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const std::filesystem::path folder = bench.root / "many";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(folder / ("Texture_" + std::to_string(i * 7919 % kFiles) + ".dds"));
    std::string start = folder.string();
    for (char& c : start)
        c = c == '/' ? '\\' : c;
    for (auto _ : state)
    {
        Ptr<CUIDialogFile> dialog = CUIDialogFile::CreateForFile(Ptr<CUIWindow>(), String(), String(),
                                                                 String("*.dds"), false, String(start.c_str()),
                                                                 false, false, nullptr);
        benchmark::DoNotOptimize(dialog->GetListBox()->GetItems().Count());
        dialog->Clear();
    }
    state.counters["files"] = kFiles;
}
BENCHMARK(FileDialogListsAFolder)->Unit(benchmark::kMillisecond);

// The yardstick: the file system's search of the same folder alone.
void FileSystemFindsTheFiles(benchmark::State& state)
{
    SBenchUI bench;
    const std::filesystem::path folder = bench.root / "many";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(folder / ("Texture_" + std::to_string(i * 7919 % kFiles) + ".dds"));
    std::string start = folder.string() + "/";
    CFileSystem files{String()};
    for (auto _ : state)
    {
        TDynArray<String> found;
        files.FindFiles(String(start.c_str()), String("*.dds"), found, false);
        benchmark::DoNotOptimize(found.Count());
    }
}
BENCHMARK(FileSystemFindsTheFiles)->Unit(benchmark::kMillisecond);

void TreeWindowShowsItsItems(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    CDeveloperTools tools;
    for (auto _ : state)
    {
        const uint32_t handle = tools.OpenTreeWindow(String("objects"));
        CDeveloperTreeWindow& model = *tools.FindTreeWindow(handle);
        for (int i = 0; i < kRoots; ++i)
        {
            const int32_t root = model.AddRootItem(String(("q_Record" + std::to_string(i)).c_str()));
            for (int j = 0; j < kSubItems; ++j)
                model.AddSubItem(String(("slot " + std::to_string(j)).c_str()), root);
        }
        tools.Update();
        benchmark::DoNotOptimize(tools.FindShownItem(handle, 0));
        tools.CloseTreeWindow(handle);
    }
    state.counters["items"] = kRoots * (1 + kSubItems);
}
BENCHMARK(TreeWindowShowsItsItems)->Unit(benchmark::kMillisecond);
} // namespace

