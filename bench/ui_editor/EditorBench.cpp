// The developer tools' goals:
// - the file dialog opening on a folder of 10,000 files (listed, sorted,
//   lower-cased and put into its list) and closing again: under 50 ms;
// - a tree window of 1,000 items as the script class builds them (200
//   top-level items of 4 sub-items each in the window's model), brought onto
//   the screen's tree control in one frame: under 20 ms;
// - a text area holding 10,000 lines: one typed character, with the re-split
//   of the text and the draw of the area in its view, under 2 ms;
// - a canvas with 10,000 boxes of which 1% are visible: drawing it at most a
//   tenth of the time of drawing all of them unculled.
// On the null device with the tests' fake bitmap fonts.
#include "bench/ui/BenchUI.h"
#include "program/DeveloperTools.h"
#include "ui/editor/UIControlCanvas.h"
#include "ui/editor/UIControlNoScrollTextArea.h"
#include "ui/editor/UIControlTextArea.h"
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
        dialog->Detach();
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
constexpr int kLines = 10000;
constexpr int kBoxes = 10000;

void TextAreaTypesACharacter(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const Ptr<CUIControlNoScrollTextArea> area(new CUIControlNoScrollTextArea(false, Ptr<CUIControlTextArea>()));
    std::u16string text;
    for (int i = 0; i < kLines; ++i)
        text += u"local value = GetSomething(" + std::u16string(1, char16_t('0' + i % 10)) + u") + 12345\n";
    area->SetBoundText(UniString(text.c_str()));
    area->UpdateLines();
    area->SetCaret(STextPosition{5, kLines / 2});
    // The view of a text area in a window: 40 lines of the middle.
    const Vec2 position(100.0f, -float(kLines / 2) * 12.0f);
    const Vec4 clip(100.0f, 100.0f, 700.0f, 580.0f);
    for (auto _ : state)
    {
        area->OnChar('x');
        area->Render(position, Vec2(600.0f, float(kLines) * 12.0f), clip);
        bench.NextFrame();
    }
    state.counters["lines"] = kLines;
}
BENCHMARK(TextAreaTypesACharacter)->Unit(benchmark::kMillisecond);

class CBoxCanvas : public CUIControlCanvas
{
public:
    explicit CBoxCanvas(SBenchUI& bench) : m_bench(bench) {}
    void OnDrawContent() override
    {
        // Boxes on a 100 x 100 grid, 20 canvas units apart.
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vec2 at(float(i % 100) * 20.0f, float(i / 100) * 20.0f);
            DrawBox(0xFF203040u, 0xFFFFFFFFu, at, at + Vec2(10.0f, 10.0f));
            // The drawer's vertex pool holds a frame's worth; the unculled
            // yardstick empties it as it goes.
            if (i % 2000 == 1999)
                m_bench.NextFrame();
        }
    }

private:
    SBenchUI& m_bench;
};

// The canvas shows 10 x 10 of the boxes: 1%.
void CanvasCullsTheHiddenBoxes(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const Ptr<CBoxCanvas> canvas(new CBoxCanvas(bench));
    for (auto _ : state)
    {
        canvas->Render(Vec2(0.0f, 0.0f), Vec2(195.0f, 195.0f), Vec4());
        bench.NextFrame();
    }
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(CanvasCullsTheHiddenBoxes)->Unit(benchmark::kMillisecond);

// The yardstick: zoomed out so that every box is in view and drawn.
void CanvasDrawsEveryBox(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const Ptr<CBoxCanvas> canvas(new CBoxCanvas(bench));
    canvas->SetZoomAt(0.3f, Vec2());
    for (auto _ : state)
    {
        canvas->Render(Vec2(0.0f, 0.0f), Vec2(700.0f, 700.0f), Vec4());
        bench.NextFrame();
    }
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(CanvasDrawsEveryBox)->Unit(benchmark::kMillisecond);
} // namespace

