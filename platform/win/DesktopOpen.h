#pragma once

// Opening a file with the desktop's program for it, the stand-in for the
// Windows shell's "open" verb: "xdg-open PATH" started directly (an
// argument array, never a shell), not waited for; a thread of its own
// reaps it, so no zombie is left. Any thread.

#include <string>

namespace win
{
// False when the program could not be started (its later failure is not
// seen).
bool OpenWithDesktop(const std::string& path);
} // namespace win
