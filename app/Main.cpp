// Program entry of the game: runs the start-up that exists and exits.
#include "core/QNSys.h"
#include "core/curves/CurvesManager.h"
#include "filesystem/CurveXML.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"

namespace
{
// Extensions of the files that resources may name without their folder.
const char* const kIndexedExtensions[] = {".anim", ".dds", ".png", ".tga", ".jpg", nullptr};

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

    CFileSystemLocalizationFiles localisationFiles(fileSystem);
    CLocalization localisation(&localisationFiles);
    SetLocalization(&localisation);
    LoadLanguage(localisation, String(kFallbackLanguage));

    CCurveXML curveFormat;
    CCurvesManager curves(&curveFormat);
    SetCurvesManager(&curves);

    curves.ClearAllCurves();
    SetCurvesManager(nullptr);
    SetLocalization(nullptr);

    SetFileSystem(nullptr);
    return 0;
}
