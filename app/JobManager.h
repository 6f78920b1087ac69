#pragma once
// Job manager: spreads short pieces of work over a pool of worker threads.
//
// Rules:
// - Five priority queues, 0..4. The highest non-empty queue is served first;
//   within one queue jobs come out first in, first out. Queues are rings that
//   grow (2, 6, 14, 30, ...) and never shrink or drop a job.
// - A job belongs to one of 21 groups (see EJobGroup) or to none (EJG_NONE).
//   A group's counter rises on submission and falls when a job finishes; a
//   running job that submits more jobs into its own group is counted before it
//   counts itself down, so one wait for the group covers them.
// - Every queued job adds one unit to "JobWaiting"; a thread takes a unit
//   before it looks for a job. Workers ("JobThread_%u") block on it.
// - Threads that wait for a group or a job help meanwhile, with jobs of
//   priority 3 and 4 only, so per-frame work never waits on a slower job.
// - Each queue has its own lock and nothing holds two at once. A batch holds
//   its queue's lock from BeginBatch to EndBatch: it must not wait in between.
// - Jobs submitted while no worker runs (before StartThreads, after
//   StopThreads) run only when a waiting thread helps with them, or never.
//
// Threads: every operation may be called from any thread, except StartThreads,
// StopThreads and the worker-count operations, which belong to the owner (the
// program's start-up and shutdown), and WaitGroupPumpingMessages, which
// belongs to the thread that owns the window.

#include "app/IJob.h"
#include "core/Mutex.h"
#include "core/Semaphore.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CJobThread;
class IJobManagerHooks;

constexpr uint32_t JOB_PRIORITY_COUNT = 5;
// The two highest priorities: per-frame work that waiting threads help with.
constexpr uint8_t JOB_PRIORITY_HELPED = 3;

// A batch in progress; the caller keeps it between BeginBatch, AddToBatch and
// EndBatch.
struct SJobBatch
{
    uint8_t priority;
    uint8_t group;
    int32_t jobCount;
    int32_t jobsToAdd;
};

class CJobManager
{
public:
    // hooks: services of later subsystems, not owned, may be null (no-ops);
    // must outlive the manager.
    explicit CJobManager(IJobManagerHooks* hooks = nullptr);
    // Stops the workers if they still run. Jobs still queued are not run.
    ~CJobManager();

    CJobManager(const CJobManager&) = delete;
    CJobManager& operator=(const CJobManager&) = delete;

    // Replaces the hooks (null: the no-op defaults). Only while no worker runs.
    void SetHooks(IJobManagerHooks* hooks);

    // Starts one worker per logical processor but one, at least one. A worker
    // that cannot be created is reported through the hooks and left out.
    void StartThreads();
    // Starts count workers (at least one). StartThreads uses this; tests pick
    // the count.
    void StartWorkers(uint32_t count);
    // Asks every worker to stop, wakes it, waits for it to end and deletes it.
    // Jobs still queued stay queued with status EJS_QUEUED.
    void StopThreads();
    // Worker count for a machine with that many logical processors.
    static uint32_t WorkerCountFor(uint32_t logicalProcessors);
    uint32_t GetWorkerCount() const { return static_cast<uint32_t>(m_workers.size()); }

    // Queues job with priority 0..4 in group 0..20 or EJG_NONE. The caller
    // keeps the job alive until it has finished. Priorities above 4 are served
    // as 4 and groups above EJG_NONE count in no group (both are caller bugs).
    void Submit(IJob* job, uint8_t priority, uint8_t group);

    // A batch of jobCount jobs: BeginBatch locks the priority's queue and
    // counts the group up by jobCount; the caller then adds exactly jobCount
    // jobs with AddToBatch and calls EndBatch, which unlocks the queue and
    // wakes the workers. Nothing may wait for jobs between BeginBatch and
    // EndBatch. A batch of 0 jobs locks nothing.
    SJobBatch BeginBatch(int32_t jobCount, uint8_t priority, uint8_t group);
    void AddToBatch(SJobBatch& batch, IJob* job);
    void EndBatch(SJobBatch& batch);
    // Ends a batch its caller waits for at once: the calling thread runs one
    // of the queued jobs itself and wakes workers only for the others, then
    // waits for the batch's group as WaitGroup does. A batch of one job so
    // costs no thread switch.
    void RunBatchAndWait(SJobBatch& batch);

    // Return once group has no unfinished job (at once when it has none).
    // No wait spins: a waiting thread that finds nothing to help with
    // sleeps, since a spinning waiter takes a core from the very workers it
    // waits for.
    // WaitGroup helps with priority 3 and 4 jobs, then blocks on the group.
    void WaitGroup(uint8_t group);
    // The per-frame wait: helps and blocks as WaitGroup does.
    void WaitGroupSpinning(uint8_t group);
    // Helps and pumps window messages after every pass, blocking on the group
    // for at most a few milliseconds between passes (window thread).
    void WaitGroupPumpingMessages(uint8_t group);
    // Blocks on the group without helping.
    void WaitGroupBlocking(uint8_t group);
    // Returns once job is neither queued nor running; helps, then sleeps
    // until some job finishes. Null, or a job that is new, done or failed,
    // returns at once.
    void WaitJob(IJob* job);

    // Blocks until a job is queued, then runs the next job of any priority.
    void RunOneJob();
    // Runs one job of at least minPriority if one can be taken at once;
    // returns whether a job was run.
    bool TryRunOneJob(uint8_t minPriority);

    // Worker enabling: a disabled worker takes no job and sleeps in steps of
    // 500 ms; LimitWorkersToThree disables all workers after the first three.
    void EnableAllWorkers();
    void LimitWorkersToThree();

    // Unfinished submitted jobs of a group (0 for EJG_NONE and invalid
    // groups); changes under the caller's feet while jobs run.
    int32_t GetPendingCount(uint8_t group) const;

private:
    friend class CJobThread;

    // A growable ring of jobs, first in, first out.
    struct SQueue
    {
        IJob** items = nullptr;
        uint32_t capacity = 0;
        uint32_t count = 0;
        uint32_t readIndex = 0;
        uint32_t writeIndex = 0;
        CMutex lock;
    };

    struct SGroup
    {
        CSemaphore finished{0, nullptr};
        std::atomic<int32_t> counter{0};
    };

    static void Push(SQueue& queue, IJob* job);
    // Takes the oldest job of the highest non-empty queue from 4 down to
    // minPriority and marks it running; null when all are empty.
    IJob* Pop(uint8_t minPriority);
    void RunJob(IJob* job);
    // One helping pass of a wait: true when a job was run.
    bool HelpOnce();
    // Body of a worker thread.
    void WorkerLoop(CJobThread& worker);
    IJobManagerHooks& Hooks() const;

    SQueue m_queues[JOB_PRIORITY_COUNT];
    std::vector<CJobThread*> m_workers;
    CSemaphore m_jobWaiting{0, "JobWaiting"};
    SGroup m_groups[JOB_GROUP_COUNT];
    IJobManagerHooks* m_hooks;
    // WaitJob's sleep: threads in WaitJob are counted, and a finished job
    // wakes them only when one is there, so jobs pay nothing otherwise.
    std::atomic<int32_t> m_jobWaiters{0};
    std::mutex m_jobFinishedLock;
    std::condition_variable m_jobFinished;
};
