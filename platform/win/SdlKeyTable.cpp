/*
 * Relates SDL's physical scancodes to PC scan codes and Windows virtual keys, in both directions,
 * from one constant list. Find goes from an SDL scancode to its entry through an index built on
 * first use, and VirtualKeyOf then picks the entry's virtual key for the Num Lock state.
 * ScancodesOf goes the other way by scanning the list, because one virtual key can belong to
 * several physical keys. The entries handed out point into the constant list, so they stay valid
 * for the whole run and nobody has to free them.
 */
#include "platform/win/SdlKeyTable.h"

#include "platform/win/ScanCodes.h"
#include "platform/win/VirtualKeys.h"

#include <array>

namespace win
{

namespace
{

// Each row holds the SDL scancode, the PC scan code, the extended flag, the virtual key, and the
// virtual key with Num Lock off, where 0 means it does not change. The extended flag separates
// keys that share a scan code: SCAN_ENTER is the main Enter without it and keypad Enter with it,
// and SCAN_PAUSE is Pause without it and Num Lock with it. Letters and digits use their ASCII
// characters as virtual keys. Keep each SDL scancode in one row only, and note that row order is
// the order in which ScancodesOf reports keys.
constexpr SdlKeyEntry KeyEntries[] = {
    {SDL_SCANCODE_A, SCAN_A, false, 'A', 0},
    {SDL_SCANCODE_B, SCAN_B, false, 'B', 0},
    {SDL_SCANCODE_C, SCAN_C, false, 'C', 0},
    {SDL_SCANCODE_D, SCAN_D, false, 'D', 0},
    {SDL_SCANCODE_E, SCAN_E, false, 'E', 0},
    {SDL_SCANCODE_F, SCAN_F, false, 'F', 0},
    {SDL_SCANCODE_G, SCAN_G, false, 'G', 0},
    {SDL_SCANCODE_H, SCAN_H, false, 'H', 0},
    {SDL_SCANCODE_I, SCAN_I, false, 'I', 0},
    {SDL_SCANCODE_J, SCAN_J, false, 'J', 0},
    {SDL_SCANCODE_K, SCAN_K, false, 'K', 0},
    {SDL_SCANCODE_L, SCAN_L, false, 'L', 0},
    {SDL_SCANCODE_M, SCAN_M, false, 'M', 0},
    {SDL_SCANCODE_N, SCAN_N, false, 'N', 0},
    {SDL_SCANCODE_O, SCAN_O, false, 'O', 0},
    {SDL_SCANCODE_P, SCAN_P, false, 'P', 0},
    {SDL_SCANCODE_Q, SCAN_Q, false, 'Q', 0},
    {SDL_SCANCODE_R, SCAN_R, false, 'R', 0},
    {SDL_SCANCODE_S, SCAN_S, false, 'S', 0},
    {SDL_SCANCODE_T, SCAN_T, false, 'T', 0},
    {SDL_SCANCODE_U, SCAN_U, false, 'U', 0},
    {SDL_SCANCODE_V, SCAN_V, false, 'V', 0},
    {SDL_SCANCODE_W, SCAN_W, false, 'W', 0},
    {SDL_SCANCODE_X, SCAN_X, false, 'X', 0},
    {SDL_SCANCODE_Y, SCAN_Y, false, 'Y', 0},
    {SDL_SCANCODE_Z, SCAN_Z, false, 'Z', 0},
    {SDL_SCANCODE_1, SCAN_1, false, '1', 0},
    {SDL_SCANCODE_2, SCAN_2, false, '2', 0},
    {SDL_SCANCODE_3, SCAN_3, false, '3', 0},
    {SDL_SCANCODE_4, SCAN_4, false, '4', 0},
    {SDL_SCANCODE_5, SCAN_5, false, '5', 0},
    {SDL_SCANCODE_6, SCAN_6, false, '6', 0},
    {SDL_SCANCODE_7, SCAN_7, false, '7', 0},
    {SDL_SCANCODE_8, SCAN_8, false, '8', 0},
    {SDL_SCANCODE_9, SCAN_9, false, '9', 0},
    {SDL_SCANCODE_0, SCAN_0, false, '0', 0},
    {SDL_SCANCODE_RETURN, SCAN_ENTER, false, VK_RETURN, 0},
    {SDL_SCANCODE_ESCAPE, SCAN_ESCAPE, false, VK_ESCAPE, 0},
    {SDL_SCANCODE_BACKSPACE, SCAN_BACKSPACE, false, VK_BACK, 0},
    {SDL_SCANCODE_TAB, SCAN_TAB, false, VK_TAB, 0},
    {SDL_SCANCODE_SPACE, SCAN_SPACE, false, VK_SPACE, 0},
    {SDL_SCANCODE_MINUS, SCAN_MINUS, false, VK_OEM_MINUS, 0},
    {SDL_SCANCODE_EQUALS, SCAN_EQUALS, false, VK_OEM_PLUS, 0},
    {SDL_SCANCODE_LEFTBRACKET, SCAN_LEFTBRACKET, false, VK_OEM_4, 0},
    {SDL_SCANCODE_RIGHTBRACKET, SCAN_RIGHTBRACKET, false, VK_OEM_6, 0},
    {SDL_SCANCODE_BACKSLASH, SCAN_BACKSLASH, false, VK_OEM_5, 0},
    {SDL_SCANCODE_NONUSHASH, SCAN_BACKSLASH, false, VK_OEM_5, 0},
    {SDL_SCANCODE_SEMICOLON, SCAN_SEMICOLON, false, VK_OEM_1, 0},
    {SDL_SCANCODE_APOSTROPHE, SCAN_APOSTROPHE, false, VK_OEM_7, 0},
    {SDL_SCANCODE_GRAVE, SCAN_GRAVE, false, VK_OEM_3, 0},
    {SDL_SCANCODE_COMMA, SCAN_COMMA, false, VK_OEM_COMMA, 0},
    {SDL_SCANCODE_PERIOD, SCAN_PERIOD, false, VK_OEM_PERIOD, 0},
    {SDL_SCANCODE_SLASH, SCAN_SLASH, false, VK_OEM_2, 0},
    {SDL_SCANCODE_CAPSLOCK, SCAN_CAPSLOCK, false, VK_CAPITAL, 0},
    {SDL_SCANCODE_F1, SCAN_F1, false, VK_F1, 0},
    {SDL_SCANCODE_F2, SCAN_F2, false, VK_F2, 0},
    {SDL_SCANCODE_F3, SCAN_F3, false, VK_F3, 0},
    {SDL_SCANCODE_F4, SCAN_F4, false, VK_F4, 0},
    {SDL_SCANCODE_F5, SCAN_F5, false, VK_F5, 0},
    {SDL_SCANCODE_F6, SCAN_F6, false, VK_F6, 0},
    {SDL_SCANCODE_F7, SCAN_F7, false, VK_F7, 0},
    {SDL_SCANCODE_F8, SCAN_F8, false, VK_F8, 0},
    {SDL_SCANCODE_F9, SCAN_F9, false, VK_F9, 0},
    {SDL_SCANCODE_F10, SCAN_F10, false, VK_F10, 0},
    {SDL_SCANCODE_F11, SCAN_F11, false, VK_F11, 0},
    {SDL_SCANCODE_F12, SCAN_F12, false, VK_F12, 0},
    {SDL_SCANCODE_PRINTSCREEN, SCAN_MULTIPLY, true, VK_SNAPSHOT, 0},
    {SDL_SCANCODE_SCROLLLOCK, SCAN_SCROLLLOCK, false, VK_SCROLL, 0},
    {SDL_SCANCODE_PAUSE, SCAN_PAUSE, false, VK_PAUSE, 0},
    {SDL_SCANCODE_INSERT, SCAN_INSERT, true, VK_INSERT, 0},
    {SDL_SCANCODE_HOME, SCAN_HOME, true, VK_HOME, 0},
    {SDL_SCANCODE_PAGEUP, SCAN_PAGEUP, true, VK_PRIOR, 0},
    {SDL_SCANCODE_DELETE, SCAN_DELETE, true, VK_DELETE, 0},
    {SDL_SCANCODE_END, SCAN_END, true, VK_END, 0},
    {SDL_SCANCODE_PAGEDOWN, SCAN_PAGEDOWN, true, VK_NEXT, 0},
    {SDL_SCANCODE_RIGHT, SCAN_RIGHT, true, VK_RIGHT, 0},
    {SDL_SCANCODE_LEFT, SCAN_LEFT, true, VK_LEFT, 0},
    {SDL_SCANCODE_DOWN, SCAN_DOWN, true, VK_DOWN, 0},
    {SDL_SCANCODE_UP, SCAN_UP, true, VK_UP, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, SCAN_PAUSE, true, VK_NUMLOCK, 0},
    {SDL_SCANCODE_KP_DIVIDE, SCAN_SLASH, true, VK_DIVIDE, 0},
    {SDL_SCANCODE_KP_MULTIPLY, SCAN_MULTIPLY, false, VK_MULTIPLY, 0},
    {SDL_SCANCODE_KP_MINUS, SCAN_KP_MINUS, false, VK_SUBTRACT, 0},
    {SDL_SCANCODE_KP_PLUS, SCAN_KP_PLUS, false, VK_ADD, 0},
    {SDL_SCANCODE_KP_ENTER, SCAN_ENTER, true, VK_RETURN, 0},
    {SDL_SCANCODE_KP_1, SCAN_END, false, VK_NUMPAD1, VK_END},
    {SDL_SCANCODE_KP_2, SCAN_DOWN, false, VK_NUMPAD2, VK_DOWN},
    {SDL_SCANCODE_KP_3, SCAN_PAGEDOWN, false, VK_NUMPAD3, VK_NEXT},
    {SDL_SCANCODE_KP_4, SCAN_LEFT, false, VK_NUMPAD4, VK_LEFT},
    {SDL_SCANCODE_KP_5, SCAN_KP_5, false, VK_NUMPAD5, VK_CLEAR},
    {SDL_SCANCODE_KP_6, SCAN_RIGHT, false, VK_NUMPAD6, VK_RIGHT},
    {SDL_SCANCODE_KP_7, SCAN_HOME, false, VK_NUMPAD7, VK_HOME},
    {SDL_SCANCODE_KP_8, SCAN_UP, false, VK_NUMPAD8, VK_UP},
    {SDL_SCANCODE_KP_9, SCAN_PAGEUP, false, VK_NUMPAD9, VK_PRIOR},
    {SDL_SCANCODE_KP_0, SCAN_INSERT, false, VK_NUMPAD0, VK_INSERT},
    {SDL_SCANCODE_KP_PERIOD, SCAN_DELETE, false, VK_DECIMAL, VK_DELETE},
    {SDL_SCANCODE_NONUSBACKSLASH, SCAN_NONUSBACKSLASH, false, VK_OEM_102, 0},
    {SDL_SCANCODE_APPLICATION, SCAN_APPS, true, VK_APPS, 0},
    {SDL_SCANCODE_F13, SCAN_F13, false, VK_F13, 0},
    {SDL_SCANCODE_F14, SCAN_F14, false, VK_F14, 0},
    {SDL_SCANCODE_F15, SCAN_F15, false, VK_F15, 0},
    {SDL_SCANCODE_F16, SCAN_F16, false, VK_F16, 0},
    {SDL_SCANCODE_F17, SCAN_F17, false, VK_F17, 0},
    {SDL_SCANCODE_F18, SCAN_F18, false, VK_F18, 0},
    {SDL_SCANCODE_F19, SCAN_F19, false, VK_F19, 0},
    {SDL_SCANCODE_F20, SCAN_F20, false, VK_F20, 0},
    {SDL_SCANCODE_F21, SCAN_F21, false, VK_F21, 0},
    {SDL_SCANCODE_F22, SCAN_F22, false, VK_F22, 0},
    {SDL_SCANCODE_F23, SCAN_F23, false, VK_F23, 0},
    {SDL_SCANCODE_F24, SCAN_F24, false, VK_F24, 0},
    {SDL_SCANCODE_LCTRL, SCAN_CONTROL, false, VK_CONTROL, 0},
    {SDL_SCANCODE_LSHIFT, SCAN_LSHIFT, false, VK_SHIFT, 0},
    {SDL_SCANCODE_LALT, SCAN_ALT, false, VK_MENU, 0},
    {SDL_SCANCODE_LGUI, SCAN_LWIN, true, VK_LWIN, 0},
    {SDL_SCANCODE_RCTRL, SCAN_CONTROL, true, VK_CONTROL, 0},
    {SDL_SCANCODE_RSHIFT, SCAN_RSHIFT, false, VK_SHIFT, 0},
    {SDL_SCANCODE_RALT, SCAN_ALT, true, VK_MENU, 0},
    {SDL_SCANCODE_RGUI, SCAN_RWIN, true, VK_RWIN, 0},
    {SDL_SCANCODE_LANG1, SCAN_HANGUL, false, VK_HANGUL, 0},
    {SDL_SCANCODE_LANG2, SCAN_HANJA, false, VK_HANJA, 0},
};

// Index from SDL scancode to the entry, built once from the list above.
struct KeyIndex
{
    // Position in KeyEntries for each SDL scancode, or -1 for a key that is not listed.
    std::array<int16_t, SDL_NUM_SCANCODES> entry{};

    KeyIndex()
    {
        // The fill has to come first, because 0 is a valid position (the A key) and an unlisted
        // key left at 0 would be taken for it. If a scancode were listed twice, the later row
        // would win here, while ScancodesOf would report both.
        entry.fill(-1);
        for (size_t i = 0; i < std::size(KeyEntries); ++i)
            entry[KeyEntries[i].sdl] = int16_t(i);
    }
};

const KeyIndex& Index()
{
    // Built on the first call and constant afterwards. The language makes this initialisation
    // happen once even if two threads arrive together.
    static const KeyIndex index;
    return index;
}

// Left or right modifier keys, which the table lists under their shared key.
SDL_Scancode SideOf(int vk)
{
    // The shared keys VK_SHIFT, VK_CONTROL and VK_MENU are not cases here. They give
    // SDL_SCANCODE_UNKNOWN, which sends ScancodesOf to the list, where both sides are found.
    switch (vk)
    {
    case VK_LSHIFT: return SDL_SCANCODE_LSHIFT;
    case VK_RSHIFT: return SDL_SCANCODE_RSHIFT;
    case VK_LCONTROL: return SDL_SCANCODE_LCTRL;
    case VK_RCONTROL: return SDL_SCANCODE_RCTRL;
    case VK_LMENU: return SDL_SCANCODE_LALT;
    case VK_RMENU: return SDL_SCANCODE_RALT;
    default: return SDL_SCANCODE_UNKNOWN;
    }
}

} // namespace

const SdlKeyEntry* SdlKeyTable::Find(SDL_Scancode sdl)
{
    // Guards the array access below, since the value indexes the array directly.
    // SDL_SCANCODE_UNKNOWN is refused too, so callers get null for it as for an unlisted key.
    if (sdl <= SDL_SCANCODE_UNKNOWN || sdl >= SDL_NUM_SCANCODES)
        return nullptr;
    int i = Index().entry[sdl];
    return i < 0 ? nullptr : &KeyEntries[i];
}

int SdlKeyTable::VirtualKeyOf(const SdlKeyEntry& entry, bool numLock)
{
    // Keypad 7 gives VK_NUMPAD7 with Num Lock on and VK_HOME with it off. Keypad Enter holds 0 in
    // that field and stays VK_RETURN either way.
    if (!numLock && entry.virtualKeyNumLockOff != 0)
        return entry.virtualKeyNumLockOff;
    return entry.virtualKey;
}

// Writes the physical keys that produce a virtual key under the given Num Lock state, and returns
// how many there are. The result may exceed capacity, in which case just the first capacity
// elements of out were written, so a caller must not read up to the returned count without
// comparing the two.
size_t SdlKeyTable::ScancodesOf(int vk, bool numLock, SDL_Scancode* out, size_t capacity)
{
    size_t count = 0;
    auto add = [&](SDL_Scancode sdl) {
        if (count < capacity)
            out[count] = sdl;
        // Counts even when the key was not stored, so a caller with too small a buffer can learn
        // the size it needs. With capacity 0, out is never touched.
        ++count;
    };
    // The list holds modifiers under their shared virtual key, so a search for VK_LSHIFT would
    // find nothing. Sided keys are therefore answered here, with exactly one scancode.
    if (SDL_Scancode side = SideOf(vk); side != SDL_SCANCODE_UNKNOWN)
    {
        add(side);
        return count;
    }
    // Comparing through VirtualKeyOf makes the answer depend on Num Lock. VK_HOME gives the Home
    // key alone with it on, and Home and keypad 7 with it off, while VK_NUMPAD7 then gives none.
    // VK_SHIFT gives the left and then the right key in either state.
    for (const SdlKeyEntry& entry : KeyEntries)
        if (VirtualKeyOf(entry, numLock) == vk)
            add(entry.sdl);
    return count;
}

const SdlKeyEntry* SdlKeyTable::Entries(size_t& count)
{
    // Gives the whole list in row order, without the index. The count is set through the reference
    // and is the bound for walking the returned pointer, as no end marker closes the list.
    count = std::size(KeyEntries);
    return KeyEntries;
}

} // namespace win
