#include "globals/RemoteConsoleNames.h"

namespace
{
#define CORV_REMOTE_CONSOLE_TEXT(id, text) text,
constexpr const char* kRemoteConsoleNames[] = {CORV_REMOTE_CONSOLE_NAMES(CORV_REMOTE_CONSOLE_TEXT)};
#undef CORV_REMOTE_CONSOLE_TEXT
} // namespace

constinit TConstantGroup<ERemoteConsoleName, String, char> RemoteConsoleNames(kRemoteConsoleNames);
