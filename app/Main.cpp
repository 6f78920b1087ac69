// Program entry of the game: runs the start-up that exists and exits.
#include "app/ProgramEntry.h"
#include "app/System.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "platform/win/WinApi.h"

namespace
{
// Extensions of the files that resources may name without their folder.
const char* const kIndexedExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};
} // namespace

int main(int argc, char** argv)
{
    const std::string commandLine = JoinCommandLine(argc, argv);
    if (!ClaimSingleInstance())
        return 0;
    if (!IsWindows7OrLater())
        win::MessageBoxA(nullptr, "Windows 7 or greater required", "Corvane", win::MB_ICONERROR);

    char version[32];
    QNSys::GetVersionString(version, sizeof(version));

    // Every relative path of the program resolves against its own folder.
    QNSys::SetCurrentFolderToProgramFolder();
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    fileSystem.RegisterDataArchives();
    fileSystem.BuildFileList();
    fileSystem.BuildFileIndex(0, kIndexedExtensions, fileSystem.GetDataFolder());

    CSystem system;
    g_System = &system;
    system.InitEntry(nullptr, commandLine.c_str());
    g_System = nullptr;

    SetFileSystem(nullptr);
    return 0;
}
