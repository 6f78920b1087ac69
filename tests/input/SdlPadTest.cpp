/*
 * Checks that an SDL game controller reads like an XInput pad. One test covers the bare axis and
 * trigger conversions; the other attaches a virtual controller, sets its inputs, reads them
 * through SdlPad and sends a rumble back. The second test skips itself where SDL offers no
 * controller subsystem or no virtual joysticks.
 */
#include "platform/win/SdlPad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace
{

// Filled by a plain function that SDL calls back, hence a global; the test clears it before the
// rumble it checks.
std::vector<std::pair<uint16_t, uint16_t>> g_rumbles;

int RecordRumble(void*, Uint16 low, Uint16 high)
{
    g_rumbles.emplace_back(low, high);
    return 0;
}

TEST(SdlPad, ConversionOfAxesAndTriggers)
{
    // SDL's Y axis grows downwards and XInput's upwards, so the sign flips. Negating -32768 gives
    // 32768, which does not fit in 16 bits, so the result stops at 32767.
    EXPECT_EQ(win::SdlPad::ConvertYAxis(-32768), 32767);
    EXPECT_EQ(win::SdlPad::ConvertYAxis(32767), -32767);
    EXPECT_EQ(win::SdlPad::ConvertYAxis(0), 0);
    EXPECT_EQ(win::SdlPad::ConvertTrigger(32767), 255);
    EXPECT_EQ(win::SdlPad::ConvertTrigger(0), 0);
}

// A virtual controller under SDL's dummy drivers: attached, read, rumbled,
// detached (which reads as a disconnect).
TEST(SdlPad, VirtualControllerSmoke)
{
    win::SdlPad pad;
    if (!pad.Start())
        GTEST_SKIP() << "no game-controller subsystem: " << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    // Callbacks that are not set below must be null, and the struct starts with indeterminate
    // contents.
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.Rumble = &RecordRumble;
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0)
        GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    ASSERT_NE(joystick, nullptr);
    // The inputs are set on the joystick itself, so GetState has to fetch fresh values from SDL to
    // see them.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);

    win::XINPUT_STATE state;
    ASSERT_TRUE(pad.GetState(0, state));
    EXPECT_TRUE(state.Gamepad.wButtons & win::XINPUT_GAMEPAD_A);
    EXPECT_EQ(state.Gamepad.sThumbLY, 32767);
    EXPECT_EQ(state.Gamepad.bRightTrigger, 255);

    g_rumbles.clear();
    win::XINPUT_VIBRATION vibration{1000, 2000};
    EXPECT_TRUE(pad.SetState(0, vibration));
    ASSERT_FALSE(g_rumbles.empty());
    // The left motor's speed arrives as the low frequency and the right one's as the high
    // frequency.
    EXPECT_EQ(g_rumbles.back(), std::make_pair(uint16_t(1000), uint16_t(2000)));

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    win::XINPUT_STATE after;
    EXPECT_FALSE(pad.GetState(0, after));
    pad.Stop();
}

} // namespace
