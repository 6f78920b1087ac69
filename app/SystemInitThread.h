#pragma once
// The start-up's "Init" thread: runs the application object's loading half.
// Created and started by CSystem::Start; joined and deleted by whoever first
// sees the loading half done (a frame in start-up state 1 or 2, the step to
// state 4, or the object's destruction).

#include "core/Thread.h"

class CSystem;

class CSystemInitThread : public CThread
{
public:
    // system: not owned; must outlive the thread's run.
    explicit CSystemInitThread(CSystem& system) : m_system(system) {}

protected:
    void Run() override;

private:
    CSystem& m_system;
};
