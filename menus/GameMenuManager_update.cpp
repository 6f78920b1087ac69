// The menu's frame work while no load runs: the cutscene step, the script
// stack's tick, the overlay and automatic pauses and the mouse capture.

#include "menus/GameMenuManager.h"

#include "app/EventManager.h"
#include "console/definitions/GameVars.h"
#include "menus/GameMenuPages.h"
#include "menus/GameStateQueries.h"
#include "menus/IMenuWindow.h"
#include "menus/MenuEvents.h"
#include "script/ScriptVM.h"
#include "ui/UIFormsManager.h"

void CGameMenuManager::Update()
{
    // A save that has ended (its file written or not) changes what there is
    // to resume and load: the pages that offer them list again.
    const bool saving = m_services.saves->IsSaving();
    if (m_wasSaving && !saving && m_services.events != nullptr)
        m_services.events->Post(menu_events::RefreshResumeLoad(), nullptr);
    m_wasSaving = saving;
    // While a load runs the frame belongs to the loading screen.
    if (!m_loadIdle)
    {
        UpdateLoading();
        return;
    }
    if (GetLoadingState() != 0)
        return;
    if (m_backgroundMode == 1)
        UpdateCutscene();
    if (!m_services.saves->IsSaving())
        CallStack("Tick");
    if (const int32_t failed = m_services.saves->TakeWriteFailure())
        TellPlayer(Translate(failed == 2 ? "UI_info_settings_save_error" : "UI_info_save_error"));
    m_menuSkin.UpdateEffects(m_services.application->GetRealDelta(), m_services.application->GetEngineTime(),
                             GetPadHighlight() || GetPadConnected());
    const uint32_t pause = m_services.application->GetPauseFlags();
    if ((pause & IGameMenuApplication::kPauseFullStop) != 0 && (pause & IGameMenuApplication::kPauseCameraOnly) == 0)
        return;
    UpdateOverlayPause();
    UpdateAutoPause();
    // The queued functions run when there are any: an empty queue (nearly
    // every frame) has nothing to run.
    {
        CScriptThreadCheck inside;
        const CScriptObject queued = inside.IsRefused() ? CScriptObject() : StackArray("qm_Events");
        if (!inside.IsRefused() && (queued.IsNull() || queued.GetSize() > 0))
            CallStack("UpdateQueuedEvents");
    }
    UpdateMouseCapture();
}

void CGameMenuManager::SetPadHighlight(bool on)
{
    if (CUIFormsManager* forms = CUIFormsManager::GetCurrent())
        forms->SetKeyboardHighlight(on);
}

bool CGameMenuManager::GetPadHighlight() const
{
    const CUIFormsManager* forms = CUIFormsManager::GetCurrent();
    return forms != nullptr && forms->GetKeyboardHighlight();
}

void CGameMenuManager::UpdateOverlayPause()
{
    const bool overlay = m_services.users->IsOverlayShown();
    if (overlay == m_overlayPause || m_backgroundMode != 0 || GetMenuStackSize() != 0 || !HasCurrentArea())
        return;
    const bool paused = m_services.application->GetPauseFlags() != 0;
    if (overlay && !paused)
    {
        m_services.application->Pause(4);
        m_overlayPause = true;
    }
    else if (!overlay && paused)
    {
        m_services.application->Unpause(4);
        m_overlayPause = false;
    }
}

void CGameMenuManager::UpdateAutoPause()
{
    if (g_autopause_enabled.GetInt() == 0)
        return;
    IGameMenuApplication& application = *m_services.application;
    const float now = application.GetEngineTime();
    bool fires = application.IsWindowMinimized() || !application.IsWindowActive();
    if (!fires && now - m_services.input->GetLastUserActionTime() > g_autopause_time.GetFloat())
        fires = !CallWorldUser("IsCutscenePlaying").ToBool();
    if (!fires)
        return;
    if (application.GetPauseFlags() != 0 || m_backgroundMode != 0 || GetMenuStackSize() != 0 || !HasCurrentArea() ||
        m_services.input->IsMenuBlocked() || m_menusBlocked)
        return;
    if (!m_services.saves->IsSaving() && !CallWorldUser("AllowAutoPause").ToBool())
        return;
    m_services.input->MarkUserAction(now);
    application.ExecuteLine(String("menu"));
}

void CGameMenuManager::UpdateMouseCapture()
{
    const int32_t size = GetMenuStackSize();
    bool capture = size == 0;
    if (!capture && IsGameMenuPage(GetTopMenu(), EGameMenuPage::LevelCompleted))
    {
        // Over another page's open window the level-completed page keeps
        // the mouse free.
        capture = !m_openPage || IsLevelCompletedFinal();
    }
    if (capture)
    {
        if (m_services.application->GetState() == IGameMenuApplication::kStateRunning)
            m_services.input->SetMouseCaptured(true);
    }
    else
        m_services.input->SetMouseCaptured(false);
}
