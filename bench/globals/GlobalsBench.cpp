// Building and tearing down the program's whole globals list. The first
// build makes what lives for the process (the intern tables, the command
// and variable registries, the system commands' registrations); each
// iteration then builds and releases every row once. Goal: under 5 ms.

#include "globals/Globals.h"

#include <benchmark/benchmark.h>

namespace
{
void BuildAndTearDownTheList(benchmark::State& state)
{
    BuildGlobals();
    TeardownGlobals();
    for (auto _ : state)
    {
        BuildGlobals();
        TeardownGlobals();
    }
    state.counters["rows"] = double(GetGlobalRowCount());
}
BENCHMARK(BuildAndTearDownTheList)->Unit(benchmark::kMillisecond);
}  // namespace
