#pragma once

// What the null back-end reports as the machine's graphics hardware, and the
// failures a test can make it produce.

#include "platform/gpu/GpuTypes.h"

#include <string>
#include <vector>

namespace gpu
{

struct SNullOutput
{
    std::u16string deviceName = u"\\\\.\\DISPLAY1";
    Rect desktopRect{0, 0, 1920, 1080};
    // Reported in this order, all R8G8B8A8_UNORM unless a mode says otherwise.
    std::vector<ModeDesc> modes;
};

struct SNullAdapter
{
    std::u16string description = u"Corvane null device";
    uint64_t dedicatedVideoMemory = 0;
    uint64_t dedicatedSystemMemory = 0;
    uint64_t sharedSystemMemory = 0;
    // The levels a device can be made with on this adapter; empty: none.
    std::vector<FeatureLevel> levels{FeatureLevel::Level_11_0, FeatureLevel::Level_10_1, FeatureLevel::Level_10_0};
    // false: like a runtime that predates 11.1, any list naming 11.1 fails.
    bool knowsLevel11_1 = true;
    std::vector<SNullOutput> outputs;
};

struct SNullFixture
{
    std::vector<SNullAdapter> adapters;

    // One adapter (256 MiB of video memory, level 11.0) with one 1920 x 1080
    // output whose modes include sizes of 1024 pixels and more at 60 Hz and
    // 59.94 Hz, and a few that a 1024-wide, 50 Hz filter drops.
    static SNullFixture Default();
};

// Each count makes the next that many calls of its kind fail (and counts
// down); 0 leaves the calls alone.
struct SNullFailures
{
    uint32_t factory = 0;            // CreateFactory fails
    uint32_t level11_1List = 0;      // a device creation or probe whose list names 11.1 fails
    uint32_t device = 0;             // CreateDevice fails (probes are not affected)
    uint32_t swapChain = 0;          // CreateSwapChain fails
    uint32_t swapChainOccluded = 0;  // CreateSwapChain reports the window occluded
    uint32_t map = 0;                // Map fails
    uint32_t mapBusy = 0;            // a do-not-wait texture map answers Busy
    uint32_t inputLayout = 0;        // CreateInputLayout fails
    uint32_t query = 0;              // CreateQuery fails
    uint32_t queryNotReady = 0;      // polls of an ended query answer "not ready"
};

} // namespace gpu
