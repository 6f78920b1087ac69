/*
 * Serves the menu pages shown inside a level. Its main job is the delayed initial save: the
 * scripts leave a pending record in the current script state, a page asks whether there is one,
 * and RequestPendingInitialSave turns it into a save request. The remaining methods forward to
 * sound, renderer and 2D animation, and return 0, -1 or false when the service they need is
 * absent.
 */
#include "program/MenuInLevelHost.h"

#include "animatix/AnimatixManager.h"
#include "animatix/AnimatixObject.h"
#include "app/System.h"
#include "program/AnimatixService.h"
#include "program/SaveService.h"
#include "save/SaveSystem.h"
#include "script/api/ScriptApiState.h"

// Looks only at the script state, not at the save service. It can therefore be true while
// RequestPendingInitialSave returns false for want of that service.
bool CMenuInLevelHost::HasPendingInitialSave()
{
    const CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr && state->pendingInitialSave.pending;
}

bool CMenuInLevelHost::RequestPendingInitialSave()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (state == nullptr || m_saves == nullptr || !state->pendingInitialSave.pending)
        return false;
    // The stored request as the scripts' immediate initial save passes it.
    const CDelayedInitialSave& pending = state->pendingInitialSave;
    // Level, final flag and checkpoint come from the stored record; kind and the initial flag are
    // fixed for this type of save.
    SScriptSaveRequest request;
    request.kind = 2;
    request.initial = true;
    request.level = pending.level;
    request.finalSave = pending.finalSave;
    request.checkpoint = pending.checkpoint;
    if (!m_saves->GetScriptSide().RequestSave(request))
        return false;
    // Cleared only after the request was accepted, so a refused one stays pending and can be tried
    // again. Clearing it earlier would lose the save.
    state->pendingInitialSave.pending = false;
    return true;
}

// Without a save service the count is 0, which a page cannot tell from having no saves.
int32_t CMenuInLevelHost::GetSaveCount()
{
    return m_saves != nullptr ? m_saves->GetSaveSystem().GetSaveCount(false) : 0;
}

uint32_t CMenuInLevelHost::PlaySound(const String& name, bool atCamera)
{
    ISoundService* sound = m_system.GetServices().sound;
    return sound != nullptr ? uint32_t(reinterpret_cast<uintptr_t>(sound->PlayAndForget(name.GetText()))) : 0;
}

void CMenuInLevelHost::StopSound(uint32_t handle)
{
    ISoundService* sound = m_system.GetServices().sound;
    // 0 is what PlaySound returns when nothing was started, so it is skipped here.
    if (sound != nullptr && handle != 0)
        sound->StopEvent(reinterpret_cast<void*>(uintptr_t(handle)));
}

// Starts the play with sounds and inside the safe region; -1 means that there is no player.
int32_t CMenuInLevelHost::StartAnimation(const String& name, float blendIn, float order)
{
    return m_animatix != nullptr ? m_animatix->GetManager().Start(name, blendIn, order, true, true) : -1;
}

void CMenuInLevelHost::StopAnimation(int32_t playId, float blendOut)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().Stop(playId, blendOut);
}

void CMenuInLevelHost::SetUseEngineTime(int32_t playId, bool on)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetUseEngineTime(playId, on);
}

void CMenuInLevelHost::SetSize(int32_t playId, float width, float height)
{
    if (m_animatix != nullptr)
        m_animatix->GetManager().SetSize(playId, width, height);
}

// The renderer's output height in pixels as a float, or 0 without a renderer, so a caller that
// scales by it must allow for 0.
float CMenuInLevelHost::GetVideoCanvasHeight()
{
    IRendererService* renderer = m_system.GetServices().renderer;
    return renderer != nullptr ? float(renderer->GetOutputHeight()) : 0.0f;
}

// Colours the root object of the play, not a named child. False means that the play is unknown and
// nothing was changed.
bool CMenuInLevelHost::SetObjectColours(int32_t playId, uint32_t startColour, bool colourFromParent)
{
    CAnimatixObject* object = m_animatix != nullptr ? m_animatix->GetManager().GetById(playId) : nullptr;
    if (object == nullptr)
        return false;
    // The cast keeps the bits of the colour: 0xFFFFFFFF is passed as -1.
    object->SetStartColor(int32_t(startColour));
    object->SetColorFromParent(colourFromParent);
    return true;
}
