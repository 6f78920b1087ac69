/*
 * Checks QNSys threads and semaphores: priority mapping, names, timed waits and behaviour on empty
 * handles. Most thread tests start BlockingBody with an SBody on their own stack, hold it there or
 * let it go through the release flag, and must see the thread end before they return, or it would
 * use a dead object. Elapsed times are checked only from below, since scheduling can lengthen a
 * wait.
 */
#include "core/QNSys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <pthread.h>
#include <signal.h>

namespace
{

// Shared between a test and its thread. The flag and id are atomic because both sides may touch
// them at once; name is a plain array, so it is read only after a wait has reported the thread's
// end.
struct SBody
{
    std::atomic<bool> release{false};
    std::atomic<uint32_t> seenId{0};
    char name[32] = {};
};

uint32_t BlockingBody(void* argument)
{
    SBody* body = static_cast<SBody*>(argument);
    body->seenId = QNSys::GetCurrentThreadId();
    pthread_getname_np(pthread_self(), body->name, sizeof(body->name));
    // Id and name are stored before this loop, so a body released in advance still reports both.
    while (!body->release)
        QNSys::Sleep(1);
    return 0;
}

}  // namespace

TEST(QNSysThreads, PriorityLevelsMapToOsPriorities)
{
    // Levels 0 to 4 map to the level minus 2; values outside, such as 7 and -1, fall back to 0.
    const std::pair<int32_t, int> levels[] = {{0, -2}, {1, -1}, {2, 0}, {3, 1}, {4, 2}, {7, 0}, {-1, 0}};
    for (const auto& [level, priority] : levels)
        EXPECT_EQ(QNSys::MapThreadPriority(level), priority) << "level " << level;
    // Nice values run the other way, -5 times the priority: -2 gives 10.
    const std::pair<int, int> nice[] = {{-2, 10}, {-1, 5}, {0, 0}, {1, -5}, {2, -10}};
    for (const auto& [priority, value] : nice)
        EXPECT_EQ(QNSys::NiceValueForPriority(priority), value) << "priority " << priority;
}

TEST(QNSysThreads, TimedAndRepeatedWaits)
{
    SBody body;
    QNSys::Handle thread = QNSys::NO_THREAD;
    uint32_t id = 0;
    ASSERT_TRUE(QNSys::CreateThread(&thread, &id, &BlockingBody, &body, "Worker", SThreadConfig{-1, 2}));
    ASSERT_NE(thread, QNSys::NO_THREAD);
    EXPECT_NE(id, QNSys::NO_THREAD_ID);
    EXPECT_NE(id, QNSys::GetCurrentThreadId());

    const int64_t before = QNSys::GetTimerCounter();
    // The body is not released yet, so the wait has to time out; a hundredth of the frequency is
    // the same 10 ms.
    EXPECT_FALSE(QNSys::WaitThread(thread, 10));
    EXPECT_GE(QNSys::GetTimerCounter() - before, QNSys::GetTimerFrequency() / 100);
    EXPECT_FALSE(QNSys::WaitThread(thread, 0));

    body.release = true;
    EXPECT_TRUE(QNSys::WaitThread(thread, -1));
    // The end stays known until CloseThread, so waiting can be repeated, unlike a plain
    // pthread_join.
    EXPECT_TRUE(QNSys::WaitThread(thread, 0));
    EXPECT_TRUE(QNSys::WaitThread(thread, -1));
    EXPECT_EQ(body.seenId, id);
    EXPECT_STREQ(body.name, "Worker");
    EXPECT_FALSE(QNSys::SetThreadPriority(thread, SThreadConfig{-1, 2}));  // it has ended
    QNSys::CloseThread(thread);
}

TEST(QNSysThreads, LongNamesAreCutToWhatLinuxKeeps)
{
    // The names have 16 and 17 characters, while Linux keeps 15 and a terminator:
    // "decompressThread" becomes "decompressThrea".
    for (const char* name : {"decompressThread", "HavokWorkerThread"})
    {
        SBody body;
        body.release = true;
        QNSys::Handle thread;
        ASSERT_TRUE(QNSys::CreateThread(&thread, nullptr, &BlockingBody, &body, name, SThreadConfig{-1, 3}));
        EXPECT_TRUE(QNSys::WaitThread(thread, -1));
        EXPECT_EQ(std::string(body.name), std::string(name, 15));
        QNSys::CloseThread(thread);
    }
}

TEST(QNSysThreads, NoThreadValueWaitsAtOnce)
{
    // An empty handle counts as a thread that has ended, so even the unlimited wait returns.
    EXPECT_TRUE(QNSys::WaitThread(QNSys::NO_THREAD, 0));
    EXPECT_TRUE(QNSys::WaitThread(QNSys::NO_THREAD, -1));
    EXPECT_FALSE(QNSys::TerminateThread(QNSys::NO_THREAD));
    EXPECT_FALSE(QNSys::WaitThread(QNSys::GetCurrentThread(), 0));
    QNSys::CloseThread(QNSys::NO_THREAD);
}

TEST(QNSysThreads, GivenUpThreadsStillReportTheirEnd)
{
    SBody body;
    QNSys::Handle thread;
    ASSERT_TRUE(QNSys::CreateThread(&thread, nullptr, &BlockingBody, &body, "Abandoned", SThreadConfig{}));
    EXPECT_TRUE(QNSys::TerminateThread(thread));
    // TerminateThread reported success but the body still runs, so it must be released before
    // SBody goes away.
    EXPECT_FALSE(QNSys::WaitThread(thread, 5));
    body.release = true;
    EXPECT_TRUE(QNSys::WaitThread(thread, -1));
    QNSys::CloseThread(thread);
}

TEST(QNSysThreads, PriorityIsBestEffort)
{
    // Lowering works without privileges; raising may be refused, never fatal.
    std::thread([] {
        // Done on a thread of its own, so the lowered priority ends with it and does not slow the
        // tests that follow.
        EXPECT_TRUE(QNSys::SetThreadPriority(QNSys::GetCurrentThread(), SThreadConfig{-1, 0}));
        QNSys::SetThreadPriority(QNSys::GetCurrentThread(), SThreadConfig{-1, 4});
    }).join();
}

TEST(QNSysSemaphores, TimedWaitsTimeOutAndSucceed)
{
    QNSys::Handle semaphore;
    ASSERT_TRUE(QNSys::SemaphoreCreate(&semaphore, 1, 0x7fffffff, "ignored"));
    EXPECT_TRUE(QNSys::SemaphoreWait(semaphore, 0));
    EXPECT_FALSE(QNSys::SemaphoreWait(semaphore, 0));

    const int64_t before = QNSys::GetTimerCounter();
    EXPECT_FALSE(QNSys::SemaphoreWait(semaphore, 20));
    EXPECT_GE(QNSys::GetTimerCounter() - before, QNSys::GetTimerFrequency() / 50);

    std::thread releaser([semaphore] {
        QNSys::Sleep(10);
        // Two counts serve both waits below: the first is taken within its 5000 ms limit, the
        // second by the unlimited wait.
        QNSys::SemaphoreRelease(semaphore, 2);
    });
    EXPECT_TRUE(QNSys::SemaphoreWait(semaphore, 5000));
    EXPECT_TRUE(QNSys::SemaphoreWait(semaphore, -1));
    // Joined before closing, as the releaser may still be inside SemaphoreRelease.
    releaser.join();
    EXPECT_TRUE(QNSys::SemaphoreClose(semaphore));

    EXPECT_FALSE(QNSys::SemaphoreWait(QNSys::NO_SEMAPHORE, 0));
    EXPECT_FALSE(QNSys::SemaphoreRelease(QNSys::NO_SEMAPHORE, 1));
    EXPECT_FALSE(QNSys::SemaphoreClose(QNSys::NO_SEMAPHORE));
}

namespace
{

// An empty handler is needed: SIG_IGN would drop the signal without interrupting anything, and the
// default action would end the process.
void IgnoreSignal(int)
{
}

}  // namespace

TEST(QNSysSemaphores, SignalsDoNotEndAWait)
{
    // A handler installed without SA_RESTART makes the kernel interrupt the wait.
    struct sigaction action = {};
    struct sigaction previous = {};
    action.sa_handler = &IgnoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    QNSys::Handle semaphore;
    ASSERT_TRUE(QNSys::SemaphoreCreate(&semaphore, 0, 0x7fffffff, nullptr));
    std::atomic<int> results{0};
    std::atomic<bool> timedOut{false};
    std::thread untimed([&] {
        if (QNSys::SemaphoreWait(semaphore, -1))
            ++results;
    });
    std::thread timed([&] {
        const int64_t before = QNSys::GetTimerCounter();
        timedOut = !QNSys::SemaphoreWait(semaphore, 60);
        // Interruptions do not stretch the deadline much, nor cut it short.
        const int64_t waited = QNSys::GetTimerCounter() - before;
        // An interrupted wait must go on for the time that remains, not return early.
        EXPECT_GE(waited, QNSys::GetTimerFrequency() * 60 / 1000);
    });
    // Twenty rounds of 5 ms take at least 100 ms, so signals arrive throughout the 60 ms wait.
    for (int i = 0; i < 20; ++i)
    {
        QNSys::Sleep(5);
        pthread_kill(untimed.native_handle(), SIGUSR1);
        pthread_kill(timed.native_handle(), SIGUSR1);
    }
    timed.join();
    EXPECT_TRUE(timedOut);
    // The untimed wait outlived every signal; only the release below may end it.
    EXPECT_EQ(results, 0);
    QNSys::SemaphoreRelease(semaphore, 1);
    untimed.join();
    EXPECT_EQ(results, 1);
    QNSys::SemaphoreClose(semaphore);
    sigaction(SIGUSR1, &previous, nullptr);
}
