// One frame of the application object: loading frames, the start-up states,
// events, input, the frame clock, the world and the 2D layers, the
// renderer's frame and the frames-per-second count.
#include "app/EventManager.h"
#include "app/System.h"
#include "core/Memory.h"
#include "core/QNSys.h"

#include <cstdio>
#include <cstring>

namespace
{
// The frame's hook for the per-tag allocation statistics. The tags choose
// no heap and count nothing, so the table holds only its names and zeros
// and there is nothing to report; the frame still hands it over so that
// the table exists from the first frame on.
void ReportMemoryStats(const CMemoryStats&) {}
} // namespace

void CSystem::Tick()
{
    m_frameCounter.fetch_add(1, std::memory_order_relaxed);
    ReportMemoryStats(CMemoryStats::Get());
    const int frameDelay = m_services.console->GetVarInt("d_frame_delay");
    if (frameDelay > 0)
        QNSys::Sleep(uint32_t(frameDelay));

    DrawStats();
    ApplySafeRegionVariable();
    if (TickLoadingFrame())
        return;
    TickStartupStates();
    TickCameraFrame();

    const bool fullStop = (m_pauseFlags & PAUSE_FULL_STOP) != 0;
    if (!fullStop && m_events != nullptr)
        m_events->Dispatch();
    m_services.saves->SyncProfileStatistics();
    // Re-read: the events may have changed the pause.
    if ((m_pauseFlags & PAUSE_FULL_STOP) == 0)
    {
        ProcessInputEvents();
        m_services.inputBindings->Update();
    }
    else
        m_services.gamepad->ApplyVibration(0.0f, 0.0f);

    UpdateFrameTime();
    m_services.world->SetPathfindTime(m_clock.GetGameTime());
    m_services.renderer->UpdateSceneParams();

    if (m_pauseFlags == 0)
        m_services.world->Tick(m_clock.GetGameDelta());
    else if ((m_pauseFlags & 0xFFFF0000u) == 0)
        m_services.world->TickPaused();

    const int menuLevel = m_services.menus->GetMenuDrawLevel();
    if (menuLevel != 2)
        m_services.scene->UpdateFoliageRenderer();
    m_services.animatix->UpdateAnimations();
    m_services.resources->UpdateTextures(m_clock.GetGameTime());
    if (!m_services.saves->IsSaving())
        m_services.ui->DestroyDeferredItems();
    const int32_t state = GetStartupState();
    if (state == 4 || state == STARTUP_MAIN_MENU)
        m_services.recorder->Tick();
    m_services.world->UpdateDecals();
    DrawOverlays(menuLevel);

    m_services.sound->Lock();
    m_services.menus->UpdateLoadingScreen();
    m_services.sound->Unlock();
    m_services.menus->UpdateHudMessages();
    m_services.world->EndCameraFrame();
    m_services.renderer->SubmitFrame(menuLevel == 2);

    // The caches are written while streaming stands idle: the streaming
    // lock off, or no first-counter request pending.
    if (m_services.console->GetVarInt("s_load_streaming_lock") == 0 || GetStreamCounterFirst() == 0)
    {
        m_services.resources->SaveShaderCache();
        m_services.renderer->SaveThumbnailCache();
    }
    m_clock.RecordFrame(m_frameCounter);
}

void CSystem::ApplySafeRegionVariable()
{
    IConsoleService& console = *m_services.console;
    const float value = console.GetVarFloat("r_safe_region_ratio");
    if (value == m_appliedSafeRegionRatio)
        return;
    const float ratio = value == 0.0f ? 1.0f : value;
    SetSafeRegionRatio(ratio);
    console.SetVarFloat("r_safe_region_ratio", ratio);
    m_appliedSafeRegionRatio = console.GetVarFloat("r_safe_region_ratio");
}

bool CSystem::TickLoadingFrame()
{
    IConsoleMenus& menus = *m_services.menus;
    const int loadingState = menus.GetLoadingState();
    if (loadingState != 1 && loadingState != 2)
        return false;
    if (loadingState == 1)
        menus.SetLoadingState(2);
    ProcessInputEvents();
    UpdateFrameTime();

    if (menus.GetLoadingKind() == 6)
    {
        const int phase = menus.GetMapStatePhase();
        if (phase == 1)
        {
            m_services.renderer->UpdateSceneFrameData(false);
            m_services.world->PrepareRender(0, false);
            m_services.world->FinishRender(0, false);
            menus.SetMapStatePhase(2);
            m_services.renderer->SetMapStateChange(1);
        }
        else
        {
            m_services.renderer->UpdateSceneFrameData(true);
            m_services.renderer->SetMapStateChange(phase);
        }
    }
    else
        m_services.renderer->UpdateSceneFrameData(true);

    menus.UpdateLoadingScreen();
    m_services.renderer->SubmitFrame(false);
    QNSys::Sleep(10);
    m_clock.SetFramesPerSecondFromDelta();
    return true;
}

void CSystem::DrawLoadingScreen()
{
    if (m_loadingScreenId != -1)
        m_services.animatix->DrawObject(m_loadingScreenId, 1.0f);
}

void CSystem::TickStartupStates()
{
    IAnimatixService& animatix = *m_services.animatix;
    IVideoService& video = *m_services.video;
    const int32_t id = m_loadingScreenId;
    const int32_t state = GetStartupState();

    if (state == 1 || state == 2)
    {
        m_startupState.exchange(2);
        JoinInitThread();
        if (m_streamingTotal == -1)
            m_streamingTotal = GetPendingStreamRequests();
        const int32_t pending = GetPendingStreamRequests();
        const float done =
            m_streamingTotal > 0 ? float(m_streamingTotal - pending) / float(m_streamingTotal) : 1.0f;
        m_startupProgress.store(0.8f + 0.2f * done);
        if (id != -1)
            m_services.menus->SetLoadingProgress(id, m_startupProgress.load());
        if (id != -1 && !video.IsPlaying(m_videoInstance))
            animatix.SetChildVisible(id, "progress_all", true);
        if (LoadingTexturesReady() && m_loadingScreenShown)
            DrawLoadingScreen();

        if (LoadingTexturesReady() && GetPendingStreamRequests() == 0 && m_services.menus->InitReady())
        {
            m_startupState.exchange(STARTUP_LOADED);
            JoinInitThread();
            if (m_events != nullptr)
                m_events->PostDelayed(0.5f, EventSystemInitFinalize, nullptr, this);
        }
        else if (!video.IsPlaying(m_videoInstance) && LoadingTexturesReady())
            DrawLoadingScreen();
    }
    else if (state == 3)
    {
        if (id != -1 && !video.IsPlaying(m_videoInstance))
        {
            animatix.SetCanvas(id);
            animatix.SetChildVisible(id, "progress_all", true);
        }
        if (m_loadingScreenShown)
            DrawLoadingScreen();
    }
    else if (state == 4)
    {
        m_services.sound->Lock();
        if (m_startRequested && !m_mainMenuStarted)
        {
            m_mainMenuStarted = true;
            m_services.sound->SetPauseState(0);
            if (m_loadingScreenId != -1)
            {
                animatix.StopAnimation(m_loadingScreenId, 0.2f);
                m_loadingScreenId = -1;
            }
            m_services.menus->StartMainMenu();
            if (m_events != nullptr)
            {
                m_events->PostAfterFrames(1, EventPushMainMenu, nullptr, this);
                m_events->PostAfterFrames(2, EventExecAutoexec, nullptr, this);
            }
        }
        else if (!m_startRequested && !m_mainMenuStarted)
        {
            if (id != -1 && !video.IsPlaying(m_videoInstance))
                animatix.SetChildVisible(id, "progress_all", m_startupProgress.load() < 1.0f);
            if (m_loadingScreenShown)
                DrawLoadingScreen();
        }
        m_services.sound->Unlock();
    }
}

void CSystem::TickCameraFrame()
{
    if ((m_pauseFlags & PAUSE_CAMERA_FRAME) == 0)
        return;
    // The camera-only frame becomes the full stop, which stays until
    // ClearDebugPause.
    m_pauseFlags = (m_pauseFlags & 0xFFFFu) | PAUSE_FULL_STOP;
    m_services.world->UpdateCameraView();
    m_services.world->UpdateSunCascades();
    m_services.world->UpdateCameraCascades();
    m_services.scene->StartOccluderJobs();
    m_services.scene->StartVisibilityJobs();
    m_services.scene->FinishVisibility();
}

void CSystem::UpdateFrameTime()
{
    // A fixed-step run is repeatable from the end of the start-up's load:
    // the load takes as many frames as the machine needs, so they take no
    // time (the menus' fade-ins and effects begun behind it start with the
    // first frame after it, whatever the machine's pace). So does a save
    // being written: it lasts the disk's time, and the frames that pass
    // meanwhile would otherwise move the menus' clocks on by as many steps.
    if (m_clock.GetFixedStep() > 0.0f && (GetStartupState() < STARTUP_LOADED || m_services.saves->IsSaving()))
    {
        m_clock.UpdateWithoutTime();
        return;
    }
    float factor = CFrameClock::NO_FACTOR;
    if (m_audioSync)
    {
        const float t = m_services.sound->GetEventTime(m_audioSyncEvent);
        if (t < 0.0f)
            SetDeltaFromAudio("");
        else
            factor = CFrameClock::AudioSyncFactor(m_clock.GetGameTime() - m_audioSyncStart - t);
    }
    m_clock.Update(m_pauseFlags != 0, factor);
}

bool CSystem::SetDeltaFromAudio(const char* eventName)
{
    ISoundService& sound = *m_services.sound;
    if (eventName != nullptr && eventName[0] != '\0')
    {
        void* event = sound.PlayAndForget(eventName);
        if (event == nullptr)
            return false;
        m_audioSyncEvent = event;
        sound.ResetEventTime(event);
        m_audioSync = true;
        m_audioSyncStart = m_clock.GetGameTime();
        return true;
    }
    m_audioSync = false;
    if (m_audioSyncEvent == nullptr)
        return false;
    sound.ResetEventTime(m_audioSyncEvent);
    sound.StopEvent(m_audioSyncEvent);
    m_audioSyncEvent = nullptr;
    return true;
}

float CSystem::SetBulletTime(float factor)
{
    m_clock.SetBulletTimeFactor(factor);
    // A time scale of 0 (a factor or time multiplier of 0: time stands)
    // has no inverse; mouse look keeps the multiplier it had rather than
    // turning infinite.
    const float scale = m_clock.GetTimeScale();
    if (scale == 0.0f)
        return m_services.inputBindings->GetMouseMultiplier();
    const float multiplier = 1.0f / scale;
    m_services.inputBindings->SetMouseMultiplier(multiplier);
    return multiplier;
}

void CSystem::SetSafeRegionRatio(float ratio)
{
    m_safeRegionRatio = ratio;
    m_services.renderer->SetSafeRegionRatio(ratio);
    if (m_events != nullptr)
        m_events->Post(EventViewportResized, nullptr);
}

void CSystem::DrawStats()
{
    IConsoleService& console = *m_services.console;
    IResourceService& resources = *m_services.resources;
    // The lines are drawn on the 2D pass, over the whole back buffer.
    const int width = m_services.renderer->GetOutputWidth();
    const int height = m_services.renderer->GetOutputHeight();
    const int charHeight = resources.GetCharHeight();
    const int lineHeight = resources.GetLineHeight();
    char text[160];

    if (console.GetVarInt("r_show_fps") != 0)
    {
        const int gpus = m_services.renderer->GetGpuCount();
        if (gpus >= 2)
            std::snprintf(text, sizeof(text), "%s x%d, fps: %6.2f", m_services.renderer->IsAmdGpu() ? "CROSSFIRE" : "SLI",
                          gpus, double(m_clock.GetFramesPerSecond()));
        else
            std::snprintf(text, sizeof(text), "fps: %6.2f", double(m_clock.GetFramesPerSecond()));
        const int scale = height > 1920 ? 2 : 1;
        const int length = int(std::strlen(text));
        resources.DrawText("generic", text, width - charHeight * (length + 1) * scale, height - lineHeight * scale,
                           0xFFFFFF00u, float(scale));
    }
    const int systemStats = console.GetVarInt("r_show_system_stats");
    if (systemStats != 0)
    {
        QNSys::GetMemoryReport(text, sizeof(text), systemStats == 2);
        int length = int(std::strlen(text));
        resources.DrawText("generic", text, width / 2 - charHeight * (length + 1) / 2, height - lineHeight,
                           0xFF00FF00u, 1.0f);
        int32_t counters[3];
        m_services.renderer->GetStreamingCounters(counters);
        std::snprintf(text, sizeof(text), "Textures to stream: %d", int(counters[2]));
        length = int(std::strlen(text));
        resources.DrawText("generic", text, width / 2 - charHeight * (length + 1) / 2,
                           height - (3 * lineHeight + 2), 0xFF00FF00u, 1.0f);
    }
}

void CSystem::DrawOverlays(int menuLevel)
{
    m_services.renderer->UpdateSceneFrameData(menuLevel > 0);
    m_services.world->PrepareRender(menuLevel, true);
    const int32_t state = GetStartupState();
    if (state == 4 || state == STARTUP_MAIN_MENU)
    {
        m_services.animatix->DrawAnimations();
        m_services.ui->UpdateForms();
        m_services.console->Draw();
    }
    m_services.world->FinishRender(menuLevel, true);
}
