/*
 * Defines the console's event-name group from its header's list.
 */
#include "console/ConsoleEventNames.h"

CORV_DEFINE_CONSTANT_GROUP(ConsoleEventNames, EConsoleEventName, String, char, CORV_CONSOLE_EVENT_NAMES)
