#include "app/ProgramEntry.h"

#include "platform/win/WinApi.h"

#include <vector>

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
    // Held locks are never closed, not even by exit-time destructors: the
    // kernel gives the names up when the process ends.
    static auto* held = new std::vector<win::HANDLE>();
    win::HANDLE lock = win::CreateMutexA(nullptr, win::TRUE, name);
    if (lock == nullptr)
        return true;
    if (win::GetLastError() == win::ERROR_ALREADY_EXISTS)
    {
        win::CloseHandle(lock);
        return false;
    }
    held->push_back(lock);
    return true;
}

bool IsWindows7OrLater()
{
    return true;
}
