#pragma once
// Key input as the application's tests write it: a key record of the input
// ring, and the lParam of a key message as the window procedure receives it
// (one repeat, the scan code, the extended-key bit).

#include "app/SystemEvent.h"
#include "platform/win/WinConstants.h"

#include <cstdint>

namespace app_test
{
inline SSystemEvent Key(int code, int down, int vk)
{
    return SSystemEvent{ESET_KEY, code, down, vk};
}

inline win::LPARAM Scan(uint8_t scanCode, bool extended = false)
{
    return 1 | (win::LPARAM(scanCode) << 16) | (extended ? win::KF_EXTENDED_BIT : 0);
}
} // namespace app_test
