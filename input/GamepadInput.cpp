/*
 * Polls an XInput pad and turns its state into key events, console commands and motor speeds. Each
 * Update keeps the last state as m_previous, polls a new one, publishes both for other threads and
 * then serves either the menus or the game. Button edges come from comparing the two states, and
 * m_buttonMap remembers which keys are held down so that each can be let go. SetDevices belongs
 * before Init, which loads the look curve and makes this pad the one that the static callback and
 * StopPadVibration reach.
 */
#include "input/GamepadInput.h"

#include "console/CCommands.h"
#include "console/CVar.h"
#include "console/definitions/SystemVars.h"
#include "input/InputBindings.h"
#include "input/KeyNames.h"
#include "input/MouseInput.h"
#include "platform/win/XInputApi.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// The pad that ran Init last: the look-curve callback and StopPadVibration
// serve it.
CGamepadInput* s_initialised = nullptr;

struct SButtonRow
{
    uint32_t bit;
    uint16_t xinput;
};

// Pairs each pad bit with its mask in XInput's wButtons. The triggers have no row because XInput
// reports them as analogue values; Poll adds their bits itself.
constexpr std::array<SButtonRow, 14> PadButtonTable = {{
    {PAD_START, 0x0010},
    {PAD_BACK, 0x0020},
    {PAD_A, 0x1000},
    {PAD_B, 0x2000},
    {PAD_X, 0x4000},
    {PAD_Y, 0x8000},
    {PAD_DPAD_UP, 0x0001},
    {PAD_DPAD_DOWN, 0x0002},
    {PAD_DPAD_LEFT, 0x0004},
    {PAD_DPAD_RIGHT, 0x0008},
    {PAD_LEFT_THUMB, 0x0040},
    {PAD_RIGHT_THUMB, 0x0080},
    {PAD_LEFT_SHOULDER, 0x0100},
    {PAD_RIGHT_SHOULDER, 0x0200},
}};

constexpr uint32_t DPAD_BITS = PAD_DPAD_UP | PAD_DPAD_DOWN | PAD_DPAD_LEFT | PAD_DPAD_RIGHT;
constexpr float MENU_STICK_PUSH = 0.8f;
// A held stick moves four steps a second, and the right stick turns ten pages a second.
constexpr float MENU_STEP_SECONDS = 0.25f;
constexpr float PAGE_STEP_SECONDS = 0.1f;

// Scales by 1/32767 and applies the dead zone to the stick's distance from the centre, not to each
// axis, so the direction is kept. Pushed to x = y = 1, the distance 1.414 is cut to 1 and each
// axis gets 0.707 of the full output. The cut also absorbs -32768, which scales to slightly beyond
// -1.
void Stick(int16_t rawX, int16_t rawY, float& outX, float& outY)
{
    const float x = float(rawX) * 3.05185094e-05f;
    const float y = float(rawY) * 3.05185094e-05f;
    const float m = std::sqrt(x * x + y * y);
    if (m > CGamepadInput::STICK_DEAD_ZONE)
    {
        const float k = (std::min(m, 1.0f) - CGamepadInput::STICK_DEAD_ZONE) * CGamepadInput::STICK_SCALE;
        outX = x / m * k;
        outY = y / m * k;
    }
    else
    {
        outX = outY = 0.0f;
    }
}

// Scales by 1/255, so 51 becomes 0.2 and 255 becomes 1. Values up to the threshold clamp to zero;
// the rest is stretched by the scale and held to at most 1.
float Trigger(uint8_t raw)
{
    const float t = float(raw) * 0.00392156886f;
    const float sign = t > 0.0f ? 1.0f : (t < 0.0f ? -1.0f : 0.0f);
    return sign * std::clamp((std::fabs(t) - CGamepadInput::TRIGGER_THRESHOLD) * CGamepadInput::TRIGGER_SCALE, 0.0f, 1.0f);
}

} // namespace

void CGamepadInput::SetDevices(CInputBindings* bindings, CMouseInput* mouse, ILookCurve* curve)
{
    m_bindings = bindings;
    m_mouse = mouse;
    m_curve = curve;
}

void CGamepadInput::Init()
{
    m_thread = std::this_thread::get_id();
    s_initialised = this;
    // Forced, because Poll does not ask for a pad that is not yet known to be connected. m_thread
    // is set above, so the call passes Update's thread test.
    Update(true);
    s_pad_look_curve.AddChangeCallback(&CGamepadInput::OnLookCurveChanged);
    // Loads the variable's present text at once rather than waiting for its next change.
    if (m_curve != nullptr)
        m_curve->LoadFromText(s_pad_look_curve.GetString());
}

void CGamepadInput::Shutdown()
{
    // If another pad ran Init later, the callback now serves that one and must stay registered.
    if (s_initialised == this)
    {
        s_pad_look_curve.RemoveChangeCallback(&CGamepadInput::OnLookCurveChanged);
        s_initialised = nullptr;
    }
}

// A static callback receives no object, so it finds the pad through s_initialised.
void CGamepadInput::OnLookCurveChanged(String, CVar* variable)
{
    if (s_initialised != nullptr && s_initialised->m_curve != nullptr && variable != nullptr)
        s_initialised->m_curve->LoadFromText(variable->GetString());
}

void StopPadVibration()
{
    if (s_initialised != nullptr)
        s_initialised->StopVibration();
}

// Goes straight to the motors and leaves the slots alone, so an effect still running can start
// them again at the next UpdateVibration.
void CGamepadInput::StopVibration()
{
    if (m_current.connected)
        SendMotorSpeeds(0.0f, 0.0f);
}

// Starts from an empty state, so every early return reports a disconnected pad. Once a pad is
// lost, only a forced poll looks for it again.
void CGamepadInput::Poll(SGamepadState& out, bool force)
{
    out = SGamepadState();
    if (!m_connected && !force)
        return;
    win::XINPUT_STATE state;
    if (win::XInputGetState(0, &state) != 0)
    {
        m_connected = false;
        return;
    }
    const win::XINPUT_GAMEPAD& pad = state.Gamepad;
    Stick(pad.sThumbLX, pad.sThumbLY, out.leftX, out.leftY);
    Stick(pad.sThumbRX, pad.sThumbRY, out.rightX, out.rightY);
    out.leftTrigger = Trigger(pad.bLeftTrigger);
    out.rightTrigger = Trigger(pad.bRightTrigger);
    m_connected = true;
    out.connected = 1;
    // Tests the value after the dead zone, so a trigger resting below its threshold sets no bit.
    if (out.leftTrigger > 0.0001f)
        out.buttons |= PAD_LEFT_TRIGGER;
    if (out.rightTrigger > 0.0001f)
        out.buttons |= PAD_RIGHT_TRIGGER;
    for (const SButtonRow& row : PadButtonTable)
    {
        if (pad.wButtons & row.xinput)
            out.buttons |= row.bit;
    }
}

void CGamepadInput::Publish()
{
    // Both states are copied under one lock, so a reader on another thread never sees half of an
    // update.
    std::lock_guard<std::mutex> lock(m_snapshotLock);
    m_snapshotCurrent = m_current;
    m_snapshotPrevious = m_previous;
}

// Zero selects the current state and any other value the previous one; one matching bit of the
// mask is enough.
bool CGamepadInput::IsButtonDown(uint32_t mask, int32_t which) const
{
    std::lock_guard<std::mutex> lock(m_snapshotLock);
    const SGamepadState& state = which == 0 ? m_snapshotCurrent : m_snapshotPrevious;
    return (state.buttons & mask) != 0;
}

// Reads the live states without the lock, so it belongs on the thread that runs Update, as does
// Released.
bool CGamepadInput::Pressed(uint32_t bit) const
{
    return (m_current.buttons & bit) != 0 && (m_previous.buttons & bit) == 0;
}

bool CGamepadInput::Released(uint32_t bit) const
{
    return (m_current.buttons & bit) == 0 && (m_previous.buttons & bit) != 0;
}

void CGamepadInput::Run(const char* line, int32_t mode)
{
    CCommands::Global().ExecuteLine(String(line), mode);
}

void CGamepadInput::Update(bool force)
{
    // Before Init the stored id is empty and any thread may pass; afterwards calls from other
    // threads do nothing.
    if (m_thread != std::thread::id() && std::this_thread::get_id() != m_thread)
        return;
    IInputHost& host = *m_services.host;
    IConsoleMenus& menus = *m_services.menus;
    // Must come before the poll, or no button would ever show an edge.
    m_previous = m_current;
    Poll(m_current, force);

    if (m_previous.connected && !m_current.connected)
    {
        // A pad that vanishes cannot report releases, so held keys and commands are let go here.
        // Both states are then emptied, and the game is sent to its menu if it is running with no
        // menu open, or with only the upgrades on top, and is neither saving nor loading.
        ReleaseAll();
        m_current = SGamepadState();
        m_previous = SGamepadState();
        if (host.GetStartupState() >= 5 && !m_services.saves->IsSaving() && menus.GetLoadingState() == 0 &&
            (menus.GetMenuStackSize() == 0 || menus.GetTopMenu() == String("upgrades")))
            Run("menu");
    }
    // Comes before the return below, so other threads also learn of a lost pad.
    Publish();
    if (!m_current.connected)
        return;

    // Kept so that the skip key gets one press and one release, however many frames or buttons lie
    // between.
    const bool anyBefore = m_anyButton;
    m_anyButton = m_current.buttons != 0;
    const int32_t startup = host.GetStartupState();
    if (startup == 4)
    {
        // This branch does not return, but the test for a start-up state below 5 ends the update
        // after it.
        if (m_anyButton)
            host.RequestStart();
    }
    else if (menus.GetLoadingState() == 7 && menus.GetLoadingKind() != 4)
    {
        if (m_anyButton)
            menus.FinishLoading();
        return;
    }
    else if (menus.GetLoadingState() == 0 && menus.IsSkipArmed())
    {
        if (m_anyButton && !anyBefore)
            menus.OnSkipKey(true);
        else if (!m_anyButton && anyBefore)
            menus.OnSkipKey(false);
        return;
    }
    if (startup < 5 || menus.GetLoadingState() != 0 || host.AreEventsBlocked())
        return;

    const bool menuOpen = menus.GetMenuStackSize() != 0;
    for (auto& entry : m_buttonMap)
    {
        CState& state = entry.value;
        // A key pressed in a menu is let go when the menus close, and the reverse. Clearing down
        // keeps the button's later release from sending a second key-up, and a new key-down needs
        // a fresh press.
        if (state.down && state.pressedInMenu != menuOpen)
        {
            state.down = false;
            if (m_bindings != nullptr)
                m_bindings->OnKey(state.key, false, -1);
        }
    }
    // Only a change counts as user action; a pad left untouched does not keep hiding the cursor.
    if (!(m_current == m_previous))
    {
        if (m_mouse != nullptr)
            m_mouse->SetCursorHidden(true);
        host.MarkUserAction();
    }
    const float now = host.GetRealTime();
    if (menuOpen)
        MenuUpdate(now);
    else
        GameplayUpdate();
}

// Offers the key as a character first; only if that is not taken does a key press follow, with its
// release at once.
void CGamepadInput::ClickKey(int32_t key)
{
    if (m_bindings == nullptr || m_bindings->OnChar(key))
        return;
    m_bindings->OnKey(key, true, -1);
    m_bindings->OnKey(key, false, -1);
}

// With click, a press sends one complete click and the release sends nothing. Otherwise the key
// stays down as long as the button, tracked in m_buttonMap. It works on edges, so a call in a
// later frame misses the press.
void CGamepadInput::MapButtonToKey(uint32_t bit, int32_t key, bool click, bool menu)
{
    if (click)
    {
        if (Pressed(bit))
            ClickKey(key);
        return;
    }
    if (Pressed(bit))
    {
        CState* existing = m_buttonMap.Contains(bit) ? &m_buttonMap.Find(bit)->value : nullptr;
        if (existing != nullptr && existing->down)
            return;
        // Only one direction is held at a time. With up held, a press of right is dropped; right
        // must be pressed again after up is released.
        if (bit & DPAD_BITS)
        {
            for (const auto& entry : m_buttonMap)
            {
                if ((entry.key & DPAD_BITS) && entry.value.down)
                    return;
            }
        }
        CState& state = m_buttonMap.Insert(bit)->value;
        state = CState{key, menu, true};
        if (m_bindings != nullptr)
            m_bindings->OnKey(key, true, -1);
    }
    else if (Released(bit))
    {
        auto* entry = m_buttonMap.Find(bit);
        // A press that was dropped, or a key already let go, has no held entry and so sends no
        // key-up.
        if (entry != nullptr && entry->value.down)
        {
            entry->value = CState{key, menu, false};
            if (m_bindings != nullptr)
                m_bindings->OnKey(key, false, -1);
        }
    }
}

void CGamepadInput::MenuUpdate(float now)
{
    const float x = m_current.leftX;
    const float y = m_current.leftY;
    if (std::fabs(x) > MENU_STICK_PUSH)
    {
        // A push at 10.0 s steps at once and, if held, again in the first frame from 10.25 s on.
        // Centring the stick sets the time to zero, so the next push need not wait. Each axis has
        // its own timer.
        if (now - m_horizontalStepTime >= MENU_STEP_SECONDS)
        {
            m_horizontalStepTime = now;
            ClickKey(x < 0.0f ? KEY_ARROW_LEFT : KEY_ARROW_RIGHT);
        }
    }
    else
    {
        m_horizontalStepTime = 0.0f;
    }
    if (std::fabs(y) > MENU_STICK_PUSH)
    {
        if (now - m_verticalStepTime >= MENU_STEP_SECONDS)
        {
            m_verticalStepTime = now;
            ClickKey(y > 0.0f ? KEY_ARROW_UP : KEY_ARROW_DOWN);
        }
    }
    else
    {
        m_verticalStepTime = 0.0f;
    }

    if (m_services.menus->GetTopMenu() == String("upgrades"))
    {
        const float left = m_current.leftTrigger > 0.2f ? 1.0f : 0.0f;
        const float right = m_current.rightTrigger > 0.0f ? 1.0f : 0.0f;
        // The latch holds the last frame's value, so a pulled trigger clicks once and must be let
        // go before it clicks again.
        if (left == 1.0f && m_menuTriggerLatch[0] != 1.0f)
            ClickKey(KEY_HOME);
        if (right == 1.0f && m_menuTriggerLatch[1] != 1.0f)
            ClickKey(KEY_END);
        m_menuTriggerLatch[0] = left;
        m_menuTriggerLatch[1] = right;
        MapButtonToKey(PAD_LEFT_SHOULDER, KEY_PAGE_DOWN, false, true);
        MapButtonToKey(PAD_RIGHT_SHOULDER, KEY_PAGE_UP, false, true);
    }
    else
    {
        const float ry = m_current.rightY;
        if (std::fabs(ry) > MENU_STICK_PUSH)
        {
            // Works like the left stick's steps, with the shorter page interval.
            if (now - m_pageStepTime >= PAGE_STEP_SECONDS)
            {
                m_pageStepTime = now;
                ClickKey(ry > 0.0f ? KEY_PAGE_UP : KEY_PAGE_DOWN);
            }
        }
        else
        {
            m_pageStepTime = 0.0f;
        }
        MapButtonToKey(PAD_LEFT_SHOULDER, 186, true, true);
        MapButtonToKey(PAD_RIGHT_SHOULDER, 187, true, true);
    }
    MapButtonToKey(PAD_A, 182, true, true);
    MapButtonToKey(PAD_B, 183, true, true);
    MapButtonToKey(PAD_Y, 184, true, true);
    MapButtonToKey(PAD_X, 185, true, true);
    MapButtonToKey(PAD_LEFT_TRIGGER, 188, true, true);
    MapButtonToKey(PAD_RIGHT_TRIGGER, 189, true, true);
    MapButtonToKey(PAD_DPAD_UP, KEY_ARROW_UP, false, true);
    MapButtonToKey(PAD_DPAD_DOWN, KEY_ARROW_DOWN, false, true);
    MapButtonToKey(PAD_DPAD_LEFT, KEY_ARROW_LEFT, false, true);
    MapButtonToKey(PAD_DPAD_RIGHT, KEY_ARROW_RIGHT, false, true);
    MapButtonToKey(PAD_BACK, KEY_ESCAPE, true, true);
    MapButtonToKey(PAD_START, KEY_ESCAPE, true, true);
    // Sends zero speeds, so that no rumble from the game goes on in a menu.
    ApplyVibration(0.0f, 0.0f);
}

// Sends the key-ups and stop commands still owed before Reset wipes the records that tell which
// they are.
void CGamepadInput::ReleaseAll()
{
    for (auto& entry : m_buttonMap)
    {
        if (entry.value.down)
        {
            entry.value.down = false;
            if (m_bindings != nullptr)
                m_bindings->OnKey(entry.value.key, false, -1);
        }
    }
    if (m_primaryTrigger == 1.0f)
        Run("-attack");
    if (m_secondaryPressed == 1.0f)
        Run("-attack2");
    Run("-weapon_circle", 4);
    Reset();
}

// Clears the held keys without sending their key-ups, so ReleaseAll must come first where any may
// be down. The polled states and vibration slots stay as they are.
void CGamepadInput::Reset()
{
    m_buttonMap.Clear();
    m_horizontalStepTime = m_verticalStepTime = m_pageStepTime = 0.0f;
    m_menuTriggerLatch[0] = m_menuTriggerLatch[1] = 0.0f;
    m_anyButton = false;
    m_wheelInput[0] = m_wheelInput[1] = 0.0f;
    m_movement = Vec3();
    m_lookYaw = m_lookPitch = 0.0f;
    m_primaryTrigger = 0.0f;
    m_secondaryPressed = 0.0f;
}

// The swap setting chooses which layout variable decides: the triggers' at 0, the buttons' at 1.
// With the trigger layout 1 and the button layout 0, the answer is true unswapped and false
// swapped, while FirstShoulderIsLeft gives the opposite.
bool CGamepadInput::PrimaryTriggerIsLeft() const
{
    const int32_t swap = s_pad_swap_triggers_buttons.GetInt();
    return (s_pad_layout_triggers.GetInt() != 0 && swap == 0) || (s_pad_layout_buttons.GetInt() != 0 && swap == 1);
}

bool CGamepadInput::FirstShoulderIsLeft() const
{
    const int32_t swap = s_pad_swap_triggers_buttons.GetInt();
    return (s_pad_layout_buttons.GetInt() != 0 && swap == 0) || (s_pad_layout_triggers.GetInt() != 0 && swap == 1);
}

bool CGamepadInput::IsActionActive(int32_t action) const
{
    const float threshold = s_pad_combo_threshold.GetFloat();
    const bool swap = s_pad_swap_triggers_buttons.GetInt() != 0;
    const uint32_t first = FirstShoulderIsLeft() ? PAD_LEFT_SHOULDER : PAD_RIGHT_SHOULDER;
    // The second shoulder is whichever one the first is not.
    const uint32_t second = first == PAD_LEFT_SHOULDER ? PAD_RIGHT_SHOULDER : PAD_LEFT_SHOULDER;
    const bool fire = m_primaryTrigger >= s_pad_trigger_fire_threshold.GetFloat();
    switch (action)
    {
    case 3: return m_movement.x >= threshold;
    case 2: return m_movement.x <= -threshold;
    case 5: return m_movement.z >= threshold;
    case 4: return m_movement.z <= -threshold;
    // Swapping exchanges the inputs of actions 12 and 16: unswapped, 12 follows the trigger and 16
    // the first shoulder.
    case 12: return swap ? (m_current.buttons & first) != 0 : fire;
    case 13: return swap ? (m_current.buttons & second) != 0 : m_secondaryPressed > 0.0f;
    case 16: return swap ? fire : (m_current.buttons & first) != 0;
    default: return false;
    }
}

void CGamepadInput::SetVibration(int32_t slot, float low, float high, float duration)
{
    // Only the lowest bit picks the slot, so 2 means slot 0 and 3 means slot 1. An effect still
    // running there is replaced.
    SVibrationSlot& s = m_slots[slot & 1];
    s.low = low;
    s.high = high;
    // Strength runs from 1 to 0, so the rate is the inverse of the duration: 0.5 s gives 2 per
    // second. A zero duration avoids the division and lasts one second.
    s.rate = duration == 0.0f ? 1.0f : 1.0f / duration;
    s.remaining = 1.0f;
}

void CGamepadInput::UpdateVibration(bool wheelOpen)
{
    float low = 0.0f;
    float high = 0.0f;
    const bool active = m_mouse != nullptr && m_mouse->IsPadActive();
    if (active && !wheelOpen && !m_services.saves->IsSaving())
    {
        const float delta = m_services.host->GetGameFrameTime();
        for (SVibrationSlot& s : m_slots)
        {
            if (s.remaining > 0.0f)
            {
                const float t = s.remaining;
                // A smooth fade, flat at both ends: 0.5 left gives 0.5 of the strength, 0.25 left
                // gives about 0.16. It is taken before the time is subtracted, so the first frame
                // runs at full strength.
                const float k = t * t * (3.0f - 2.0f * t);
                low += k * s.low;
                high += k * s.high;
                s.remaining -= delta * s.rate;
            }
        }
    }
    else
    {
        // Fresh slots drop a running effect instead of pausing it, so it does not resume when the
        // wheel closes or the save ends.
        m_slots[0] = SVibrationSlot();
        m_slots[1] = SVibrationSlot();
    }
    ApplyVibration(low, high);
}

void CGamepadInput::ApplyVibration(float low, float high)
{
    if (!m_current.connected)
        return;
    // Zeros are still sent rather than skipped, so motors already running stop when vibration is
    // turned off or the pad is no longer the active device.
    if (s_pad_vibration.GetInt() == 0 || m_mouse == nullptr || !m_mouse->IsPadActive())
        low = high = 0.0f;
    SendMotorSpeeds(low, high);
}

void CGamepadInput::SendMotorSpeeds(float low, float high)
{
    if (!m_current.connected)
        return;
    win::XINPUT_VIBRATION vibration;
    // Two slots can add up to more than 1, and converting a value beyond 65535 would be undefined,
    // hence the clamp first: 1.4 becomes 65535 and 0.5 becomes 32767.
    vibration.wLeftMotorSpeed = uint16_t(std::clamp(low, 0.0f, 1.0f) * 65535.0f);
    vibration.wRightMotorSpeed = uint16_t(std::clamp(high, 0.0f, 1.0f) * 65535.0f);
    win::XInputSetState(m_userIndex, &vibration);
}
