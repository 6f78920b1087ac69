#pragma once
// The job service of the application object over a CJobManager, and the job
// manager's hooks that answer window messages during its waits through the
// application object.

#include "app/JobManagerHooks.h"
#include "app/SystemServices.h"

class CJobManager;
class CSystem;

class CJobManagerService : public IJobService, public IJobManagerHooks
{
public:
    // Neither is owned; both must outlive the service.
    CJobManagerService(CJobManager& jobs, CSystem& system) : m_jobs(jobs), m_system(system) {}

    void StartThreads() override;
    void StopThreads() override;
    void WaitGroupPumpingMessages(uint8_t group) override;
    // Main thread, inside a wait.
    void PumpMessages() override;

private:
    CJobManager& m_jobs;
    CSystem& m_system;
};
