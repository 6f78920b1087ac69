/*
 * Presents one SDL game controller as the pad of user 0. Start brings up SDL's subsystem, and each
 * GetState then refreshes SDL, finds or replaces the controller and converts its values. SetState
 * uses the controller that GetState left open and never looks for one itself. Stop, also run by
 * the destructor, undoes both steps.
 */
#include "platform/win/SdlPad.h"

#include <SDL.h>

#include <algorithm>
#include <array>

namespace win
{

namespace
{

struct ButtonRow
{
    SDL_GameControllerButton sdl;
    WORD xinput;
};

constexpr std::array<ButtonRow, 14> ButtonTable = {{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
    {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
    {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
    {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
    {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
    {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
    {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
}};

} // namespace

SdlPad::~SdlPad()
{
    Stop();
}

bool SdlPad::Start()
{
    // SDL counts subsystem starts, so m_started makes repeated calls take one count, which Stop
    // gives back once. After a failure the next call tries again.
    if (!m_started)
        m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return m_started;
}

void SdlPad::Stop()
{
    // The controller is closed before its subsystem quits, while the handle is still valid. Both
    // members are reset, so a second Stop does nothing.
    if (m_controller != nullptr)
        SDL_GameControllerClose(m_controller);
    m_controller = nullptr;
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_started = false;
}

SHORT SdlPad::ConvertYAxis(int16_t sdlValue)
{
    // Negation is done in int because 32768 does not fit in 16 bits: -32768 becomes 32768 and is
    // cut to 32767.
    return SHORT(std::min(32767, -int(sdlValue)));
}

uint8_t SdlPad::ConvertTrigger(int16_t sdlValue)
{
    int value = std::clamp(int(sdlValue), 0, 32767);
    // The division rounds down, so 16384 gives 127 and only 32767 gives 255.
    return uint8_t(value * 255 / 32767);
}

bool SdlPad::EnsureController()
{
    if (!m_started)
        return false;
    SDL_GameControllerUpdate();
    // The handle stays non-null after the controller is unplugged, so the attached check is what
    // detects the loss.
    if (m_controller != nullptr && SDL_GameControllerGetAttached(m_controller))
        return true;
    if (m_controller != nullptr)
        SDL_GameControllerClose(m_controller);
    m_controller = nullptr;
    int count = SDL_NumJoysticks();
    // Joysticks without a controller mapping are skipped, and one that fails to open leaves
    // m_controller null, so the search moves on to the next.
    for (int i = 0; i < count && m_controller == nullptr; ++i)
    {
        if (SDL_IsGameController(i))
            m_controller = SDL_GameControllerOpen(i);
    }
    // A controller opened just now reads its current values after one more
    // update.
    if (m_controller != nullptr)
        SDL_GameControllerUpdate();
    return m_controller != nullptr;
}

bool SdlPad::GetState(DWORD user, XINPUT_STATE& state)
{
    if (user != 0 || !EnsureController())
        return false;
    XINPUT_GAMEPAD& pad = state.Gamepad;
    // Pressed buttons are only added, so the caller must pass a record with wButtons cleared.
    for (const ButtonRow& row : ButtonTable)
    {
        if (SDL_GameControllerGetButton(m_controller, row.sdl))
            pad.wButtons |= row.xinput;
    }
    pad.bLeftTrigger = ConvertTrigger(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    pad.bRightTrigger = ConvertTrigger(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    pad.sThumbLX = SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTX);
    pad.sThumbLY = ConvertYAxis(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_LEFTY));
    pad.sThumbRX = SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTX);
    pad.sThumbRY = ConvertYAxis(SDL_GameControllerGetAxis(m_controller, SDL_CONTROLLER_AXIS_RIGHTY));
    // The number rises on every successful read, whether or not the input changed.
    state.dwPacketNumber = ++m_packet;
    return true;
}

bool SdlPad::SetState(DWORD user, const XINPUT_VIBRATION& vibration)
{
    if (user != 0 || m_controller == nullptr)
        return false;
    uint32_t duration = (vibration.wLeftMotorSpeed == 0 && vibration.wRightMotorSpeed == 0) ? 0 : RumbleMilliseconds;
    SDL_GameControllerRumble(m_controller, vibration.wLeftMotorSpeed, vibration.wRightMotorSpeed, duration);
    return true;
}

} // namespace win
