#pragma once

#include "core/Vec4.h"

#include <cstdint>

// One shader parameter value of a chunk: the value and its index in the
// per-object shader parameter table.
struct SMaterialParamOverride
{
    Vec4 value;
    uint8_t index = 0;
};
