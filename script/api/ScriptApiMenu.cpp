// QMenu: the scripts' front end. Each native forwards to the menu manager
// (through the state's IScriptMenus); a key argument is translated first.
// A level load starts only while no load runs (loading state 0); a pending
// initial save is performed by RequestLoadMap before its load.
#include "script/api/ScriptApiSystemNatives.h"

#include "filesystem/localisation/Localization.h"
#include "script/api/ScriptApiState.h"
#include "script/api/ScriptApiTextArgument.h"
#include "script/api/ScriptMenus.h"
#include "script/api/ScriptSaveSystem.h"
#include "world/DecalManager.h"
#include "world/World.h"

namespace ScriptApiNatives
{
namespace
{
// GetMenus returns a reference, so the state is the only thing that can be missing. The natives
// below test for null and then do nothing or return a fallback.
IScriptMenus* Menus()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    return state ? &state->GetMenus() : nullptr;
}

// The key's text in the current language (the key itself without a
// translation table).
UniString Translate(const char* key)
{
    CLocalization* localisation = GetLocalization();
    return localisation ? localisation->Translate(Text(key)) : UniString(Text(key));
}

// The wide text narrowed to 8 bits (characters past 255 become '?').
String Narrow(const UniString& text)
{
    std::string narrow;
    // Works on 16-bit units, so a character stored as a surrogate pair becomes two question marks.
    // Units from 128 to 255 stay single bytes and are not turned into UTF-8.
    for (int32_t i = 0; i < text.Length(); ++i)
    {
        const char16_t c = text.GetText()[i];
        narrow.push_back(c < 256 ? char(c) : '?');
    }
    // Built from a zero-terminated pointer, so a zero character inside the text would end it
    // early.
    return String(narrow.c_str());
}
}

// False means either that there is no menu manager or that it answered false for the page. The
// page name is an identifier and is not translated.
bool MenuStart(const char* page, int32_t argument)
{
    IScriptMenus* menus = Menus();
    return menus && menus->StartPage(Text(page), argument);
}

bool MenuPlayVideo(const char* name, float letterboxTime, bool option1, bool option2, bool blockInput,
                   bool pauseWhenNoMenu, int32_t value, bool pauseSound, int32_t playerValue, float playerFloat)
{
    IScriptMenus* menus = Menus();
    // The arguments go on by position and several neighbours are plain bools, so a swapped pair
    // would still compile.
    return menus && menus->PlayVideo(Text(name), letterboxTime, option1, option2, blockInput, pauseWhenNoMenu, value,
                                     pauseSound, playerValue, playerFloat);
}

void MenuStopVideo()
{
    if (IScriptMenus* menus = Menus())
        menus->StopVideo(false);
}

bool MenuAnyKeyDown()
{
    IScriptMenus* menus = Menus();
    return menus && menus->AnyKeyDown();
}

void MenuSetWaitingForAnyKeyDown(bool waiting)
{
    if (IScriptMenus* menus = Menus())
        menus->SetWaitingForAnyKey(waiting);
}

void MenuQueueMainMenuMessage(int32_t message)
{
    if (IScriptMenus* menus = Menus())
        menus->QueueMainMenuMessage(message);
}

CScriptObject MenuGetVideoToPlay()
{
    IScriptMenus* menus = Menus();
    // Without menus the script gets an empty string, not a null object, so the result is a string
    // either way.
    return CScriptObject::CreateString(menus ? menus->GetVideoToPlay().GetText() : "");
}

void MenuSetDrawMenuLevel(int32_t level)
{
    if (IScriptMenus* menus = Menus())
        menus->SetDrawMenuLevel(level);
}

void MenuSetInMainMenu(bool inMainMenu)
{
    if (IScriptMenus* menus = Menus())
        menus->SetInMainMenu(inMainMenu);
}

// Not a mere query: it tells the manager to open the pending menu and returns that call's result,
// so asking twice acts twice.
bool MenuShowAnimReady()
{
    IScriptMenus* menus = Menus();
    return menus && menus->OpenPendingMenu();
}

// As with MenuShowAnimReady, the call passes an event to the manager and the result is the
// manager's answer.
bool MenuHideAnimReady()
{
    IScriptMenus* menus = Menus();
    return menus && menus->OnHideAnimReady();
}

void MenuSetCurrentMenuWindowPosition(float x, float y)
{
    if (IScriptMenus* menus = Menus())
        menus->SetCurrentMenuWindowPosition(x, y);
}

void MenuSetCurrentMenuWindowAnimatixSuffix(const char* suffix)
{
    if (IScriptMenus* menus = Menus())
        menus->SetCurrentMenuWindowAnimatixSuffix(Text(suffix));
}

void MenuSetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut)
{
    if (IScriptMenus* menus = Menus())
        menus->SetCurrentMenuWindowFadeTimes(fadeIn, fadeOut);
}

void MenuSetCurrentMenuWindowAnimatixReverseOnDestroy(bool reverse)
{
    if (IScriptMenus* menus = Menus())
        menus->SetCurrentMenuWindowAnimatixReverseOnDestroy(reverse);
}

void MenuReset(bool flag)
{
    // An open options page applies its changes.
    if (IScriptMenus* menus = Menus())
        menus->CloseMenu(flag, true);
}

bool MenuIsPadOriented() { return false; }

bool MenuInitialized()
{
    IScriptMenus* menus = Menus();
    return menus && menus->IsInitialized();
}

void MenuAddHint(const char* key, int32_t time)
{
    // The manager receives finished text, not the key, so the language is the one in force at the
    // time of the call. The messages and objectives below work the same way.
    if (IScriptMenus* menus = Menus())
        menus->AddHint(Translate(key), time);
}

// A key whose translation is empty counts as missing, just like an unknown key or an absent
// translation table.
bool MenuHasLocString(const char* key)
{
    CLocalization* localisation = GetLocalization();
    if (!localisation || !localisation->HasKey(Text(key)))
        return false;
    return !localisation->Translate(Text(key)).IsEmpty();
}

void MenuAddMessage(const char* key, int32_t time)
{
    // Scripts control only the text and the time; the second and fourth arguments are fixed.
    if (IScriptMenus* menus = Menus())
        menus->AddMessage(Translate(key), 0, time, String());
}

// A subtitle takes the same path as a message; the third argument is ignored.
void MenuAddSubtitle(const char* key, int32_t time, int32_t) { MenuAddMessage(key, time); }

// Only the key is translated. The state is passed on as written, here and in the two objective
// natives that follow.
void MenuObjectiveAdded(const char* key, const char* state)
{
    if (IScriptMenus* menus = Menus())
        menus->ObjectiveAdded(Translate(key), Text(state));
}

void MenuObjectiveChanged(const char* key, const char* state)
{
    if (IScriptMenus* menus = Menus())
        menus->ObjectiveChanged(Translate(key), Text(state));
}

void MenuObjectiveRemoved(const char* key, const char* state)
{
    if (IScriptMenus* menus = Menus())
        menus->ObjectiveRemoved(Translate(key), Text(state));
}

void MenuClearCurrentAchievement(float value)
{
    if (IScriptMenus* menus = Menus())
        menus->ClearCurrentAchievement(value);
}

float MenuGetAchievementsAnimSpeed()
{
    IScriptMenus* menus = Menus();
    // The fallback is 1, not the 0 that the other float natives here give.
    return menus ? menus->GetAchievementsAnimSpeed() : 1.0f;
}

void MenuSetCurrentAchievement(bool flag, CScriptObject achievement, float speed)
{
    if (IScriptMenus* menus = Menus())
        menus->SetCurrentAchievement(flag, achievement, speed);
}

void MenuSecretFound()
{
    if (IScriptMenus* menus = Menus())
        menus->SecretFound();
}

void MenuLevelUp(int32_t level)
{
    if (IScriptMenus* menus = Menus())
        menus->LevelUp(level);
}

void MenuLevelCompleted(int32_t argument)
{
    if (IScriptMenus* menus = Menus())
        menus->LevelCompleted(argument);
}

void MenuBenchmarkCompleted(float averageFps, float minFps, float maxFps)
{
    if (IScriptMenus* menus = Menus())
        menus->BenchmarkCompleted(averageFps, minFps, maxFps);
}

// Name and text are both passed on untranslated, and the last argument is ignored.
void MenuAchievementUnlocked(const char* name, const char* text, int32_t tier, bool)
{
    if (IScriptMenus* menus = Menus())
        menus->AchievementUnlocked(Text(name), Text(text), tier);
}

void MenuAchievementUnlockedMessage(const char* name, const char* textKey, int32_t tier)
{
    // The key itself is handed over; unlike the hint and message natives, this one does not
    // translate it.
    if (IScriptMenus* menus = Menus())
        menus->AchievementUnlockedMessage(Text(name), Text(textKey), tier);
}

void MenuAchievementLocked(const char* name, int32_t tier)
{
    if (IScriptMenus* menus = Menus())
        menus->AchievementLocked(Text(name), tier);
}

// Returns the manager's id, which MenuPauseFloatingMessage and MenuFloatingMessageTime take, or -1
// without menus. The manager gets both the raw key and its translation.
int32_t MenuCreateFloatingMessage(const char* key, int32_t value)
{
    IScriptMenus* menus = Menus();
    return menus ? menus->CreateFloatingMessage(Text(key), Translate(key), value) : -1;
}

void MenuPauseFloatingMessage(int32_t id, bool paused)
{
    if (IScriptMenus* menus = Menus())
        menus->PauseFloatingMessage(id, paused);
}

void MenuDeleteFloatingMessage(int32_t) {}

float MenuFloatingMessageTime(int32_t id)
{
    IScriptMenus* menus = Menus();
    return menus ? menus->FloatingMessageTime(id) : 0.0f;
}

void MenuShowUpgradesMachineHelper(int32_t mode)
{
    if (IScriptMenus* menus = Menus())
        menus->ShowUpgradesMachineHelper(mode);
}

void MenuAddBriefing(const char* key, const char* picture, bool hint, int32_t value)
{
    // The key goes along untranslated as well as translated, so the manager has an identifier that
    // does not depend on the language.
    if (IScriptMenus* menus = Menus())
        menus->AddBriefing(Text(key), Translate(key), Text(picture), hint, value);
}

void MenuClearMessages()
{
    if (IScriptMenus* menus = Menus())
        menus->ClearMessages(true);
}

void MenuRequestLoadMap()
{
    // Uses the state directly instead of Menus, because the pending save and the save system are
    // needed too.
    CScriptApiState* state = CScriptApiState::GetCurrent();
    // Leaves before the pending save is touched, so a request refused during a load keeps that
    // save for a later call.
    if (!state || state->GetMenus().GetLoadingState() != 0)
        return;
    // The initial save the scripts asked for goes before the load.
    CDelayedInitialSave& pending = state->pendingInitialSave;
    if (pending.pending)
    {
        SScriptSaveRequest request;
        request.kind = 2;
        request.initial = true;
        request.level = pending.level;
        request.finalSave = pending.finalSave;
        request.checkpoint = pending.checkpoint;
        state->GetSaves().RequestSave(request);
        // Without this the next load request would ask for the same initial save again.
        pending.pending = false;
    }
    state->GetMenus().RequestLoadMap();
}

// Held back during a load like MenuRequestLoadMap, but it does not look at a pending initial save,
// which stays pending.
void MenuRequestLoadWorld(bool flag)
{
    IScriptMenus* menus = Menus();
    if (menus && menus->GetLoadingState() == 0)
        menus->RequestLoadWorld(flag);
}

void MenuLoadingStart(bool pause)
{
    IScriptMenus* menus = Menus();
    // Only the start is held back by a running load. The tick and stop natives carry no such test,
    // since they are meant to be called while the state is not 0.
    if (menus && menus->GetLoadingState() == 0)
        menus->LoadingStart(pause);
}

// The one-argument form supplies a fixed -1 as the second value.
void MenuLoadingTick(float progress) { MenuLoadingTickProgress(progress, -1.0f); }

void MenuLoadingTickProgress(float progress, float value)
{
    if (IScriptMenus* menus = Menus())
        menus->LoadingTick(progress, value);
}

void MenuSetLoadingVideo(const char* name)
{
    if (IScriptMenus* menus = Menus())
        menus->SetLoadingVideo(Text(name));
}

void MenuSetLevelStartsWithChapter(bool flag)
{
    if (IScriptMenus* menus = Menus())
        menus->SetLevelStartsWithChapter(flag);
}

void MenuSetLoadingLevelName(const char* name)
{
    if (IScriptMenus* menus = Menus())
        menus->SetLoadingLevelName(Text(name));
}

// The result is 0 whether or not there are menus, and the argument is ignored.
float MenuLoadingStop(bool)
{
    if (IScriptMenus* menus = Menus())
        menus->LoadingStop();
    return 0.0f;
}

void MenuSetGameStatus(const char* key)
{
    // SetGameStatus is given 8-bit text, so the translation is narrowed first and characters past
    // 255 are lost.
    if (IScriptMenus* menus = Menus())
        menus->SetGameStatus(Narrow(Translate(key)));
}

void MenuWorldDeletePendingEntities()
{
    CScriptApiState* state = CScriptApiState::GetCurrent();
    CWorld* world = state ? state->GetWorld() : nullptr;
    if (!world)
        return;
    world->DeletePendingObjects();
    // Runs after the deletion, so the decal manager is updated once the pending objects have been
    // dealt with. A world without decals skips it.
    if (CDecalManager* decals = state->GetDecals())
        decals->Update(0.0f);
}
}
