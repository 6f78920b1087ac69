/*
 * Defines the group from the header's list, with arguments matching its declaration.
 */
#include "globals/RemoteConsoleNames.h"

CORV_DEFINE_CONSTANT_GROUP(RemoteConsoleNames, ERemoteConsoleName, String, char, CORV_REMOTE_CONSOLE_NAMES)
