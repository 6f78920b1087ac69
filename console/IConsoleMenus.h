#pragma once

#include "core/String.h"

#include <cstdint>

// What the system commands ask of the game menu manager and the front end,
// including the menu manager's script object and the benchmark flag kept
// with it. The menu manager fills it at start-up; the default has no page,
// loads nothing and ignores requests. Main thread.
class IConsoleMenus
{
public:
    virtual ~IConsoleMenus() = default;
    // Requests a menu page ("ingame", "new_game", "objectives", ...).
    virtual void ShowMenu(const String& page, int32_t argument) {}
    // Pages on the script page stack, and the one on top (empty for none).
    virtual int32_t GetMenuStackSize() { return 0; }
    virtual String GetTopMenu() { return String(); }
    // 0 when no level or save is loading.
    virtual int32_t GetLoadingState() { return 0; }
    // The page of a pending request; empty when none is pending.
    virtual String GetPendingPage() { return String(); }
    virtual bool IsSurvivalGame() { return false; }
    virtual int32_t QueryPlaythroughDifficulty() { return 0; }
    virtual void ShowLoadingScreen() {}
    virtual void ShowIngameStats() {}
    // The menu manager's script object: IsMenuSaveActive() and Clear().
    virtual bool IsMenuSaveActive() { return false; }
    virtual void ClearScriptMenus() {}
    // Set by the "benchmark" command for the rest of the run.
    virtual bool IsBenchmark() { return false; }
    virtual void SetBenchmark() {}
};
