// The UI's two drawing and text goals, each beside its yardstick:
// - 1,000 nine-slice styles drawn through CUIWindowSkin::DrawStyle a frame,
//   against the same 9,000 textured rectangles drawn straight through the
//   primitive drawer (goal: within 1.2 times);
// - wrapping a 10,000-character text with WrapTextToWidth, against measuring
//   each line it produced once with CFontManager::MeasureTextW (goal:
//   within 3 times).
// On the null device; fonts are the tests' fake bitmap fonts in a scratch
// folder.
#include "bench/render_core/BenchRendererHost.h"
#include "filesystem/FileSystem.h"
#include "render/draw/LineRender.h"
#include "resources/FontManager.h"
#include "resources/FontRes.h"
#include "resources/ResourceSystem.h"
#include "support/FakeFont.h"
#include "ui/TextWrap.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindowSkin.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
constexpr int kStyles = 1000;

class CBenchAtlas : public IUIAtlas
{
public:
    bool FindEntry(const String& name, CTextureRect& out) const override
    {
        out = CTextureRect();
        out.width = 16.0f;
        out.height = 16.0f;
        out.uvMax = Vec2(1, 1);
        return true;
    }
};

class CBenchAnimatix : public IUIAnimatix
{
public:
    Ptr<IUIAtlas> GetAtlas(const String&) override { return Ptr<IUIAtlas>(new CBenchAtlas()); }
};

struct SBenchUI : render_bench::SBenchRenderer
{
    SBenchUI() : SBenchRenderer(true)
    {
        root = std::filesystem::temp_directory_path() / ("corv_bench_ui_" + std::to_string(::getpid()));
        Write("data/fonts_unicode/generic.fnt", FakeFontImage(10, "fake_font_10.dds"));
        Write("data/textures/fake_font_10.dds", {'d', 'd', 's'});
        Write("data/textures/generic.dds", {'d', 'd', 's'});
        files = std::make_unique<CFileSystem>(String(root.string().c_str()));
        resources = std::make_unique<CResourceSystem>(*files, *renderer, String("local/cache"));
        resources->BuildTextureIndex();
        lines = std::make_unique<CLineRender>(*renderer, nullptr);
        lines->Init(line_render::kProgramVertexBudget);
        fonts = std::make_unique<CFontManager>(fontResources);
        SUIServices services;
        services.animatix = &animatix;
        SUIDrawing drawing;
        drawing.lines = lines.get();
        drawing.fonts = fonts.get();
        forms = std::make_unique<CUIFormsManager>(services, drawing);
        forms->MakeCurrent();
        skin = new CUIWindowSkin();
        skin->fonts[0] = String("generic");
        skin->SetAtlas(String("bench"));
        CUIWindowSkin::CSkinStyle& style = skin->AddStyle(String("frame"), CUIWindowSkin::STYLE_NINE_SLICE);
        style.AddParts(String("0"), String("1"), String("2"), String("3"), String("4"));
        style.AddParts(String("5"), String("6"), String("7"), String("8"));
    }
    ~SBenchUI()
    {
        skin = nullptr;
        forms.reset();
        fonts->Shutdown();
        fonts.reset();
        fontResources.Clear();
        lines.reset();
        resources.reset();
        files.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
    }
    void NextFrame()
    {
        lines->GetVertexPool()->writeCopy->count = 0;
        renderer->GetMainFrame().GetRenderList(0).Reset();
    }

    std::filesystem::path root;
    std::unique_ptr<CFileSystem> files;
    std::unique_ptr<CResourceSystem> resources;
    std::unique_ptr<CLineRender> lines;
    CResourceManager<CFontRes> fontResources{String("generic")};
    std::unique_ptr<CFontManager> fonts;
    CBenchAnimatix animatix;
    std::unique_ptr<CUIFormsManager> forms;
    Ptr<CUIWindowSkin> skin;
};

Vec2 StylePosition(int i)
{
    return Vec2(float(i % 20) * 60.0f, float(i / 20) * 14.0f);
}

void NineSliceDrawStyle(benchmark::State& state)
{
    SBenchUI bench;
    const String frame("frame");
    for (auto _ : state)
    {
        for (int i = 0; i < kStyles; ++i)
            bench.skin->DrawStyle(frame, StylePosition(i), Vec2(56.0f, 40.0f), 0xFFFFFFFFu);
        bench.NextFrame();
    }
    state.counters["styles/s"] = benchmark::Counter(double(state.iterations()) * kStyles, benchmark::Counter::kIsRate);
}
BENCHMARK(NineSliceDrawStyle);

// The same nine rectangles a style of 16 x 16 pieces gives in 56 x 40 with
// rows of 10 (the generic font's line, no gap), drawn directly.
void NineSliceDirectQuads(benchmark::State& state)
{
    SBenchUI bench;
    const float height = bench.forms->GetScreenHeight();
    const float xs[4] = {0.0f, 10.0f, 46.0f, 56.0f};
    const float ys[4] = {0.0f, 10.0f, 30.0f, 40.0f};
    for (auto _ : state)
    {
        for (int i = 0; i < kStyles; ++i)
        {
            const Vec2 at = StylePosition(i);
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    bench.lines->DrawTexturedQuad2D(
                        nullptr, 0xFFFFFFFFu, UIPointToScreen(at + Vec2(xs[column], ys[row]), false, height),
                        UIPointToScreen(at + Vec2(xs[column + 1], ys[row + 1]), false, height), Vec2(0, 0),
                        Vec2(1, 1), kUIDrawLayer);
        }
        bench.NextFrame();
    }
    state.counters["styles/s"] = benchmark::Counter(double(state.iterations()) * kStyles, benchmark::Counter::kIsRate);
}
BENCHMARK(NineSliceDirectQuads);

UniString LongText()
{
    std::u16string text;
    for (int i = 0; text.size() < 10000; ++i)
        text += (i % 7 == 0) ? u"wrapping " : u"text ";
    text.resize(10000);
    return UniString(text.c_str());
}

void WrapLongText(benchmark::State& state)
{
    SBenchUI bench;
    const UniString text = LongText();
    const String font("generic");
    size_t lineCount = 0;
    for (auto _ : state)
    {
        TDynArray<UniString> lines;
        WrapTextToWidth(text, 300.0f, font, lines);
        lineCount = lines.Count();
        benchmark::DoNotOptimize(lines.Data());
    }
    state.counters["lines"] = double(lineCount);
}
BENCHMARK(WrapLongText);

void MeasureWrappedLines(benchmark::State& state)
{
    SBenchUI bench;
    const String font("generic");
    TDynArray<UniString> lines;
    WrapTextToWidth(LongText(), 300.0f, font, lines);
    for (auto _ : state)
    {
        float total = 0.0f;
        for (const UniString& line : lines)
            total += bench.fonts->MeasureTextW(line.GetText(), font);
        benchmark::DoNotOptimize(total);
    }
    state.counters["lines"] = double(lines.Count());
}
BENCHMARK(MeasureWrappedLines);
} // namespace
