/*
 * Turns the current and previous pad readings into play input. GameplayUpdate leads: while the
 * script reports the weapon wheel open, the look stick steers the wheel; otherwise UpdateLook
 * writes yaw and pitch, UpdateAimAssist may bend them, and UpdateMovementActions reports stick
 * directions to the script. Trigger and button changes then leave as console lines through Run.
 * Stored trigger, wheel and movement values stay last frame's until they are overwritten, which is
 * how changes are found. The glyph functions stand apart and build prompt text from the layout
 * variables.
 */
#include "input/GamepadInput.h"

#include "console/definitions/SystemVars.h"
#include "console/definitions/UserInterfaceVars.h"
#include "input/InputBindings.h"
#include "input/KeyNames.h"
#include "input/MouseInput.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{

// Eases t from 0 to 1 with a flat start and end: 0.25 gives 0.0625 * 2.5 = 0.15625. It does not
// clamp, so callers must keep t within 0 to 1.
float Smoothstep(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float Sign(float v)
{
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

} // namespace

void CGamepadInput::ApplyLookCurve(float& value, float sensitivity, float speed, float delta, ILookCurve& curve)
{
    // The curve sees the magnitude alone and the sign is put back, so both directions respond
    // alike.
    value = Sign(value) * sensitivity * speed * delta * curve.Evaluate(std::fabs(value));
}

bool CGamepadInput::IsAutoAimAllowed()
{
    // The script is asked last, once the other conditions hold. GameplayUpdate calls this before
    // it stores the new trigger values, so the script gets last frame's.
    return m_current.connected && m_mouse != nullptr && m_mouse->IsPadActive() && s_pad_autoaim.GetInt() > 0 &&
           m_services.script->CallUser("AllowAutoAim", {SScriptArg(m_primaryTrigger > 0.0f), SScriptArg(m_secondaryPressed > 0.0f)});
}

void CGamepadInput::GameplayUpdate()
{
    IConsoleScripts& script = *m_services.script;
    const int32_t swap = s_pad_swap_triggers_buttons.GetInt();
    m_menuTriggerLatch[0] = m_menuTriggerLatch[1] = 0.0f;
    const bool primaryLeft = PrimaryTriggerIsLeft();
    const float primary = primaryLeft ? m_current.leftTrigger : m_current.rightTrigger;
    const float secondary = primaryLeft ? m_current.rightTrigger : m_current.leftTrigger;
    const uint32_t first = FirstShoulderIsLeft() ? PAD_LEFT_SHOULDER : PAD_RIGHT_SHOULDER;
    const uint32_t second = first == PAD_LEFT_SHOULDER ? PAD_RIGHT_SHOULDER : PAD_LEFT_SHOULDER;
    const bool sticksSwapped = s_pad_layout_sticks.GetInt() != 0;
    const float moveX = sticksSwapped ? m_current.rightX : m_current.leftX;
    const float moveY = sticksSwapped ? m_current.rightY : m_current.leftY;
    const float lookX = sticksSwapped ? m_current.leftX : m_current.rightX;
    const float lookY = sticksSwapped ? m_current.leftY : m_current.rightY;

    // Asked once and kept for the whole update, so a wheel closed by a line run below still counts
    // as open until the next one.
    const bool wheel = script.CallUser("HasWeaponCircle");
    if (wheel)
    {
        m_movement = Vec3();
        m_lookYaw = m_lookPitch = 0.0f;
        // The stored pair is zeroed while the wheel is closed, so opening it with a centred stick
        // sends nothing and opening it with a tilted stick sends at once.
        if (lookX != m_wheelInput[0] || lookY != m_wheelInput[1])
        {
            m_wheelInput[0] = lookX;
            m_wheelInput[1] = lookY;
            script.CallUser("SetWeaponCircle", {SScriptArg(lookX), SScriptArg(lookY)});
        }
    }
    else
    {
        const float now = m_services.host->GetGameTime();
        const float delta = m_services.host->GetRealFrameTime();
        // UpdateLook must run first, because aim assist scales and adds to the yaw and pitch it
        // has just written.
        UpdateLook(lookX, lookY, now, delta);
        if (IsAutoAimAllowed())
            UpdateAimAssist(now, delta);
        // Y is negated, so moveY = 1 arrives as -1 and raises action 4, the number of
        // "+move_forward" in the bindings table.
        UpdateMovementActions(moveX, -moveY);
        m_wheelInput[0] = m_wheelInput[1] = 0.0f;
    }

    const float threshold = s_pad_trigger_fire_threshold.GetFloat();
    // Last frame's value is kept for the edge test. At a threshold of 0.5, going from 0.3 to 0.6
    // presses, staying at 0.7 sends nothing and falling to 0.4 releases.
    const float q = m_primaryTrigger;
    m_primaryTrigger = primary;
    if (primary >= threshold && q < threshold)
    {
        // Animatix is offered the trigger first as the left mouse key; if it takes the key, no
        // console line runs.
        if (!m_services.animatix->OnKey(KEY_MOUSE_LEFT, true))
            Run(swap == 0 ? "+attack" : "+sprint");
    }
    else if (primary < threshold && q >= threshold)
    {
        if (!m_services.animatix->OnKey(KEY_MOUSE_LEFT, false))
            Run(swap == 0 ? "-attack" : "-sprint");
    }
    // This trigger has no adjustable threshold: a reading above 0 is a press, and the stored 0 or
    // 1 tells whether that is new.
    const float f = m_secondaryPressed;
    if (secondary > 0.0f)
    {
        m_secondaryPressed = 1.0f;
        if (f == 0.0f)
            Run(swap == 0 ? "+attack2" : "+weapon_circle");
    }
    else
    {
        m_secondaryPressed = 0.0f;
        if (f == 1.0f)
        {
            if (swap == 0)
                Run("-attack2");
            else
                Run("-weapon_circle", 4);
        }
    }
    if (Pressed(first))
    {
        if (swap == 0)
        {
            Run("-zoom");
            Run("+sprint");
        }
        else
        {
            Run("+attack");
        }
    }
    else if (Released(first))
    {
        Run(swap == 0 ? "-sprint" : "-attack");
    }
    if (Pressed(second))
        Run(swap == 0 ? "+weapon_circle" : "+attack2");
    else if (Released(second))
    {
        if (swap == 0)
            Run("-weapon_circle", 4);
        else
            Run("-attack2");
    }
    const bool wheelHeld = swap == 0 ? (m_current.buttons & second) != 0 : secondary > 0.0f;
    const bool upgrade = script.CallUser("IsUpgradeMachineActive");
    // Closes a wheel that is open although its control is not held, even if no release edge was
    // seen. It repeats on later updates until the script reports the wheel closed.
    if (wheel && !wheelHeld)
        Run("-weapon_circle", 4);
    const bool use = script.CallUser("CanUse");
    if (Pressed(PAD_START))
        Run("menu");
    if (Pressed(PAD_BACK))
        Run("menu_pda");

    constexpr uint32_t dpad = PAD_DPAD_UP | PAD_DPAD_DOWN | PAD_DPAD_LEFT | PAD_DPAD_RIGHT;
    if (wheel)
    {
        if (Pressed(PAD_LEFT_THUMB) || Pressed(PAD_RIGHT_THUMB))
            script.CallUser("SetWeaponCircleItem", {SScriptArg(0)});
        const bool nowAny = (m_current.buttons & dpad) != 0;
        const bool beforeAny = (m_previous.buttons & dpad) != 0;
        // Sent when the d-pad goes from untouched to touched or back. Up gives (0, 1) and letting
        // go gives (0, 0).
        if (nowAny != beforeAny)
        {
            const uint32_t b = m_current.buttons;
            const int dx = (b & PAD_DPAD_RIGHT) ? 1 : ((b & PAD_DPAD_LEFT) ? -1 : 0);
            const int dy = (b & PAD_DPAD_UP) ? 1 : ((b & PAD_DPAD_DOWN) ? -1 : 0);
            script.CallUser("SetWeaponCircle", {SScriptArg(float(dx)), SScriptArg(float(dy))});
        }
    }
    else if (upgrade)
    {
        if (Pressed(PAD_A))
        {
            m_services.animatix->OnKey(KEY_MOUSE_LEFT, true);
            m_services.animatix->OnKey(KEY_MOUSE_LEFT, false);
        }
        MapButtonToKey(PAD_A, 182, true, false);
        MapButtonToKey(PAD_B, 183, true, false);
    }
    else
    {
        if (Pressed(PAD_A) && !m_services.animatix->OnKey(KEY_MOUSE_LEFT, true))
            Run(use ? "+use" : "+jump");
        if (Released(PAD_A) && !m_services.animatix->OnKey(KEY_MOUSE_LEFT, false))
        {
            // Which word the press sent is not remembered, and the answer of CanUse may have
            // changed since, so both are released.
            Run("-use");
            Run("-jump");
        }
        if (Pressed(PAD_DPAD_RIGHT))
            Run("weapon_mode_next");
        else if (Pressed(PAD_DPAD_LEFT))
            Run("weapon_mode_prev");
        if (Pressed(PAD_DPAD_UP))
            Run("menu_objectives");
        if (Pressed(PAD_DPAD_DOWN))
            Run("flashlight_toggle");
        if (Pressed(PAD_X))
            Run("select_weapon 1");
        else if (Pressed(PAD_B))
            Run("select_weapon 2");
        else if (Pressed(PAD_Y) && script.CallUser("IsKatanaEnabled"))
            Run("select_weapon 3");
    }
    UpdateVibration(wheel);
}

void CGamepadInput::UpdateLook(float lookX, float lookY, float now, float delta)
{
    float x = -lookX;
    float y = lookY * (s_pad_look_invert.GetInt() != 0 ? -1.0f : 1.0f);
    // This is the squared length; the band from 0.99 to 1.01 picks out a stick pushed to its rim.
    // m_fullDeflectionStart holds the time the rim was reached, and later the time it was left, so
    // one field serves both the rise and the fade.
    const float m = x * x + y * y;
    float boost = 0.0f;
    if (m >= 0.99f && m <= 1.01f)
    {
        if (!m_fullDeflection)
            m_fullDeflectionStart = now;
        m_fullDeflection = true;
        boost = Smoothstep(std::clamp(now - m_fullDeflectionStart, 0.0f, 1.0f));
    }
    else
    {
        if (m_fullDeflection)
            m_fullDeflectionStart = now;
        m_fullDeflection = false;
        boost = 1.0f - Smoothstep(std::clamp(now - m_fullDeflectionStart, 0.0f, 1.0f));
    }
    // Speed grows up to 2.5 times: 0.5 after reaching the rim, Smoothstep(0.5) = 0.5 and k = 1.75.
    const float k = 1.0f + 1.5f * boost;
    float zoom = 1.0f;
    float fov = 1.0f;
    // A multiplier below 1 slows the look in proportion; one above 1 is cut to 1, and a failed
    // query leaves zoom at 1.
    if (m_services.world->GetCameraFovMultiplier(fov))
        zoom = std::min(1.0f, fov);
    ILookCurve fallback;
    ILookCurve& curve = m_curve != nullptr ? *m_curve : fallback;
    if (x != 0.0f)
        ApplyLookCurve(x, s_pad_look_sensitivity_x.GetFloat() * zoom, s_pad_look_speed_x.GetFloat() * k, delta, curve);
    if (y != 0.0f)
        ApplyLookCurve(y, s_pad_look_sensitivity_y.GetFloat() * zoom, s_pad_look_speed_y.GetFloat() * k, delta, curve);
    m_lookYaw = x;
    m_lookPitch = y;
}

// Reworks the yaw and pitch from UpdateLook. Zooming pulls towards a target even with an idle
// stick, turning towards it is helped, turning away is damped, and a recently lost enemy holds the
// view for a while.
void CGamepadInput::UpdateAimAssist(float now, float delta)
{
    IConsoleScripts& script = *m_services.script;
    const bool zooming = script.CallUser("IsZoomingIn");
    const bool onEnemy = script.CallUser("IsAimingAtEnemy");
    if (onEnemy)
        m_lastOnEnemy = now;
    const float pull = s_pad_autoaim_speed.GetFloat() * delta;
    const float stickiness = s_pad_autoaim_stickness.GetFloat();
    // With a stickiness of 0.4 and the enemy last under the aim at 10.0, this holds until 10.4.
    const bool sticky = !onEnemy && now < m_lastOnEnemy + stickiness;
    if (!zooming && !sticky)
    {
        // On an enemy without zoom, the halved turn is the whole assist and no target is asked
        // for.
        if (onEnemy)
        {
            m_lookYaw *= 0.5f;
            m_lookPitch *= 0.5f;
            return;
        }
        // With an idle stick there is nothing to help, so the view does not drift to a target by
        // itself.
        if (m_lookYaw == 0.0f && m_lookPitch == 0.0f)
            return;
    }
    Vec3 target;
    if (!script.GetAutoAimTarget(target))
    {
        if (onEnemy)
        {
            m_lookYaw *= 0.5f;
            m_lookPitch *= 0.5f;
        }
        return;
    }
    const Vec3 v = m_services.world->ToCameraSpace(target);
    float ay = v.y, az = v.z;
    float la = std::sqrt(ay * ay + az * az);
    if (la > 1e-7f)
    {
        ay /= la;
        az /= la;
    }
    float bx = v.x, bz = v.z;
    float lb = std::sqrt(bx * bx + bz * bz);
    if (lb > 1e-7f)
    {
        bx /= lb;
        bz /= lb;
    }
    const float pi = std::numbers::pi_v<float>;
    // Forward is -z in camera space: dead ahead bz is -1, acos gives pi and the error is 0. A
    // target at (1, 0, -1) has bz = -0.707 and a yaw error of -0.785. The clamp keeps rounding
    // from taking acos out of its domain.
    const float yawError = -Sign(v.x) * (pi - std::acos(std::clamp(bz, -1.0f, 1.0f)));
    const float pitchError = Sign(v.y) * (pi - std::acos(std::clamp(az, -1.0f, 1.0f)));
    const float sx = s_pad_look_sensitivity_x.GetFloat();
    const float sy = s_pad_look_sensitivity_y.GetFloat();
    if (zooming)
    {
        const float f = pull * 8.0f;
        // The factor stops at 1, so a long frame closes the whole error but does not overshoot it.
        m_lookYaw += yawError * std::min(1.0f, sx * f);
        m_lookPitch += pitchError * std::min(1.0f, sy * f);
    }
    else if (yawError * m_lookYaw + pitchError * m_lookPitch > 0.0f)
    {
        const float kx = std::min(1.0f, sx * pull);
        const float ky = std::min(1.0f, sy * pull);
        const float before = std::sqrt(m_lookYaw * m_lookYaw + m_lookPitch * m_lookPitch);
        if (onEnemy)
        {
            m_lookYaw *= 0.5f;
            m_lookPitch *= 0.5f;
        }
        m_lookYaw += yawError * kx;
        m_lookPitch += pitchError * ky;
        const float after = std::sqrt(m_lookYaw * m_lookYaw + m_lookPitch * m_lookPitch);
        if (after > 0.0f)
        {
            // The assisted turn may be at most 1.33 times as long as the unassisted one: 0.3
            // before and 0.5 after gives 0.399. Both axes shrink alike, which keeps the direction.
            const float length = std::min(1.33f * before, after);
            m_lookYaw = m_lookYaw / after * length;
            m_lookPitch = m_lookPitch / after * length;
        }
    }
    else if (sticky)
    {
        // Through the sticky time s goes from 0 to 1, the pull fades and the stick regains its
        // strength. At s = 0.5 the pull is halved and the stick counts 0.75.
        const float s = Smoothstep((now - m_lastOnEnemy) / stickiness);
        const float f = pull * (1.0f - s);
        const float d = 0.5f + 0.5f * s;
        m_lookYaw = m_lookYaw * d + yawError * std::min(1.0f, sx * f);
        m_lookPitch = m_lookPitch * d + pitchError * std::min(1.0f, sy * f);
    }
    else
    {
        // Here the stick turns away from the target or across it, so it is slowed without a pull.
        m_lookYaw *= 0.5f;
        m_lookPitch *= 0.5f;
    }
}

// Turns the stick into button events by comparing it with last frame's position in m_movement. At
// a threshold of 0.5, a jump of x from 0.6 to -0.6 releases action 3 and then presses action 2.
void CGamepadInput::UpdateMovementActions(float x, float y)
{
    const float c = s_pad_combo_threshold.GetFloat();
    const float px = m_movement.x;
    const float py = m_movement.z;
    auto send = [this](int32_t action, bool down) {
        if (m_bindings != nullptr)
            m_bindings->CallScriptButton(action, down);
    };
    if (x >= c && px < c)
        send(3, true);
    else if (x < c && px >= c)
        send(3, false);
    if (x <= -c && px > -c)
        send(2, true);
    else if (x > -c && px <= -c)
        send(2, false);
    if (y >= c && py < c)
        send(5, true);
    else if (y < c && py >= c)
        send(5, false);
    if (y <= -c && py > -c)
        send(4, true);
    else if (y > -c && py <= -c)
        send(4, false);
    // Stored after the comparisons, which need the old position. The stick's y goes into z, where
    // py is read from.
    m_movement = Vec3();
    m_movement.x = x;
    m_movement.z = y;
}

UniString CGamepadInput::MakeGlyphText(int32_t glyph)
{
    String head = String::Format("<BTN%d>", glyph);
    UniString text(head);
    const int32_t spaces = ui_pad_icon_spaces.GetInt();
    for (int32_t i = 0; i < spaces; ++i)
        text = text + char16_t(0x00AC);
    return text + UniString(String("</BTN>"));
}

void CGamepadInput::FillKeyPlaceholders(TMap<UniString, UniString>& map)
{
    auto set = [&map](const char* placeholder, int32_t glyph) {
        // Some placeholders are set twice, a default first and then the other layout's glyph, so
        // this relies on Insert finding the entry that already exists.
        map.Insert(UniString(String(placeholder)))->value = MakeGlyphText(glyph);
    };
    // The layout variables are read at this moment; a map filled earlier keeps its old prompts
    // until it is filled again.
    const bool sticks = s_pad_layout_sticks.GetInt() != 0;
    set("$KEYS_MOVE$", sticks ? 26 : 25);
    set("$KEY_MOVE_FORWARD$", sticks ? 7 : 2);
    set("$KEY_MOVE_BACKWARD$", sticks ? 8 : 3);
    set("$KEY_MOVE_LEFT$", sticks ? 9 : 4);
    set("$KEY_MOVE_RIGHT$", sticks ? 10 : 5);
    set("$KEY_JUMP$", 11);
    set("$KEY_RELOAD$", 13);
    set("$KEY_USE$", 13);
    set("$KEY_FLASHLIGHT$", 16);
    set("$KEY_ATTACK_PRIMARY$", 22);
    set("$KEY_ATTACK_SECONDARY$", 21);
    set("$KEY_SPRINT$", 24);
    if (s_pad_layout_triggers.GetInt() != 0)
    {
        set("$KEY_ATTACK_PRIMARY$", 21);
        set("$KEY_ATTACK_SECONDARY$", 22);
    }
    if (s_pad_layout_buttons.GetInt() != 0)
        set("$KEY_SPRINT$", 23);
    set("$KEY_WEAPON_1$", 13);
    set("$KEY_WEAPON_2$", 12);
    set("$KEY_WEAPON_3$", 14);
    set("$KEY_WEAPONS$", s_pad_layout_buttons.GetInt() != 0 ? 24 : 23);
    set("$KEY_OBJECTIVES$", 15);
    set("$KEY_PDA$", 20);
}
