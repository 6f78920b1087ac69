#pragma once
// The job manager's hooks as the application object answers them: a wait
// that pumps messages (the render wait of a restart, the loading frames)
// answers the game window through CSystem::PumpMessages, so the window
// procedure keeps running while the main thread waits. The other hooks keep
// their defaults; the program's start-up derives from this class to add the
// per-thread set-up of the physics kit and the error reports.

#include "app/JobManagerHooks.h"

class CSystem;

class CSystemJobHooks : public IJobManagerHooks
{
public:
    // system is not owned and must outlive the hooks' use.
    explicit CSystemJobHooks(CSystem& system) : m_system(system) {}

    // Main thread only, as the wait that calls it.
    void PumpMessages() override;

private:
    CSystem& m_system;
};
