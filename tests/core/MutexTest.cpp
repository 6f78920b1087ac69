/*
 * Exercises CMutex, its scoped guard CMutexLock and the CRecursiveLock record underneath, from one
 * thread and from several. The tests read the record's lock count to learn when other threads have
 * started waiting, so they need no guess about timing before they unlock. The short sleeps serve
 * the opposite purpose: they give a thread that was wrongly let in time to show itself.
 */
#include "core/Mutex.h"
#include "core/QNSys.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using core_test::WaitFor;

TEST(Mutex, FreeAfterTheLastUnlock)
{
    CMutex mutex;
    CRecursiveLock& record = *mutex.GetRecord();
    // The lock count is holds plus waiting threads, minus one: -1 when free, 0 for one hold, 1 for
    // two nested holds. The recursion depth counts the owner's holds only, so it is 2 in that last
    // case.
    EXPECT_EQ(record.GetLockCount(), -1);
    EXPECT_EQ(record.GetOwnerThreadId(), QNSys::NO_THREAD_ID);

    mutex.Lock();
    EXPECT_EQ(record.GetLockCount(), 0);
    EXPECT_EQ(record.GetOwnerThreadId(), QNSys::GetCurrentThreadId());
    mutex.Lock();
    EXPECT_EQ(record.GetLockCount(), 1);
    EXPECT_EQ(record.GetRecursionDepth(), 2);
    mutex.Unlock();
    mutex.Unlock();

    EXPECT_EQ(record.GetLockCount(), -1);
    EXPECT_EQ(record.GetOwnerThreadId(), QNSys::NO_THREAD_ID);
}

TEST(Mutex, RecursiveHoldBlocksOthersUntilTheLastUnlock)
{
    CMutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Lock();

    std::atomic<bool> acquired{false};
    // Three holds and this waiter give 3 + 1 - 1 = 3, the count awaited below.
    std::thread other([&] {
        CMutexLock lock(mutex);
        acquired = true;
    });

    // The other thread counts itself in while it waits.
    ASSERT_TRUE(WaitFor([&] { return mutex.GetRecord()->GetLockCount() == 3; }));
    // Two unlocks for three locks leave one hold, so the waiter must stay blocked.
    mutex.Unlock();
    mutex.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired);

    mutex.Unlock();
    other.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(mutex.GetRecord()->GetLockCount(), -1);
}

TEST(Mutex, OneUnlockWakesExactlyOneWaiter)
{
    CMutex mutex;
    mutex.Lock();

    std::atomic<int> inside{0};
    std::atomic<int> badDepth{0};
    std::atomic<bool> leave{false};
    auto waiter = [&] {
        mutex.Lock();
        if (mutex.GetRecord()->GetRecursionDepth() != 1 ||
            mutex.GetRecord()->GetOwnerThreadId() != QNSys::GetCurrentThreadId())
            ++badDepth;
        ++inside;
        // Whoever gets in keeps the mutex until told to leave, so a second thread let in too early
        // would raise inside to 2.
        while (!leave)
            std::this_thread::yield();
        mutex.Unlock();
    };
    std::thread first(waiter);
    std::thread second(waiter);
    ASSERT_TRUE(WaitFor([&] { return mutex.GetRecord()->GetLockCount() == 2; }));

    // One hold and two waiters made the count 2; this single unlock may admit just one of them.
    mutex.Unlock();
    ASSERT_TRUE(WaitFor([&] { return inside == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(inside, 1);

    leave = true;
    first.join();
    second.join();
    EXPECT_EQ(inside, 2);
    EXPECT_EQ(badDepth, 0);
    EXPECT_EQ(mutex.GetRecord()->GetLockCount(), -1);
}

TEST(Mutex, ScopedLockReleasedEarlyDoesNotUnlockAgain)
{
    CMutex mutex;
    mutex.Lock();
    {
        CMutexLock lock(mutex);
        EXPECT_EQ(mutex.GetRecord()->GetLockCount(), 1);
        lock.Unlock();
        EXPECT_EQ(mutex.GetRecord()->GetLockCount(), 0);
        // The guard no longer holds anything, so this call and its destructor must both do
        // nothing. Another real unlock would take the outer hold and drop the count from 0 to -1.
        lock.Unlock();
    }
    // Still held once by the outer Lock.
    EXPECT_EQ(mutex.GetRecord()->GetLockCount(), 0);
    EXPECT_EQ(mutex.GetRecord()->GetOwnerThreadId(), QNSys::GetCurrentThreadId());
    mutex.Unlock();
    EXPECT_EQ(mutex.GetRecord()->GetLockCount(), -1);
}

TEST(Mutex, ExcludesAcrossThreads)
{
    CMutex mutex;
    CRecursiveLock embedded;
    int counter = 0;
    int nested = 0;
    constexpr int THREADS = 6;
    constexpr int ROUNDS = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i)
            {
                CMutexLock outer(mutex);
                const int seen = counter;
                {
                    CMutexLock inner(mutex);
                    CMutexLock other(embedded);
                    ++nested;
                }
                // The read and this write are apart, with nested locking between them. If
                // releasing the inner guard freed the mutex, another thread could read the same
                // value and an increment would be lost, leaving the total below 6 * 20000 =
                // 120000.
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, THREADS * ROUNDS);
    EXPECT_EQ(nested, THREADS * ROUNDS);
    EXPECT_EQ(mutex.GetRecord()->GetLockCount(), -1);
    EXPECT_EQ(embedded.GetLockCount(), -1);
}

TEST(Mutex, HandleLockIsOneRecursiveInstance)
{
    CMutex& lock = GetHandleLock();
    EXPECT_EQ(&lock, &GetHandleLock());
    ASSERT_NE(lock.GetRecord(), nullptr);
    CMutexLock outer(lock);
    // Taken while the same thread already holds it, which would hang if the lock were not
    // recursive.
    CMutexLock inner(GetHandleLock());
    EXPECT_EQ(lock.GetRecord()->GetOwnerThreadId(), QNSys::GetCurrentThreadId());
}
