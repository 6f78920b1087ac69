#pragma once

// The one table between SDL's key positions and the window layer's keys: each
// SDL scancode the layer knows has a set-1 scan code, an extended flag and a
// virtual key. Key messages are built from it, and GetAsyncKeyState reads it
// backwards (virtual key to the SDL scancodes that give it).
//
// Virtual keys follow the key's position on a US keyboard, like the scan
// codes, so a key's press and release and its key-state query always agree
// whatever the layout. The keypad digits and period carry two virtual keys:
// the digit (or VK_DECIMAL) with Num Lock on, the cursor key with it off; the
// scan code is the same either way.

#include <SDL2/SDL_scancode.h>

#include <cstddef>
#include <cstdint>

namespace win
{

struct SdlKeyEntry
{
    SDL_Scancode sdl = SDL_SCANCODE_UNKNOWN;
    uint8_t scanCode = 0;
    bool extended = false;
    uint8_t virtualKey = 0;
    // Virtual key with Num Lock off; 0 when the key does not depend on it.
    uint8_t virtualKeyNumLockOff = 0;
};

class SdlKeyTable
{
public:
    // The entry of an SDL scancode; null for a key the table does not list
    // (such keys give no key messages).
    static const SdlKeyEntry* Find(SDL_Scancode sdl);

    // The virtual key a listed key gives with Num Lock on or off.
    static int VirtualKeyOf(const SdlKeyEntry& entry, bool numLock);

    // Writes up to capacity SDL scancodes whose key gives virtual key vk
    // (with Num Lock on or off) and returns how many there are. Besides the
    // table's own keys, VK_LSHIFT/VK_RSHIFT, VK_LCONTROL/VK_RCONTROL and
    // VK_LMENU/VK_RMENU name one side each.
    static size_t ScancodesOf(int vk, bool numLock, SDL_Scancode* out, size_t capacity);

    // All entries, for tests that walk the table.
    static const SdlKeyEntry* Entries(size_t& count);
};

} // namespace win
