// Cutscene videos on the menu video instance: the play request, the
// letterbox overlay with its delayed caption and hold-to-skip indicator, the
// per-frame step that reports loops and ends the cutscene, and the agent
// events the cutscenes and the HUD send to the scripts.

#include "menus/GameMenuManager.h"

#include "console/definitions/DebugVars.h"
#include "console/definitions/GameVars.h"
#include "filesystem/localisation/Localization.h"
#include "menus/IMenuWindow.h"
#include "script/ScriptCall.h"
#include "script/ScriptSystem.h"
#include "world/AgentEvents.h"

#include <algorithm>
#include <cstring>

namespace
{
// Runs one cutscene at a time, with m_backgroundMode at 1 from a successful PlayVideo until
// OnCutsceneEnded. PlayVideo changes sound, input and pause state and records what the end has to
// undo; UpdateCutscene then watches the movie, the caption delay and the skip hold that OnSkipKey
// times. A finished movie, a completed hold and EndCutscene all lead to OnCutsceneEnded. Script
// events are queued by SendGameplayEvent and go out when DeliverAgentEvents is called.
const char* const kLetterboxFile = "hud\\letterbox_video.aix";
} // namespace

bool CGameMenuManager::PlayVideo(const String& name, float textDelay, bool loop, bool hold, bool blockInput,
                                 bool pauseGame, int32_t agentId, bool movieSound, int32_t scaleMode,
                                 float stereoDepth)
{
    if (IsLoadingThreadRunning())
        return false;
    IGameMenuHudHost& host = *m_services.hud;
    SMovieParameters request;
    const String path = String("data\\cs\\") + name;
    std::strncpy(request.name, path.GetText(), sizeof(request.name) - 1);
    request.stereoDepth = stereoDepth;
    request.loop = loop ? 1 : 0;
    // Looping wins over holding: a request for both never holds its last frame.
    request.holdLastFrame = hold && !loop ? 1 : 0;
    request.alphaPlane = 1;
    request.fullOpacity = 1;
    request.notifyFrontEnd = 1;
    request.singleFile = 0;
    request.playSound = 1;
    request.scaleMode = scaleMode;
    // A refused movie returns before sound, input or pause are touched, so there is nothing to
    // undo.
    if (!host.PlayMovie(m_menuVideoId, request))
    {
        m_backgroundMode = 0;
        return false;
    }
    if (movieSound)
        host.SetSoundPauseState(3);
    m_cutsceneBlockInput = blockInput;
    m_cutscenePause = pauseGame;
    if (blockInput)
    {
        host.SetBlockEvents(true);
        host.ClearEvents();
    }
    // OnCutsceneEnded tests the same two conditions before its Unpause(1); keep the pair in step.
    if (pauseGame && GetMenuStackSize() == 0)
        m_services.application->Pause(1);
    m_cutsceneTextDelay = textDelay;
    m_cutscenePassesReported = 0;
    m_backgroundMode = 1;
    m_skipPressedTime = 0.0f;
    m_cutsceneAgentId = agentId;
    ++m_cutscenesPlayed;
    // A delay of -1 gives no overlay, 0 shows the caption at once, and 2.5 hides it for 2.5 s,
    // during which OnSkipKey ignores the key.
    if (textDelay >= 0.0f)
    {
        m_letterboxId = host.StartAnimation(String(kLetterboxFile), 0.0f, 10000, false, true);
        if (m_letterboxId != -1)
        {
            host.SetUseEngineTime(m_letterboxId, true);
            host.SetDrawInPause(m_letterboxId, true);
            host.SetDrawInVideo(m_letterboxId, true);
            host.SetObjectVisible(m_letterboxId, "text", textDelay < 0.01f);
        }
    }
    else
        m_letterboxId = -1;
    return true;
}

void CGameMenuManager::UpdateCutscene()
{
    IGameMenuHudHost& host = *m_services.hud;
    // The debug variable cuts a cutscene short only while its caption delay is still running; one
    // started with a delay of 0 or less plays on.
    if (!host.IsMoviePlaying(m_menuVideoId) ||
        (d_skip_all_cutscenes.GetInt() >= 1 && m_cutsceneTextDelay > 0.0f))
    {
        OnCutsceneEnded();
        return;
    }
    if (m_cutsceneAgentId != -1)
    {
        const int32_t loops = host.GetLoopCount(m_menuVideoId);
        // The count already reported is kept, so each rise is told once. A jump from 1 to 3
        // between two updates sends a single VideoDone.
        if (loops != -1 && loops > m_cutscenePassesReported)
        {
            m_cutscenePassesReported = loops;
            SendGameplayEvent(m_cutsceneAgentId, kGameplayEvent, String("VideoDone"));
        }
    }
    const bool overlay = m_letterboxId != -1 && host.HasAnimation(m_letterboxId);
    if (m_cutsceneTextDelay > 0.0f)
    {
        m_cutsceneTextDelay -= m_services.application->GetRealDelta();
        if (m_cutsceneTextDelay <= 0.0f)
        {
            m_cutsceneTextDelay = 0.0f;
            // Input queued up during the delay is dropped here, so it does not act as a skip once
            // the key starts to count.
            host.ClearEvents();
            if (overlay && !host.IsObjectVisible(m_letterboxId, "text"))
                host.StartObject(m_letterboxId, "text", 0.0f, 1.0f, false);
        }
    }
    if (m_skipPressedTime <= 0.0f)
        return;
    const float held = m_services.application->GetEngineTime() - m_skipPressedTime;
    const float delay = g_cutscene_skip_delay.GetFloat();
    // Without the overlay the hold is recorded but never completes.
    if (!overlay || !host.HasObject(m_letterboxId, "skip_value"))
        return;
    // The held share of the delay drives the indicator: 0.5 s of a 2 s delay gives 0.25, passed on
    // negated. A delay of zero or less counts as full at once and avoids the division.
    const float v = std::clamp(delay > 0.0f ? held / delay : 1.0f, 0.0f, 1.0f);
    host.StartObject(m_letterboxId, "skip_value", -v, 1.0f, false);
    if (held >= delay)
    {
        // The movie is left alone while the loading thread runs, but the cutscene state is wound
        // up either way.
        if (!IsLoadingThreadRunning())
            host.StopMovie(m_menuVideoId, 0.0f);
        OnCutsceneEnded();
    }
}

void CGameMenuManager::OnSkipKey(bool down)
{
    if (m_cutsceneTextDelay > 0.0f)
        return;
    IGameMenuHudHost& host = *m_services.hud;
    const bool skip = m_letterboxId != -1 && host.HasAnimation(m_letterboxId) && host.HasObject(m_letterboxId, "skip");
    if (down)
    {
        // Zero means the key is up. Repeated down events keep the first press time, otherwise the
        // hold would restart and never complete.
        if (m_skipPressedTime != 0.0f)
            return;
        m_skipPressedTime = m_services.application->GetEngineTime();
        // An indicator playing backwards after a release is still visible, so it has to be
        // restarted forwards too.
        if (skip && (!host.IsObjectVisible(m_letterboxId, "skip") || host.IsObjectReversed(m_letterboxId, "skip")))
        {
            host.StartObject(m_letterboxId, "skip", 0.0f, 1.0f, false);
            host.StartObject(m_letterboxId, "skip_value", 0.0f, 1.0f, false);
        }
        return;
    }
    // Releasing early loses the whole hold; the next press counts from zero.
    m_skipPressedTime = 0.0f;
    if (skip && host.IsObjectVisible(m_letterboxId, "skip") && !host.IsObjectReversed(m_letterboxId, "skip"))
        host.StartObject(m_letterboxId, "skip", 0.0f, 1.0f, true);
}

// Stops the movie without winding up the cutscene: UpdateCutscene does that once the host no
// longer reports the movie as playing. During the caption delay an unforced call only discards the
// pending input.
void CGameMenuManager::StopVideo(bool force)
{
    if (IsLoadingThreadRunning())
        return;
    IGameMenuHudHost& host = *m_services.hud;
    if (m_backgroundMode == 1)
    {
        if (m_cutsceneTextDelay > 0.0f && !force)
            host.ClearEvents();
        else
            host.StopMovie(m_menuVideoId, 0.0f);
        return;
    }
    if (host.IsMoviePlaying(m_menuVideoId) || host.IsHoldingLastFrame(m_menuVideoId))
        host.StopMovie(m_menuVideoId, 0.0f);
}

void CGameMenuManager::EndCutscene()
{
    // Loading is finished first, and the wind-up is done here directly instead of waiting for the
    // next UpdateCutscene. The mode test makes a second call do nothing more.
    FinishLoading();
    if (m_backgroundMode != 1)
        return;
    m_services.hud->StopMovie(m_menuVideoId, 0.0f);
    OnCutsceneEnded();
}

void CGameMenuManager::OnCutsceneEnded()
{
    IGameMenuHudHost& host = *m_services.hud;
    const float now = m_services.application->GetEngineTime();
    if (m_cutscenePause && GetMenuStackSize() == 0)
        m_services.application->Unpause(1);
    // Reset even when PlayVideo was called without movieSound.
    host.SetSoundPauseState(0);
    m_services.input->MarkUserAction(now);
    if (m_cutsceneBlockInput)
    {
        host.SetBlockEvents(false);
        host.ClearEvents();
    }
    // Cleared before the page is notified, so its handler already finds the cutscene over.
    m_backgroundMode = 0;
    if (IMenuWindow* page = GetOpenPage())
        page->OnMenuVideoEnded();
    // Back in the level, the next page shows its focus only on a key again.
    SetPadHighlight(false);
    SetPadConnected(false);
    if (m_letterboxId != -1)
    {
        host.StopAnimation(m_letterboxId, 0.2f);
        m_letterboxId = -1;
    }
    if (m_cutsceneAgentId != -1)
    {
        // The id is cleared before the events are queued, so the agent gets this closing pair
        // once: VideoStopped, then a VideoDone in addition to those sent for loops.
        const int32_t agent = m_cutsceneAgentId;
        m_cutsceneAgentId = -1;
        SendGameplayEvent(agent, kGameplayEvent, String("VideoStopped"));
        SendGameplayEvent(agent, kGameplayEvent, String("VideoDone"));
    }
}

void CGameMenuManager::MarkVideoTitlesSeen(const String& resolvedName)
{
    if (CScriptSystem::GetCurrent() == nullptr || m_services.localization == nullptr)
        return;
    TDynArray<String> segments;
    m_services.hud->GetMovieSegments(resolvedName, segments);
    const CScriptObject profile =
        CScriptObject::GetRootTable().GetValue("q_World").GetValue("qm_User").GetValue("qm_Profile");
    // Each segment path is reduced to its file name: "cs\intro.vid" looks up the key
    // "video_title_intro", and if that exists the script gets "intro.vid", extension included.
    // Segments without a title are skipped.
    for (uint32_t i = 0; i < segments.Count(); ++i)
    {
        const std::string path = segments[i].GetText();
        const size_t slash = path.find_last_of("\\/");
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        const size_t dot = file.find_last_of('.');
        const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
        if (!m_services.localization->HasKey(String(("video_title_" + base).c_str())))
            continue;
        CScriptCall call;
        CScriptCall::Begin(profile, call, "SetVideo");
        call.PushString(file.c_str());
        call.Call();
    }
}

void CGameMenuManager::SendGameplayEvent(int32_t agentId, int32_t code, const String& name)
{
    // Events raised during a save are dropped, not postponed.
    if (m_services.saves->IsSaving())
        return;
    m_agentEvents.PushBack(SAgentEvent{agentId, code, name});
}

void CGameMenuManager::DeliverAgentEvents()
{
    if (m_agentEvents.Count() == 0)
        return;
    // A script called from an event may queue further events: they wait for
    // the next delivery.
    TDynArray<SAgentEvent> events;
    std::swap(events, m_agentEvents);
    // Read once, after the swap: if a save is running, the events taken out of the queue are
    // discarded undelivered.
    const bool saving = m_services.saves->IsSaving();
    for (uint32_t i = 0; i < events.Count() && !saving; ++i)
    {
        CScriptCall call;
        BeginAgentEventById(call, uint32_t(events[i].agent), events[i].code);
        call.PushString(events[i].name.GetText());
        call.Call();
    }
}
