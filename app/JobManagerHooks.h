#pragma once
// Services the job manager needs from subsystems built above it. The program's
// start-up hands the manager an object that fills them; every default does
// nothing, so the manager works alone (in tests, before those subsystems
// exist).

class IJobManagerHooks
{
public:
    virtual ~IJobManagerHooks() = default;

    // On each worker thread, before its first job: per-thread set-up that jobs
    // rely on (the physics kit installs its memory router under routerName).
    virtual void OnWorkerThreadStart(const char* routerName) {}
    // On each worker thread, after its last job: undoes OnWorkerThreadStart.
    virtual void OnWorkerThreadEnd() {}
    // Main thread only: answer pending window messages while a wait spins.
    virtual void PumpMessages() {}
    // An engine thread could not be created; threadName names it. The error
    // system shows or logs it. Called on the thread that tried to start it.
    virtual void OnThreadStartFailed(const char* threadName) {}
};
