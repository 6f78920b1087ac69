// The graphics options page over the menu harness with the fake output
// table (two outputs, modes of two aspect classes, one with two rates):
// building it (goal: under 5 ms) and one frame with it open, the gamma text
// already laid out (goal: under 0.2 ms).

#include "support/menus/MenuHarness.h"

#include "console/CVarRegistry.h"
#include "console/definitions/RendererVars.h"
#include "menus/options/GameMenuOptionsGraphics.h"

#include <benchmark/benchmark.h>

namespace
{

void BuildGraphicsPage(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    h.optionsHost.UseTwoOutputs();
    r_fullscreen_monitor.SetInt(0);
    for (auto _ : state)
    {
        Ptr<CGameMenuOptionsGraphics> page(new CGameMenuOptionsGraphics(*h.manager));
        benchmark::DoNotOptimize(page.Get());
        state.PauseTiming();
        page->Detach();
        page = nullptr;
        h.Frame();
        h.TakeLog();
        state.ResumeTiming();
    }
    ResetCVarsToDefaults();
}
BENCHMARK(BuildGraphicsPage)->Unit(benchmark::kMillisecond);

void GraphicsPageFrame(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    h.optionsHost.UseTwoOutputs();
    r_fullscreen_monitor.SetInt(0);
    Ptr<CGameMenuOptionsGraphics> page(new CGameMenuOptionsGraphics(*h.manager));
    page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
    for (auto _ : state)
        page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
    page->Detach();
    ResetCVarsToDefaults();
}
BENCHMARK(GraphicsPageFrame)->Unit(benchmark::kMicrosecond);

} // namespace
