/*
 * Finds the engine key code of a key message by table lookup, after the keypad digits have been
 * singled out by virtual key.
 */
#include "app/ScanCodeKeyTable.h"

#include "platform/win/VirtualKeys.h"

// clang-format off
const uint8_t ScanCodeKeyTable[128] = {
    // 0x00
    0, 27, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 8, 9,
    // 0x10
    'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 13, 137, 'a', 's',
    // 0x20
    'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 138, '\\', 'z', 'x', 'c', 'v',
    // 0x30
    'b', 'n', 'm', ',', '.', '/', 139, '*', 136, ' ', 129, 149, 150, 151, 152, 153,
    // 0x40
    154, 155, 156, 157, 158, 131, 0, 144, 132, 143, 146, 134, 148, 135, 147, 145,
    // 0x50
    133, 142, 140, 141, 0, 0, 0, 159, 160, 0, 0, 0, 0, 0, 0, 0,
    // 0x60
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on
static_assert(sizeof(ScanCodeKeyTable) == 128, "one entry per 7-bit scan code");

int KeyCodeFromScanCode(win::LPARAM lParam, int virtualKey)
{
    // The mask drops the extended-key flag in bit 24: lParam 0x01480001 gives scan code 0x48,
    // whose entry is 132.
    int scanCode = int((uintptr_t(lParam) >> 16) & 0xFF);
    // The mask lets values up to 255 through, so this keeps the index inside the table.
    if (scanCode > 127)
        return 0;
    // Virtual key 0x68 gives 172 + 8 = 180.
    if (virtualKey >= win::VK_NUMPAD0 && virtualKey <= win::VK_NUMPAD9)
        return EngineKey::Numpad0 + (virtualKey - win::VK_NUMPAD0);
    return ScanCodeKeyTable[scanCode];
}
