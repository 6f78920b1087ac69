// QSystem: the application object as the scripts see it. Pause reasons of
// the scripts use bit 1, the bit the level loads and the cutscenes set too.
#include "script/api/ScriptApiSystemNatives.h"

#include "app/BenchmarkReport.h"
#include "app/System.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/Localization.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptMenus.h"
#include "world/EntityCamera.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// SystemSetPaused hands this one value to both Pause and Unpause; if the two differed, a script
// could not take back the pause it had asked for.
constexpr uint32_t kScriptPauseReason = 1;
}

bool SystemUserAction()
{
    CSystem* system = CurrentSystem();
    return system && system->UserActionThisFrame();
}

void SystemUpdateUserActionTime()
{
    if (CSystem* system = CurrentSystem())
        system->UpdateUserActionTime();
}

bool SystemIsShutDown()
{
    CSystem* system = CurrentSystem();
    return system && system->IsShutDown();
}

bool SystemIsBenchmarkMode()
{
    CSystem* system = CurrentSystem();
    return system && system->IsBenchmark();
}

void SystemShutdownBenchmarkMode(float averageFps, float minFps, float maxFps)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return;
    // The report comes before the quit request, and neither step depends on the other: without a
    // file system the report is skipped and the quit is still requested.
    if (CFileSystem* files = state->GetFiles())
        WriteBenchmarkReport(*files, averageFps, minFps, maxFps);
    // A report that could not be written does not keep the program running.
    if (CSystem* system = state->GetSystem())
        system->RequestQuit(true);
}

void SystemClearEvents()
{
    if (CSystem* system = CurrentSystem())
        system->ClearEvents();
}

void SystemSetBlockEvents(bool block)
{
    if (CSystem* system = CurrentSystem())
        system->SetBlockEvents(block);
}

void SystemSetPaused(bool paused)
{
    CSystem* system = CurrentSystem();
    if (!system)
        return;
    if (paused)
        system->Pause(kScriptPauseReason);
    else
        system->Unpause(kScriptPauseReason);
}

bool SystemIsPaused()
{
    CSystem* system = CurrentSystem();
    // Tests the whole flag word, not just the scripts' own bit, so a pause held for another reason
    // counts too: with flags of 2, this answers true even after SystemSetPaused(false).
    return system && system->GetPauseFlags() != 0;
}

float SystemGetLocStringDefaultTime(const char* key)
{
    // The key goes as it stands: the menus translate a "LOC:" key
    // themselves, and a plain text is timed as written.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return 0.0f;
    // A null key is timed as the empty text, so UniString is never built from a null pointer.
    return state->GetMenus().GetTextDefaultTime(UniString(key ? key : ""));
}

void SystemSetMouseMultiplier(float multiplier)
{
    if (CSystem* system = CurrentSystem())
        system->SetMouseMultiplier(multiplier);
}

void SystemSetBulletTime(float factor)
{
    if (CSystem* system = CurrentSystem())
        system->SetBulletTime(factor);
}

float SystemGetBulletTime()
{
    CSystem* system = CurrentSystem();
    // Without a system the answer is 1 rather than 0, so a script that multiplies or divides by
    // the factor leaves its value unchanged.
    return system ? system->GetClock().GetBulletTimeFactor() : 1.0f;
}

bool SystemSetDeltaFromAudio(const char* eventName)
{
    CSystem* system = CurrentSystem();
    return system && system->SetDeltaFromAudio(eventName ? eventName : "");
}

void SystemSetInitSquirrelProgress(float progress)
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    if (!state)
        return;
    // The state records the report before a system is looked for, so the count and last value
    // advance even without one. Reports of 0.25 and then 0.5 raise the count by two and leave 0.5,
    // stored as given with no clamping.
    ++state->activity.initProgressReports;
    state->activity.lastInitProgress = progress;
    if (CSystem* system = state->GetSystem())
        system->SetInitScriptProgress(progress);
}

bool SystemIsRaining()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state ? state->GetWorld() : nullptr;
    CEntity* camera = world ? world->GetCamera() : nullptr;
    // A camera can only have been found through a state, so the camera test must stay first: it is
    // what allows state->rainAt to be read without a null test. A camera with no transform node is
    // turned away before its world position is asked for.
    if (!camera || !state->rainAt || camera->GetTransformNode() == CEntity::NO_NODE)
        return false;
    return state->rainAt(camera->GetWorldPosition());
}

bool SystemAllowAutoAim()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // The answer comes from a callback held by the state; while none is set, auto aim counts as
    // not allowed.
    return state && state->autoAimAllowed && state->autoAimAllowed();
}

void SystemRequestRecordingSave()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // With no callback set the request is dropped, and the void result gives the script no sign of
    // it.
    if (state && state->recordingSave)
        state->recordingSave();
}

void SystemSendXboxEventLevelCompleted(const char*) {}
}
