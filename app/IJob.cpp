/*
 * Moves a job through its states with atomic writes that other threads may poll.
 */
#include "app/IJob.h"

IJob::IJob()
    : m_status(EJS_NEW)
    , m_group(EJG_NONE)
{
}

IJob::~IJob() = default;

void IJob::SetQueued(uint8_t group)
{
    // Stored first, so whoever reads EJS_QUEUED also sees this group.
    m_group.store(group, std::memory_order_relaxed);
    m_status.exchange(EJS_QUEUED);
}

void IJob::SetRunning()
{
    m_status.exchange(EJS_RUNNING);
}

void IJob::SetFinished(bool ok)
{
    m_status.exchange(ok ? EJS_DONE : EJS_FAILED);
}
