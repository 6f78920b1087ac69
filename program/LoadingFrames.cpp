#include "program/LoadingFrames.h"

#include "app/System.h"
#include "console/IConsoleMenus.h"

namespace
{
// The loading screen's last state: the level stands and waits for a key.
constexpr int32_t kWaitingForKey = 7;
// The start-up state that follows its load (the press-any-key screen is
// due half a second later).
constexpr int32_t kStartupLoaded = 3;
} // namespace

int32_t GetLoadingState(const CSystem& system)
{
    IConsoleMenus* menus = system.GetServices().menus;
    return menus != nullptr ? menus->GetLoadingState() : 0;
}

bool IsStartupLoadingFrame(const CSystem& system) { return system.GetStartupState() < kStartupLoaded; }

bool IsUncountedLoadingFrame(const CSystem& system)
{
    if (IsStartupLoadingFrame(system))
        return true;
    const int32_t state = GetLoadingState(system);
    return state != 0 && state != kWaitingForKey;
}
