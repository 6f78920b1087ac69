#include "program/AutoQuit.h"

#include "app/System.h"
#include "platform/win/WinApi.h"
#include "program/UncountedFrames.h"

void CAutoQuit::OnFrame(CSystem& system)
{
    if (m_retryClose && system.IsRunning() && !IsSavingFrame(system))
        Close(system);
    // The close posted last frame has been handled by now (the frame's
    // messages come first): a run still going had it absorbed (the exit
    // question stands, or a load the command file started meanwhile
    // refuses a close), and no user is there to answer.
    if (m_closePosted && system.IsRunning() && !IsSavingFrame(system))
    {
        m_closePosted = false;
        system.RequestQuit(true);
    }
    // Counted as the screenshot's frames are (without the start-up's own
    // load), so a run closed just after its picture has taken it.
    const bool afterStartup = !IsStartupLoadingFrame(system);
    if (afterStartup)
        ++m_allFrames;
    const bool counted = !IsUncountedFrame(system);
    if (counted)
        ++m_countedFrames;
    const long quitCount = m_quitCounted ? m_countedFrames : m_allFrames;
    if (m_quitFrames != 0 && (m_quitCounted ? counted : afterStartup) && quitCount == m_quitFrames)
    {
        m_quitAt = quitCount;
        Close(system);
    }
    if (m_frames == 0)
        return;
    // The press-any-key state.
    if (system.GetStartupState() == CSystem::STARTUP_MAIN_MENU - 1)
        system.RequestStart();
    if (IsUncountedFrame(system))
        return;
    if (system.GetStartupState() != CSystem::STARTUP_MAIN_MENU || ++m_mainMenuFrames != m_frames)
        return;
    Close(system);
}

void CAutoQuit::Close(CSystem& system)
{
    m_retryClose = IsSavingFrame(system);
    if (m_retryClose)
        return;
    // A user closing the window while a level runs is asked first (the
    // exit question); a run without a user ends without the question.
    if ((system.GetServices().scripts != nullptr && system.GetServices().scripts->HasArea()) ||
        GetLoadingState(system) != 0)
        system.RequestQuit(true);
    else if (system.GetWindow() != nullptr)
    {
        win::PostMessageA(system.GetWindow(), win::WM_CLOSE, 0, 0);
        m_closePosted = true;
    }
    else
        system.RequestQuit(false);
}
