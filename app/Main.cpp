// Program entry of the game: runs the start-up that exists and exits.
#include "core/QNSys.h"
#include "filesystem/FileSystem.h"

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

    SetFileSystem(nullptr);
    return 0;
}
