/*
 * Threads with handles that can be waited on with a time limit, on top of pthreads. CreateThread
 * hands a heap record to ThreadMain and returns once the new thread has reported its kernel id.
 * ThreadMain runs the entry and then marks the record as ended, which is what WaitThread watches.
 * The record has two holders, the running thread and the handle, so CloseThread may come before or
 * after the thread's end, but the handle must not be used after it.
 */
#include "core/QNSys.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

constexpr size_t THREAD_STACK_SIZE = 0x80000;
// Linux keeps 15 bytes of a thread name and refuses longer ones.
constexpr size_t THREAD_NAME_LENGTH = 15;

// What a thread handle points at. Shared by the thread and the handle's
// owner: whichever lets go last frees it. Waits read the end from here, so
// they can time out and be repeated; the thread is joined at most once.
struct SThreadRecord
{
    // Guards threadId and the four flags; changed is notified when started or ended turns true.
    std::mutex mutex;
    std::condition_variable changed;
    pthread_t thread{};
    // The fields from here to priorityLevel are set before the thread is created and not changed
    // later, so ThreadMain reads them without the lock.
    QNSys::ThreadEntry entry = nullptr;
    void* argument = nullptr;
    char name[THREAD_NAME_LENGTH + 1] = {};
    int32_t priorityLevel = 2;
    uint32_t threadId = QNSys::NO_THREAD_ID;
    bool started = false;
    bool ended = false;
    // At most one of joined and detached becomes true, since pthreads allows only one of the two
    // for a thread.
    bool joined = false;
    bool detached = false;
    // One hold for the thread and one for the handle.
    std::atomic<int> holders{2};
};

SThreadRecord* ToRecord(QNSys::Handle thread)
{
    return reinterpret_cast<SThreadRecord*>(thread);
}

// fetch_sub gives the count before the subtraction, so 1 means this was the last hold. The record
// must not be touched after this call.
void LetGo(SThreadRecord* record)
{
    if (record->holders.fetch_sub(1) == 1)
        delete record;
}

// On Linux, setpriority with a thread's kernel id changes that thread alone. Raising the priority
// can need a privilege; without it this gives false.
bool ApplyNice(uint32_t threadId, int32_t level)
{
    const int nice = QNSys::NiceValueForPriority(QNSys::MapThreadPriority(level));
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

void* ThreadMain(void* argument)
{
    SThreadRecord* record = static_cast<SThreadRecord*>(argument);
    const uint32_t self = QNSys::GetCurrentThreadId();
    pthread_setname_np(pthread_self(), record->name);
    // The result is ignored: a thread whose priority cannot be set still runs.
    ApplyNice(self, record->priorityLevel);
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        record->threadId = self;
        record->started = true;
    }
    record->changed.notify_all();

    record->entry(record->argument);

    {
        std::lock_guard<std::mutex> guard(record->mutex);
        record->ended = true;
    }
    // The thread's own hold is still in place here, so the record outlives this call even if the
    // handle is closed meanwhile.
    record->changed.notify_all();
    LetGo(record);
    return nullptr;
}

// Gives the thread up unless it was joined; the caller holds the record's mutex.
void DetachLocked(SThreadRecord* record)
{
    if (!record->joined && !record->detached)
    {
        record->detached = true;
        pthread_detach(record->thread);
    }
}

}  // namespace

namespace QNSys
{

// Levels 0 to 4 map to -2 to 2, and level 2 or an unknown one to the normal 0.
int MapThreadPriority(int32_t level)
{
    switch (level)
    {
    case 0: return -2;
    case 1: return -1;
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

int NiceValueForPriority(int osPriority)
{
    if (osPriority < -2)
        osPriority = -2;
    if (osPriority > 2)
        osPriority = 2;
    // A lower nice value means more processor time, hence the minus sign: priority 2 gives -10 and
    // -2 gives 10.
    return -5 * osPriority;
}

bool CreateThread(Handle* handle, uint32_t* threadId, ThreadEntry entry, void* argument, const char* name,
                  const SThreadConfig& config)
{
    *handle = NO_THREAD;
    SThreadRecord* record = new (std::nothrow) SThreadRecord;
    if (!record)
        return false;
    record->entry = entry;
    record->argument = argument;
    record->priorityLevel = config.priorityLevel;
    // Copies at most 15 bytes; the last byte of the zeroed array stays 0 and ends a cut name.
    if (name)
        std::strncpy(record->name, name, THREAD_NAME_LENGTH);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        delete record;
        return false;
    }
    pthread_attr_setstacksize(&attributes, THREAD_STACK_SIZE);
    const int created = pthread_create(&record->thread, &attributes, &ThreadMain, record);
    pthread_attr_destroy(&attributes);
    if (created != 0)
    {
        // No thread took its hold, so the record is deleted directly instead of through LetGo.
        delete record;
        return false;
    }

    // The id is the kernel's, known only once the thread runs.
    uint32_t id;
    {
        std::unique_lock<std::mutex> guard(record->mutex);
        // The condition is tested before sleeping, so a thread that reported already is not
        // missed.
        record->changed.wait(guard, [record] { return record->started; });
        id = record->threadId;
    }
    *handle = reinterpret_cast<Handle>(record);
    if (threadId)
        *threadId = id;
    return true;
}

// True once the thread has ended, false when the time runs out, after which the wait may be
// repeated. No thread counts as ended.
bool WaitThread(Handle thread, int32_t milliseconds)
{
    if (thread == NO_THREAD)
        return true;
    if (thread == CURRENT_THREAD)
        return false;
    SThreadRecord* record = ToRecord(thread);
    std::unique_lock<std::mutex> guard(record->mutex);
    // A thread waiting for its own end would never wake.
    if (record->threadId == GetCurrentThreadId())
        return false;
    auto ended = [record] { return record->ended; };
    if (milliseconds < 0)
        record->changed.wait(guard, ended);
    else if (!record->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ended))
        return false;
    if (!record->joined && !record->detached)
    {
        // Set before the mutex is released, so that a second waiter does not join again. The join
        // itself runs unlocked and leaves the record free for other callers.
        record->joined = true;
        guard.unlock();
        pthread_join(record->thread, nullptr);
    }
    return true;
}

// The thread is not stopped: it is detached and runs on to its end. A later WaitThread still sees
// that end but skips the join.
bool TerminateThread(Handle thread)
{
    if (thread == NO_THREAD || thread == CURRENT_THREAD)
        return false;
    SThreadRecord* record = ToRecord(thread);
    std::lock_guard<std::mutex> guard(record->mutex);
    DetachLocked(record);
    return true;
}

void CloseThread(Handle thread)
{
    if (thread == NO_THREAD || thread == CURRENT_THREAD)
        return;
    SThreadRecord* record = ToRecord(thread);
    {
        std::lock_guard<std::mutex> guard(record->mutex);
        DetachLocked(record);
    }
    // Done after the guard's block, because this may delete the record together with its mutex.
    LetGo(record);
}

bool SetThreadPriority(Handle thread, const SThreadConfig& config)
{
    if (thread == NO_THREAD)
        return false;
    if (thread == CURRENT_THREAD)
        return ApplyNice(GetCurrentThreadId(), config.priorityLevel);
    SThreadRecord* record = ToRecord(thread);
    std::lock_guard<std::mutex> guard(record->mutex);
    // The kernel may give the id of an ended thread to a new one. Holding the mutex keeps this
    // thread from ending between the check and the call.
    if (record->ended)
        return false;
    return ApplyNice(record->threadId, config.priorityLevel);
}

Handle GetCurrentThread()
{
    // A marker with no record behind it; SetThreadPriority accepts it, while WaitThread and
    // TerminateThread return false for it.
    return CURRENT_THREAD;
}

uint32_t GetCurrentThreadId()
{
    // Kept per thread, so the system call is made once in each.
    thread_local uint32_t id = static_cast<uint32_t>(gettid());
    return id;
}

}  // namespace QNSys
