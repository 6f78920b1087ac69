#pragma once

// CThread: base of the engine's long-lived threads. A subclass supplies the
// body as Run; the base holds the OS thread, a running flag and a stop
// request, and offers start, join and stop.
//
// Owner's protocol for bodies that loop: RequestStop(), wake the body if it
// may sleep (release the CSemaphore it waits on), Join(), then delete the
// object. A looping body checks IsStopRequested() on every pass and blocks
// only where the owner can wake it.
//
// Linux has no safe way to end a thread from outside, so Terminate asks the
// body to stop and gives the thread up instead of killing it; the body runs
// on until it sees the request. An owner deletes a CThread only after Join
// returned true (also after Terminate): the body runs on the object.

#include "core/Mutex.h"
#include "core/QNSys.h"
#include "core/SThreadConfig.h"

#include <cstdint>

class CThread
{
public:
    CThread();
    // Releases the OS thread. The body must have ended (see Join); as a last
    // guard for the base's own fields, a body that still runs is asked to
    // stop and waited for, unless this runs on the thread itself.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the thread (512 KiB stack, name cut to 15 bytes, priority from
    // config). name needs to live only for the call. Called once per object;
    // false when the OS refuses (then Join returns true at once) or when the
    // thread was already started.
    bool Start(const char* name, const SThreadConfig& config);
    // Waits without limit for the body to return, then clears the running
    // flag. True at once for a thread that never started. False (running
    // left set) when called from the thread itself.
    bool Join();
    // Asks the body to stop and gives the thread up: it runs on until its
    // body returns. Clears the running flag. Join still waits for the body's
    // end, and must before the object is deleted.
    void Terminate();
    // Sets the stop request the body reads.
    void RequestStop();

    bool IsStopRequested() const { return QNSys::AtomicRead(&m_stop) != 0; }
    // Set from Start until Join or Terminate, also after the body returned.
    bool IsRunning() const { return QNSys::AtomicRead(&m_running) != 0; }
    // Kernel id of the thread; QNSys::NO_THREAD_ID before Start.
    uint32_t GetThreadId() const { return m_threadId; }

    // Runs on every new thread before its body (the crash layer gives each
    // thread its own signal stack there). Set by the program's start-up
    // before threads start; null runs nothing. Returns the replaced hook.
    using StartHook = void (*)();
    static StartHook SetStartHook(StartHook hook);

protected:
    // The thread body.
    virtual void Run() = 0;

private:
    static uint32_t ThreadEntry(void* argument);

    int32_t m_running = 0;
    int32_t m_stop = 0;
    QNSys::Handle m_handle = QNSys::NO_THREAD;
    uint32_t m_threadId = QNSys::NO_THREAD_ID;
    // Serialises Start and Terminate.
    CMutex m_lock;
};
