#pragma once

// What the game menu manager reaches of its neighbours that stand beside or
// above it (the application object, the input, the save system, the user
// service, the video player, the loading screen), each a small interface
// with a neutral default, filled by the program at start-up and faked by the
// tests. The scripts ("q_menuManager", "q_World") are reached through the
// script host itself, the UI through the current forms manager, the console
// variables and the translations directly. Main thread only.

#include "core/DynArray.h"
#include "core/String.h"
#include "core/UniString.h"
#include "save/SaveSystem.h"
#include "input/GamepadInput.h"
#include "core/AVLtree.h"
#include "core/String.h"
#include "core/UniString.h"
#include "save/ProfileStatistics.h"

#include <cstdint>

class CEventManager;
class IGameMenuInLevel;
class IGameMenuExtras;
class CJobManager;
class IUsers;
class IGameMenuLoadHost;
class IGameMenuHudHost;
class IGameMenuOptionsHost;
class CInputBindings;
class CLocalization;
class CSaveSystem;
class IMenuSkinHost;
class CGameMenuState;

// The application object: pause bits, quitting, the game window, the clock
// and the console.
class IGameMenuApplication
{
public:
    // Pause bits: the full stop and the one that lets the camera move on.
    static constexpr uint32_t kPauseFullStop = 0x10000;
    static constexpr uint32_t kPauseCameraOnly = 0x20000;
    // The application's state while a game or menu runs (capturing the
    // mouse is allowed only then).
    static constexpr int32_t kStateRunning = 5;

    virtual ~IGameMenuApplication() = default;
    virtual uint32_t GetPauseFlags() { return 0; }
    // Pauses (or lifts) the game for one reason (1 a question, 4 the user
    // service's overlay).
    virtual void Pause(int32_t reason) {}
    virtual void Unpause(int32_t reason) {}
    virtual void RequestQuit(bool ask) {}
    virtual int32_t GetState() { return kStateRunning; }
    virtual bool IsWindowMinimized() { return false; }
    virtual bool IsWindowActive() { return true; }
    // Seconds of engine time (the clock the idle time is measured on).
    virtual float GetEngineTime() { return 0.0f; }
    // The last frame's real-time step in seconds.
    virtual float GetRealDelta() { return 0.0f; }
    // Seconds of real time (runs on through pauses).
    virtual float GetRealTime() { return 0.0f; }
    // The viewport in pixels: the skin's fonts follow its height; the
    // scripts place the page frame in its pixels.
    virtual float GetViewportHeight() { return 0.0f; }
    virtual float GetViewportWidth() { return 0.0f; }
    // Runs one console command line; false when a command of it failed.
    virtual bool ExecuteLine(const String& line) { return true; }
};

// The input: the user's last action, the menu block, the mouse and the pad.
class IGameMenuInput
{
public:
    virtual ~IGameMenuInput() = default;
    // Engine time of the user's last action.
    virtual float GetLastUserActionTime() { return 0.0f; }
    // Records a user action now: its time and the user-action flag.
    virtual void MarkUserAction(float time) {}
    // The input blocks the menus (a binding screen waits for a key).
    virtual bool IsMenuBlocked() { return false; }
    virtual void SetMouseCaptured(bool captured) {}
    virtual void StopPadVibration() {}
    // A bound key or any pad button is held.
    virtual bool AnyKeyDown() { return false; }
    // The pad's current state (buttons and sticks); all zero without a pad.
    virtual SGamepadState GetPadState() { return SGamepadState(); }
    // The command line a press of the key (an engine key code) runs under
    // the modifiers held now, as the key routing picks it: the line of that
    // modifier combination, else the plain press line; empty when unbound.
    virtual String GetPressLine(int32_t key) { return String(); }
    // The held keys whose release would run line run nothing when let go.
    virtual void DropPendingRelease(const String& line) {}
};

// The save system as the pages' flow uses it.
class IGameMenuSaves
{
public:
    virtual ~IGameMenuSaves() = default;
    // The "Saving" thread runs.
    virtual bool IsSaving() { return false; }
    // At least one normal save that loads exists.
    virtual bool HasSaves() { return false; }
    // Tries the saves newest first; whether one loads.
    virtual bool LoadNewestSave() { return false; }
    // Starts a save of the profile (kind 1).
    virtual void RequestProfileSave() {}
    // Writes the active profile's configuration and key bindings.
    virtual void SaveConfig() {}
    // What a write that failed since the last call belonged to, then
    // forgotten: 0 nothing, 1 a game or profile save, 2 the settings.
    virtual int32_t TakeWriteFailure() { return 0; }
    // Why the last load refused a save, and the save's file name (empty
    // when the last load did not fail).
    virtual String GetLoadProblem() { return String(); }
    virtual String GetLoadProblemFile() { return String(); }

    // ---- The save pages (load, new game plus, the pause menu's rows)
    // The saves in the list (normal or final) that load: the cached count,
    // counted when not known. Any thread.
    virtual int32_t GetSaveCount(bool finalList) { return 0; }
    // The saves the list shows: those counted above and the damaged ones
    // (which cannot load) of the last count. Main thread.
    virtual int32_t GetListedSaveCount(bool finalList) { return GetSaveCount(finalList); }
    // Appends the list's saves, newest first, each with its screenshot
    // made an in-memory picture named by the save's file name.
    virtual void ListSaves(TDynArray<CSaveSystem::CSave>& out, bool finalList) {}
    // The save system's background listing, asked before a refresh starts;
    // the page lists through ListSaves itself.
    virtual void ListSavesInJob(TDynArray<CSaveSystem::CSave>& out, bool finalList, const String& name) {}
    // Frees the pictures the listing made.
    virtual void ReleaseSaveScreenshots() {}
    // Whether the save's file was deleted.
    virtual bool DeleteSave(const String& name) { return false; }
    // Loads the save without touching the difficulty; false when it fails.
    virtual bool LoadSave(const String& name) { return false; }
    // Writes the profile at once; false when refused or not written.
    virtual bool SaveProfileNow() { return false; }
    // ---- Profiles and save counts (the main and profile pages)
    // The active profile's name; empty while none is active.
    virtual String GetActiveProfileName() { return String(); }
    virtual bool IsActiveProfileExternal() { return false; }
    // Makes the profile (not activated); whether it was made.
    virtual bool CreateProfile(const String& name, bool external) { return false; }
    // Loads the profile and makes it active (applying what its settings
    // change); whether it is active now.
    virtual bool ActivateProfile(const String& name) { return false; }
    // Lists the saves of the list again and answers their number.
    virtual int32_t CountListedSaves(bool finalList) { return 0; }
    // The active profile's statistics by name (emptied first).
    virtual void GetProfileStatistics(TMap<String, SProfileStatValue>& statistics) { statistics.Clear(); }
};

// The user service (the local one: no overlay, no status line).
class IGameMenuUsers
{
public:
    virtual ~IGameMenuUsers() = default;
    virtual bool IsOverlayShown() { return false; }
    virtual void SetStatusText(const UniString& text) {}
};

// The video player's instances.
class IGameMenuVideo
{
public:
    virtual ~IGameMenuVideo() = default;
    // A new player instance; its id (0: none).
    virtual int32_t CreateInstance(const String& name, int32_t kind, int32_t priority) { return 0; }
    // The instance plays a video.
    virtual bool IsPlaying(int32_t instance) { return false; }
    // Whether the movie of that data path is there to play.
    virtual bool MovieExists(const String& path) { return false; }
};

// The loading that the restart answer starts (the loading screen's own
// work is the manager's; this is where it begins a restart load).
class IGameMenuLoading
{
public:
    virtual ~IGameMenuLoading() = default;
    virtual void StartRestartLoading() {}
};

// Null members read as the neutral defaults above.
struct SGameMenuServices
{
    // The bus the manager and its pages subscribe to and post on.
    CEventManager* events = nullptr;
    IGameMenuApplication* application = nullptr;
    IGameMenuInput* input = nullptr;
    IGameMenuSaves* saves = nullptr;
    IGameMenuUsers* users = nullptr;
    IGameMenuVideo* video = nullptr;
    IGameMenuLoading* loading = nullptr;
    // The user service the pages ask about the user, the statistics service
    // and the leaderboards (null: the local service's answers: no user
    // name, local profiles, no statistics service, no leaderboards).
    IUsers* userService = nullptr;
    // Where the main page counts the saves in the background (null: counted
    // at once on the main thread).
    CJobManager* jobs = nullptr;
    // What a load drives beside the manager (menus/LoadingServices.h).
    IGameMenuLoadHost* loadHost = nullptr;
    // What the cutscenes and the HUD messages reach (menus/HudServices.h).
    IGameMenuHudHost* hud = nullptr;
    // What the pages inside a level reach (menus/InLevelServices.h).
    IGameMenuInLevel* inLevel = nullptr;
    // What the credits and the artbook reach (menus/ExtrasServices.h).
    IGameMenuExtras* extras = nullptr;
    // What the options pages reach beyond these (menus/options/OptionsPageHost.h).
    IGameMenuOptionsHost* options = nullptr;
    // The fonts and the UI as the menu skin reaches them (null: neutral).
    IMenuSkinHost* skinHost = nullptr;
    // The key bindings and the translations the key placeholders read (null:
    // no binding, no translation); the translations also name the texts of
    // the questions and messages (null: the installed string translator).
    // The key-binding page edits the bindings and holds their key hook.
    CInputBindings* bindings = nullptr;
    const CLocalization* localization = nullptr;
    // What the pages keep for the whole run (null: one of the manager's
    // own, empty).
    CGameMenuState* state = nullptr;
    // The profiles the profiles page lists, creates, activates and deletes
    // (null: no profile at all).
    CSaveSystem* saveSystem = nullptr;

    // The record with every null interface member replaced by its default
    // (events, skinHost, bindings, localization and saveSystem stay as
    // given; userService becomes a local user service).
    SGameMenuServices Resolved() const;
};
