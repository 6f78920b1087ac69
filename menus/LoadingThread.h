#pragma once

// The "Loading" thread of the game menu manager: the body is the manager's
// (RunLoadingThread); the semaphores let the owner wake the body's sleeps
// and wait for its end with a time limit. Created when a load starts,
// joined and deleted by the main thread.

#include "core/Semaphore.h"
#include "core/Thread.h"
#include "menus/GameMenuManager.h"

class CGameMenuManager::CLoadingThread final : public CThread
{
public:
    explicit CLoadingThread(CGameMenuManager& manager) : m_manager(manager) {}
    ~CLoadingThread() override = default;

    // Released once by the owner's stop request.
    CSemaphore wake;
    // Released once when the body has left every lock.
    CSemaphore ended;

protected:
    void Run() override
    {
        m_manager.RunLoadingThread(*this);
        ended.Release();
    }

private:
    CGameMenuManager& m_manager;
};

