/*
 * Runs a subclass's Run on an OS thread and tracks it with two flags accessed atomically. Start
 * hands the object's address to ThreadEntry, which calls the process-wide start hook and then Run
 * on that object.
 */
#include "core/Thread.h"

#include <atomic>

namespace
{
std::atomic<CThread::StartHook> s_startHook{nullptr};
}

CThread::CThread()
{
    QNSys::AtomicExchange(&m_running, 0);
    QNSys::AtomicExchange(&m_stop, 0);
}

CThread::~CThread()
{
    if (m_handle == QNSys::NO_THREAD)
        return;
    // A thread waiting for its own end would never return, so on the thread itself only the handle
    // is closed.
    if (QNSys::GetCurrentThreadId() != m_threadId)
    {
        RequestStop();
        QNSys::WaitThread(m_handle, -1);
    }
    QNSys::CloseThread(m_handle);
}

bool CThread::Start(const char* name, const SThreadConfig& config)
{
    CMutexLock lock(m_lock);
    if (m_handle != QNSys::NO_THREAD)
        return false;
    // Both flags are set before creation because the new thread may run at once; clearing m_stop
    // later could erase a request already made.
    QNSys::AtomicExchange(&m_running, 1);
    QNSys::AtomicExchange(&m_stop, 0);
    return QNSys::CreateThread(&m_handle, &m_threadId, &CThread::ThreadEntry, this, name, config);
}

bool CThread::Join()
{
    if (!QNSys::WaitThread(m_handle, -1))
        return false;
    QNSys::AtomicExchange(&m_running, 0);
    return true;
}

void CThread::Terminate()
{
    CMutexLock lock(m_lock);
    RequestStop();
    QNSys::TerminateThread(m_handle);
    QNSys::AtomicExchange(&m_running, 0);
}

void CThread::RequestStop()
{
    QNSys::AtomicExchange(&m_stop, 1);
}

CThread::StartHook CThread::SetStartHook(StartHook hook)
{
    return s_startHook.exchange(hook);
}

uint32_t CThread::ThreadEntry(void* argument)
{
    if (StartHook hook = s_startHook.load())
        hook();
    static_cast<CThread*>(argument)->Run();
    return 0;
}
