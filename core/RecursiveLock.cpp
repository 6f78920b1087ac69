#include "core/Mutex.h"

#include "core/Memory.h"

namespace
{

constexpr int SPIN_ROUNDS = 256;

}  // namespace

CRecursiveLock::CRecursiveLock()
{
    if (!QNSys::SemaphoreCreate(&m_semaphore, 0, 0x7fffffff, nullptr))
        ReportFatalError("Cannot create the semaphore of a lock");
}

CRecursiveLock::~CRecursiveLock()
{
    QNSys::SemaphoreClose(m_semaphore);
    m_semaphore = QNSys::NO_SEMAPHORE;
}

void CRecursiveLock::TakeOwnership(uint32_t threadId)
{
    __atomic_store_n(&m_ownerThreadId, threadId, __ATOMIC_RELAXED);
    m_recursion = 1;
}

void CRecursiveLock::Lock()
{
    const uint32_t self = QNSys::GetCurrentThreadId();

    // Only this thread can have stored its own id, so a stale read never
    // matches. Asked first: a nested hold then costs one atomic step, not a
    // failed exchange as well.
    if (GetOwnerThreadId() == self)
    {
        QNSys::AtomicIncrement(&m_lockCount);
        ++m_recursion;
        return;
    }
    if (QNSys::AtomicCompareExchange(&m_lockCount, 0, -1) == -1)
    {
        TakeOwnership(self);
        return;
    }

    for (int round = 0; round < SPIN_ROUNDS; ++round)
    {
        const int32_t count = QNSys::AtomicRead(&m_lockCount);
        // Somebody already waits: spinning could only overtake them.
        if (count > 0)
            break;
        if (count == -1 && QNSys::AtomicCompareExchange(&m_lockCount, 0, -1) == -1)
        {
            TakeOwnership(self);
            return;
        }
        QNSys::CpuPause();
    }

    if (QNSys::AtomicIncrement(&m_lockCount) == -1)
    {
        TakeOwnership(self);
        return;
    }
    // The claim is counted: the owner's final unlock releases the semaphore
    // for us, and we own the lock when the wait returns.
    if (!QNSys::SemaphoreWait(m_semaphore, -1))
        ReportFatalError("A lock's semaphore wait failed");
    TakeOwnership(self);
}

void CRecursiveLock::Unlock()
{
    if (--m_recursion > 0)
    {
        QNSys::AtomicDecrement(&m_lockCount);
        return;
    }
    __atomic_store_n(&m_ownerThreadId, QNSys::NO_THREAD_ID, __ATOMIC_RELAXED);
    if (QNSys::AtomicDecrement(&m_lockCount) > 0)
    {
        if (!QNSys::SemaphoreRelease(m_semaphore, 1))
            ReportFatalError("A lock's semaphore release failed");
    }
}
