// Job manager throughput: per-frame work submits many small jobs and waits
// for their group, so the cost per job of submission, taking and counting down
// is what matters.
#include "app/JobManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

class TinyJob : public IJob
{
public:
    bool Run() override
    {
        benchmark::DoNotOptimize(++m_value);
        return true;
    }
    const char* GetName() const override { return "TinyJob"; }
    uint32_t GetColor() const override { return 0xFFFFFFFFu; }

private:
    uint32_t m_value = 0;
};

std::vector<std::unique_ptr<TinyJob>> MakeJobs(int count)
{
    std::vector<std::unique_ptr<TinyJob>> jobs;
    for (int i = 0; i < count; ++i)
        jobs.push_back(std::make_unique<TinyJob>());
    return jobs;
}

// Submit one at a time, then wait spinning (and helping) for the group.
void BM_SubmitAndWait(benchmark::State& state)
{
    CJobManager manager;
    manager.StartWorkers(static_cast<uint32_t>(state.range(1)));
    const int count = static_cast<int>(state.range(0));
    auto jobs = MakeJobs(count);
    for (auto _ : state)
    {
        for (auto& job : jobs)
            manager.Submit(job.get(), 4, EJG_TRANSFORM_TICK);
        manager.WaitGroupSpinning(EJG_TRANSFORM_TICK);
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager.StopThreads();
}
BENCHMARK(BM_SubmitAndWait)->Args({256, 1})->Args({256, 3})->Args({4096, 3})->UseRealTime();

// The same work as one batch.
void BM_BatchAndWait(benchmark::State& state)
{
    CJobManager manager;
    manager.StartWorkers(static_cast<uint32_t>(state.range(1)));
    const int count = static_cast<int>(state.range(0));
    auto jobs = MakeJobs(count);
    for (auto _ : state)
    {
        SJobBatch batch = manager.BeginBatch(count, 4, EJG_TRANSFORM_TICK);
        for (auto& job : jobs)
            manager.AddToBatch(batch, job.get());
        manager.EndBatch(batch);
        manager.WaitGroupSpinning(EJG_TRANSFORM_TICK);
    }
    state.SetItemsProcessed(state.iterations() * count);
    manager.StopThreads();
}
BENCHMARK(BM_BatchAndWait)->Args({256, 1})->Args({256, 3})->Args({4096, 3})->UseRealTime();

// No workers: the submitting thread runs everything through its own wait.
void BM_SubmitAndHelpAlone(benchmark::State& state)
{
    CJobManager manager;
    const int count = static_cast<int>(state.range(0));
    auto jobs = MakeJobs(count);
    for (auto _ : state)
    {
        for (auto& job : jobs)
            manager.Submit(job.get(), 3, EJG_VISIBILITY);
        manager.WaitGroupSpinning(EJG_VISIBILITY);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SubmitAndHelpAlone)->Arg(256)->Arg(4096);

} // namespace
