/*
 * Checks a counting semaphore through its visible count, which drops below zero while threads are
 * blocked: -2 means two waiters. Tests that need blocked threads start them in a CWaiters, poll
 * the count until they have registered, then release units and watch passed rise. The last two
 * tests run plain threads instead, to show that no unit is lost or taken twice under contention.
 */
#include "core/Semaphore.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using core_test::WaitFor;

namespace
{

// Threads blocked in Wait, counting how many got through.
class CWaiters
{
public:
    CWaiters(CSemaphore& semaphore, int count)
    {
        // The lambda's reference reaches the caller's semaphore, so it stays good after the
        // constructor returns; the semaphore must outlive this object.
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, &semaphore] {
                semaphore.Wait();
                ++passed;
            });
    }
    ~CWaiters()
    {
        // A join ends when its thread has got a unit, so a test has to release enough units for
        // all its waiters before leaving the scope.
        for (std::thread& thread : m_threads)
            thread.join();
    }

    std::atomic<int> passed{0};

private:
    std::vector<std::thread> m_threads;
};

}  // namespace

TEST(Semaphore, ReleaseWithoutWaitersOnlyCounts)
{
    CSemaphore semaphore(0, "name");
    semaphore.Release(1);
    EXPECT_EQ(semaphore.GetCount(), 1);
    semaphore.Wait();
    EXPECT_EQ(semaphore.GetCount(), 0);
    // A count of zero or below is ignored; adding -3 would leave a negative count, which reads as
    // three blocked threads.
    semaphore.Release(0);
    semaphore.Release(-3);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(Semaphore, TryWaitNeverBlocks)
{
    CSemaphore semaphore(0);
    EXPECT_FALSE(semaphore.TryWait());
    EXPECT_EQ(semaphore.GetCount(), 0);
    semaphore.Release(2);
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_EQ(semaphore.GetCount(), 1);
}

TEST(Semaphore, InitialUnitsPassThenTheNextWaitBlocks)
{
    CSemaphore semaphore(3);
    semaphore.Wait();
    semaphore.Wait();
    semaphore.Wait();
    CWaiters fourth(semaphore, 1);
    ASSERT_TRUE(WaitFor([&] { return semaphore.GetCount() == -1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(fourth.passed, 0);
    semaphore.Release(1);
    EXPECT_TRUE(WaitFor([&] { return fourth.passed == 1; }));
}

TEST(Semaphore, ReleaseWakesAtMostTheBlockedWaiters)
{
    CSemaphore semaphore(0);
    {
        CWaiters two(semaphore, 2);
        ASSERT_TRUE(WaitFor([&] { return semaphore.GetCount() == -2; }));
        semaphore.Release(5);
        // The count moves inside Release itself, -2 + 5 = 3, so it can be checked before either
        // waiter has woken.
        EXPECT_EQ(semaphore.GetCount(), 3);
        EXPECT_TRUE(WaitFor([&] { return two.passed == 2; }));
    }
    // The three spare units are taken without blocking, and no OS unit is left.
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_TRUE(semaphore.TryWait());
    EXPECT_FALSE(semaphore.TryWait());
}

TEST(Semaphore, OneReleaseWakesOneOfThree)
{
    CSemaphore semaphore(0);
    CWaiters three(semaphore, 3);
    ASSERT_TRUE(WaitFor([&] { return semaphore.GetCount() == -3; }));
    semaphore.Release(1);
    EXPECT_EQ(semaphore.GetCount(), -2);
    ASSERT_TRUE(WaitFor([&] { return three.passed == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(three.passed, 1);
    // Frees the remaining two threads, or the join in the destructor of three would hang.
    semaphore.Release(2);
}

TEST(Semaphore, ManyProducersAndConsumersBalance)
{
    CSemaphore semaphore(0);
    constexpr int UNITS = 20000;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    // Four consumers and four producers handle 20000 / 4 = 5000 units each, so the sums match and
    // the joins can end.
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&] {
            for (int n = 0; n < UNITS / 4; ++n)
            {
                semaphore.Wait();
                ++taken;
            }
        });
        threads.emplace_back([&] {
            for (int n = 0; n < UNITS / 4; ++n)
                semaphore.Release(1);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(taken, UNITS);
    EXPECT_EQ(semaphore.GetCount(), 0);
}

TEST(Semaphore, TimedWaitsGiveBackTheirClaimAndLoseNoUnit)
{
    CSemaphore semaphore(0);
    EXPECT_FALSE(semaphore.WaitFor(1));
    EXPECT_EQ(semaphore.GetCount(), 0) << "a timed-out wait leaves no claim behind";
    semaphore.Release(1);
    EXPECT_TRUE(semaphore.WaitFor(0));

    // Timed waiters racing releases: every unit released is taken exactly
    // once, whether its waiter timed out around the release or not.
    constexpr int UNITS = 4000;
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.emplace_back([&] {
            // The timeout brings a thread back to recheck taken; an untimed wait could block for
            // good once the last unit was gone.
            while (taken.load() < UNITS)
                if (semaphore.WaitFor(1))
                    ++taken;
        });
    }
    for (int n = 0; n < UNITS; ++n)
    {
        semaphore.Release(1);
        // The pause lets the waiters run dry, so that some time out while the next units arrive.
        if (n % 64 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(taken, UNITS);
    EXPECT_EQ(semaphore.GetCount(), 0);
}
