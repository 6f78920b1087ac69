#pragma once

#include "core/String.h"

#include <cstdint>

// The game menu manager and the front end as every subsystem below them
// sees it: the console's system commands, the application shell (loading
// frames, start-up, quit, shutdown) and the input routing (menu keys,
// cutscene skips). This is the one declaration of that interface; the menu
// manager fills it at start-up (through the program), and until it exists
// the default has no page, loads nothing, is ready and ignores requests.
// Main thread, except where a method says otherwise.
class IConsoleMenus
{
public:
    virtual ~IConsoleMenus() = default;

    // ---- Pages

    // Requests a menu page ("main", "exit", "ingame", "new_game", ...) with
    // its argument (0 unless the page takes one).
    virtual void ShowMenu(const String& page, int32_t argument) {}
    // Pages on the script page stack, and the one on top (empty for none).
    virtual int32_t GetMenuStackSize() { return 0; }
    virtual String GetTopMenu() { return String(); }
    // The page of a pending request; empty when none is pending.
    virtual String GetPendingPage() { return String(); }
    // 2: a menu covers the whole screen.
    virtual int32_t GetMenuDrawLevel() { return 0; }
    // The scripts' in-main-menu flag (QMenu.SetInMainMenu).
    virtual bool IsInMainMenu() { return false; }
    // 0 while no cutscene video is shown.
    virtual int32_t GetCutsceneState() { return 0; }
    // Empties the script page stack; the flags reach the script stack's
    // Clear in reverse order (Clear(second, first)).
    virtual void ClearMenuStack(bool first, bool second) {}
    virtual bool IsSurvivalGame() { return false; }
    virtual int32_t QueryPlaythroughDifficulty() { return 0; }
    virtual void ShowIngameStats() {}
    // The menu manager's script object: IsMenuSaveActive() and Clear().
    virtual bool IsMenuSaveActive() { return false; }
    virtual void ClearScriptMenus() {}
    // Set by the "benchmark" command for the rest of the run.
    virtual bool IsBenchmark() { return false; }
    virtual void SetBenchmark() {}

    // ---- Loading

    // 0 when no level or save is loading; 1 requested, 2 running, more for
    // later phases.
    virtual int32_t GetLoadingState() { return 0; }
    virtual void SetLoadingState(int32_t state) {}
    // Kind of the running load (6: a map-state change) and its phase.
    virtual int32_t GetLoadingKind() { return 0; }
    virtual int32_t GetMapStatePhase() { return 0; }
    virtual void SetMapStatePhase(int32_t phase) {}
    // True while the loading thread runs.
    virtual bool IsLoadingThreadRunning() { return false; }
    // Stops a running loading thread (shutdown); the manager is idle after.
    virtual void StopLoadingThread() {}
    virtual void ShowLoadingScreen() {}
    // The loading screen's progress bar (playId: the loading-screen object).
    virtual void SetLoadingProgress(int32_t playId, float progress) {}
    // The loading-screen work of a frame.
    virtual void UpdateLoadingScreen() {}
    // Draws the loading screen's 2D animation object, when there is one,
    // with alpha 1 (the physics step's loading wait).
    virtual void DrawLoadingScreen() {}
    // Ends the waiting screen after a load.
    virtual void FinishLoading() {}
    // Ends the waiting screen after a load or a playing cutscene (a restart).
    virtual void EndCutscene() {}
    // Starts a map-state change on the loading thread (flag and value are
    // kept for the scripts): loading state 6, the game paused behind the
    // loading screen. The world answers the request 2 meanwhile.
    virtual void StartMapStateChange(bool flag, int32_t value) {}

    // ---- Life of the front end (application shell)

    // The menu manager's script object answers InitReady().
    virtual bool InitReady() { return true; }
    // again: a restart rather than the first start-up.
    virtual void Initialize(bool again) {}
    virtual void StartMainMenu() {}
    virtual void UpdateHudMessages() {}
    // Sends the menu manager's queued agent events (once a world tick).
    virtual void DeliverAgentEvents() {}
    virtual void FetchScriptMenuManager() {}
    virtual void Shutdown() {}
    virtual void ReleaseHeldObjects() {}
    // The program is about to quit and write the settings: a change the
    // player has not kept yet (an options page's keep-changes question is
    // open) is undone first, as the question's countdown would undo it, so
    // the settings never store a value the player did not confirm.
    virtual void RevertUnkeptChanges() {}

    // ---- Keys (input routing)

    // A cutscene plays and its skip prompt is armed.
    virtual bool IsSkipArmed() { return false; }
    virtual void OnSkipKey(bool down) {}
    // Takes the swallow-next-key flag (clears it); whether it was set.
    virtual bool TakeSwallowNextKey() { return false; }
};
