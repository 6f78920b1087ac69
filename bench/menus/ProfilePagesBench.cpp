// The profiles page over 100 profiles on disk, each "profile.bin" read for
// its external flag (building the page; goal: under 50 ms), and the
// leaderboard table built from a full 50-entry record (goal: under 5 ms).

#include "support/menus/PageServices.h"

#include "menus/pages/GameMenuChangeProfile.h"
#include "menus/pages/GameMenuLeaderboard.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

void BuildProfilesPage(benchmark::State& state)
{
    CPageServices s(true);
    for (int32_t i = 0; i < 100; ++i)
        s.saves->CreateProfile(String(("player" + std::to_string(i)).c_str()), i % 2 == 0);
    s.saves->ActivateProfile(String("player0"), false, true);
    for (auto _ : state)
    {
        Ptr<CGameMenuChangeProfile> page(new CGameMenuChangeProfile(*s.h.manager));
        benchmark::DoNotOptimize(page.Get());
        state.PauseTiming();
        if (page->GetProfileList()->GetItems().Count() != 100)
            state.SkipWithError("not every profile listed");
        page->Detach();
        page = nullptr;
        s.Frame();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildProfilesPage)->Unit(benchmark::kMillisecond);

void BuildLeaderboardTable(benchmark::State& state)
{
    CPageServices s(false);
    s.users.boardStates["Total Score"] = 10;
    s.users.record.count = SLeaderboardData::kMaxEntries;
    for (uint32_t i = 0; i < SLeaderboardData::kMaxEntries; ++i)
    {
        CLeaderboardEntry& entry = s.users.record.entries[i];
        entry.userName = UniString(String(("player" + std::to_string(i)).c_str()));
        entry.score = 1000000 - int64_t(i);
        entry.position = int32_t(i + 1);
        entry.pictureId = i;
    }
    Ptr<CGameMenuLeaderboard> page(new CGameMenuLeaderboard(*s.h.manager));
    page->Open();
    for (auto _ : state)
    {
        // Any event name the page does not know rebuilds the table.
        page->OnEvent(String(), nullptr, 0, 0.0f);
        benchmark::DoNotOptimize(page->GetRows().Count());
    }
    if (page->GetRows().Count() != SLeaderboardData::kMaxEntries)
        state.SkipWithError("the table is not full");
    page->Detach();
}
BENCHMARK(BuildLeaderboardTable)->Unit(benchmark::kMillisecond);

} // namespace
