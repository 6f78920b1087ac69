// Program entry of the game: runs the start-up that exists and exits.
#include "app/JobManager.h"
#include "app/JobPackageServices.h"
#include "app/PlayGoEmulation.h"
#include "app/ProgramEntry.h"
#include "app/System.h"
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"
#include "filesystem/packages/AsyncReader.h"
#include "filesystem/packages/PackedArchive.h"
#include "platform/win/WinApi.h"

namespace
{
// Extensions of the files that resources may name without their folder.
const char* const kIndexedExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};
// Archives of the whole game, registered after the data folder's own so that
// they override them; the level archives follow.
const char* const kBaseArchives[] = {"pc_arch_level2.bin", "pc_arch_scripts.bin"};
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

    CJobManager jobManager;
    jobManager.StartThreads();
    CJobPackageServices packageServices(jobManager, nullptr);
    Packages::CAsyncReader packageReader(&packageServices);

    CFileSystem fileSystem(CFileSystem::GetCurrentFolder());
    SetFileSystem(&fileSystem);
    fileSystem.SetArchiveOpener(CPackedArchive::MakeOpener(fileSystem, &packageReader, packageServices));
    fileSystem.RegisterDataArchives();
    fileSystem.BuildFileList();
    fileSystem.BuildFileIndex(0, kIndexedExtensions, fileSystem.GetDataFolder());

    for (const char* archive : kBaseArchives)
        fileSystem.AddPackage(String(archive));
    CPlayGoEmulation playGo;
    playGo.RegisterLevelArchives(fileSystem);
    packageReader.Start();

    CSystem system;
    g_System = &system;
    system.InitEntry(nullptr, commandLine.c_str());
    g_System = nullptr;

    playGo.Shutdown();
    packageReader.Stop();
    SetFileSystem(nullptr);
    jobManager.StopThreads();
    return 0;
}
