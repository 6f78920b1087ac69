#pragma once

// The pad calls of the window layer, shaped after XInput 9.1.0: the state of
// user 0's pad as an XInput record and the two motor speeds. Answered by the
// pad device installed at start-up (SdlPad on a user's machine, ScriptedPad
// in tests); with none installed no pad is connected. Main thread only: the
// device is read and its motors set from one thread.

#include "platform/win/WinTypes.h"

namespace win
{

constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// Button bits of XINPUT_GAMEPAD::wButtons.
constexpr WORD XINPUT_GAMEPAD_DPAD_UP = 0x0001;
constexpr WORD XINPUT_GAMEPAD_DPAD_DOWN = 0x0002;
constexpr WORD XINPUT_GAMEPAD_DPAD_LEFT = 0x0004;
constexpr WORD XINPUT_GAMEPAD_DPAD_RIGHT = 0x0008;
constexpr WORD XINPUT_GAMEPAD_START = 0x0010;
constexpr WORD XINPUT_GAMEPAD_BACK = 0x0020;
constexpr WORD XINPUT_GAMEPAD_LEFT_THUMB = 0x0040;
constexpr WORD XINPUT_GAMEPAD_RIGHT_THUMB = 0x0080;
constexpr WORD XINPUT_GAMEPAD_LEFT_SHOULDER = 0x0100;
constexpr WORD XINPUT_GAMEPAD_RIGHT_SHOULDER = 0x0200;
constexpr WORD XINPUT_GAMEPAD_A = 0x1000;
constexpr WORD XINPUT_GAMEPAD_B = 0x2000;
constexpr WORD XINPUT_GAMEPAD_X = 0x4000;
constexpr WORD XINPUT_GAMEPAD_Y = 0x8000;

struct XINPUT_GAMEPAD
{
    WORD wButtons = 0;
    uint8_t bLeftTrigger = 0;
    uint8_t bRightTrigger = 0;
    SHORT sThumbLX = 0;
    SHORT sThumbLY = 0; // positive: pushed away from the player
    SHORT sThumbRX = 0;
    SHORT sThumbRY = 0;
};

struct XINPUT_STATE
{
    DWORD dwPacketNumber = 0;
    XINPUT_GAMEPAD Gamepad;
};

struct XINPUT_VIBRATION
{
    WORD wLeftMotorSpeed = 0;  // low frequency
    WORD wRightMotorSpeed = 0; // high frequency
};

class PadDevice
{
public:
    virtual ~PadDevice() = default;
    // False when no pad is connected for the user.
    virtual bool GetState(DWORD user, XINPUT_STATE& state) = 0;
    virtual bool SetState(DWORD user, const XINPUT_VIBRATION& vibration) = 0;
};

PadDevice* InstallPadDevice(PadDevice* device);

// ERROR_SUCCESS with the state, or ERROR_DEVICE_NOT_CONNECTED (state zeroed).
DWORD XInputGetState(DWORD user, XINPUT_STATE* state);
DWORD XInputSetState(DWORD user, XINPUT_VIBRATION* vibration);

} // namespace win
