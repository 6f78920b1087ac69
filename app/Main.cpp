// Program entry of the game: runs the start-up that exists and exits.
#include "app/ProgramEntry.h"
#include "app/System.h"
#include "core/QNSys.h"
#include "platform/win/WinApi.h"

int main(int argc, char** argv)
{
    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!ClaimSingleInstance())
        return 0;
    if (!IsWindows7OrLater())
        win::MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", win::MB_ICONERROR);

    char version[32];
    QNSys::GetVersionString(version, sizeof(version));

    CSystem system;
    g_System = &system;
    system.InitEntry(nullptr, commandLine.c_str());
    g_System = nullptr;
    return 0;
}
