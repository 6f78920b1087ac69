#pragma once

#include <atomic>
#include <cstdint>

#include "core/QNSys.h"

namespace Packages
{

// Wakes threads that wait for state other threads change: the changer
// updates its state, then calls Signal; a waiter gives WaitUntil a test of
// that state. A waiter spins briefly (the state usually changes within
// microseconds) and then sleeps in the kernel until the next signal, so
// waiting readers and jobs never steal the processor from the thread that
// produces what they wait for. Any threads at once.
class CEventCount
{
public:
    void Signal()
    {
        m_count.fetch_add(1);
        m_count.notify_all();
    }

    template <typename Condition>
    void WaitUntil(Condition condition) const
    {
        for (int round = 0; round < 64; ++round)
        {
            if (condition())
                return;
            for (int i = 0; i < 32; ++i)
                QNSys::CpuPause();
        }
        for (;;)
        {
            // Read before testing: a signal after the test changes the count
            // and ends the wait.
            const uint32_t seen = m_count.load();
            if (condition())
                return;
            m_count.wait(seen);
        }
    }

private:
    mutable std::atomic<uint32_t> m_count{0};
};

} // namespace Packages
