// Arbitrary bytes as the root ".uni" file of a language set (it may queue
// itself and other files of the set), then a few lookups in the table read.

#include <cstddef>
#include <cstdint>

#include "filesystem/FileSystem.h"
#include "filesystem/localisation/FileSystemLocalizationFiles.h"
#include "filesystem/localisation/Localization.h"
#include "filesystem/localisation/UniFileParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(CUniFileParser::MakeFilePath(String("fuzz")), data, uint32_t(size));
    // A second file of the set, for ReadFile and ReadFileConditional.
    static const uint8_t kOther[] = {0xFF, 0xFE, 'A', 0, 'd', 0, 'd', 0, 'S', 0, 't', 0, 'r', 0, 'i', 0, 'n', 0,
                                     'g', 0, '(', 0, 'K', 0, ',', 0, '"', 0, 'x', 0, '"', 0, ')', 0};
    fileSystem.CreateVirtualFile(CUniFileParser::MakeFilePath(String("other")), kOther, sizeof(kOther));
    CFileSystemLocalizationFiles files(fileSystem);
    CLocalization table(&files);
    table.Load(String("fuzz"));
    for (const char* key : {"K", "key", "MENU_START", ""})
        table.MakeUpper(table.Translate(String(key)));
    return 0;
}
