#pragma once

// QInput, Console, QAlienFx and QGamePad: the scripts' action buttons,
// mouse, pad, the player's controls, console lines and the lighting
// devices. Each reaches the program's input objects through the script
// API's state (CScriptApiState::GetRender); without them the native does
// nothing and answers neutrally (false, 0, the zero vector; 1 for
// DisableAllLights as without the library).

#include <cstdint>

#include "core/Vec3.h"

namespace ScriptApiNatives
{
// Buttons outside the action array: false (no pad fallback) and no change.
bool InputGetButtonState(int32_t button);
void InputSetButtonState(int32_t button, bool down);
bool InputIsAttackSystemDown();
// 0: the left button, 1: the right one; any other: false.
bool InputIsMouseDown(int32_t button);
Vec3 InputGetMousePosition();
bool InputMovingForward();
void InputSetCursorLocked(bool locked);
void InputPadReset();
void InputSetPadVibration(float left, float right, float duration);
// Clears the first 18 buttons and the movement, releasing the player.
void InputReset();
void InputBlockPlayer(bool block);
void InputNothing();

// The line as typed at the console, not recorded in its history; whether
// every command of it ran.
bool ConsoleExecute(const char* line);

bool AlienFxIsEnabled();
int32_t AlienFxDisableAllLights();
int32_t AlienFxRestartToDefault();
// Each colour value cut to 8 bits; -1 addresses every device or light.
void AlienFxSetLight(int32_t red, int32_t green, int32_t blue, int32_t brightness, int32_t device, int32_t light);
void GamePadSetLight(int32_t red, int32_t green, int32_t blue);
}
