#pragma once
// The console's and the system commands' view of the application object:
// the start-up state, quitting, the time multiplier and the frame's real
// time step come from CSystem. Main thread.

#include "console/IConsoleApplication.h"

class CSystem;

class CConsoleApplicationAdapter : public IConsoleApplication
{
public:
    // system: not owned, must outlive the adapter.
    explicit CConsoleApplicationAdapter(CSystem& system) : m_system(system) {}

    int32_t GetStartupState() override;
    // The frame clock's real delta, which pausing does not stop.
    float GetRealTimeStep() override;
    // CSystem::RequestQuit with the flag as its force: "quit" passes true,
    // which ends the run without the exit question of a running level.
    void RequestQuit(bool force) override;
    void SetTimeMultiplier(float multiplier) override;

private:
    CSystem& m_system;
};
