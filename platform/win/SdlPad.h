#pragma once

// The pad device over SDL2's game controllers: the first attached controller
// is user 0's pad, read into an XInput record (Y axes negated so that up is
// positive, triggers scaled to 8 bits, buttons in XInput bits). Vibration is
// re-sent with about one second of duration on every request, so the motors
// stop by themselves when requests stop coming (0/0 stops them at once).
// Start() opens SDL's game-controller subsystem; without it, or without a
// controller, no pad is connected. Main thread only.

#include "platform/win/XInputApi.h"

struct _SDL_GameController;

namespace win
{

class SdlPad : public PadDevice
{
public:
    static constexpr uint32_t RumbleMilliseconds = 1000;

    SdlPad() = default;
    ~SdlPad() override;
    SdlPad(const SdlPad&) = delete;
    SdlPad& operator=(const SdlPad&) = delete;

    bool Start();
    void Stop();

    bool GetState(DWORD user, XINPUT_STATE& state) override;
    bool SetState(DWORD user, const XINPUT_VIBRATION& vibration) override;

    // The axis conversions: an SDL Y axis (down positive) to an XInput one
    // (up positive, -32768 becomes 32767); an SDL trigger (0..32767) to 0..255.
    static SHORT ConvertYAxis(int16_t sdlValue);
    static uint8_t ConvertTrigger(int16_t sdlValue);

private:
    bool EnsureController();

    _SDL_GameController* m_controller = nullptr;
    bool m_started = false;
    DWORD m_packet = 0;
};

} // namespace win
