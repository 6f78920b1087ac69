#include "core/Semaphore.h"

#include "core/Memory.h"

CSemaphore::CSemaphore(int32_t initialCount, const char* name)
{
    QNSys::AtomicExchange(&m_count, initialCount);
    if (!QNSys::SemaphoreCreate(&m_semaphore, 0, 0x7fffffff, name))
        ReportFatalError("Cannot create a semaphore");
}

CSemaphore::~CSemaphore()
{
    QNSys::SemaphoreClose(m_semaphore);
}

void CSemaphore::Release(int32_t count)
{
    if (count <= 0)
        return;
    const int32_t previous = QNSys::AtomicAdd(&m_count, count);
    if (previous >= 0)
        return;
    const int32_t blocked = -previous;
    if (!QNSys::SemaphoreRelease(m_semaphore, blocked < count ? blocked : count))
        ReportFatalError("A semaphore release failed");
}

void CSemaphore::Wait()
{
    if (QNSys::AtomicAdd(&m_count, -1) > 0)
        return;
    if (!QNSys::SemaphoreWait(m_semaphore, -1))
        ReportFatalError("A semaphore wait failed");
}

bool CSemaphore::WaitFor(int32_t milliseconds)
{
    if (QNSys::AtomicAdd(&m_count, -1) > 0)
        return true;
    if (QNSys::SemaphoreWait(m_semaphore, milliseconds < 0 ? 0 : milliseconds))
        return true;
    // Timed out: withdraw this thread's claim to block, unless a release has
    // already counted it among the blocked and posted its unit (the count is
    // then no longer negative), which must be taken to keep the OS count in
    // step.
    int32_t count = GetCount();
    while (count < 0)
    {
        const int32_t seen = QNSys::AtomicCompareExchange(&m_count, count + 1, count);
        if (seen == count)
            return false;
        count = seen;
    }
    if (!QNSys::SemaphoreWait(m_semaphore, -1))
        ReportFatalError("A semaphore wait failed");
    return true;
}

bool CSemaphore::TryWait()
{
    int32_t count = GetCount();
    while (count > 0)
    {
        const int32_t seen = QNSys::AtomicCompareExchange(&m_count, count - 1, count);
        if (seen == count)
            return true;
        count = seen;
    }
    return false;
}
