#pragma once
// The job service of the application object over a CJobManager (the
// messages its waits pump go through CSystemJobHooks).

#include "app/SystemServices.h"

class CJobManager;

class CJobManagerService : public IJobService
{
public:
    // jobs: not owned, must outlive the service.
    explicit CJobManagerService(CJobManager& jobs) : m_jobs(jobs) {}

    void StartThreads() override;
    void StopThreads() override;
    void WaitGroupPumpingMessages(uint8_t group) override;

private:
    CJobManager& m_jobs;
};
