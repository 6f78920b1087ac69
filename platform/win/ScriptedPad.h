#pragma once

// The pad device for tests: a connected flag and the state to answer, and
// every vibration request kept in order.

#include "platform/win/XInputApi.h"

#include <vector>

namespace win
{

class ScriptedPad : public PadDevice
{
public:
    bool connected = false;
    XINPUT_STATE state;
    std::vector<XINPUT_VIBRATION> vibrations;
    int reads = 0;

    bool GetState(DWORD user, XINPUT_STATE& out) override;
    bool SetState(DWORD user, const XINPUT_VIBRATION& vibration) override;
};

} // namespace win
