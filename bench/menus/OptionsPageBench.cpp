// An options page of 30 variable rows over the menu harness: building it
// (goal: under 5 ms) and one frame with it open (UpdateButtons, a key
// through the window, Render; goal: under 0.2 ms).

#include "support/menus/MenuHarness.h"

#include "console/CVar.h"
#include "menus/options/GameMenuOptionsBase.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Sizes both the variable list and the page's rows, so the page's index into the list stays in
// range as long as both loops run to this one count.
constexpr int32_t kRows = 30;

// Owns the variables. The page's rows are handed raw pointers from here, so an instance has to
// outlive every page built on it.
struct SVariables
{
    SVariables()
    {
        for (int32_t i = 0; i < kRows; ++i)
        {
            const std::string name = "bench_opt_" + std::to_string(i);
            // The types cycle by index: 0 is float, 1 is int, 2 is text, 3 is float again, which
            // gives ten of each over 30 rows.
            const int32_t type = i % 3 == 0 ? CVT_FLOAT : (i % 3 == 1 ? CVT_INT : CVT_TEXT);
            list.push_back(std::make_unique<CVar>(String(name.c_str()), String("1"), 0,
                                                  CVarDescriptor(UniString("bench"), type, 0.0f, 10.0f, 0.0f)));
        }
    }
    std::vector<std::unique_ptr<CVar>> list;
};

class CBenchOptionsPage : public CGameMenuOptionsBase
{
public:
    CBenchOptionsPage(CGameMenuManager& manager, SVariables& vars) : CGameMenuOptionsBase(manager, UniString("bench"))
    {
        for (int32_t i = 0; i < kRows; ++i)
            AddVariableRow(vars.list[size_t(i)].get(), String("UI_bench_row"), false, i % 5, 0, nullptr, -1, false);
        Open();
    }
};

void BuildOptionsPage(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    SVariables vars;
    for (auto _ : state)
    {
        Ptr<CBenchOptionsPage> page(new CBenchOptionsPage(*h.manager, vars));
        benchmark::DoNotOptimize(page.Get());
        // Only construction is timed; detaching, releasing the page and running a harness frame
        // happen with the clock stopped.
        state.PauseTiming();
        page->Detach();
        page = nullptr;
        h.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildOptionsPage)->Unit(benchmark::kMillisecond);

void OptionsPageFrame(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    SVariables vars;
    // Built once ahead of the loop, so its cost stays out of the frame time. Declared after vars,
    // it is destroyed first.
    Ptr<CBenchOptionsPage> page(new CBenchOptionsPage(*h.manager, vars));
    for (auto _ : state)
    {
        page->UpdateButtons();
        page->OnKey(40, true);
        // Pairs the press with its release within the same iteration, so every pass sends the same
        // input.
        page->OnKey(40, false);
        page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
    }
    page->Detach();
}
BENCHMARK(OptionsPageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
