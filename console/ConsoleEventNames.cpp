#include "console/ConsoleEventNames.h"

namespace
{
#define CORV_CONSOLE_EVENT_TEXT(id, text) text,
constexpr const char* kConsoleEventNames[] = {CORV_CONSOLE_EVENT_NAMES(CORV_CONSOLE_EVENT_TEXT)};
#undef CORV_CONSOLE_EVENT_TEXT
} // namespace

constinit TConstantGroup<EConsoleEventName, String, char> ConsoleEventNames(kConsoleEventNames);
