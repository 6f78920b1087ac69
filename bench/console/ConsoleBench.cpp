// Per-frame costs of the console: reading and re-setting an unchanged
// variable (one comparison each) and running a typical bound command line.

#include "console/CCommands.h"
#include "console/CVar.h"

#include <benchmark/benchmark.h>

namespace
{
// The static is built on the first call and then shared by the benchmarks, so the value one of
// them leaves behind is what the next one starts with.
CVar& BenchVariable()
{
    static CVar variable(String("bench_float"), String("0.5"), 0, CVarDescriptor(UniString("bench"), CVT_FLOAT));
    return variable;
}

void SetUnchangedFloat(benchmark::State& state)
{
    CVar& variable = BenchVariable();
    for (auto _ : state)
    {
        // After the first pass the variable already holds 0.5, so later calls measure setting an
        // equal value.
        variable.SetFloat(0.5f);
        benchmark::DoNotOptimize(variable.GetFloat());
    }
}
BENCHMARK(SetUnchangedFloat);

void SetChangingFloat(benchmark::State& state)
{
    CVar& variable = BenchVariable();
    float value = 0.0f;
    for (auto _ : state)
    {
        // The value runs 0, 0.25, 0.75, 0.25 and so on, so each SetFloat differs from the one
        // before. Both numbers are exact in binary, which makes the == test reliable.
        value = value == 0.25f ? 0.75f : 0.25f;
        variable.SetFloat(value);
    }
}
BENCHMARK(SetChangingFloat);

void TokeniseLine(benchmark::State& state)
{
    String line("bind k \"+attack;+use\"; bench_float 0.25; echo a\\ b 'quoted words'");
    CCommands::CParsedLine parsed;
    for (auto _ : state)
    {
        CCommands::Tokenise(line, parsed);
        benchmark::DoNotOptimize(parsed.commands.Count());
    }
}
BENCHMARK(TokeniseLine);

void ExecuteVariableLine(benchmark::State& state)
{
    // Called only to construct the variable before the line names it; the returned reference is
    // not needed.
    BenchVariable();
    // Two different values make each command a real change, also across passes: a pass ends at
    // 0.75 and the next begins with 0.25.
    String line("bench_float 0.25; bench_float 0.75");
    for (auto _ : state)
        benchmark::DoNotOptimize(CCommands::Global().ExecuteLine(line, COMMAND_EXECUTE));
}
BENCHMARK(ExecuteVariableLine);
}
