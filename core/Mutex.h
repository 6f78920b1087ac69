#pragma once

// The engine's lock: a recursive mutex that spins briefly in user mode and
// then sleeps on an OS semaphore. Objects hold a CMutex (a handle to a heap
// record) or embed a CRecursiveLock; code takes either for a scope with
// CMutexLock.
//
// The lock count is the only field written by more than one thread, always
// atomically: -1 free, 0 held once with nobody waiting, +1 for every further
// hold (a recursive one by the owner or a waiter's claim). An unlock that
// sees waiters hands the lock straight to one of them through the semaphore;
// the lock never becomes free while threads wait, so a waiter is not
// overtaken once it sleeps.
//
// There is no try-lock and no timed lock. Unlocking a lock the caller does
// not hold is not detected and must not be done.

#include "core/QNSys.h"

#include <cstdint>

// The lock record. Constructing it creates its semaphore; a semaphore that
// cannot be created, or a wait that fails, is a fatal error (never a lock that
// silently does not lock).
class CRecursiveLock
{
public:
    CRecursiveLock();
    ~CRecursiveLock();
    CRecursiveLock(const CRecursiveLock&) = delete;
    CRecursiveLock& operator=(const CRecursiveLock&) = delete;

    void Lock();
    // Only by the owner, once per Lock.
    void Unlock();

    // For diagnostics and tests: the lock count (-1 free), the owner's thread
    // id (QNSys::NO_THREAD_ID when free) and the owner's recursion depth
    // (meaningful to the owner only).
    int32_t GetLockCount() const { return QNSys::AtomicRead(&m_lockCount); }
    uint32_t GetOwnerThreadId() const { return __atomic_load_n(&m_ownerThreadId, __ATOMIC_RELAXED); }
    int32_t GetRecursionDepth() const { return m_recursion; }

private:
    void TakeOwnership(uint32_t threadId);

    int32_t m_lockCount = -1;
    int32_t m_recursion = 0;
    QNSys::Handle m_semaphore = QNSys::NO_SEMAPHORE;
    uint32_t m_ownerThreadId = QNSys::NO_THREAD_ID;
};

// Handle to a heap-allocated lock record. Not copyable. A record that cannot
// be allocated is a fatal error, so a constructed CMutex always locks.
class CMutex
{
public:
    CMutex();
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    void Lock();
    void Unlock();

    CRecursiveLock* GetRecord() const { return m_record; }

private:
    CRecursiveLock* m_record = nullptr;
};

// Scoped lock of a CMutex or an embedded record. Unlock releases early; the
// end of the scope then does not unlock a second time.
class CMutexLock
{
public:
    explicit CMutexLock(CMutex& mutex);
    explicit CMutexLock(CRecursiveLock& record);
    ~CMutexLock();
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;

    void Unlock();

private:
    CRecursiveLock* m_record;
};

// The process-wide handle lock: guards every reference-count change of safe
// Ptr handles (with the release hooks and destructors that run at zero) and
// every construction and destruction of an interned string body. Built on
// first use, so it works from any static initialiser, and never destroyed, so
// handles released late in the exit sequence still find it.
CMutex& GetHandleLock();
