/*
 * Forwards controller calls to one replaceable device, reporting ERROR_DEVICE_NOT_CONNECTED when
 * none is installed or the device refuses.
 */
#include "platform/win/XInputApi.h"

#include "platform/win/WinConstants.h"

namespace win
{

namespace
{
PadDevice* g_padDevice = nullptr;
}

// Ownership is not taken; the returned device lets the caller put it back later.
PadDevice* InstallPadDevice(PadDevice* device)
{
    PadDevice* previous = g_padDevice;
    g_padDevice = device;
    return previous;
}

DWORD XInputGetState(DWORD user, XINPUT_STATE* state)
{
    if (state == nullptr)
        return ERROR_DEVICE_NOT_CONNECTED;
    *state = XINPUT_STATE();
    // A failed read may have filled part of the state, so it is cleared again.
    if (g_padDevice == nullptr || !g_padDevice->GetState(user, *state))
    {
        *state = XINPUT_STATE();
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    return ERROR_SUCCESS;
}

DWORD XInputSetState(DWORD user, XINPUT_VIBRATION* vibration)
{
    if (vibration == nullptr || g_padDevice == nullptr || !g_padDevice->SetState(user, *vibration))
        return ERROR_DEVICE_NOT_CONNECTED;
    return ERROR_SUCCESS;
}

} // namespace win
