// The controls' goals, each beside its yardstick:
// - 1,000 labels bound to text variables drawn a frame (each re-reads its
//   variable, lays out only when the text changed, and draws its line),
//   against the same texts drawn at the same places straight through
//   CFontManager::DrawTextW (goal: within 1.3 times);
// - 100,000 texts stored into INT controls (SetValueFromText: parse,
//   compare, store, notify), against the bare parser over the same texts
//   (goal: within 2 times).
// On the null device with the tests' fake bitmap fonts.
#include "bench/ui/BenchUI.h"
#include "ui/UIGeometry.h"
#include "ui/controls/ControlValueText.h"
#include "ui/controls/UIControlLabel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int kLabels = 1000;
constexpr int kConversions = 100000;

Vec2 LabelPosition(int i)
{
    return Vec2(float(i % 10) * 120.0f, float(i / 10) * 7.0f);
}

std::vector<UniString> Texts(int count, const char* prefix)
{
    std::vector<UniString> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(UniString((prefix + std::to_string(i)).c_str()));
    return texts;
}

void BoundLabelsDraw(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    std::vector<UniString> variables = Texts(kLabels, "Option value ");
    std::vector<Ptr<CUIControlLabel>> labels;
    for (int i = 0; i < kLabels; ++i)
    {
        labels.emplace_back(new CUIControlLabel(UniString()));
        labels.back()->BindText(&variables[size_t(i)]);
        labels.back()->Measure();
    }
    const Vec2 size(120.0f, 20.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kLabels; ++i)
            labels[size_t(i)]->Render(LabelPosition(i), size, Vec4());
        bench.NextFrame();
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
}
BENCHMARK(BoundLabelsDraw);

void DirectTextDraw(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const std::vector<UniString> texts = Texts(kLabels, "Option value ");
    const String font("generic");
    const float height = bench.forms->GetScreenHeight();
    for (auto _ : state)
    {
        for (int i = 0; i < kLabels; ++i)
            bench.fonts->DrawTextW(UIPointToScreen(LabelPosition(i) + Vec2(4.0f, 0.0f), false, height), 0xFFFFFFFFu,
                                   texts[size_t(i)].GetText(), font, 0, kUIDrawLayer, 1.0f);
        bench.NextFrame();
    }
    state.counters["labels/s"] = benchmark::Counter(double(state.iterations()) * kLabels, benchmark::Counter::kIsRate);
}
BENCHMARK(DirectTextDraw);

class CBenchControl : public CUIControl
{
public:
    CBenchControl() : CUIControl(CONTROL_VALUE_INT) {}
    const String& GetControlType() const override { return control_type::Label(); }
};

void TextToControlValue(benchmark::State& state)
{
    const std::vector<UniString> texts = Texts(kConversions, " ");
    Ptr<CBenchControl> control(new CBenchControl());
    for (auto _ : state)
    {
        for (const UniString& text : texts)
            control->SetValueFromText(text);
        benchmark::DoNotOptimize(control->GetValueInt());
    }
    state.counters["conversions/s"] =
        benchmark::Counter(double(state.iterations()) * kConversions, benchmark::Counter::kIsRate);
}
BENCHMARK(TextToControlValue);

void BareTextParse(benchmark::State& state)
{
    const std::vector<UniString> texts = Texts(kConversions, " ");
    int32_t value = 0;
    for (auto _ : state)
    {
        for (const UniString& text : texts)
        {
            value = ParseControlLong(text.GetText());
            benchmark::DoNotOptimize(value);
        }
    }
    state.counters["conversions/s"] =
        benchmark::Counter(double(state.iterations()) * kConversions, benchmark::Counter::kIsRate);
}
BENCHMARK(BareTextParse);
} // namespace

