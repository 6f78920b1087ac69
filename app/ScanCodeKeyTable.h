#pragma once
// From a key message to the engine key code: the scan code (bits 16-23 of the
// message's lParam) picks an entry of a fixed 128-entry table; the keypad
// digits, which share scan codes with the cursor keys, are told apart by their
// virtual key. Extended keys are not told apart from their twins: the arrows
// and the keypad's cursor keys with Num Lock off give the same codes.

#include "platform/win/WinTypes.h"

#include <cstdint>

// Engine key codes the window procedure and the input ring produce themselves.
namespace EngineKey
{
constexpr int MouseLeft = 164;
constexpr int MouseDoubleClick = 165;
constexpr int MouseRight = 166;
constexpr int MouseMiddle = 167;
constexpr int Mouse4 = 168;
constexpr int Mouse5 = 169;
constexpr int WheelDown = 170;
constexpr int WheelUp = 171;
constexpr int Numpad0 = 172;
} // namespace EngineKey

// 128 engine key codes indexed by scan code; 0 for codes no key uses.
extern const uint8_t ScanCodeKeyTable[128];

// The engine key code of a key message: 0 for a scan code above 127, 172-181
// for the virtual keys 0x60-0x69 (keypad digits with Num Lock on), else the
// table's entry for the scan code.
int KeyCodeFromScanCode(win::LPARAM lParam, int virtualKey);
