/*
 * Runs small CThread subclasses through start, stop request, Join and Terminate, and checks what
 * the owner sees at each stage. The bodies report through atomics, which the tests read while the
 * thread is still going. A looping body ends only when it tests the stop flag, so one that sleeps
 * must also be woken before Join can return.
 */
#include "core/Semaphore.h"
#include "core/Thread.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

class COnce : public CThread
{
public:
    std::atomic<bool> done{false};
    std::atomic<uint32_t> seenId{0};

protected:
    void Run() override
    {
        // Stored before done, so whoever sees done set also sees the id.
        seenId = QNSys::GetCurrentThreadId();
        done = true;
    }
};

// A looping body that sleeps on a semaphore, as the engine's workers do.
class CWorker : public CThread
{
public:
    CSemaphore wake;
    std::atomic<int> passes{0};

protected:
    void Run() override
    {
        while (!IsStopRequested())
        {
            wake.Wait();
            ++passes;
        }
    }
};

// Finishes some time after the stop request, reporting to a flag it does not own.
class CStubborn : public CThread
{
public:
    explicit CStubborn(std::atomic<bool>& finished)
        : m_finished(finished)
    {
    }

protected:
    void Run() override
    {
        // Taken before the loop, so the write after the stop request goes straight to the caller's
        // flag without reading the member again.
        std::atomic<bool>& finished = m_finished;
        while (!IsStopRequested())
            QNSys::Sleep(1);
        QNSys::Sleep(20);
        finished = true;
    }

private:
    std::atomic<bool>& m_finished;
};

}  // namespace

using core_test::WaitFor;

TEST(Thread, JoinOnANeverStartedThreadReturnsAtOnce)
{
    COnce thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(thread.GetThreadId(), QNSys::NO_THREAD_ID);
}

TEST(Thread, RunningStaysSetUntilJoin)
{
    COnce thread;
    ASSERT_TRUE(thread.Start("Once", SThreadConfig{-1, 2}));
    ASSERT_TRUE(WaitFor([&] { return thread.done.load(); }));
    // Gives the body time to return, so the next check is about a finished body that has not been
    // joined.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.seenId, thread.GetThreadId());
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.Start("Again", SThreadConfig{}));
}

TEST(Thread, StopProtocolWakesAndJoinsLoopingBodies)
{
    std::vector<CWorker*> workers;
    for (int i = 0; i < 3; ++i)
    {
        workers.push_back(new CWorker);
        ASSERT_TRUE(workers.back()->Start("JobThread_0", SThreadConfig{-1, 2}));
    }
    for (CWorker* worker : workers)
        worker->wake.Release(1);
    for (CWorker* worker : workers)
        EXPECT_TRUE(WaitFor([&] { return worker->passes >= 1; }));

    for (CWorker* worker : workers)
    {
        EXPECT_FALSE(worker->IsStopRequested());
        worker->RequestStop();
        // Released after the stop request: in the other order the worker could wake, find no
        // request and block in Wait again, and Join would hang.
        worker->wake.Release(1);
        EXPECT_TRUE(worker->Join());
        delete static_cast<CThread*>(worker);
    }
}

TEST(Thread, TerminateAsksToStopAndGivesTheThreadUp)
{
    std::atomic<bool> finished{false};
    CStubborn thread(finished);
    ASSERT_TRUE(thread.Start("Loading", SThreadConfig{-1, 2}));
    thread.Terminate();
    EXPECT_TRUE(thread.IsStopRequested());
    EXPECT_FALSE(thread.IsRunning());
    // The body sleeps 20 ms after seeing the request, so a set flag here would mean that Terminate
    // had waited for it.
    EXPECT_FALSE(finished);
    // The body ends by itself; its end can still be awaited.
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(finished);
}
