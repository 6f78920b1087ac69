#include "program/LoadingFrames.h"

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

bool IsUncountedLoadingFrame(const CSystem& system)
{
    const int32_t state = GetLoadingState(system);
    return state != 0 && state != kWaitingForKey;
}
