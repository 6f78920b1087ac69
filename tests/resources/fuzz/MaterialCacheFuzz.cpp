// Arbitrary bytes as the material cache file; the entry named "fuzz" (if
// any) is applied to a material.

#include <cstddef>
#include <cstdint>

#include "filesystem/FileSystem.h"
#include "resources/MaterialCache.h"
#include "resources/MaterialRes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    fileSystem.CreateVirtualFile(String("data/") + CMaterialCache::kFileName, data, uint32_t(size));
    CMaterialCache cache(fileSystem);
    cache.Load();
    CMaterialRes material(CPath(String("data\\materials\\fuzz.mat")));
    cache.Apply(material, String("fuzz"));
    return 0;
}
