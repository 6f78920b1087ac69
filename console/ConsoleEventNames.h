#pragma once

// The console's own event name: the cursor blink it posts to itself while
// open. Built by the program's start-up list (globals/) right before the
// console, which subscribes to it, and released after it at exit. See
// core/ConstantGroup.h.

#include "core/ConstantGroupList.h"
#include "core/String.h"

#include <cstdint>

#define CORV_CONSOLE_EVENT_NAMES(X) X(CursorBlink, "consoleCursorBlink")

CORV_DECLARE_CONSTANT_GROUP(ConsoleEventNames, EConsoleEventName, String, char, CORV_CONSOLE_EVENT_NAMES)

