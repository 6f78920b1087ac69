// Arbitrary bytes as the two file-list cache files: the first two bytes give
// the length of the header file, the rest of the input is split there. A
// cache that loads must answer searches from its own records only.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "filesystem/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t headerLength = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const uint8_t* header = data + 2;
    const uint8_t* list = header + headerLength;
    const size_t listLength = size - 2 - headerLength;

    // A root that does not exist: nothing but the two in-memory files.
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(String(CFileSystem::kFileListHeaderPath), header, uint32_t(headerLength));
    fileSystem.CreateVirtualFile(String(CFileSystem::kFileListDataPath), list, uint32_t(listLength));
    if (!fileSystem.BuildFileList())
        return 0;
    const char* const searches[][2] = {{"data\\", "*.dds;*.anim"},
                                       {"data\\scripts\\main\\", "*.nut"},
                                       {"data\\shaders\\", "*.hlsl"},
                                       {"data\\textures\\ui\\hud\\", "*.png"}};
    for (const auto& search : searches)
    {
        TDynArray<String> files, folders;
        fileSystem.FindFilesAndFolders(String(search[0]), String(search[1]), files, folders, true);
    }
    return 0;
}
