// Program entry of the game: runs the start-up that exists and exits.
#include "app/JobManager.h"
#include "app/JobPackageServices.h"
#include "app/PlayGoEmulation.h"
#include "app/ProgramEntry.h"
#include "app/System.h"
#include "core/QNSys.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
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

// The language every installation has; a language whose files fail to load
// falls back to it.
const char* const kFallbackLanguage = "EN";

// Loads the file set "Database_" + language, falling back to the fallback
// language; returns the language loaded, or the empty string when none did.
String LoadLanguage(CLocalization& localisation, const String& language)
{
    if (localisation.Load(String("Database_") + language))
        return language;
    if (language != String(kFallbackLanguage) && localisation.Load(String("Database_") + kFallbackLanguage))
        return String(kFallbackLanguage);
    return String();
}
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

    CFileSystemLocalizationFiles localisationFiles(fileSystem);
    CLocalization localisation(&localisationFiles);
    SetLocalization(&localisation);
    LoadLanguage(localisation, String(kFallbackLanguage));

    CCurveXML curveFormat;
    CCurvesManager curves(&curveFormat);
    SetCurvesManager(&curves);

    CSystem system;
    g_System = &system;
    system.InitEntry(nullptr, commandLine.c_str());
    g_System = nullptr;

    curves.ClearAllCurves();
    SetCurvesManager(nullptr);
    SetLocalization(nullptr);

    playGo.Shutdown();
    packageReader.Stop();
    SetFileSystem(nullptr);
    jobManager.StopThreads();
    return 0;
}
