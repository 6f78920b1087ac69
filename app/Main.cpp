// Program entry of the game: runs the start-up that exists and exits.
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "script/ConsoleScriptVariables.h"
#include "script/ScriptSystem.h"

#include <thread>

namespace
{
// Extensions of the files that resources may name without their folder.
const char* const kIndexedExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};
} // namespace

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    char version[32];
    QNSys::GetVersionString(version, sizeof(version));

    // Every relative path of the program resolves against its own folder.
    QNSys::SetCurrentFolderToProgramFolder();
    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    fileSystem.RegisterDataArchives();
    fileSystem.BuildFileList();
    fileSystem.BuildFileIndex(0, kIndexedExtensions, fileSystem.GetDataFolder());

    // ---- Script host (until the application shell drives start-up): the VM
    // opens during start-up and the start file runs on the "Init" thread.
    {
        CConsoleScriptVariables scriptVariables;
        CScriptSystem scripts(&fileSystem, &scriptVariables);
        scripts.Start();
        std::thread initThread([&scripts] { scripts.Init(); });
        initThread.join();
        scripts.Shutdown();
    }

    SetFileSystem(nullptr);
    return 0;
}
