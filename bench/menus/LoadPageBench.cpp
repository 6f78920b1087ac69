// The load page's refresh over 50 saves of one difficulty and level, on
// the menu harness's saves side: the three refresh steps (the waiting
// message, the listing with the filters, the grid of 50 screenshot entries
// with their buttons), run back to back without the bus's waits. Goal:
// under 150 ms.

#include "support/menus/MenuHarness.h"

#include "menus/pages/GameMenuLoad.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

constexpr int32_t kSaves = 50;

void LoadPageRefresh(benchmark::State& state)
{
    CMenuHarness h;
    h.Run("::q_levels <- [\"one\", \"two\", \"three\"];");
    h.Start();
    for (int32_t i = 0; i < kSaves; ++i)
    {
        CSaveSystem::CSave save;
        save.fileName = String(("save_" + std::to_string(i)).c_str());
        save.level = String("two");
        save.difficulty = 1;
        save.timeStamp = 1700000000 + i;
        h.saves.files.push_back(save);
    }
    h.SetStack({"main", "load_game"});
    Ptr<CGameMenuLoad> page(new CGameMenuLoad(*h.manager, false));
    h.manager->SetOpenPage(String("load_game"), Ptr<CUIWindow>(page.Get()));
    for (auto _ : state)
    {
        page->OnEvent(String("refresh"), nullptr, 0, 0.0f);
        page->OnEvent(String("refresh_do"), nullptr, 0, 0.0f);
        page->OnEvent(String("refresh_do2"), nullptr, 0, 0.0f);
        benchmark::DoNotOptimize(page->GetLoadButtons().Count());
        state.PauseTiming();
        h.forms->DestroyDeferredItems();
        h.log.clear();
        state.ResumeTiming();
    }
    if (page->GetLoadButtons().Count() != uint32_t(kSaves))
        state.SkipWithError("the grid does not show every save");
    page->Detach();
}
BENCHMARK(LoadPageRefresh)->Unit(benchmark::kMillisecond);

} // namespace
