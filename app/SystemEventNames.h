#pragma once

// SystemEventNames: the application shell's event names, interned constants
// built by the program's start-up list right after the script symbols
// (globals/) and released by it at exit; listeners compare a received name
// with them by body (see core/ConstantGroup.h).

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

enum class ESystemEventName : uint16_t
{
#define CORV_SYSTEM_EVENT_NAME(id, text) id,
#include "app/SystemEventNamesList.inc"
#undef CORV_SYSTEM_EVENT_NAME
    Count
};

extern TConstantGroup<ESystemEventName, String, char> SystemEventNames;
