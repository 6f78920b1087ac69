// The pages inside a level over the menu harness: one frame of the
// level-completed page while its rows count up (the tick's updates, the
// bus's dispatch and the page's draw; goal: under 0.2 ms), and building the
// objectives page from a tree of 100 objectives (goal: under 10 ms).

#include "support/menus/MenuHarness.h"

#include "menus/pages/LevelCompletedPage.h"
#include "menus/pages/ObjectivesPage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

const char* const kStatistics = R"(
::q_World.qm_Area = {
    GetPlayerStatistics = function() {
        return { Destructions = 12000, Secrets = 2, AchievementsUnlocked = ["a"], XP = 50.0, Kills = 30,
                 KillsByEnv = 10, DamageApplied = 1200.5, DamageReceived = 400 };
    },
    GetSecretsTotal = function() { return 5; },
    GetExpTotal = function() { return 200.0; },
};
::q_World.qm_User.qm_Profile <- {
    GetPlaythroughtDeaths = function() { return 4; },
    GetPlaythroughtLevelTotalTime = function() { return 3725.9; },
};
)";

void LevelCompletedCountingFrame(benchmark::State& state)
{
    CMenuHarness h;
    float now = 0.0f;
    h.events.SetClock([&now] { return now; });
    h.Start();
    h.Run(kStatistics);
    Ptr<CGameMenuLevelCompleted> page(new CGameMenuLevelCompleted(*h.manager, 7));
    h.events.Dispatch();
    for (auto _ : state)
    {
        // The rows count up without end: the count-up restarts when done.
        if (page->GetStepIndex() >= int32_t(page->GetRows().Count()))
        {
            state.PauseTiming();
            page->Detach();
            page = new CGameMenuLevelCompleted(*h.manager, 7);
            h.events.Dispatch();
            state.ResumeTiming();
        }
        now += 0.02f;
        h.application.realTime = now;
        h.events.Dispatch();
        page->Render(Vec2(), Vec2(1280.0f, 720.0f), Vec4(0.0f, 0.0f, 1280.0f, 720.0f));
    }
    page->Detach();
}
BENCHMARK(LevelCompletedCountingFrame)->Unit(benchmark::kMicrosecond);

// 20 objectives of 4 sub-objectives each: 100 in all.
std::string ObjectiveTree()
{
    std::string source = "::q_World.area = { qm_Template = { MissionObjectives = {";
    for (int32_t i = 0; i < 20; ++i)
    {
        source += " o" + std::to_string(i) + " = { Title = \"T" + std::to_string(i) +
                  "\", Description = \"D\", Status = \"Available\", OrderId = " + std::to_string(i % 7) +
                  ", SubObjectives = {";
        for (int32_t j = 0; j < 4; ++j)
            source += " s" + std::to_string(j) + " = { Title = \"S\", Status = \"" +
                      (j % 2 == 0 ? "Completed" : "Available") + "\", OrderId = " + std::to_string(j) + " },";
        source += " } },";
    }
    return source + " } } };";
}

void BuildObjectivesPage(benchmark::State& state)
{
    CMenuHarness h;
    h.Start();
    h.Run(ObjectiveTree());
    for (auto _ : state)
    {
        Ptr<CGameMenuObjectives> page(new CGameMenuObjectives(*h.manager));
        benchmark::DoNotOptimize(page.Get());
        state.PauseTiming();
        page->Detach();
        page = nullptr;
        h.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildObjectivesPage)->Unit(benchmark::kMillisecond);

} // namespace
