// The loading thread and the loading screen. The thread and the main thread
// take turns through a load's steps: the thread calls the scripts' steps
// (without the lock), the main thread lets the next one run once texture
// streaming has caught up, draws the screen meanwhile and, once the thread
// has ended, runs the warm-up, the completion call and the prompt itself.
// The script VM is used by one of them at a time because a step belongs to
// exactly one owner.

#include "menus/GameMenuManager.h"
#include "menus/MenuEvents.h"

#include "menus/LoadingThread.h"

#include "app/EventManager.h"
#include "console/definitions/DebugVars.h"
#include "console/definitions/SystemVars.h"
#include "core/MessageSink.h"
#include "script/ScriptCall.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
constexpr int32_t kStopWaitMilliseconds = 10000;
// Shortest time between two redraws made by LoadingTick, which gives at most about 33 a second.
constexpr float kRedrawSeconds = 0.03f;

const char* const kPrompt = "press_any_key_to_skip";

// Kinds that move through numbered steps. Kind 4 lasts until LoadingStop asks for its end, and 7
// is handled as a cancelled installation.
bool IsSteppedKind(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6;
}

// Play requests carry at most 255 characters of the name.
String CutVideoName(const String& name)
{
    return String(std::string(name.GetText()).substr(0, 255).c_str());
}

// q_World.qm_Area.<function>(); nothing without an area.
void CallArea(const char* function)
{
    const CScriptObject area = CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_Area");
    if (area.IsNull())
        return;
    CScriptCall call;
    CScriptCall::Begin(area, call, function).Call();
}

bool StreamingLocked()
{
    return s_load_streaming_lock.GetInt() != 0;
}

// The queued streaming requests a finished load waits for; none while the
// streaming lock is off.
int32_t QueuedStreaming(IGameMenuLoadHost& host)
{
    return StreamingLocked() ? host.GetStreamingQueue1() : 0;
}

} // namespace

// ---- Shared state

int32_t CGameMenuManager::GetLoadingState() const
{
    CMutexLock lock(m_loadingLock);
    return m_loadingState;
}

void CGameMenuManager::SetLoadingState(int32_t state)
{
    CMutexLock lock(m_loadingLock);
    SetLoadingStateLocked(state);
}

void CGameMenuManager::SetLoadingStateLocked(int32_t state)
{
    // Only a real change is counted, and the bounds keep a state outside 0 to 7 from indexing the
    // counters. The caller must hold m_loadingLock.
    if (state != m_loadingState && state >= 0 && state < 8)
        ++m_statesPassed[state];
    m_loadingState = state;
}

int32_t CGameMenuManager::GetLoadingKind() const
{
    CMutexLock lock(m_loadingLock);
    return m_loadKind;
}

int32_t CGameMenuManager::GetLoadingStep() const
{
    CMutexLock lock(m_loadingLock);
    return m_loadStep;
}

bool CGameMenuManager::IsLoadingThreadRunning() const
{
    CMutexLock lock(m_loadingLock);
    // A finished thread object may still be there, waiting to be joined, so the pointer alone does
    // not answer this.
    return m_loadingThread != nullptr && !m_threadFinished;
}

float CGameMenuManager::GetLoadingProgress() const
{
    CMutexLock lock(m_loadingLock);
    return m_progress;
}

bool CGameMenuManager::IsWaitingForInstallation() const
{
    CMutexLock lock(m_loadingLock);
    return m_waitingForInstall;
}

void CGameMenuManager::SetLoadingVideo(const String& name)
{
    CMutexLock lock(m_loadingLock);
    m_loadingVideo = name;
}

void CGameMenuManager::SetLoadingLevelName(const String& name)
{
    CMutexLock lock(m_loadingLock);
    m_levelName = name;
    // Only raises the flag; the loading screen then shows the installation's progress in place of
    // the load's.
    if (!name.IsEmpty() && !m_services.loadHost->IsInstalled(name))
        m_waitingForInstall = true;
}

void CGameMenuManager::SetLoadingEventsSubscribed(bool on)
{
    // m_loadingEvents remembers the last choice, so repeated calls do not subscribe twice or
    // unsubscribe what was never subscribed.
    if (m_services.events == nullptr || on == m_loadingEvents)
        return;
    if (on)
    {
        m_services.events->Subscribe(menu_events::NoPadConnected(), this);
        m_services.events->Subscribe(menu_events::UserChanged(), this);
    }
    else
    {
        m_services.events->Unsubscribe(menu_events::NoPadConnected(), this);
        m_services.events->Unsubscribe(menu_events::UserChanged(), this);
    }
    m_loadingEvents = on;
}

// ---- Starts

void CGameMenuManager::RequestLoadMap()
{
    CMutexLock lock(m_loadingLock);
    // A kind other than 0 means a load is under way, and a second start is dropped without a word.
    // Every way a load can end must therefore set the kind back to 0.
    if (m_loadKind != 0)
        return;
    m_loadKind = 1;
    m_loadStep = 0;
    StartLoading(true);
}

void CGameMenuManager::RequestLoadWorld(bool flag)
{
    CMutexLock lock(m_loadingLock);
    if (m_loadKind != 0)
        return;
    m_loadStep = 0;
    // Kind 3 later gets a much shorter warm-up and its own completion call; kind 2 shares those of
    // a map load.
    m_loadKind = flag ? 2 : 3;
    StartLoading(true);
}

void CGameMenuManager::LoadingStart(bool pause)
{
    CMutexLock lock(m_loadingLock);
    if (m_loadKind != 0)
        return;
    m_loadKind = 4;
    // A stop left over from an earlier start would end this one at once.
    m_stopRequested = false;
    StartLoading(pause);
}

void CGameMenuManager::LoadingStop()
{
    CMutexLock lock(m_loadingLock);
    // Only leaves a note: UpdateLoadingFinish acts on it on the main thread once the loading
    // thread has finished.
    if (m_loadKind == 4)
        m_stopRequested = true;
}

void CGameMenuManager::ShowLoadingScreen()
{
    // These two calls come before the check, so they also run when a load is already under way and
    // the rest is skipped.
    m_services.loading->StartRestartLoading();
    m_services.loadHost->StopVideo(0.0f);
    CMutexLock lock(m_loadingLock);
    if (m_loadKind != 0)
        return;
    m_loadKind = 5;
    m_loadStep = 0;
    m_loadingVideo = String();
    StartLoading(true);
}

// Does not go through StartLoading: no screen is opened and no video started, so the count, the
// pauses and the idle flag are set here by hand. FinishMapStateChange is its matching end.
void CGameMenuManager::ChangeMapStateLoading(bool first, int32_t mapState)
{
    CMutexLock lock(m_loadingLock);
    if (m_loadKind != 0)
        return;
    IGameMenuLoadHost& host = *m_services.loadHost;
    m_mapStateIndex = mapState;
    m_loadKind = 6;
    m_loadStep = 0;
    ++m_loadsByKind[6];
    m_mapStateChangeMode = first ? 1 : 2;
    host.SetFullStop(true);
    m_services.application->Pause(1);
    host.SetSoundPauseState(4);
    host.SetBlockEvents(true);
    host.CloseConsole();
    m_maxStreamingQueued = 0;
    // Must be false while a load runs: both FinishMapStateChange and FinishLoading return at once
    // when it is set.
    m_loadIdle = false;
    StartLoadingThread();
}

// The caller holds m_loadingLock and has set the kind, which decides the background here. Returns
// false if the thread is switched off and the scripts do the loading.
bool CGameMenuManager::StartLoading(bool pause)
{
    IGameMenuLoadHost& host = *m_services.loadHost;
    if (m_loadKind >= 0 && m_loadKind < 8)
        ++m_loadsByKind[m_loadKind];
    m_loadStartTime = QNSys::GetTimerCounter();
    host.CloseConsole();
    ClearMessages(true);
    host.SetBlockEvents(true);
    m_loadingTime = 0.0f;
    // A fresh tree per load: a prompt text changed by the last load does not
    // carry over.
    m_loadingScreen = host.OpenLoadingScreen();
    if (m_loadingScreen)
        m_loadingScreen->SetProgress(0.01f);

    if (s_disable_loading_thread.GetInt() != 0)
    {
        m_threadFinished = false;
        m_loadIdle = true;
        // The scripts run this load themselves and nothing here ends it: a
        // kind left set would refuse every later start.
        m_loadKind = 0;
        if (m_loadingScreen)
        {
            // The only frame drawn by this path itself; later ones come from LoadingTick, which
            // draws when there is no thread.
            m_loadingScreen->Show("bg_picture", true);
            m_loadingScreen->Draw(1.0f);
            host.SubmitFrame();
        }
        return false;
    }

    host.SetSoundPauseState(1);
    host.SetBlockEvents(true);
    m_progress = 0.0f;
    m_progressBase = 0.0f;
    m_progressTarget = 0.01f;

    bool playing = false;
    // Kind 4 plays no video and shows the picture; the other kinds fall back to a random movie if
    // the named one is not set or does not start.
    if (m_loadKind != 4 && !m_loadingVideo.IsEmpty())
        playing = host.PlayLoadingVideo(CutVideoName(m_loadingVideo), false, true, true);
    if (playing)
    {
        if (m_loadingScreen)
            m_loadingScreen->Show("bg_picture", false);
        // Background modes: 0 is the picture, 1 the requested video, 2 a random movie, and 3 a
        // video that was stopped after the warm-up.
        m_backgroundMode = 1;
    }
    else if (m_loadKind != 4)
        PlayRandomLoadingVideo();
    else
    {
        if (m_loadingScreen)
        {
            m_loadingScreen->Show("bg", true);
            m_loadingScreen->Show("bg_picture", true);
        }
        m_backgroundMode = 0;
    }

    if (pause)
    {
        // Lifted again at the end of the load: the full stop and this pause are both released in
        // UpdateLoadingFinish.
        host.SetFullStop(true);
        m_services.application->Pause(1);
    }
    m_maxStreamingQueued = 0;
    m_loadIdle = false;
    StartLoadingThread();
    SetLoadingEventsSubscribed(true);
    return true;
}

void CGameMenuManager::PlayRandomLoadingVideo()
{
    char name[32];
    // One of five names: a random value of 7 leaves 2 and gives loading_2.
    std::snprintf(name, sizeof name, "data\\cs\\loading_%d", int(m_random.Next() % 5));
    // The random movie is a choice of background, not one asked for: one
    // that is not shipped leaves the picture without a word.
    if (m_services.video->MovieExists(String(name)) &&
        m_services.loadHost->PlayLoadingVideo(String(name), true, false, false))
    {
        if (m_loadingScreen)
            m_loadingScreen->Show("bg_picture", false);
        m_backgroundMode = 2;
        return;
    }
    if (m_loadingScreen)
    {
        m_loadingScreen->Show("bg", true);
        m_loadingScreen->Show("bg_picture", true);
    }
    m_backgroundMode = 0;
}

void CGameMenuManager::StartLoadingThread()
{
    // The caller holds the lock, so the new thread sees these fields only through a lock it has to
    // wait for.
    SetLoadingStateLocked(1);
    m_threadFinished = false;
    // A thread left from the last load has set its finished flag; it is
    // joined before the new one takes its place.
    EndLoadingThread();
    m_loadingThread = new CLoadingThread(*this);
    SThreadConfig config;
    config.priorityLevel = 2;
    if (!m_loadingThread->Start("Loading", config))
    {
        ReportMessage("The loading thread could not start; the load ends unfinished.");
        delete m_loadingThread;
        m_loadingThread = nullptr;
        // Marked as done and finished, so UpdateLoading goes on to the finish instead of waiting
        // for a thread that does not exist.
        m_loadStep = kStepDone;
        m_threadFinished = true;
    }
}

void CGameMenuManager::EndLoadingThread()
{
    if (!m_loadingThread)
        return;
    // Blocks until the body has returned, and only then is the object deleted; deleting it earlier
    // would pull it from under the running body.
    m_loadingThread->Join();
    delete m_loadingThread;
    m_loadingThread = nullptr;
}

// ---- The main thread's loading update

void CGameMenuManager::EaseProgress(float dt)
{
    // Between reports the bar creeps forward by 0.015 a second, then at half that rate past the
    // middle, and stops at the target. With base 0 and target 0.5 it slows down above 0.25.
    if (m_progress >= m_progressTarget)
        return;
    const float r = m_progress > m_progressTarget * 0.5f + m_progressBase ? 0.5f : 1.0f;
    m_progress = std::clamp(m_progress + dt * 0.015f * r, 0.0f, m_progressTarget);
}

void CGameMenuManager::UpdateLoadingSteps()
{
    IGameMenuLoadHost& host = *m_services.loadHost;
    // With the streaming lock off both counts are 0, so no step waits for textures.
    const bool locked = StreamingLocked();
    const int32_t backlog = locked ? host.GetStreamingBacklog() : 0;
    const int32_t queue2 = locked ? host.GetStreamingQueue2() : 0;
    // The main thread's half of the turns. Steps 0, 3, 6 and 9 have no case and are not moved
    // here. One call moves at most one step, so 1 to 3 takes at least two updates, with the screen
    // drawn in each.
    switch (m_loadStep)
    {
    case 1:
        if (backlog == 0 && queue2 == 0)
            m_loadStep = 2;
        break;
    case 2:
        m_loadStep = 3;
        break;
    case 4:
        m_loadStep = 5;
        break;
    case 5:
        m_loadStep = 6;
        break;
    case 7:
        m_loadStep = 8;
        break;
    case 8:
        if (backlog < 1)
            m_loadStep = 9;
        break;
    case 10:
        m_loadStep = 11;
        break;
    case 11:
        // Goes back to 6 and not on to 12, so the steps from 6 can run again; only the second
        // queue is waited for here.
        if (queue2 < 1)
            m_loadStep = 6;
        break;
    default:
        break;
    }
}

void CGameMenuManager::UpdateLoading()
{
    CMutexLock lock(m_loadingLock);
    IGameMenuLoadHost& host = *m_services.loadHost;
    const float dt = m_services.application->GetRealDelta();
    // Borrowed pointer: the finish and the cancel below may destroy the tree, and so both return
    // right after their call.
    ILoadingScreenTree* tree = m_loadingScreen.get();

    if (tree)
    {
        m_loadingTime += dt;
        tree->Update(m_loadingTime);
        EaseProgress(dt);
        // The flag is used up here, so the switch from download display to hints happens once.
        // Hints stay away while a video plays.
        if (m_installDone)
        {
            m_installDone = false;
            tree->Show("playgo_downloading", false);
            tree->Show("playgo_skip_hint", false);
            if (!host.IsVideoPlaying())
            {
                tree->Start("hints");
                tree->Show("hints", true);
            }
        }
        // While installing, the bar shows the installed share, and a total of 0 gives an empty bar
        // instead of a division by zero. Otherwise m_progress from 0 to 1 fills it from 0.01 to
        // 0.75, leaving the rest to streaming and warm-up.
        if (m_waitingForInstall)
        {
            uint64_t installed = 0;
            uint64_t total = 0;
            host.GetInstallProgress(installed, total);
            tree->SetProgress(total == 0 ? 0.0f : float(double(installed) / double(total)));
            tree->Show("playgo_downloading", true);
            tree->Show("playgo_skip_hint", true);
            tree->Show("hints", false);
        }
        else
            tree->SetProgress(m_progress * 0.74f + 0.01f);
        tree->Draw(1.0f);
    }

    // One of four things happens per update: a step is moved on, a cancelled installation is
    // cleaned up, a finished load goes through its closing stages, or the background and the
    // draining queue are looked after.
    if (IsSteppedKind(m_loadKind) && m_loadStep != kStepDone && m_loadingState < 5)
        UpdateLoadingSteps();
    else if (m_loadKind == 7)
    {
        CancelledInstallation();
        return;
    }
    else if (m_threadFinished && QueuedStreaming(host) == 0)
    {
        UpdateLoadingFinish(dt);
        return;
    }
    else
    {
        // The thread's tail: the background and the streaming queue draining.
        if (m_backgroundMode == 1 && tree && !host.IsVideoPlaying())
        {
            // The requested video has ended before the load did; a random movie follows, or the
            // picture if none can be played.
            PlayRandomLoadingVideo();
            if (m_backgroundMode == 0)
                tree->Show(kPrompt, false);
        }
        const int32_t queued = QueuedStreaming(host);
        if (m_threadFinished && queued > 0)
        {
            host.SetFullStop(false);
            // The largest queue seen is the full measure. With 40 at most and 30 left, p is 10 *
            // 0.2 / 40 + 0.75 = 0.80, and the target lies one request further at 0.805.
            m_maxStreamingQueued = std::max(m_maxStreamingQueued, queued);
            const float max = float(m_maxStreamingQueued);
            const float p = float(m_maxStreamingQueued - queued) * 0.2f / max + 0.75f;
            if (m_progress < p)
            {
                m_progress = m_progressBase = p;
                m_progressTarget = p + 0.2f / max;
            }
            else if (m_progress < m_progressTarget)
                EaseProgress(dt);
            if (tree)
                tree->SetProgress(m_progress);
        }
    }
    // The visibility test keeps the animation from being started anew in every update.
    if ((m_backgroundMode == 1 || m_backgroundMode == 3) && m_loadingScreen && !host.IsVideoPlaying() &&
        !m_loadingScreen->IsVisible("press_any_key_to_skip_end"))
        m_loadingScreen->Start("press_any_key_to_skip_end");
}

// Called in every update once the thread has finished, with the lock held. The state carries the
// progress between calls: below 3 the warm-up is set up, at 3 it counts down, 5 and 6 make the
// completion calls, and 7 waits for the key.
void CGameMenuManager::UpdateLoadingFinish(float dt)
{
    IGameMenuLoadHost& host = *m_services.loadHost;
    host.SetFullStop(false);
    EndLoadingThread();
    if (m_loadKind == 6)
    {
        FinishMapStateChange();
        return;
    }
    if (m_loadKind == 4)
    {
        // State 7 does not let the key end this kind, as OnLoadingKey leaves out kind 4; only the
        // stop request does.
        SetLoadingStateLocked(7);
        if (m_stopRequested)
        {
            m_warmupCountdown = 0.0f;
            if (m_loadingScreen)
                m_loadingScreen->SetProgress(1.0f);
            FinishLoading();
        }
        return;
    }
    if (m_loadingState < 3)
    {
        m_progress = 0.0f;
        // Kind 3 warms up for 0.01 s, in practice a single update; the others take 2 s.
        m_warmupCountdown = m_loadKind == 3 ? 0.01f : 2.0f;
        // The game has to run during the warm-up; the pause is taken again before the prompt.
        m_services.application->Unpause(1);
        host.SetSoundPauseState(2);
        SetLoadingStateLocked(3);
        ClearMenuStack(false, true);
        if (HasCurrentArea())
        {
            host.BeginLoadingWarmup();
            host.SetWarmupPhysics(true);
        }
        else
        {
            // FinishLoading clears only kind 4, so the kind must be reset here or every later
            // start would be refused.
            m_loadKind = 0;
            FinishLoading();
        }
        return;
    }

    // True in the one update that carries the countdown past zero, so the step from state 3 to 5
    // is taken once.
    const bool wasRunning = m_warmupCountdown > 0.0f;
    m_warmupCountdown -= dt;
    const float c = std::clamp(m_warmupCountdown, 0.0f, 2.0f);
    // The last quarter of the bar: 2 s left gives 0.75, 1 s gives 0.875 and 0 gives 1.0.
    float p = (2.0f - c) * 0.25f * 0.5f + 0.75f;
    if (p < m_progress)
        p = m_progress + dt * 0.01f;
    m_progress = p;
    if (m_loadingScreen)
        m_loadingScreen->SetProgress(p);
    if (m_warmupCountdown > 0.0f)
        return;

    // From here the kind may already be 0 (it is cleared at state 5), so the
    // loading state decides.
    const int32_t kind = m_loadKind;
    if (wasRunning && m_loadingState == 3)
    {
        if (m_loadingScreen)
            m_loadingScreen->SetProgress(1.0f);
        SetLoadingStateLocked(5);
        // A requested video that is still playing is left to run to its end; a random movie is
        // only background and is stopped.
        if (m_backgroundMode == 2 || (m_backgroundMode == 1 && !host.IsVideoPlaying()))
        {
            host.StopVideo(0.2f);
            m_backgroundMode = 3;
        }
        if (m_loadingScreen)
        {
            m_loadingScreen->Show("progress_all", false);
            m_loadingScreen->Show("bg_picture", false);
            m_loadingScreen->Show("bg", false);
        }
        host.WarmupEnded();
        // Kind 3 passes through the remaining stages in this same call; the others take one stage
        // per update.
        if (kind != 3)
            return;
    }
    if (m_loadingState == 5)
    {
        // Also without a tree: a load whose screen file is missing still
        // reaches the completion call and the key.
        if (HasCurrentArea())
        {
            // Noted now because the kind is cleared below, while the completion call that depends
            // on it may come an update later.
            m_completionCall = kind == 3 ? 1 : 0;
            if (kind != 4)
                CallArea("InitTime");
        }
        SetLoadingStateLocked(6);
        m_loadKind = 0;
        if (kind != 3)
            return;
    }
    if (m_loadingState == 6)
    {
        // A benchmark run goes straight into the level, with no completion call and no prompt.
        if (IsBenchmark())
        {
            FinishLoading();
            return;
        }
        CallArea(m_completionCall == 0 ? "LoadingIsCompleted" : "LoadingIsCompletedNormalSave");
        m_services.application->Pause(1);
        // Events were blocked since the start of the load; the key that answers the prompt could
        // not arrive otherwise.
        host.SetBlockEvents(false);
        // The completion is made once: the state moves on whether the
        // prompt still has to be started or is shown already (a missing
        // one counts as not shown).
        if (m_loadingScreen && !m_loadingScreen->IsVisible(kPrompt))
            m_loadingScreen->Start(kPrompt);
        SetLoadingStateLocked(7);
        if (d_auto_start_level.GetInt() > 0)
        {
            // Stands in for the player's key press, so the load ends without waiting at the
            // prompt.
            m_services.input->MarkUserAction(m_services.application->GetEngineTime());
            FinishLoading();
        }
    }
}

void CGameMenuManager::CancelledInstallation()
{
    IGameMenuLoadHost& host = *m_services.loadHost;
    host.SetFullStop(false);
    EndLoadingThread();
    host.SetSoundPauseState(0);
    host.SetBlockEvents(false);
    m_maxStreamingQueued = 0;
    m_loadIdle = true;
    SetLoadingStateLocked(0);
    SetLoadingEventsSubscribed(false);
    m_threadFinished = false;
    ClearMenuStack(true, false);
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    // The world is taken down and set up anew only if it exists without an area. The order
    // matters: stop and release first, then clear the queues, then initialize.
    if (!world.IsNull() && world.GetValue("qm_Area").IsNull())
    {
        for (const char* function : {"StopGame", "Release"})
        {
            CScriptCall call;
            CScriptCall::Begin(world, call, function).Call();
        }
        host.ClearLevelUpdateQueues();
        CScriptCall call;
        CScriptCall::Begin(world, call, "Initialize").Call();
    }
    ShowMenu(String("main"), 1);
    m_installDone = false;
    m_loadKind = 0;
    host.StopVideo(0.0f);
    m_backgroundMode = 0;
    // Released last; UpdateLoading returns right after this call and no longer touches its
    // pointer.
    m_loadingScreen.reset();
}

void CGameMenuManager::FinishMapStateChange()
{
    // The idle flag makes the end run once, even if updates keep coming.
    if (m_loadIdle)
        return;
    IGameMenuLoadHost& host = *m_services.loadHost;
    m_loadIdle = true;
    SetLoadingStateLocked(0);
    SetLoadingEventsSubscribed(false);
    m_maxStreamingQueued = 0;
    m_loadKind = 0;
    host.SetSoundPauseState(0);
    bool saved = false;
    const CScriptObject world = CScriptObject::GetRootTable().GetValue("q_World");
    if (!world.IsNull())
    {
        CScriptObject result;
        CScriptCall call;
        CScriptCall::Begin(world, call, "TrySaveGameFromMapstateChange").PushInt(m_mapStateIndex);
        call.GetResult(result);
        saved = result.ToBool();
    }
    m_mapStateIndex = -1;
    // Only without a save are the pause and the event block lifted here; after a save both stay in
    // place.
    if (!saved)
    {
        m_services.application->Unpause(1);
        host.SetBlockEvents(false);
    }
}

void CGameMenuManager::FinishLoading()
{
    // UpdateLoading and OnLoadingKey already hold this lock when they get here, so it must allow
    // its owner to enter again.
    CMutexLock lock(m_loadingLock);
    if (m_loadIdle)
        return;
    IGameMenuLoadHost& host = *m_services.loadHost;
    const float now = m_services.application->GetEngineTime();
    m_services.input->MarkUserAction(now);
    m_services.application->Unpause(1);
    if (m_loadingScreen)
    {
        m_loadingScreen->Show(kPrompt, false);
        if (m_levelStartsWithChapter)
            m_loadingScreen->FadeOut(0.0f, 1.0f);
        else
            m_loadingScreen->FadeOut(0.2f, 0.0f);
    }
    m_levelStartsWithChapter = false;
    // With the tree gone UpdateHudMessages starts updating the HUD messages again.
    m_loadingScreen.reset();
    m_services.input->MarkUserAction(now);
    host.SetBlockEvents(false);
    m_focusHint = String();
    host.StopVideo(0.2f);
    m_backgroundMode = 0;
    host.SetSoundPauseState(0);
    host.LoadingFinished();
    m_loadIdle = true;
    SetLoadingStateLocked(0);
    SetLoadingEventsSubscribed(false);
    m_maxStreamingQueued = 0;
    SetPadHighlight(false);
    SetPadConnected(false);
    // Kind 4 is still set at this point, unlike the others, and is followed by the main menu
    // unless that is disabled or a benchmark runs.
    if (m_loadKind == 4)
    {
        m_loadKind = 0;
        if (d_disable_main_menu.GetInt() == 0 && !IsBenchmark())
        {
            StartInitAnimation();
            host.PostPushMainMenu();
        }
    }
}

void CGameMenuManager::OnLoadingKey()
{
    CMutexLock lock(m_loadingLock);
    // The key counts only at the prompt, state 7; earlier presses are ignored, and so is one after
    // the load has ended.
    if (m_loadingState == 7 && m_loadKind != 4 && !m_loadIdle)
        FinishLoading();
}

void CGameMenuManager::DrawLoadingScreen()
{
    CMutexLock lock(m_loadingLock);
    if (m_loadingScreen)
        m_loadingScreen->Draw(1.0f);
}

// Serves two callers: with a loading thread it only records the progress for UpdateLoading to
// draw, without one it draws and submits a frame itself.
void CGameMenuManager::LoadingTick(float progress, float target)
{
    CMutexLock lock(m_loadingLock);
    if (m_loadingThread)
    {
        // A lower report is ignored, so the bar does not run backwards; the target and base are
        // taken over in any case.
        if (progress >= m_progress)
            m_progress = std::clamp(progress, 0.0f, 1.0f);
        m_progressTarget = target;
        m_progressBase = m_progress;
        return;
    }
    if (!m_loadingScreen)
        return;
    const int64_t now = QNSys::GetTimerCounter();
    const float elapsed = float(double(now - m_lastLoadingDraw) / double(QNSys::GetTimerFrequency()));
    // The first call has no earlier draw to compare with and draws right away.
    if (m_lastLoadingDraw != 0 && elapsed < kRedrawSeconds)
        return;
    m_lastLoadingDraw = now;
    m_loadingTime += m_lastLoadingDraw == now && elapsed < 10.0f ? elapsed : 0.0f;
    m_loadingScreen->Update(m_loadingTime);
    m_loadingScreen->SetProgress(std::max(progress, 0.01f));
    m_loadingScreen->Draw(1.0f);
    m_services.loadHost->SubmitFrame();
}

void CGameMenuManager::OnNoPadConnected()
{
    CMutexLock lock(m_loadingLock);
    if (!m_loadingScreen || !m_loadingScreen->Has(kPrompt))
        return;
    TDynArray<UniString> parts;
    parts.PushBack(Translate("UI_label_no_pad"));
    parts.PushBack(Translate("UI_message_any_key_to_continue"));
    // Both texts are joined into one prompt of the form "first. second". It lasts for this load
    // only, as the next one opens a fresh tree.
    m_loadingScreen->SetText(kPrompt, UniString::Join(parts, UniString(". ")));
}

void CGameMenuManager::StopLoadingThread()
{
    std::unique_ptr<CLoadingThread> thread;
    {
        CMutexLock lock(m_loadingLock);
        if (!m_loadingThread)
            return;
        // Ownership moves to this function under the lock, so no other path can join or delete the
        // same thread.
        thread.reset(m_loadingThread);
        m_loadingThread = nullptr;
    }
    // Not under the lock: the body takes it to leave.
    thread->RequestStop();
    // Wakes a body that is waiting for its next step; it would otherwise notice the stop request
    // only later.
    thread->wake.Release();
    if (thread->ended.WaitFor(kStopWaitMilliseconds))
        thread->Join();
    else
    {
        ReportMessage("The loading thread did not stop within 10 s; it is left running.");
        thread->Terminate();
        // Records that a thread was left behind; its object is given up on purpose below, not
        // deleted.
        m_abandonedThread = true;
        // The body still runs on the object.
        (void)thread.release();
    }
    // Taken again only now, after the wait, to bring the shared state back to "no load" so that
    // later starts are accepted.
    CMutexLock lock(m_loadingLock);
    m_loadIdle = true;
    SetLoadingStateLocked(0);
    SetLoadingEventsSubscribed(false);
    m_threadFinished = true;
    m_loadKind = 0;
}
