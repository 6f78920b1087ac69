/*
 * Classifies the current frame by asking the system's start-up state, its save service and its
 * menus at the moment of the call, and stores nothing between calls.
 */
#include "program/UncountedFrames.h"

#include "app/System.h"
#include "console/IConsoleMenus.h"

namespace
{
// The loading screen's last state: the level stands and waits for a key.
constexpr int32_t kWaitingForKey = 7;
} // namespace

int32_t GetLoadingState(const CSystem& system)
{
    IConsoleMenus* menus = system.GetServices().menus;
    return menus != nullptr ? menus->GetLoadingState() : 0;
}

bool IsStartupLoadingFrame(const CSystem& system) { return system.GetStartupState() < CSystem::STARTUP_LOADED; }

bool IsSavingFrame(const CSystem& system)
{
    return system.GetServices().saves != nullptr && system.GetServices().saves->IsSaving();
}

bool IsUncountedFrame(const CSystem& system)
{
    if (IsStartupLoadingFrame(system) || IsSavingFrame(system))
        return true;
    // A state of 3 gives true; 0 and 7 give false.
    const int32_t state = GetLoadingState(system);
    return state != 0 && state != kWaitingForKey;
}
