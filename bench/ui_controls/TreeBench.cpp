// The tree container's goals, each beside its yardstick:
// - filling a tree from 10,000 separated paths against inserting the same
//   paths into a std::map of path to id (goal: within 3 times);
// - ordering 10,000 row ids against std::sort with the same comparison
//   (goal: within 2.5 times);
// - the layout pass of a tree of 10,000 rows whose 100 roots are all
//   closed against a tree of those 100 roots alone (goal: within 2 times:
//   closed branches cost next to nothing).
// On the null device with the tests' fake bitmap fonts.
#include "bench/ui/BenchUI.h"
#include "ui/controls/UIContainerTree.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kPaths = 10000;
constexpr int kRoots = 100;

// Sound-event-like paths: project, group, subgroup, event.
TDynArray<String> EventPaths()
{
    TDynArray<String> paths;
    for (int i = 0; i < kPaths; ++i)
        paths.PushBack(String(("project/group" + std::to_string(i / 1000) + "/sub" + std::to_string(i / 50) +
                               "/event" + std::to_string(i))
                                  .c_str()));
    return paths;
}

void TreeAddPaths(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    const TDynArray<String> paths = EventPaths();
    for (auto _ : state)
    {
        Ptr<CUIContainerTree> tree(new CUIContainerTree(0.0f));
        TMap<int32_t, String> rowPaths;
        TMap<String, int32_t> pathRows;
        tree->AddPaths(paths, String("/"), rowPaths, &pathRows, false);
        benchmark::DoNotOptimize(rowPaths.Count());
        state.PauseTiming();
        tree->Clear();
        tree = nullptr;
        state.ResumeTiming();
    }
    state.counters["paths/s"] = benchmark::Counter(double(state.iterations()) * kPaths, benchmark::Counter::kIsRate);
}
BENCHMARK(TreeAddPaths)->Unit(benchmark::kMillisecond);

void StdMapOfPaths(benchmark::State& state)
{
    std::vector<std::string> paths;
    const TDynArray<String> names = EventPaths();
    for (const String& name : names)
        paths.emplace_back(name.GetText());
    for (auto _ : state)
    {
        auto* map = new std::map<std::string, int32_t>();
        int32_t id = 0;
        for (const std::string& path : paths)
            map->emplace(path, id++);
        benchmark::DoNotOptimize(map->size());
        state.PauseTiming();
        delete map;
        state.ResumeTiming();
    }
    state.counters["paths/s"] = benchmark::Counter(double(state.iterations()) * kPaths, benchmark::Counter::kIsRate);
}
BENCHMARK(StdMapOfPaths)->Unit(benchmark::kMillisecond);

// A flat tree of 10,000 rows with distinct texts, and its ids shuffled.
struct SSortRig
{
    SSortRig()
    {
        bench.forms->Init();
        tree = new CUIContainerTree(0.0f);
        std::mt19937 random(11);
        for (int i = 0; i < kPaths; ++i)
            ids.push_back(tree->AddRow(UniString(("row " + std::to_string(random()) + "_" + std::to_string(i)).c_str()), -1));
        std::shuffle(ids.begin(), ids.end(), random);
        order = CUIContainerTree::CRowOrder{tree.Get(), 0, 1};
    }
    ~SSortRig() { tree->Clear(); }
    SBenchUI bench;
    Ptr<CUIContainerTree> tree;
    std::vector<int32_t> ids;
    CUIContainerTree::CRowOrder order;
};

void TreeSortRowIds(benchmark::State& state)
{
    SSortRig rig;
    for (auto _ : state)
    {
        std::vector<int32_t> ids = rig.ids;
        CUIContainerTree::SortRowIds(ids.data(), ids.data() + ids.size(), rig.order);
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(TreeSortRowIds)->Unit(benchmark::kMillisecond);

void StdSortRowIds(benchmark::State& state)
{
    SSortRig rig;
    for (auto _ : state)
    {
        std::vector<int32_t> ids = rig.ids;
        std::sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) { return rig.order.Before(a, b); });
        benchmark::DoNotOptimize(ids.data());
    }
}
BENCHMARK(StdSortRowIds)->Unit(benchmark::kMillisecond);

// Argument: rows under each of the 100 closed roots (99: 10,000 rows in
// all; 0: the roots alone).
void TreeLayoutClosedRoots(benchmark::State& state)
{
    SBenchUI bench;
    bench.forms->Init();
    Ptr<CUIContainerTree> tree(new CUIContainerTree(0.0f));
    for (int r = 0; r < kRoots; ++r)
    {
        const int32_t root = tree->AddRow(UniString(("root " + std::to_string(r)).c_str()), -1);
        for (int c = 0; c < state.range(0); ++c)
            tree->AddRow(UniString(("child " + std::to_string(c)).c_str()), root);
    }
    tree->Measure();
    for (auto _ : state)
    {
        tree->InvalidateLayout();
        benchmark::DoNotOptimize(tree->Measure());
    }
    tree->Clear();
}
BENCHMARK(TreeLayoutClosedRoots)->Arg(0)->Arg(99)->Unit(benchmark::kMicrosecond);
} // namespace
