/*
 * Runs archive decompression on the job manager's workers. Submit wraps an UncompressJob in an
 * adapter that is both the queued IJob and the handle its caller waits on. The remaining methods
 * supply the reader's thread settings and pass on its reports.
 */
#include "app/JobPackageServices.h"

#include <cstdio>

#include "app/IJob.h"
#include "app/JobManager.h"
#include "app/JobManagerHooks.h"
#include "app/ThreadConfigTable.h"
#include "core/MessageSink.h"
#include "filesystem/packages/UncompressJob.h"

namespace
{

// Carries a decompression job through the job manager; it lives until the
// job has finished and Wait has seen it.
class CUncompressJobRun : public IJob, public Packages::IRunningJob
{
public:
    CUncompressJobRun(CJobManager& manager, Packages::UncompressJob& job) : m_manager(manager), m_job(job) {}
    // The manager uses this pointer until the job ends, so dropping the handle blocks. The wait
    // belongs here, while Run can still be called; in the IJob destructor it would come too late.
    ~CUncompressJobRun() override { m_manager.WaitJob(this); }

    bool Run() override { return m_job.Run(); }
    const char* GetName() const override { return m_job.GetName(); }
    uint32_t GetColor() const override { return m_job.GetColor(); }
    void Wait() override { m_manager.WaitJob(this); }

private:
    CJobManager& m_manager;
    Packages::UncompressJob& m_job;
};

} // namespace

CJobPackageServices::CJobPackageServices(CJobManager& manager, IJobManagerHooks* hooks)
    : m_manager(manager), m_hooks(hooks)
{
}

std::unique_ptr<Packages::IRunningJob> CJobPackageServices::Submit(Packages::UncompressJob& job)
{
    auto run = std::make_unique<CUncompressJobRun>(m_manager, job);
    // Priority 2 is below JOB_PRIORITY_HELPED (3), so a thread inside Wait never takes this job
    // itself; a worker must.
    m_manager.Submit(run.get(), 2, EJG_ARCHIVE_DECOMPRESS);
    return run;
}

SThreadConfig CJobPackageServices::GetReaderThreadConfig() const
{
    return g_ThreadConfigs[ETC_ASYNC_PACKAGES];
}

void CJobPackageServices::OnThreadStartFailed(const char* threadName)
{
    if (m_hooks != nullptr)
        m_hooks->OnThreadStartFailed(threadName);
}

void CJobPackageServices::OnArchiveRefused(const char* path, const char* reason)
{
    ReportMessage("Archive \"%s\" is not used: %s", ShownFilePath(path).c_str(), reason);
}
