#pragma once

#include <cstdint>

// Start record of an engine thread. The table of one entry per engine thread
// kind belongs to the application shell; the platform layer reads only the
// priority level.
struct SThreadConfig
{
    // Ideal processor; -1 means none. Not applied on this platform: the
    // scheduler places threads itself.
    int32_t idealProcessor = -1;
    // 0 lowest, 1 below normal, 2 normal, 3 above normal, 4 highest; any other
    // value means normal.
    int32_t priorityLevel = 2;
};
