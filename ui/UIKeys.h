#pragma once

// The key codes the UI's elements react to, named once for all of them:
// the input layer's codes, the pad's accept and back being its first two
// pad codes. Characters as typed (OnChar) are not keys; the few the
// elements react to are named here apart from them.

#include "input/KeyNames.h"

#include <cstdint>

namespace ui_keys
{
constexpr int32_t kKeyTab = KEY_TAB;
constexpr int32_t kKeyEnter = KEY_ENTER;
constexpr int32_t kKeyEscape = KEY_ESCAPE;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyUp = KEY_ARROW_UP;
constexpr int32_t kKeyDown = KEY_ARROW_DOWN;
constexpr int32_t kKeyLeft = KEY_ARROW_LEFT;
constexpr int32_t kKeyRight = KEY_ARROW_RIGHT;
constexpr int32_t kKeyCtrl = KEY_CTRL;
constexpr int32_t kKeyShiftLeft = KEY_SHIFT_LEFT;
constexpr int32_t kKeyShiftRight = KEY_SHIFT_RIGHT;
constexpr int32_t kKeyDelete = KEY_DEL;
constexpr int32_t kKeyHome = KEY_HOME;
constexpr int32_t kKeyEnd = KEY_END;
constexpr int32_t kKeyMouseLeft = KEY_MOUSE_LEFT;
constexpr int32_t kKeyDoubleClick = KEY_MOUSE_DOUBLE_CLICK;
constexpr int32_t kKeyWheelDown = KEY_MOUSE_WHEEL_DOWN;
constexpr int32_t kKeyWheelUp = KEY_MOUSE_WHEEL_UP;
constexpr int32_t kKeyPadAccept = KEY_PAD_FIRST;
constexpr int32_t kKeyPadBack = KEY_PAD_FIRST + 1;
// Letter keys arrive as their lower-case character codes.
constexpr int32_t kKeyA = 'a';
constexpr int32_t kKeyC = 'c';
constexpr int32_t kKeyV = 'v';

// Characters as typed.
constexpr int32_t kCharBackspace = 8;
constexpr int32_t kCharEnter = 13;
constexpr int32_t kCharEscape = 27;
constexpr int32_t kCharSpace = 32;
} // namespace ui_keys
