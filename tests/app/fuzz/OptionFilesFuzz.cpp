// Arbitrary bytes as the option files of a language: its translation table
// "Database_EN.uni" and its command file "config_EN.cfg" (see
// support/FuzzSplit.h), loaded as the options load does, which then builds
// the option lists from the table read.

#include <cstddef>
#include <cstdint>

#include "app/OptionFiles.h"
#include "console/CVar.h"
#include "console/CVarRegistry.h"
#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/UniFileParser.h"
#include "support/FuzzSplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<SFuzzPart> parts = SplitFuzzInput(data, size, 2);
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(CUniFileParser::MakeFilePath(String("Database_EN")), parts[0].data,
                                 uint32_t(parts[0].size));
    fileSystem.CreateVirtualFile(String("data\\localisation_unicode\\config_EN.cfg"), parts[1].data,
                                 uint32_t(parts[1].size));
    // The command file may change any variable; each input starts in English.
    if (CVar* language = FindCVar(String("s_language")))
        language->SetString(String("EN"));

    CFileSystemLocalizationFiles files(fileSystem);
    CLocalization table(&files);
    TDynArray<String> languages;
    languages.PushBack(String("EN"));
    languages.PushBack(String("DE"));
    IOptionFilesHooks hooks;
    COptionFiles options(table, fileSystem, languages, hooks);
    options.Load(true);
    return 0;
}
