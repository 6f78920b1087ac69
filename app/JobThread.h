#pragma once
// One worker thread of a CJobManager: takes a "JobWaiting" unit, then runs the
// next job of any priority, until its stop request is set. While disabled it
// takes no job and sleeps in steps of 500 ms.

#include "core/Thread.h"

#include <atomic>

class CJobManager;

class CJobThread : public CThread
{
public:
    // manager must outlive the thread; the manager creates, starts, stops and
    // deletes its workers.
    explicit CJobThread(CJobManager& manager);

    // Any thread; takes effect at the worker's next pass.
    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }

protected:
    void Run() override;

private:
    CJobManager& m_manager;
    std::atomic<bool> m_enabled{true};
};
