#include "app/JobManager.h"

#include "app/JobManagerHooks.h"
#include "app/JobThread.h"
#include "app/ThreadConfigTable.h"
#include "core/Memory.h"
#include "core/QNSys.h"

#include <cassert>
#include <chrono>
#include <cstdio>

namespace
{

IJobManagerHooks g_noHooks;

// Longest sleep of a message-pumping wait between two pumps: window messages
// wait no longer than this while the window thread waits for jobs.
constexpr int32_t PUMP_INTERVAL_MS = 4;

uint8_t ClampPriority(uint8_t priority)
{
    assert(priority < JOB_PRIORITY_COUNT);
    return priority < JOB_PRIORITY_COUNT ? priority : JOB_PRIORITY_COUNT - 1;
}

uint8_t ClampGroup(uint8_t group)
{
    assert(group <= EJG_NONE);
    return group <= EJG_NONE ? group : static_cast<uint8_t>(EJG_NONE);
}

} // namespace

CJobManager::CJobManager(IJobManagerHooks* hooks)
    : m_hooks(hooks)
{
}

CJobManager::~CJobManager()
{
    StopThreads();
    for (SQueue& queue : m_queues)
        MemFree(queue.items);
}

void CJobManager::SetHooks(IJobManagerHooks* hooks)
{
    m_hooks = hooks;
}

IJobManagerHooks& CJobManager::Hooks() const
{
    return m_hooks ? *m_hooks : g_noHooks;
}

uint32_t CJobManager::WorkerCountFor(uint32_t logicalProcessors)
{
    return logicalProcessors > 1 ? logicalProcessors - 1 : 1;
}

void CJobManager::StartThreads()
{
    StartWorkers(WorkerCountFor(QNSys::GetLogicalProcessorCount()));
}

void CJobManager::StartWorkers(uint32_t count)
{
    if (!m_workers.empty())
        return;
    if (count == 0)
        count = 1;
    m_workers.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        char name[128];
        std::snprintf(name, sizeof(name), "JobThread_%u", i);
        CJobThread* worker = new CJobThread(*this);
        if (!worker->Start(name, g_ThreadConfigs[ETC_JOB_WORKER]))
        {
            Hooks().OnThreadStartFailed(name);
            delete worker;
            continue;
        }
        m_workers.push_back(worker);
    }
}

void CJobManager::StopThreads()
{
    if (m_workers.empty())
        return;
    for (CJobThread* worker : m_workers)
        worker->RequestStop();
    m_jobWaiting.Release(static_cast<int32_t>(m_workers.size()));
    for (CJobThread* worker : m_workers)
    {
        worker->Join();
        delete worker;
    }
    m_workers.clear();
}

void CJobManager::EnableAllWorkers()
{
    for (CJobThread* worker : m_workers)
        worker->SetEnabled(true);
}

void CJobManager::LimitWorkersToThree()
{
    for (size_t i = 3; i < m_workers.size(); ++i)
        m_workers[i]->SetEnabled(false);
}

void CJobManager::Push(SQueue& queue, IJob* job)
{
    if (queue.count == queue.capacity)
    {
        // Unwrap the ring in queue order into the new block, so the oldest job
        // stays first.
        const uint32_t capacity = queue.capacity * 2 + 2;
        IJob** items = static_cast<IJob**>(MemAllocTagged(capacity * sizeof(IJob*), MEMTAG_DYNARRAY));
        for (uint32_t i = 0; i < queue.count; ++i)
            items[i] = queue.items[(queue.readIndex + i) % queue.capacity];
        MemFree(queue.items);
        queue.items = items;
        queue.capacity = capacity;
        queue.readIndex = 0;
        queue.writeIndex = queue.count;
    }
    queue.items[queue.writeIndex] = job;
    ++queue.count;
    queue.writeIndex = (queue.writeIndex + 1) % queue.capacity;
}

IJob* CJobManager::Pop(uint8_t minPriority)
{
    for (int priority = JOB_PRIORITY_COUNT - 1; priority >= minPriority; --priority)
    {
        SQueue& queue = m_queues[priority];
        CMutexLock lock(queue.lock);
        if (queue.count == 0)
            continue;
        IJob* job = queue.items[queue.readIndex];
        --queue.count;
        queue.readIndex = (queue.readIndex + 1) % queue.capacity;
        job->SetRunning();
        return job;
    }
    return nullptr;
}

void CJobManager::RunJob(IJob* job)
{
    // The submitter may delete the job as soon as its status is final, so the
    // group is read first and the job is not touched afterwards.
    const uint8_t group = job->GetGroup();
    job->SetFinished(job->Run());
    if (m_jobWaiters.load() > 0)
    {
        // Taking the lock orders this wake-up after a waiter's status check.
        { std::lock_guard<std::mutex> lock(m_jobFinishedLock); }
        m_jobFinished.notify_all();
    }
    if (group >= EJG_NONE)
        return;
    if (m_groups[group].counter.fetch_sub(1) <= 1)
        m_groups[group].finished.Release(1);
}

void CJobManager::Submit(IJob* job, uint8_t priority, uint8_t group)
{
    priority = ClampPriority(priority);
    group = ClampGroup(group);
    if (group != EJG_NONE)
        m_groups[group].counter.fetch_add(1);
    {
        SQueue& queue = m_queues[priority];
        CMutexLock lock(queue.lock);
        job->SetQueued(group);
        Push(queue, job);
    }
    m_jobWaiting.Release(1);
}

SJobBatch CJobManager::BeginBatch(int32_t jobCount, uint8_t priority, uint8_t group)
{
    priority = ClampPriority(priority);
    group = ClampGroup(group);
    if (jobCount > 0)
    {
        if (group != EJG_NONE)
            m_groups[group].counter.fetch_add(jobCount);
        m_queues[priority].lock.Lock();
    }
    return SJobBatch{priority, group, jobCount, jobCount};
}

void CJobManager::AddToBatch(SJobBatch& batch, IJob* job)
{
    assert(batch.jobsToAdd > 0);
    --batch.jobsToAdd;
    job->SetQueued(batch.group);
    Push(m_queues[batch.priority], job);
}

void CJobManager::EndBatch(SJobBatch& batch)
{
    assert(batch.jobsToAdd == 0);
    if (batch.jobCount <= 0)
        return;
    m_queues[batch.priority].lock.Unlock();
    m_jobWaiting.Release(batch.jobCount);
}

void CJobManager::RunBatchAndWait(SJobBatch& batch)
{
    assert(batch.jobsToAdd == 0);
    if (batch.jobCount > 0)
    {
        m_queues[batch.priority].lock.Unlock();
        // One unit fewer than jobs: the job this thread takes has none.
        m_jobWaiting.Release(batch.jobCount - 1);
        if (IJob* job = Pop(batch.priority))
            RunJob(job);
        else
            // Workers took every job of this priority and above on the units
            // of others: the unit of the job left without one is given back.
            m_jobWaiting.Release(1);
    }
    WaitGroup(batch.group);
}

bool CJobManager::HelpOnce()
{
    if (!m_jobWaiting.TryWait())
        return false;
    if (IJob* job = Pop(JOB_PRIORITY_HELPED))
    {
        RunJob(job);
        return true;
    }
    // The unit stood for a lower-priority job a worker must take: give it back.
    m_jobWaiting.Release(1);
    return false;
}

void CJobManager::WaitGroup(uint8_t group)
{
    if (group >= EJG_NONE)
        return;
    SGroup& g = m_groups[group];
    while (g.counter.load() > 0)
    {
        if (HelpOnce())
            continue;
        // Every drop to 0 leaves a unit here, so a unit left over from an
        // earlier round only makes this loop test the counter once more.
        g.finished.Wait();
    }
}

void CJobManager::WaitGroupSpinning(uint8_t group)
{
    WaitGroup(group);
}

void CJobManager::WaitGroupPumpingMessages(uint8_t group)
{
    if (group >= EJG_NONE)
        return;
    SGroup& g = m_groups[group];
    while (g.counter.load() > 0)
    {
        if (!HelpOnce())
            g.finished.WaitFor(PUMP_INTERVAL_MS);
        Hooks().PumpMessages();
    }
}

void CJobManager::WaitGroupBlocking(uint8_t group)
{
    if (group >= EJG_NONE)
        return;
    SGroup& g = m_groups[group];
    while (g.counter.load() > 0)
        g.finished.Wait();
}

void CJobManager::WaitJob(IJob* job)
{
    if (!job)
        return;
    const auto waiting = [job] {
        const EJobStatus status = job->GetStatus();
        return status == EJS_QUEUED || status == EJS_RUNNING;
    };
    while (waiting())
    {
        if (HelpOnce())
            continue;
        std::unique_lock<std::mutex> lock(m_jobFinishedLock);
        m_jobWaiters.fetch_add(1);
        // A finished job wakes this sleep; the time limit lets the thread
        // help with per-frame jobs queued while it sleeps.
        m_jobFinished.wait_for(lock, std::chrono::milliseconds(PUMP_INTERVAL_MS), [&] { return !waiting(); });
        m_jobWaiters.fetch_sub(1);
    }
}

void CJobManager::RunOneJob()
{
    m_jobWaiting.Wait();
    if (IJob* job = Pop(0))
        RunJob(job);
}

bool CJobManager::TryRunOneJob(uint8_t minPriority)
{
    if (!m_jobWaiting.TryWait())
        return false;
    if (IJob* job = Pop(ClampPriority(minPriority)))
    {
        RunJob(job);
        return true;
    }
    m_jobWaiting.Release(1);
    return false;
}

int32_t CJobManager::GetPendingCount(uint8_t group) const
{
    return group < EJG_NONE ? m_groups[group].counter.load() : 0;
}

void CJobManager::WorkerLoop(CJobThread& worker)
{
    IJobManagerHooks& hooks = Hooks();
    hooks.OnWorkerThreadStart("job thread");
    while (!worker.IsStopRequested())
    {
        if (!worker.IsEnabled())
        {
            QNSys::Sleep(500);
            continue;
        }
        m_jobWaiting.Wait();
        // The unit may be the stop request's wake-up: leave queued jobs alone.
        if (worker.IsStopRequested())
            break;
        // Another thread may have taken the job this unit stood for.
        if (IJob* job = Pop(0))
            RunJob(job);
    }
    hooks.OnWorkerThreadEnd();
}
