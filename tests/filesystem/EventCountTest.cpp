#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TimeLimit.h"
#include "filesystem/packages/EventCount.h"

namespace
{

// A waiter that goes to sleep just as the change it waits for is signalled
// must still wake. A leader and its followers hand a counter back and forth,
// each waiting for the other at every round, so the signal of one side meets
// the other side on its way to sleep again and again; one lost wake-up stops
// both sides for good and the run into the time limit.
TEST(EventCount, NoWakeUpIsLostBetweenTestAndSleep)
{
    constexpr uint32_t kRounds = 20000;
    for (uint32_t followers : {1u, 3u})
    {
        SCOPED_TRACE(followers);
        EXPECT_TRUE(FinishesWithin(std::chrono::seconds(60), [followers] {
            Packages::CEventCount led;
            Packages::CEventCount answered;
            std::atomic<uint32_t> round{0};
            std::atomic<uint32_t> answers{0};
            std::vector<std::thread> threads;
            for (uint32_t f = 0; f < followers; ++f)
                threads.emplace_back([&] {
                    for (uint32_t r = 1; r <= kRounds; ++r)
                    {
                        led.WaitUntil([&] { return round.load() >= r; });
                        answers.fetch_add(1);
                        answered.Signal();
                    }
                });
            for (uint32_t r = 1; r <= kRounds; ++r)
            {
                round.store(r);
                led.Signal();
                answered.WaitUntil([&] { return answers.load() >= r * followers; });
            }
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(answers.load(), kRounds * followers);
        }));
    }
}

} // namespace
