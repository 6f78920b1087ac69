#include "core/Mutex.h"

#include <new>

CMutex::CMutex()
    : m_record(new CRecursiveLock)
{
}

CMutex::~CMutex()
{
    delete m_record;
    m_record = nullptr;
}

void CMutex::Lock()
{
    if (m_record)
        m_record->Lock();
}

void CMutex::Unlock()
{
    if (m_record)
        m_record->Unlock();
}

CMutexLock::CMutexLock(CMutex& mutex)
    : m_record(mutex.GetRecord())
{
    if (m_record)
        m_record->Lock();
}

CMutexLock::CMutexLock(CRecursiveLock& record)
    : m_record(&record)
{
    m_record->Lock();
}

CMutexLock::~CMutexLock()
{
    Unlock();
}

void CMutexLock::Unlock()
{
    if (m_record)
        m_record->Unlock();
    m_record = nullptr;
}

CMutex& GetHandleLock()
{
    // Placement into static storage: the lock outlives every global that may
    // still release handles during exit, whatever their order.
    alignas(CMutex) static unsigned char storage[sizeof(CMutex)];
    static CMutex* lock = new (storage) CMutex;
    return *lock;
}
