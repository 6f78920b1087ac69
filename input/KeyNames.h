#pragma once
// The engine key codes and their names. Codes 0..255: printable keys by
// their ASCII code, named keys 128..181, codes from 182 sent by the pad
// (without names). Every named code has exactly one name; a code without a
// row cannot be named in a binding.

#include <array>
#include <cstddef>
#include <cstdint>

enum EKeyCode : int32_t
{
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_ENTER = 13,
    KEY_ESCAPE = 27,
    KEY_ARROW_UP = 132,
    KEY_ARROW_DOWN = 133,
    KEY_ARROW_LEFT = 134,
    KEY_ARROW_RIGHT = 135,
    KEY_ALT = 136,
    KEY_CTRL = 137,
    KEY_SHIFT_LEFT = 138,
    KEY_SHIFT_RIGHT = 139,
    KEY_DEL = 141,
    KEY_PAGE_DOWN = 142,
    KEY_PAGE_UP = 143,
    KEY_HOME = 144,
    KEY_END = 145,
    KEY_MOUSE_LEFT = 164,
    KEY_MOUSE_DOUBLE_CLICK = 165,
    KEY_MOUSE_RIGHT = 166,
    KEY_MOUSE_WHEEL_DOWN = 170,
    KEY_MOUSE_WHEEL_UP = 171,
    KEY_PAD_FIRST = 182,
    KEY_COUNT = 256,
};

struct SKeyNameRow
{
    int32_t code;
    const char* name;
};

constexpr size_t KEY_NAME_COUNT = 107;
extern const std::array<SKeyNameRow, KEY_NAME_COUNT> KeyNameTable;
