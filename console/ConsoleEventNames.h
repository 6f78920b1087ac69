#pragma once

// The console's own event name: the cursor blink it posts to itself while
// open. Built by the program's start-up list (globals/) right before the
// console, which subscribes to it, and released after it at exit. See
// core/ConstantGroup.h.

#include "core/ConstantGroup.h"
#include "core/String.h"

#include <cstdint>

#define CORV_CONSOLE_EVENT_NAMES(X) X(CursorBlink, "consoleCursorBlink")

#define CORV_CONSOLE_EVENT_ENUM(id, text) id,
enum class EConsoleEventName : uint16_t { CORV_CONSOLE_EVENT_NAMES(CORV_CONSOLE_EVENT_ENUM) Count };
#undef CORV_CONSOLE_EVENT_ENUM

extern TConstantGroup<EConsoleEventName, String, char> ConsoleEventNames;
