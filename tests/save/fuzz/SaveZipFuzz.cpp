// Arbitrary bytes as a container: the ZIP reader walks and unpacks every
// entry, and both in-memory container readers run over it.
#include "filesystem/FileSystem.h"
#include "save/SaveSystem.h"
#include "save/ZipReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CZipReader reader;
    if (reader.Open(data, size))
    {
        for (bool more = reader.GoToFirstFile(); more; more = reader.GoToNextFile())
        {
            if (!reader.OpenCurrentFile())
                continue;
            uint8_t piece[512];
            size_t total = 0;
            for (size_t n; (n = reader.ReadCurrentFile(piece, sizeof(piece))) > 0;)
                total += n;
            if (total != reader.GetCurrentFileInfo()->size)
                __builtin_trap();
            reader.CloseCurrentFile();
        }
    }
    static CFileSystem files{String()};
    static CSaveSystem saves(files, SSaveServices());
    TDynArray<uint8_t> bin;
    saves.ReadMemoryContainerEntryBin(data, size, bin);
    saves.ReadMemoryContainerMeta(data, size);
    return 0;
}
