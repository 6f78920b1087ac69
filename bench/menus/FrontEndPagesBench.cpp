// The front end's own pages over the menu harness: opening the main page
// and the profile page with 30 levels (build, layout and a first draw
// without a device; goal: under 2 ms each), and the mods page over 200 mod
// folders (goal: under 20 ms).

#include "support/menus/MenuHarness.h"

#include "filesystem/FileSystem.h"
#include "menus/GameMenu.h"
#include "menus/pages/GameMenuMain.h"
#include "menus/pages/GameMenuMods.h"
#include "menus/pages/GameMenuProfile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{

// Builds the page, lays it out and draws it once, then drops it outside
// the timing.
template <class Make> void OpenPages(benchmark::State& state, CMenuHarness& h, Make make)
{
    for (auto _ : state)
    {
        Ptr<CGameMenu> page = make();
        page->Measure();
        page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
        state.PauseTiming();
        page->Detach();
        page = nullptr;
        h.forms->DestroyDeferredItems();
        state.ResumeTiming();
    }
}

void OpenMainPage(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    h.jobs.StartWorkers(1);
    OpenPages(state, h, [&h] { return Ptr<CGameMenu>(new CGameMenuMain(*h.manager)); });
}
BENCHMARK(OpenMainPage)->Unit(benchmark::kMillisecond);

void OpenProfilePage(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    std::string levels = "::q_levels <- [";
    for (int32_t i = 0; i < 30; ++i)
        levels += "\"level" + std::to_string(i) + "\",";
    h.Run(levels + "];");
    h.Run("::q_World.qm_User.LevelPoints <- function(i) { return 100; };"
          "::q_World.qm_User.qm_Profile <- { LevelPoints = function(i) { return i; },"
          " AchievementsMax = function() { return 40; }, SecretsMax = function() { return 10; },"
          " AchievementsPointsMax = function() { return 500; } };");
    OpenPages(state, h, [&h] {
        Ptr<CGameMenuProfile> page(new CGameMenuProfile(*h.manager, 0));
        // The table the first frame builds.
        page->OnEvent(String::Empty(), nullptr, 0, 0.0f);
        return Ptr<CGameMenu>(page.Get());
    });
}
BENCHMARK(OpenProfilePage)->Unit(benchmark::kMillisecond);

void OpenModsPage(benchmark::State& state)
{
    CMenuHarness h;
    SetFileSystem(&h.GetFiles());
    h.Start();
    for (int32_t i = 0; i < 200; ++i)
    {
        const std::filesystem::path folder = h.GetFolder() / "data" / "mods" / ("mod" + std::to_string(i));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "caption.txt") << "Mod number " << i;
        std::ofstream(folder / "info.txt") << "A mod that changes things.\nSecond line of its description.";
    }
    OpenPages(state, h, [&h] { return Ptr<CGameMenu>(new CGameMenuMods(*h.manager)); });
    SetFileSystem(nullptr);
}
BENCHMARK(OpenModsPage)->Unit(benchmark::kMillisecond);

} // namespace
