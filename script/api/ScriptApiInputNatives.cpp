// QInput, Console, QAlienFx and QGamePad over the program's input objects.
#include "script/api/ScriptApiInputNatives.h"

#include "input/GamepadInput.h"
#include "input/InputBindings.h"
#include "input/LightFX.h"
#include "input/MouseInput.h"
#include "script/api/ScriptApiCurrent.h"
#include "script/api/ScriptApiState.h"

namespace ScriptApiNatives
{
namespace
{
// The engine's key codes of the two mouse buttons scripts ask about.
constexpr int32_t kMouseLeftKey = 164;
constexpr int32_t kMouseRightKey = 166;
// The pad's attack action.
constexpr int32_t kAttackAction = 12;
// The pad's vibration slot of the scripts.
constexpr int32_t kScriptVibrationSlot = 1;

// Looked up anew on each call. Null when there are no services or they carry no bindings, so
// callers test the result before use.
CInputBindings* Bindings()
{
    SScriptRenderServices* services = CurrentRenderServices();
    return services ? services->bindings : nullptr;
}

CGamepadInput* Pad()
{
    SScriptRenderServices* services = CurrentRenderServices();
    return services ? services->pad : nullptr;
}

// The lighting wrapper when lighting may run and the library found a
// device; else null.
CLightFX* Lights()
{
    SScriptRenderServices* services = CurrentRenderServices();
    // The three tests depend on their order: IsAvailable may be called only once the services and
    // the wrapper are known to exist.
    if (services == nullptr || services->lights == nullptr || !services->lights->IsAvailable())
        return nullptr;
    // The permission callback is optional; when none is set, lighting counts as allowed.
    if (services->lightsAllowed && !services->lightsAllowed())
        return nullptr;
    return services->lights;
}

// Valid numbers run from 0 to ACTION_COUNT - 1. Scripts can pass any integer, so both button
// natives ask this before they hand the number to the bindings.
bool IsAction(int32_t button) { return button >= 0 && button < CInputBindings::ACTION_COUNT; }
}

bool InputGetButtonState(int32_t button)
{
    CInputBindings* bindings = Bindings();
    return bindings != nullptr && IsAction(button) && bindings->GetButtonState(button);
}

void InputSetButtonState(int32_t button, bool down)
{
    if (CInputBindings* bindings = Bindings(); bindings != nullptr && IsAction(button))
        bindings->SetButtonState(button, down);
}

// True when any one key bound to +attack is held; failing that, the pad's attack action decides.
// Missing bindings do not end the search, the pad is still asked.
bool InputIsAttackSystemDown()
{
    if (CInputBindings* bindings = Bindings())
    {
        // The bound keys are collected on each call rather than kept, so a changed binding counts
        // from the next call on.
        TDynArray<SBoundKey> keys;
        bindings->FindKeysForCommand(String("+attack"), keys);
        for (const SBoundKey& key : keys)
            if (bindings->IsKeyDown(key.code))
                return true;
    }
    CGamepadInput* pad = Pad();
    return pad != nullptr && pad->IsActionActive(kAttackAction);
}

bool InputIsMouseDown(int32_t button)
{
    CInputBindings* bindings = Bindings();
    // Past this test button can only be 0 or 1, which is why the choice below needs to compare
    // with 0 alone: 0 asks for key 164, 1 for key 166.
    if (bindings == nullptr || (button != 0 && button != 1))
        return false;
    return bindings->IsKeyDown(button == 0 ? kMouseLeftKey : kMouseRightKey);
}

Vec3 InputGetMousePosition()
{
    // Both start at 0, so the zero vector is the answer without bindings. The cursor has two
    // coordinates, and z stays 0.
    float x = 0.0f;
    float y = 0.0f;
    if (CInputBindings* bindings = Bindings())
        bindings->GetCursorPosition(x, y);
    return Vec3(x, y, 0.0f);
}

bool InputMovingForward()
{
    CInputBindings* bindings = Bindings();
    // Forward is the negative y direction of the move vector. The comparison is strict, so
    // standing still or moving purely sideways answers false.
    return bindings != nullptr && bindings->GetMoveVector().y < 0.0f;
}

void InputSetCursorLocked(bool locked)
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services != nullptr && services->mouse != nullptr)
        services->mouse->SetCaptured(locked, false);
}

void InputPadReset()
{
    if (CGamepadInput* pad = Pad())
        pad->Reset();
}

// Every call uses the same script slot, so two script effects have no separate slots to run in.
void InputSetPadVibration(float left, float right, float duration)
{
    if (CGamepadInput* pad = Pad())
        pad->SetVibration(kScriptVibrationSlot, left, right, duration);
}

// Works on the bindings alone; the pad has its own reset in InputPadReset.
void InputReset()
{
    if (CInputBindings* bindings = Bindings())
        bindings->ClearPlayerInput();
}

void InputBlockPlayer(bool block)
{
    if (CInputBindings* bindings = Bindings())
        bindings->BlockPlayer(block);
}

void InputNothing() {}

bool ConsoleExecute(const char* line)
{
    SScriptRenderServices* services = CurrentRenderServices();
    if (services == nullptr || !services->executeConsole)
        return false;
    // A null line is passed on as an empty one. False from this function can therefore mean either
    // that no console was reachable or that the executor itself answered false.
    return services->executeConsole(line != nullptr ? line : "");
}

// Asked afresh through Lights each time, so the answer follows the permission callback and may
// change while the program runs.
bool AlienFxIsEnabled() { return Lights() != nullptr; }

// The result is a status code, not a truth value: 0 after the lights were switched off, 1 when
// there is no usable lighting.
int32_t AlienFxDisableAllLights()
{
    CLightFX* lights = Lights();
    if (lights == nullptr)
        return 1;
    lights->DisableAllLights();
    return 0;
}

int32_t AlienFxRestartToDefault()
{
    if (CLightFX* lights = Lights())
        lights->RestartToDefault();
    // The answer is 0 with or without lights, unlike AlienFxDisableAllLights, so a script cannot
    // tell from it whether anything was restarted.
    return 0;
}

void AlienFxSetLight(int32_t red, int32_t green, int32_t blue, int32_t brightness, int32_t device, int32_t light)
{
    // The casts keep the low 8 bits and do not clamp: 256 becomes 0 and -1 becomes 255. Device and
    // light are passed on uncut, so a -1 there stays -1.
    if (CLightFX* lights = Lights())
        lights->SetLight(uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(brightness), device, light);
}

void GamePadSetLight(int32_t, int32_t, int32_t) {}
}
