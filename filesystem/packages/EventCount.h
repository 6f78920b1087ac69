#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Packages
{

// Wakes threads that wait for state other threads change: the changer
// updates its state, then calls Signal; a waiter gives WaitUntil a test of
// that state and sleeps in the kernel until a signal makes the test true, so
// waiting readers and jobs never take processor time from the threads that
// produce what they wait for. Signal costs an atomic increment and a load
// while nobody sleeps. Any threads at once.
//
// The waiter neither spins nor yields before it sleeps: what it waits for
// (an inflate step, the end of an entry) takes a quarter of a millisecond or
// more. A spin of 57 us before each sleep held up the very thread it waited
// for on one processor (a read in 64 KiB pieces took 15% longer). The
// std::atomic::wait used before yields a few times before it blocks, and a
// thread that keeps yielding stays queued on the processor it last ran on: a
// reader waiting step after step shared the inflating job's processor while
// the other one stood idle. A thread that blocks is placed on an idle
// processor when it wakes.
class CEventCount
{
public:
    void Signal()
    {
        m_count.fetch_add(1);
        // A sleeper counts itself before it reads the count it sleeps on, so
        // either it sees this increment or this sees it (both sequentially
        // consistent).
        if (m_sleepers.load() == 0)
            return;
        // Taking the lock orders the wake-up after a sleeper's last check of
        // the count.
        { std::lock_guard<std::mutex> lock(m_lock); }
        m_woken.notify_all();
    }

    template <typename Condition>
    void WaitUntil(Condition condition) const
    {
        if (condition())
            return;
        m_sleepers.fetch_add(1);
        for (;;)
        {
            // Read before testing: a signal after the test changes the count
            // and ends the sleep.
            const uint32_t seen = m_count.load();
            if (condition())
                break;
            std::unique_lock<std::mutex> lock(m_lock);
            m_woken.wait(lock, [&] { return m_count.load() != seen; });
        }
        m_sleepers.fetch_sub(1);
    }

private:
    mutable std::atomic<uint32_t> m_count{0};
    mutable std::atomic<int32_t> m_sleepers{0};
    mutable std::mutex m_lock;
    mutable std::condition_variable m_woken;
};

} // namespace Packages
