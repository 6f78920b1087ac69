#pragma once

// "decompressThread": runs the AVI read jobs of every playing movie, one at a
// time, in the order they were queued. Owned and started by the video
// player; the readers that queue jobs own them.
//
// Threads: Enqueue from any thread. After Shutdown (or before Start) a queued
// job is failed at once, so a reader waiting for its jobs never waits for
// ever.

#include "app/IJob.h"
#include "core/Mutex.h"
#include "core/Semaphore.h"
#include "core/Thread.h"

#include <deque>
#include <span>

class CVideoPlayerDecompressThread final : public CThread
{
public:
    CVideoPlayerDecompressThread();
    ~CVideoPlayerDecompressThread() override;

    // Starts the thread with its engine entry; false when the OS refuses.
    bool Start();
    // Stops the thread after the job it runs, joins it and fails every job
    // still queued.
    void Shutdown();
    // Queues the job (group "video decode", status queued); the job must live
    // until its status is done or failed.
    void Enqueue(IJob* job);
    // Queues the jobs in their order as Enqueue does one by one, under one
    // hold of the queue lock: a reader scheduling many chunks does not fight
    // the thread for the lock once per job.
    void Enqueue(std::span<IJob* const> jobs);

    // Jobs run since construction (reports).
    uint64_t GetJobsRun() const;

protected:
    void Run() override;

private:
    void FailQueued();

    mutable CMutex m_queueLock;
    CSemaphore m_semaphore;
    std::deque<IJob*> m_queue;
    bool m_accepting = false;
    uint64_t m_jobsRun = 0;
};
