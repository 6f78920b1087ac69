// The key table read both ways.
#include "platform/win/SdlKeyTable.h"
#include "platform/win/VirtualKeys.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <set>

using namespace win;

// Checks the key table in both directions. Each entry's scancode must lead Find back to that same
// entry, and the virtual key reported for it, with Num Lock off and on, must lead ScancodesOf to a
// list holding the scancode. The sweep takes its entries from the table itself, so added keys are
// covered too, while fixed cases pin shared keys and lookups that must give null.
TEST(SdlKeyTable, EveryKeyIsFoundBackThroughItsVirtualKey)
{
    size_t count = 0;
    const SdlKeyEntry* entries = SdlKeyTable::Entries(count);
    std::set<int> seen;
    for (size_t i = 0; i < count; ++i)
    {
        const SdlKeyEntry& entry = entries[i];
        SCOPED_TRACE(SDL_GetScancodeName(entry.sdl));
        EXPECT_TRUE(seen.insert(entry.sdl).second) << "listed twice";
        EXPECT_EQ(SdlKeyTable::Find(entry.sdl), &entry);
        EXPECT_NE(entry.virtualKey, 0);
        for (bool numLock : {false, true})
        {
            SDL_Scancode found[8];
            size_t n = SdlKeyTable::ScancodesOf(SdlKeyTable::VirtualKeyOf(entry, numLock), numLock, found, 8);
            // A count above the array's eight has to end the test here, before std::find reads
            // past found.
            ASSERT_LE(n, 8u);
            EXPECT_NE(std::find(found, found + n, entry.sdl), found + n);
        }
    }
}

TEST(SdlKeyTable, SharedAndSidedKeys)
{
    SDL_Scancode found[8];
    // Both shift keys report VK_SHIFT; the sided codes name one each.
    size_t n = SdlKeyTable::ScancodesOf(VK_SHIFT, true, found, 8);
    EXPECT_EQ(n, 2u);
    n = SdlKeyTable::ScancodesOf(VK_RSHIFT, true, found, 8);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(found[0], SDL_SCANCODE_RSHIFT);
    // With Num Lock off the keypad's 8 is held when VK_UP is asked for.
    n = SdlKeyTable::ScancodesOf(VK_UP, false, found, 8);
    EXPECT_EQ(n, 2u);
    n = SdlKeyTable::ScancodesOf(VK_UP, true, found, 8);
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(SdlKeyTable::Find(SDL_SCANCODE_MUTE), nullptr);
    EXPECT_EQ(SdlKeyTable::Find(SDL_SCANCODE_UNKNOWN), nullptr);
    // Lies beyond SDL's scancode range, so Find has to answer null for values that index nothing.
    EXPECT_EQ(SdlKeyTable::Find(SDL_Scancode(SDL_NUM_SCANCODES + 5)), nullptr);
}
