// The UI's two drawing and text goals, each beside its yardstick:
// - 1,000 nine-slice styles drawn through CUIWindowSkin::DrawStyle a frame,
//   against the same 9,000 textured rectangles drawn straight through the
//   primitive drawer (goal: within 1.2 times);
// - wrapping a 10,000-character text with WrapTextToWidth, against measuring
//   each line it produced once with CFontManager::MeasureTextW (goal:
//   within 3 times);
// - 20 windows with caption bars and buttons drawn by CUIWindow::Render a
//   frame (their layout settled, content that draws nothing), against the
//   same rectangles, lines and caption texts drawn straight through the
//   primitive drawer and the font manager (goal: within 1.3 times);
// - the forms manager's frame pass over those 20 windows with nothing
//   changed, against rendering them one by one (the manager's bookkeeping:
//   goal within 1.2 times);
// - 10,000 key records routed through WantsKey and OnKey to the active
//   window (goal: at most 1 microsecond each).
// On the null device; fonts are the tests' fake bitmap fonts in a scratch
// folder.
#include "bench/ui/BenchUI.h"
#include "ui/TextWrap.h"
#include "ui/UIContainer.h"
#include "ui/UIFormsManager.h"
#include "ui/UIGeometry.h"
#include "ui/UIWindow.h"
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
constexpr int kWindows = 20;

// Content that only takes its place, as a few plain elements would.
class CBenchContent : public CUIContainer
{
public:
    bool Measure() override
    {
        const bool changed = CUIContainer::Measure();
        m_preferredSize = Vec2(200.0f, 100.0f);
        return changed;
    }
    void Render(const Vec2& position, const Vec2& size, const Vec4& clip) override
    {
        CUIItem::Render(position, size, clip);
    }
};

// 20 shown, active-looking windows with caption bars, buttons and borders,
// their layout settled by a first frame.
struct SBenchWindows : SBenchUI
{
    SBenchWindows()
    {
        skin->fonts[2] = String("generic");
        skin->lineHeight = 5.0f;
        skin->borderFactor = 1.0f;
        skin->transparency = 0.7f;
        const char* const colours[] = {"Primary", "WindowTop", "WindowInside", "WindowBorder", "ComboBackground"};
        for (uint32_t i = 0; i < 5; ++i)
            skin->colours.Insert(String(colours[i]))->value = 0xFF203040u + i;
        for (int i = 0; i < kWindows; ++i)
        {
            Ptr<CUIWindow> window(new CUIWindow(Ptr<CUIContainer>(new CBenchContent()),
                                                UniString(("Window number " + std::to_string(i)).c_str())));
            window->SetSkin(skin);
            window->SetPosition(Vec2(float(i) * 40.0f, float(i) * 25.0f));
            window->Show(true, true);
            windows.push_back(window);
        }
        windows.back()->Activate(true, true);
        // The layout settles in three frames; more warm the font's glyph
        // lookups and the drawer's pools for both measurements alike.
        for (int frame = 0; frame < 200; ++frame)
        {
            DrawWindows();
            NextFrame();
        }
    }
    ~SBenchWindows()
    {
        for (const Ptr<CUIWindow>& window : windows)
            window->Close();
    }
    void DrawWindows()
    {
        for (const Ptr<CUIWindow>& window : windows)
            window->Render(Vec2(), Vec2(), Vec4());
    }

    std::vector<Ptr<CUIWindow>> windows;
};

void WindowsRender(benchmark::State& state)
{
    SBenchWindows bench;
    for (auto _ : state)
    {
        bench.DrawWindows();
        bench.NextFrame();
    }
    state.counters["windows/s"] =
        benchmark::Counter(double(state.iterations()) * kWindows, benchmark::Counter::kIsRate);
}
BENCHMARK(WindowsRender);

// The same fills, outlines, lines and caption texts the windows draw.
void WindowsDirectDraw(benchmark::State& state)
{
    SBenchWindows bench;
    struct SShape
    {
        Vec2 at, size;
        float bar, caption, inset, extent;
        UniString text;
        String font;
        uint32_t primary;
    };
    std::vector<SShape> shapes;
    for (const Ptr<CUIWindow>& window : bench.windows)
    {
        const float caption = window->GetCaptionHeight();
        const float inset = window->GetButtonSize();
        shapes.push_back({window->GetPosition(), window->GetSize(),
                          bench.fonts->GetLineHeight(window->GetCaptionFont()) + 2.0f * window->GetCaptionSpacing(),
                          caption, inset, caption - inset, window->GetDisplayedCaption(), window->GetCaptionFont(),
                          window->IsActive() ? 0xFF203040u : 0xB3203040u});
    }
    const float height = bench.forms->GetScreenHeight();
    CLineRender& lines = *bench.lines;
    auto screen = [height](float x, float y) { return UIPointToScreen(Vec2(x, y), true, height); };
    for (auto _ : state)
    {
        for (const SShape& s : shapes)
        {
            const float x = s.at.x, y = s.at.y, w = s.size.x, h = s.size.y;
            lines.FillRect2D(0xFF203041u, screen(x, y), screen(x + w, y + s.bar), kUIDrawLayer);
            lines.FillRect2D(0xFF203042u, screen(x, y + s.caption), screen(x + w, y + h), kUIDrawLayer);
            lines.DrawRect2D(0xFF203043u, screen(x, y), screen(x + w, y + h), kUIDrawLayer);
            float right = w;
            for (int button = 0; button < 2; ++button)
            {
                const float left = x + right - s.extent, far = x + right - s.inset;
                lines.DrawRect2D(s.primary, screen(left, y + s.inset), screen(far, y + s.extent), kUIDrawLayer);
                if (button == 0)
                {
                    lines.DrawLine2D(s.primary, screen(left, y + s.inset), screen(far, y + s.extent), kUIDrawLayer);
                    lines.DrawLine2D(s.primary, screen(left, y + s.extent), screen(far, y + s.inset), kUIDrawLayer);
                }
                else
                {
                    lines.DrawLine2D(s.primary, screen(left + 3.0f, y + s.extent - 3.0f),
                                     screen(far - 4.0f, y + s.extent - 3.0f), kUIDrawLayer);
                }
                right -= s.extent;
            }
            bench.fonts->DrawTextW(screen(x + 5.0f, y + 5.0f), s.primary, s.text.GetText(), s.font, 1, kUIDrawLayer);
        }
        bench.NextFrame();
    }
    state.counters["windows/s"] =
        benchmark::Counter(double(state.iterations()) * kWindows, benchmark::Counter::kIsRate);
}
BENCHMARK(WindowsDirectDraw);
} // namespace

void FormsManagerUpdate(benchmark::State& state)
{
    SBenchWindows bench;
    bench.forms->Init();
    bench.forms->SetEnabled(true);
    for (auto _ : state)
    {
        bench.forms->Update();
        bench.NextFrame();
    }
    state.counters["windows/s"] =
        benchmark::Counter(double(state.iterations()) * kWindows, benchmark::Counter::kIsRate);
}
BENCHMARK(FormsManagerUpdate);

constexpr int kRoutedKeys = 10000;

void RoutedKeys(benchmark::State& state)
{
    SBenchWindows bench;
    bench.forms->Init();
    bench.forms->SetEnabled(true);
    for (auto _ : state)
    {
        int consumed = 0;
        for (int i = 0; i < kRoutedKeys; ++i)
        {
            const int32_t key = 'A' + i % 26;
            if (bench.forms->WantsKey(key))
                consumed += bench.forms->OnKey(key, (i & 1) == 0) ? 1 : 0;
        }
        benchmark::DoNotOptimize(consumed);
    }
    state.counters["keys/s"] =
        benchmark::Counter(double(state.iterations()) * kRoutedKeys, benchmark::Counter::kIsRate);
}
BENCHMARK(RoutedKeys);
