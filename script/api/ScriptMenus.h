#pragma once

// The game menu manager as the scripts' QMenu natives reach it. The menu
// manager fills this in when it exists; until then the default answers as a
// front end that is not built yet: not initialised, no page, no load, no
// video, nothing queued, an achievements speed of 1. Keys arrive already
// translated (the natives translate them); the page position in pixels.
// The pending initial save is not here: it is a record of the script API's
// state (CScriptApiState::GetPendingInitialSave), which RequestLoadMap reads
// and clears. Threads: the thread that runs scripts; LoadingTickProgress
// takes the manager's own lock.

#include <cstdint>

#include "core/String.h"
#include "core/UniString.h"
#include "script/ScriptObject.h"

class IScriptMenus
{
public:
    virtual ~IScriptMenus() = default;

    // ---- Front-end state
    virtual bool IsInitialized() { return false; }
    virtual void SetInMainMenu(bool inMainMenu) {}
    virtual void SetWaitingForAnyKey(bool waiting) {}
    virtual bool AnyKeyDown() { return false; }
    virtual void SetDrawMenuLevel(int32_t level) {}
    virtual void QueueMainMenuMessage(int32_t message) {}
    virtual void SetLevelStartsWithChapter(bool flag) {}
    virtual void ShowUpgradesMachineHelper(int32_t mode) {}
    // The movie requested for playing, without ".bik"; empty when none.
    virtual String GetVideoToPlay() { return String(); }
    // The display time of a text or of a "LOC:" key's translation, in
    // seconds (0: no text timing).
    virtual float GetTextDefaultTime(const UniString& text) { return 0.0f; }

    // ---- Pages
    virtual bool StartPage(const String& page, int32_t argument) { return true; }
    virtual void CloseMenu(bool instant, bool apply) {}
    virtual bool OpenPendingMenu() { return false; }
    virtual bool OnHideAnimReady() { return true; }
    virtual void SetCurrentMenuWindowPosition(float xPixels, float yPixels) {}
    virtual void SetCurrentMenuWindowAnimatixSuffix(const String& suffix) {}
    virtual void SetCurrentMenuWindowAnimatixReverseOnDestroy(bool reverse) {}
    virtual void SetCurrentMenuWindowFadeTimes(float fadeIn, float fadeOut) {}

    // ---- Cutscene videos
    virtual bool PlayVideo(const String& name, float letterboxTime, bool option1, bool option2, bool blockInput,
                           bool pauseWhenNoMenu, int32_t value, bool pauseSound, int32_t playerValue,
                           float playerFloat)
    {
        return false;
    }
    virtual void StopVideo(bool force) {}

    // ---- Loading (a load starts only while GetLoadingState is 0)
    virtual int32_t GetLoadingState() { return 0; }
    virtual void RequestLoadMap() {}
    virtual void RequestLoadWorld(bool flag) {}
    virtual void LoadingStart(bool pause) {}
    virtual void LoadingStop() {}
    virtual void LoadingTick(float progress, float value) {}
    virtual void SetLoadingVideo(const String& name) {}
    // The level the loading screen names: stored as given (the empty name
    // clears it); a level that is not installed yet would set the
    // wait-for-installation flag, but every level is installed here, so
    // the flag stays clear.
    virtual void SetLoadingLevelName(const String& name) {}
    virtual String GetLoadingLevelName() { return String(); }
    virtual bool IsWaitingForInstallation() { return false; }

    // ---- HUD messages, objectives, achievements
    virtual void AddMessage(const UniString& text, int32_t kind, int32_t time, const String& picture) {}
    virtual void AddHint(const UniString& text, int32_t time) {}
    virtual void AddBriefing(const String& key, const UniString& text, const String& picture, bool hint,
                             int32_t value)
    {
    }
    virtual void ObjectiveAdded(const UniString& text, const String& state) {}
    virtual void ObjectiveChanged(const UniString& text, const String& state) {}
    virtual void ObjectiveRemoved(const UniString& text, const String& state) {}
    virtual void SecretFound() {}
    virtual void LevelUp(int32_t level) {}
    virtual void LevelCompleted(int32_t argument) {}
    virtual void BenchmarkCompleted(float averageFps, float minFps, float maxFps) {}
    virtual void ClearMessages(bool removeQueued) {}
    virtual void AchievementUnlocked(const String& name, const String& text, int32_t tier) {}
    virtual void AchievementUnlockedMessage(const String& name, const String& textKey, int32_t tier) {}
    virtual void AchievementLocked(const String& name, int32_t tier) {}
    virtual void SetCurrentAchievement(bool flag, const CScriptObject& achievement, float speed) {}
    virtual void ClearCurrentAchievement(float value) {}
    virtual float GetAchievementsAnimSpeed() { return 1.0f; }

    // ---- Floating messages
    virtual int32_t CreateFloatingMessage(const String& key, const UniString& text, int32_t value) { return -1; }
    virtual void PauseFloatingMessage(int32_t id, bool paused) {}
    virtual float FloatingMessageTime(int32_t id) { return 0.0f; }

    // ---- User services
    virtual void SetGameStatus(const String& text) {}
};
