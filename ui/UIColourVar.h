#pragma once

#include "console/CVar.h"

#include <cstdint>

// The packed ARGB colour a colour variable (ui_color_*) holds: the variable
// keeps it as a signed integer whose bits are the colour.
inline uint32_t ColourOfVar(const CVar& variable)
{
    return uint32_t(variable.GetInt());
}
