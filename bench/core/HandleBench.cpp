// Handle copies under the process-wide handle lock: the most frequent
// operation of the engine (every String passed by value is one), so its cost
// alone and under contention is tracked here, next to the lock's own fast
// path and a semaphore that never has to block.

#include "core/Mutex.h"
#include "core/Ptr.h"
#include "core/Semaphore.h"

#include <benchmark/benchmark.h>

namespace
{

class CShared : public CRefCountedObject
{
};

CShared* SharedObject()
{
    static Ptr<CShared> s_shared(new CShared);
    return s_shared.Get();
}

void HandleCopy(benchmark::State& state)
{
    Ptr<CShared> source(SharedObject());
    for (auto _ : state)
    {
        Ptr<CShared> copy(source);
        benchmark::DoNotOptimize(copy.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(HandleCopy)->ThreadRange(1, 4)->UseRealTime();

void UnsafeHandleCopy(benchmark::State& state)
{
    Ptr<CShared, PtrGuardianMultiThreadsUnsafe> source(new CShared);
    for (auto _ : state)
    {
        Ptr<CShared, PtrGuardianMultiThreadsUnsafe> copy(source);
        benchmark::DoNotOptimize(copy.Get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UnsafeHandleCopy);

void MutexLockUnlock(benchmark::State& state)
{
    static CMutex s_mutex;
    for (auto _ : state)
    {
        CMutexLock lock(s_mutex);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MutexLockUnlock)->ThreadRange(1, 4)->UseRealTime();

void SemaphoreReleaseWait(benchmark::State& state)
{
    CSemaphore semaphore(0);
    for (auto _ : state)
    {
        semaphore.Release(1);
        semaphore.Wait();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SemaphoreReleaseWait);

}  // namespace
