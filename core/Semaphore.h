#pragma once

// CSemaphore: counting semaphore that keeps its count in an atomic integer
// and touches the OS semaphore only when a thread really has to block or be
// woken. A positive count is the units that can be taken at once; a negative
// one is minus the number of threads committed to block. The OS semaphore
// never holds more units than there are such threads.
//
// Release, Wait and TryWait may be called from any threads at once. An OS
// failure (the semaphore cannot be created, a wait fails) is a fatal error,
// never a wait that returns without a unit.

#include "core/QNSys.h"

#include <cstdint>

class CSemaphore
{
public:
    // name is accepted and not used (the OS object is unnamed).
    explicit CSemaphore(int32_t initialCount = 0, const char* name = nullptr);
    // No thread may be waiting.
    ~CSemaphore();
    CSemaphore(const CSemaphore&) = delete;
    CSemaphore& operator=(const CSemaphore&) = delete;

    // Makes count units available, waking at most that many blocked
    // waiters. Counts of 0 or less do nothing.
    void Release(int32_t count = 1);
    // Takes one unit, blocking without limit while none is available.
    void Wait();
    // Takes one unit, blocking at most milliseconds (0 or more) while none is
    // available; false when the time ran out without a unit.
    bool WaitFor(int32_t milliseconds);
    // Takes one unit only when one is available; never blocks.
    bool TryWait();

    int32_t GetCount() const { return QNSys::AtomicRead(&m_count); }

private:
    QNSys::Handle m_semaphore = QNSys::NO_SEMAPHORE;
    int32_t m_count = 0;
};
