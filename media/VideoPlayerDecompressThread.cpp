/*
 * Runs queued jobs one at a time, in order, on a thread of its own. Enqueue adds jobs and releases
 * the semaphore once for each, and Run takes one job per wake. Jobs that cannot run any more are
 * finished as failed, so whoever waits for them gets an answer.
 */
#include "media/VideoPlayerDecompressThread.h"

#include "app/ThreadConfigTable.h"

CVideoPlayerDecompressThread::CVideoPlayerDecompressThread() : m_semaphore(0, nullptr) {}

CVideoPlayerDecompressThread::~CVideoPlayerDecompressThread()
{
    Shutdown();
}

bool CVideoPlayerDecompressThread::Start()
{
    {
        CMutexLock guard(m_queueLock);
        // Set before the thread starts, so jobs can be queued right away; taken back if the start
        // fails.
        m_accepting = true;
    }
    if (CThread::Start("decompressThread", g_ThreadConfigs[ETC_VIDEO_DECOMPRESS]))
        return true;
    CMutexLock guard(m_queueLock);
    m_accepting = false;
    return false;
}

void CVideoPlayerDecompressThread::Shutdown()
{
    {
        CMutexLock guard(m_queueLock);
        m_accepting = false;
    }
    if (IsRunning())
    {
        RequestStop();
        // Wakes a thread waiting on an empty queue, so that it sees the stop request.
        m_semaphore.Release(1);
        Join();
    }
    // After the join nobody else takes jobs, so what is left is failed here.
    FailQueued();
}

void CVideoPlayerDecompressThread::Enqueue(IJob* job)
{
    Enqueue(std::span<IJob* const>(&job, 1));
}

void CVideoPlayerDecompressThread::Enqueue(std::span<IJob* const> jobs)
{
    if (jobs.empty())
        return;
    // Marked before queuing, since the thread may run a job as soon as the lock is released.
    for (IJob* job : jobs)
        job->SetQueued(EJG_VIDEO_DECODE);
    {
        CMutexLock guard(m_queueLock);
        if (m_accepting)
        {
            m_queue.insert(m_queue.end(), jobs.begin(), jobs.end());
            m_semaphore.Release(int32_t(jobs.size()));
            return;
        }
    }
    for (IJob* job : jobs)
        job->SetFinished(false);
}

uint64_t CVideoPlayerDecompressThread::GetJobsRun() const
{
    CMutexLock guard(m_queueLock);
    return m_jobsRun;
}

void CVideoPlayerDecompressThread::Run()
{
    while (!IsStopRequested())
    {
        m_semaphore.Wait();
        IJob* job = nullptr;
        {
            CMutexLock guard(m_queueLock);
            if (!m_queue.empty())
            {
                job = m_queue.front();
                m_queue.pop_front();
                ++m_jobsRun;
            }
        }
        // The wake came from Shutdown, not from a job.
        if (job == nullptr)
            continue;
        job->SetRunning();
        // Runs outside the lock, so Enqueue is not held up by a long job.
        job->SetFinished(job->Run());
    }
}

void CVideoPlayerDecompressThread::FailQueued()
{
    CMutexLock guard(m_queueLock);
    for (IJob* job : m_queue)
        job->SetFinished(false);
    m_queue.clear();
}
