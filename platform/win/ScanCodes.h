#pragma once

// Keyboard scan codes of scan-code set 1, as carried in bits 16 to 23 of a key
// message's lParam. Keys that share a code with another (the arrows and the
// keypad's cursor keys, right and left control) tell themselves apart only by
// the extended bit (bit 24), which the engine does not read.

#include <cstdint>

namespace win
{

enum ScanCode : uint8_t
{
    SCAN_NONE = 0x00,
    SCAN_ESCAPE = 0x01,
    SCAN_1 = 0x02,
    SCAN_2 = 0x03,
    SCAN_3 = 0x04,
    SCAN_4 = 0x05,
    SCAN_5 = 0x06,
    SCAN_6 = 0x07,
    SCAN_7 = 0x08,
    SCAN_8 = 0x09,
    SCAN_9 = 0x0A,
    SCAN_0 = 0x0B,
    SCAN_MINUS = 0x0C,
    SCAN_EQUALS = 0x0D,
    SCAN_BACKSPACE = 0x0E,
    SCAN_TAB = 0x0F,
    SCAN_Q = 0x10,
    SCAN_W = 0x11,
    SCAN_E = 0x12,
    SCAN_R = 0x13,
    SCAN_T = 0x14,
    SCAN_Y = 0x15,
    SCAN_U = 0x16,
    SCAN_I = 0x17,
    SCAN_O = 0x18,
    SCAN_P = 0x19,
    SCAN_LEFTBRACKET = 0x1A,
    SCAN_RIGHTBRACKET = 0x1B,
    SCAN_ENTER = 0x1C,       // extended: keypad enter
    SCAN_CONTROL = 0x1D,     // extended: right control
    SCAN_A = 0x1E,
    SCAN_S = 0x1F,
    SCAN_D = 0x20,
    SCAN_F = 0x21,
    SCAN_G = 0x22,
    SCAN_H = 0x23,
    SCAN_J = 0x24,
    SCAN_K = 0x25,
    SCAN_L = 0x26,
    SCAN_SEMICOLON = 0x27,
    SCAN_APOSTROPHE = 0x28,
    SCAN_GRAVE = 0x29,
    SCAN_LSHIFT = 0x2A,
    SCAN_BACKSLASH = 0x2B,
    SCAN_Z = 0x2C,
    SCAN_X = 0x2D,
    SCAN_C = 0x2E,
    SCAN_V = 0x2F,
    SCAN_B = 0x30,
    SCAN_N = 0x31,
    SCAN_M = 0x32,
    SCAN_COMMA = 0x33,
    SCAN_PERIOD = 0x34,
    SCAN_SLASH = 0x35,       // extended: keypad divide
    SCAN_RSHIFT = 0x36,
    SCAN_MULTIPLY = 0x37,    // extended: print screen
    SCAN_ALT = 0x38,         // extended: right alt
    SCAN_SPACE = 0x39,
    SCAN_CAPSLOCK = 0x3A,
    SCAN_F1 = 0x3B,
    SCAN_F2 = 0x3C,
    SCAN_F3 = 0x3D,
    SCAN_F4 = 0x3E,
    SCAN_F5 = 0x3F,
    SCAN_F6 = 0x40,
    SCAN_F7 = 0x41,
    SCAN_F8 = 0x42,
    SCAN_F9 = 0x43,
    SCAN_F10 = 0x44,
    SCAN_PAUSE = 0x45,       // extended: num lock
    SCAN_SCROLLLOCK = 0x46,
    SCAN_HOME = 0x47,        // keypad 7
    SCAN_UP = 0x48,          // keypad 8
    SCAN_PAGEUP = 0x49,      // keypad 9
    SCAN_KP_MINUS = 0x4A,
    SCAN_LEFT = 0x4B,        // keypad 4
    SCAN_KP_5 = 0x4C,
    SCAN_RIGHT = 0x4D,       // keypad 6
    SCAN_KP_PLUS = 0x4E,
    SCAN_END = 0x4F,         // keypad 1
    SCAN_DOWN = 0x50,        // keypad 2
    SCAN_PAGEDOWN = 0x51,    // keypad 3
    SCAN_INSERT = 0x52,      // keypad 0
    SCAN_DELETE = 0x53,      // keypad period
    SCAN_NONUSBACKSLASH = 0x56,
    SCAN_F11 = 0x57,
    SCAN_F12 = 0x58,
    SCAN_LWIN = 0x5B,        // always extended
    SCAN_RWIN = 0x5C,        // always extended
    SCAN_APPS = 0x5D,        // always extended
    SCAN_F13 = 0x64,
    SCAN_F14 = 0x65,
    SCAN_F15 = 0x66,
    SCAN_F16 = 0x67,
    SCAN_F17 = 0x68,
    SCAN_F18 = 0x69,
    SCAN_F19 = 0x6A,
    SCAN_F20 = 0x6B,
    SCAN_F21 = 0x6C,
    SCAN_F22 = 0x6D,
    SCAN_F23 = 0x6E,
    SCAN_F24 = 0x76,
    // Korean keyboards send these single codes above the 7-bit range.
    SCAN_HANJA = 0xF1,
    SCAN_HANGUL = 0xF2,
};

} // namespace win
