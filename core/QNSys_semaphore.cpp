/*
 * Counting semaphores for the threads of this process, built on POSIX sem_t. A handle is the
 * address of a heap-allocated sem_t: SemaphoreCreate makes it, SemaphoreClose frees it, and
 * between them SemaphoreRelease and SemaphoreWait raise and lower its count. No thread may still
 * be using the handle when it is closed.
 */
#include "core/QNSys.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <new>

#include <semaphore.h>

namespace
{

sem_t* ToSemaphore(QNSys::Handle semaphore)
{
    return reinterpret_cast<sem_t*>(semaphore);
}

// The nanoseconds are carried so that they stay below one second, as the timed wait requires. From
// 10.6 s, 1700 ms gives 11 s and 1300000000 ns, carried to 12 s and 300000000 ns.
timespec DeadlineAfter(int32_t milliseconds)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    return deadline;
}

}  // namespace

namespace QNSys
{

bool SemaphoreCreate(Handle* semaphore, int32_t initialCount, int32_t maximumCount, const char* name)
{
    *semaphore = NO_SEMAPHORE;
    // Checked before the cast below, which would turn a negative count into a huge one.
    if (initialCount < 0)
        return false;
    sem_t* created = new (std::nothrow) sem_t;
    if (!created)
        return false;
    if (sem_init(created, 0, static_cast<unsigned>(initialCount)) != 0)
    {
        delete created;
        return false;
    }
    *semaphore = reinterpret_cast<Handle>(created);
    return true;
}

bool SemaphoreClose(Handle semaphore)
{
    if (semaphore == NO_SEMAPHORE)
        return false;
    sem_t* closing = ToSemaphore(semaphore);
    const bool destroyed = sem_destroy(closing) == 0;
    delete closing;
    return destroyed;
}

// Posts one at a time, so a failure partway leaves the earlier posts in effect. A count of 0
// succeeds and changes nothing.
bool SemaphoreRelease(Handle semaphore, int32_t count)
{
    if (semaphore == NO_SEMAPHORE || count < 0)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        if (sem_post(ToSemaphore(semaphore)) != 0)
            return false;
    }
    return true;
}

// A negative time waits without limit, 0 only tries, and a positive one waits up to a deadline.
// False means that no count was taken.
bool SemaphoreWait(Handle semaphore, int32_t milliseconds)
{
    if (semaphore == NO_SEMAPHORE)
        return false;
    sem_t* waited = ToSemaphore(semaphore);
    if (milliseconds < 0)
    {
        while (sem_wait(waited) != 0)
        {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    if (milliseconds == 0)
    {
        while (sem_trywait(waited) != 0)
        {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    // The deadline is fixed once, so interrupted waits do not stretch it.
    const timespec deadline = DeadlineAfter(milliseconds);
    // The clock must be the one DeadlineAfter reads. Being monotonic, it keeps changes of the
    // system date from shortening or stretching the wait.
    while (sem_clockwait(waited, CLOCK_MONOTONIC, &deadline) != 0)
    {
        if (errno != EINTR)
            return false;
    }
    return true;
}

}  // namespace QNSys
