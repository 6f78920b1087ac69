/*
 * Gives compile-time numbers to the keys and mouse buttons that key messages and key-state queries
 * share. Each value fits in one byte, the highest being 0xE2, so a 256-entry table can be indexed
 * by it.
 */
#pragma once

// Virtual-key codes of the window layer: the wParam of key messages and the
// argument of GetAsyncKeyState. Letters and digits are their upper-case ASCII
// codes ('A' to 'Z', '0' to '9'), which have no names of their own.

namespace win
{

// Button codes are sequential numbers, not the MK_ bits of mouse messages: the middle button is
// 0x04 here but MK_MBUTTON is 0x0010. VK_CANCEL sits between the right and middle buttons, so a
// loop over buttons must skip it.
constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_CANCEL = 0x03;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_CLEAR = 0x0C;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
// The Alt key.
constexpr int VK_MENU = 0x12;
constexpr int VK_PAUSE = 0x13;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_HANGUL = 0x15;
constexpr int VK_HANJA = 0x19;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
// Page Up, with Page Down as VK_NEXT.
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
// This and the next two equal ASCII ',', '-' and '.', so punctuation characters cannot serve as
// key codes.
constexpr int VK_SNAPSHOT = 0x2C;
constexpr int VK_INSERT = 0x2D;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_LWIN = 0x5B;
constexpr int VK_RWIN = 0x5C;
constexpr int VK_APPS = 0x5D;
// Digits run in order: VK_NUMPAD0 + 7 is 0x67, VK_NUMPAD7. Lower-case letters collide here, as 'a'
// is 0x61, VK_NUMPAD1.
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD1 = 0x61;
constexpr int VK_NUMPAD2 = 0x62;
constexpr int VK_NUMPAD3 = 0x63;
constexpr int VK_NUMPAD4 = 0x64;
constexpr int VK_NUMPAD5 = 0x65;
constexpr int VK_NUMPAD6 = 0x66;
constexpr int VK_NUMPAD7 = 0x67;
constexpr int VK_NUMPAD8 = 0x68;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
// F1 to F24 are contiguous, so Fn is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
constexpr int VK_F1 = 0x70;
constexpr int VK_F2 = 0x71;
constexpr int VK_F3 = 0x72;
constexpr int VK_F4 = 0x73;
constexpr int VK_F5 = 0x74;
constexpr int VK_F6 = 0x75;
constexpr int VK_F7 = 0x76;
constexpr int VK_F8 = 0x77;
constexpr int VK_F9 = 0x78;
constexpr int VK_F10 = 0x79;
constexpr int VK_F11 = 0x7A;
constexpr int VK_F12 = 0x7B;
constexpr int VK_F13 = 0x7C;
constexpr int VK_F14 = 0x7D;
constexpr int VK_F15 = 0x7E;
constexpr int VK_F16 = 0x7F;
constexpr int VK_F17 = 0x80;
constexpr int VK_F18 = 0x81;
constexpr int VK_F19 = 0x82;
constexpr int VK_F20 = 0x83;
constexpr int VK_F21 = 0x84;
constexpr int VK_F22 = 0x85;
constexpr int VK_F23 = 0x86;
constexpr int VK_F24 = 0x87;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
// Left and right codes alternate in the order of VK_SHIFT, VK_CONTROL and VK_MENU: VK_CONTROL
// (0x11) gives 0xA0 + 2 * 1 = 0xA2 for left, plus one for right.
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;
// The quoted pairs are the plain and shifted characters of a US layout; other layouts may print
// different ones.
constexpr int VK_OEM_1 = 0xBA;      // ";:"
constexpr int VK_OEM_PLUS = 0xBB;   // "=+"
constexpr int VK_OEM_COMMA = 0xBC;  // ",<"
constexpr int VK_OEM_MINUS = 0xBD;  // "-_"
constexpr int VK_OEM_PERIOD = 0xBE; // ".>"
constexpr int VK_OEM_2 = 0xBF;      // "/?"
constexpr int VK_OEM_3 = 0xC0;      // "`~"
constexpr int VK_OEM_4 = 0xDB;      // "[{"
constexpr int VK_OEM_5 = 0xDC;      // "\|"
constexpr int VK_OEM_6 = 0xDD;      // "]}"
constexpr int VK_OEM_7 = 0xDE;      // "'\""
constexpr int VK_OEM_102 = 0xE2;    // the extra key beside left shift

} // namespace win
