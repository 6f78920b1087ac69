#include "program/LoadingFrames.h"

#include "app/System.h"
#include "console/IConsoleMenus.h"

namespace
{
// The loading screen's last state: the level stands and waits for a key.
constexpr int32_t kWaitingForKey = 7;
} // namespace

bool IsUncountedLoadingFrame(const CSystem& system)
{
    IConsoleMenus* menus = system.GetServices().menus;
    const int32_t state = menus != nullptr ? menus->GetLoadingState() : 0;
    return state != 0 && state != kWaitingForKey;
}
