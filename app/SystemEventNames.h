#pragma once

// The application shell's event names (SystemEventNames), interned
// constants built by the program's start-up list right after the script
// symbols (globals/) and released by it at exit; listeners compare a
// received name with them by body.

#include "core/String.h"

#include <cstdint>

enum class ESystemEventName : uint16_t
{
#define CORV_SYSTEM_EVENT_NAME(id, text) id,
#include "app/SystemEventNamesList.inc"
#undef CORV_SYSTEM_EVENT_NAME
    Count
};

constexpr uint32_t kSystemEventNameCount = uint32_t(ESystemEventName::Count);

// The member; only while the group is built.
const String& GetSystemEventName(ESystemEventName id);
const char* GetSystemEventNameText(ESystemEventName id);

void BuildSystemEventNames();
void ReleaseSystemEventNames();
