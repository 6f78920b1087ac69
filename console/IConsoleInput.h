#pragma once

#include "core/UniString.h"

#include <cstdint>

// Key codes of the input bindings that the console reads. Characters are the
// platform's character codes (8 backspace, 13 enter, 22 Ctrl+V, 96 the grave
// accent).
enum EConsoleKey : int32_t
{
    CONSOLE_KEY_BACKSPACE = 8,
    CONSOLE_KEY_ENTER = 13,
    CONSOLE_KEY_PASTE = 22,
    CONSOLE_KEY_SPACE = 32,
    CONSOLE_KEY_GRAVE = 96,
    CONSOLE_KEY_LAST_PRINTABLE = 125,
    CONSOLE_KEY_ARROW_UP = 132,
    CONSOLE_KEY_ARROW_DOWN = 133,
    CONSOLE_KEY_ARROW_LEFT = 134,
    CONSOLE_KEY_ARROW_RIGHT = 135,
    CONSOLE_KEY_CTRL = 137,
    CONSOLE_KEY_DEL = 141,
    CONSOLE_KEY_PAGE_DOWN = 142,
    CONSOLE_KEY_PAGE_UP = 143,
    CONSOLE_KEY_HOME = 144,
    CONSOLE_KEY_END = 145,
    CONSOLE_KEY_MOUSE_LEFT = 164,
    CONSOLE_KEY_MOUSE_WHEEL_DOWN = 170,
    CONSOLE_KEY_MOUSE_WHEEL_UP = 171,
};

// What the console asks of the input and the desktop: the key state, the
// mouse capture and the clipboard. The input subsystem and the UI framework
// fill it at start-up; the defaults hold no key, capture nothing and give an
// empty clipboard. Main thread.
class IConsoleInput
{
public:
    virtual ~IConsoleInput() = default;
    // Whether the key (an EConsoleKey) is held now.
    virtual bool IsKeyDown(int32_t key) { return false; }
    // Switches between captured look mode and a free cursor.
    virtual void SetMouseCaptured(bool captured) {}
    // The clipboard's text, empty when unavailable.
    virtual UniString GetClipboardText() { return UniString(); }
};
