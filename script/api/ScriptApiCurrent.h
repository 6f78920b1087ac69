#pragma once

// The engine objects of the current script API state that natives work
// through; each is null when no state is current (tools, tests) or the
// state was given none, and natives then do nothing.

#include "script/api/ScriptApiState.h"
#include "world/World.h"

inline CAgentsManager* CurrentAgentsManager()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetAgentsManager() : nullptr;
}

inline CSystem* CurrentSystem()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetSystem() : nullptr;
}

inline CWorld* CurrentWorld()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetWorld() : nullptr;
}

// The running world's camera.
inline CEntityCamera* CurrentCamera()
{
    CWorld* world = CurrentWorld();
    return world != nullptr ? world->GetCamera() : nullptr;
}

inline SScriptRenderServices* CurrentRenderServices()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? &state->GetRender() : nullptr;
}

inline CScriptSoundObjects* CurrentSoundObjects()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? &state->GetSounds() : nullptr;
}

// Never null: without a state, a neutral navigation whose operations do
// nothing and whose tests fail, so callers need no check of their own.
inline IScriptNavigation& CurrentNavigation()
{
    static IScriptNavigation none;
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state != nullptr ? state->GetNavigation() : none;
}
