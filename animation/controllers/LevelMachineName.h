#pragma once
// The name of a level's state machine in the layered kinds (simplified and
// weapon): scripts and lookups find a level's machine by it, so both kinds
// must spell it alike.

#include "core/String.h"

#include <cstdint>
#include <cstdio>

// "Base" for level 0, "Level<n>" above it.
inline String LevelMachineName(uint32_t level)
{
    if (level == 0)
        return String("Base");
    char text[24];
    std::snprintf(text, sizeof text, "Level%u", level);
    return String(text);
}
