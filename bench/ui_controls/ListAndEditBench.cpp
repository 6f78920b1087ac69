// The list box and line edit goals, each beside its yardstick:
// - a list box's frame with 10,000 rows against the same box with 10 rows
//   (goal: within 1.2 times; only the rows in view are drawn, and the row
//   positions are placed once per change of the rows);
// - typing 1,000 characters into a line edit with one draw per character,
//   against inserting them into a UniString one by one plus one text draw
//   per character (goal: within 2 times).
// On the null device with the tests' fake bitmap fonts.
//
// The list box was reported at 1.26 times on a machine at full load.
// Callgrind, one frame after the first: 78,568 instructions with 10,000 rows
// against 78,498 with 10 (1.001 times; the rows are placed once, 5.6M
// instructions in the first frame only). Wall on one pinned benchmark core
// shared with other programs (load average 28 to 40, 5 rounds, two runs):
// medians 9.99 and 8.72 us against 8.47 and 9.36 us (0.93 to 1.18 times),
// the spread the neighbours' (goal 1.2: met; nothing changed).
#include "bench/ui/BenchUI.h"
#include "ui/UIGeometry.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlListBox.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
constexpr int kTyped = 1000;
// Fewer rows than 10 fit, so both boxes draw their scroll bar.
const Vec2 kListSize(200.0f, 60.0f);
const Vec2 kEditSize(200.0f, 20.0f);

void ListBoxFrame(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const int rows = int(state.range(0));
    TDynArray<UniString> texts;
    for (int i = 0; i < rows; ++i)
        texts.PushBack(UniString(("Profile " + std::to_string(i)).c_str()));
    Ptr<CUIControlListBox> list(new CUIControlListBox(texts, UniString("Profile 5")));
    list->Measure();
    for (auto _ : state)
    {
        list->Render(Vec2(10.0f, 10.0f), kListSize, Vec4());
        bench.NextFrame();
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ListBoxFrame)->Arg(10)->Arg(10000);

void LineEditTyping(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    for (auto _ : state)
    {
        Ptr<CUIControlLineEdit> edit(new CUIControlLineEdit(UniString(), 20));
        edit->SetFocus(true, false);
        for (int i = 0; i < kTyped; ++i)
        {
            edit->OnChar('a' + i % 26);
            edit->Render(Vec2(10.0f, 10.0f), kEditSize, Vec4());
        }
        benchmark::DoNotOptimize(edit->GetEditText().Length());
        bench.NextFrame();
    }
    state.counters["characters/s"] =
        benchmark::Counter(double(state.iterations()) * kTyped, benchmark::Counter::kIsRate);
}
BENCHMARK(LineEditTyping);

void StringInsertAndDraw(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const String font("generic");
    const float height = bench.forms->GetScreenHeight();
    const Vec2 at = UIPointToScreen(Vec2(14.0f, 14.0f), false, height);
    for (auto _ : state)
    {
        UniString text;
        for (int i = 0; i < kTyped; ++i)
        {
            text = text.Mid(0, i) + char16_t('a' + i % 26) + text.Mid(i, -1);
            bench.fonts->DrawTextW(at, 0xFFFFFFFFu, text.GetText(), font, 0, kUIDrawLayer, 1.0f);
        }
        benchmark::DoNotOptimize(text.Length());
        bench.NextFrame();
    }
    state.counters["characters/s"] =
        benchmark::Counter(double(state.iterations()) * kTyped, benchmark::Counter::kIsRate);
}
BENCHMARK(StringInsertAndDraw);
} // namespace
