/*
 * Passes each job-service call straight to the CJobManager it was given, adding no state or
 * checks.
 */
#include "program/JobManagerService.h"

#include "app/JobManager.h"

void CJobManagerService::StartThreads()
{
    m_jobs.StartThreads();
}

void CJobManagerService::StopThreads()
{
    m_jobs.StopThreads();
}

void CJobManagerService::WaitGroupPumpingMessages(uint8_t group)
{
    m_jobs.WaitGroupPumpingMessages(group);
}
