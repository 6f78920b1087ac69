#pragma once
// The script API benchmarks' timed loop: "return function(n) { ... }"
// compiled on the VM, its function then called with n once per iteration.

#include <benchmark/benchmark.h>

#include <string>

#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"

inline void RunScriptLoop(CScriptSystem& system, benchmark::State& state, const std::string& text, int n)
{
    CScriptObject maker = system.CompileBuffer(text.c_str(), int64_t(text.size()), "bench");
    CScriptObject function;
    {
        CScriptCall call;
        CScriptCall::BeginRootCall(maker, call).GetResult(function);
    }
    for (auto _ : state)
    {
        CScriptCall call;
        CScriptObject result;
        CScriptCall::BeginRootCall(function, call).PushInt(n).GetResult(result);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
