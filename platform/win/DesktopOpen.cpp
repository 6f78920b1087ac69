/*
 * Starts the desktop's opener as a child process and reports only whether it started.
 */
#include "platform/win/DesktopOpen.h"
#include "platform/win/WinBackend.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace win
{
bool OpenWithDesktop(const std::string& path)
{
    std::string program = "xdg-open";
    // The argument array takes writable char pointers, so the path is copied into a local string.
    std::string argument = path;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, arguments, environ) != 0)
        return false;
    // The process id is captured by value, since this function returns before the wait ends.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

bool WinBackend::ShellOpen(const std::string& path) { return OpenWithDesktop(path); }
} // namespace win
