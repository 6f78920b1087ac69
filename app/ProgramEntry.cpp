#include "app/ProgramEntry.h"

#include "platform/win/WinApi.h"

std::string JoinCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i)
    {
        if (i > 1)
            line += ' ';
        if (argv[i] != nullptr)
            line += argv[i];
    }
    return line;
}

bool ClaimSingleInstance(const char* name)
{
    // The handle is never closed: the kernel gives the name up at exit.
    win::HANDLE lock = win::CreateMutexA(nullptr, win::TRUE, name);
    return !(lock != nullptr && win::GetLastError() == win::ERROR_ALREADY_EXISTS);
}

bool IsWindows7OrLater()
{
    return true;
}
