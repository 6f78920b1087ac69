// The controls bound to console variables: every program variable builds
// its edit control (CVar::CreateEditControl) and copies its value through
// it both ways (ReadControl, WriteControl), against constructing the bare
// control of the same kind for every variable (goal: within 5 times).
#include "bench/ui/BenchUI.h"
#include "console/CVar.h"
#include "console/definitions/CVarDefinitions.h"
#include "ui/controls/UIControlCheckBox.h"
#include "ui/controls/UIControlColor.h"
#include "ui/controls/UIControlComboBox.h"
#include "ui/controls/UIControlLineEdit.h"
#include "ui/controls/UIControlLineEditWithSlider.h"

#include <benchmark/benchmark.h>

namespace
{
// The control of the variable's kind with neutral settings and no value.
Ptr<CUIControl> BareControl(const CVar& variable)
{
    const CVarDescriptor& d = variable.GetDescriptor();
    switch (d.type)
    {
    case CVT_BOOL:
        return Ptr<CUIControl>(new CUIControlCheckBox(false));
    case CVT_INT:
    case CVT_FLOAT:
    {
        const EControlValueType type = d.type == CVT_INT ? CONTROL_VALUE_INT : CONTROL_VALUE_FLOAT;
        if (d.HasRange())
            return Ptr<CUIControl>(new CUIControlLineEditWithSlider(type, 0.0f, d.min, d.max, false, -1, -1, false));
        return Ptr<CUIControl>(new CUIControlLineEdit(type, -1, -1));
    }
    case CVT_COLOR:
    case CVT_COLOR_ALPHA:
        return Ptr<CUIControl>(new CUIControlColor(d.type == CVT_COLOR_ALPHA, false, SPackedColor{}, -1));
    case CVT_OPTIONS:
        return Ptr<CUIControl>(new CUIControlComboBox(d.options, UniString()));
    default:
        return Ptr<CUIControl>(new CUIControlLineEdit(UniString(), -1));
    }
}

void VariableControlsRoundTrip(benchmark::State& state)
{
    SBenchUI bench;
    for (auto _ : state)
    {
        for (CVar* variable : AllCVarDefinitions)
        {
            const Ptr<CUIControl> control = variable->CreateEditControl(false, 0);
            const String text = variable->ReadControl(control.Get());
            variable->WriteControl(control.Get());
            benchmark::DoNotOptimize(text.GetText());
            control->Detach();
        }
    }
    state.counters["variables/s"] =
        benchmark::Counter(double(state.iterations()) * CVarDefinitionCount, benchmark::Counter::kIsRate);
}
BENCHMARK(VariableControlsRoundTrip);

void BareControlsBuilt(benchmark::State& state)
{
    SBenchUI bench;
    for (auto _ : state)
    {
        for (CVar* variable : AllCVarDefinitions)
        {
            const Ptr<CUIControl> control = BareControl(*variable);
            benchmark::DoNotOptimize(control.Get());
            control->Detach();
        }
    }
    state.counters["variables/s"] =
        benchmark::Counter(double(state.iterations()) * CVarDefinitionCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BareControlsBuilt);
} // namespace
