// The loading thread's side of a load: its waits (a save being written,
// the installation, the frame tick's go) and its steps. It takes the loading
// lock only to read the kind and step and to write the next step or its
// finished flag; the scripts run without it. Every wait ends early on a
// stop request.

#include "menus/GameMenuManager.h"

#include "menus/LoadingThread.h"
#include "core/MessageSink.h"
#include "script/ScriptCall.h"

#include <string>

namespace
{
constexpr int32_t kInstallPollMilliseconds = 50;

bool IsScriptKind(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 5;
}

} // namespace

// ---- The loading thread

bool CGameMenuManager::ThreadSleep(CLoadingThread& thread, int32_t milliseconds)
{
    thread.wake.WaitFor(milliseconds);
    return !thread.IsStopRequested();
}

int32_t CGameMenuManager::CallLoadStep(int32_t kind, const char* function)
{
    const CScriptObject root = CScriptObject::GetRootTable();
    const CScriptObject target = kind == 1 ? root : root.GetValue("q_World");
    if (target.IsNull())
        return 0;
    CScriptObject result;
    CScriptCall call;
    if (kind == 5 && std::string(function) == "RestartGame")
        CScriptCall::Begin(target, call, function).PushBool(true);
    else
        CScriptCall::Begin(target, call, function);
    call.GetResult(result);
    return int32_t(result.ToInteger());
}

void CGameMenuManager::RunLoadingThread(CLoadingThread& thread)
{
    IGameMenuLoadHost& host = *m_services.loadHost;

    // A save being written holds the load back: the frame tick must not
    // see state 1 meanwhile.
    bool waitedForSave = false;
    while (m_services.saves->IsSaving())
    {
        {
            CMutexLock lock(m_loadingLock);
            SetLoadingStateLocked(0);
            m_threadFinished = true;
        }
        waitedForSave = true;
        if (!ThreadSleep(thread, 1))
            return;
    }
    bool installWait = false;
    String level;
    {
        CMutexLock lock(m_loadingLock);
        if (waitedForSave)
        {
            SetLoadingStateLocked(1);
            m_threadFinished = false;
        }
        installWait = m_waitingForInstall && m_loadingScreen && m_loadingScreen->Has("playgo_downloading");
        level = m_levelName;
    }

    if (installWait)
    {
        bool wasDown = true;
        for (;;)
        {
            const bool installed = host.IsInstalled(level);
            {
                CMutexLock lock(m_loadingLock);
                m_waitingForInstall = !installed;
            }
            if (installed)
                break;
            const bool down = host.IsCancelButtonDown();
            if (down && !wasDown)
            {
                // Kind and step before the finished flag, all under the lock:
                // the main thread must not finish the load as its old kind.
                CMutexLock lock(m_loadingLock);
                m_loadKind = 7;
                m_loadStep = 0;
                m_threadFinished = true;
                return;
            }
            wasDown = down;
            if (!ThreadSleep(thread, kInstallPollMilliseconds))
                return;
        }
        CMutexLock lock(m_loadingLock);
        m_installDone = true;
    }

    for (;;)
    {
        {
            CMutexLock lock(m_loadingLock);
            if (m_loadingState >= 2)
                break;
        }
        if (!ThreadSleep(thread, 1))
            return;
    }

    int32_t kind = 0;
    {
        CMutexLock lock(m_loadingLock);
        kind = m_loadKind;
    }
    if (kind == 4)
        host.CountSaves();
    else
    {
        for (;;)
        {
            int32_t step = 0;
            {
                CMutexLock lock(m_loadingLock);
                step = m_loadStep;
            }
            if (step == kStepDone)
                break;
            if (kind == 1)
                host.BeginSceneModify();
            if (IsScriptKind(kind))
                host.ForcedSoundTick();
            RunThreadStep(kind, step);
            if (kind == 1)
                host.EndSceneModify();
            if (!ThreadSleep(thread, 1))
                return;
        }
    }
    CMutexLock lock(m_loadingLock);
    m_threadFinished = true;
}

bool CGameMenuManager::RunThreadStep(int32_t kind, int32_t step)
{
    IGameMenuLoadHost& host = *m_services.loadHost;
    auto next = [this](int32_t value) {
        CMutexLock lock(m_loadingLock);
        m_loadStep = value;
    };
    // Function names of the script kinds' four steps.
    static const char* const kMap[4] = {"LoadMapInternal", "LoadMapInternalCont", "LoadMapInternalCont2",
                                        "LoadMapInternalCont3"};
    static const char* const kSave[4] = {"LoadSaveGameInternal", "LoadSaveGameInternalCont",
                                         "LoadSaveGameInternalCont2", "LoadSaveGameInternalCont3"};
    static const char* const kRestart[4] = {"RestartGame", "RestartGameCont", "RestartGameCont2",
                                            "RestartGameCont3"};
    const char* const* names = kind == 1 ? kMap : kind == 5 ? kRestart : kSave;
    switch (step)
    {
    case 0:
        if (IsScriptKind(kind))
        {
            host.OnMapStateUnload();
            CallLoadStep(kind, names[0]);
        }
        next(1);
        return true;
    case 3:
    {
        if (kind == 6)
        {
            next(host.UnloadMapStateLayers() ? 10 : 4);
            return true;
        }
        // A continuation that is not there could never answer: the steps
        // end instead of calling it forever.
        const CScriptObject root = CScriptObject::GetRootTable();
        if (!(kind == 1 ? root : root.GetValue("q_World")).Exists(names[1]))
        {
            ReportMessage("Load: the script step %s is missing; the load ends without it.", names[1]);
            next(kStepDone);
            return true;
        }
        const int32_t r = CallLoadStep(kind, names[1]);
        if (kind == 1 && r == 0)
            next(kStepDone);
        else if (r == 1)
            next(10);
        else if (r == 2)
            next(4);
        return true;
    }
    case 6:
        if (kind == 6)
        {
            next(host.LoadMapStateLayers() ? 7 : 9);
            return true;
        }
        host.CompactScriptMemory();
        next(CallLoadStep(kind, names[2]) == 0 ? 9 : 7);
        return true;
    case 9:
        next(kStepDone);
        if (kind != 6)
        {
            CallLoadStep(kind, names[3]);
            host.OnMapStateLoad();
        }
        return true;
    default:
        return false;
    }
}

