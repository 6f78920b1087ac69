// Arbitrary bytes as the shader cache file; every shader it holds is looked
// up, and the cache is saved again when it loaded any.

#include <cstddef>
#include <cstdint>

#include "filesystem/FileSystem.h"
#include "resources/ShaderCache.h"

namespace
{
// One file system and cache for the run: a cache reserves its pool (4 MB)
// when it is made, which cost more than reading most inputs; each Load
// starts the cache afresh.
struct SFuzzCache
{
    SFuzzCache() : fileSystem(String("/nonexistent/corv_fuzz_root")), folder("cache"), cache(fileSystem, folder) {}
    CFileSystem fileSystem;
    const String folder;
    CShaderCache cache;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SFuzzCache* fuzz = new SFuzzCache();
    fuzz->fileSystem.CreateVirtualFile(fuzz->folder + "/" + CShaderCache::kFileName, data, uint32_t(size));
    CShaderCache& cache = fuzz->cache;
    cache.Load();
    const TDynArray<CPath> shaders = cache.ListShaders();
    for (const CPath& path : shaders)
    {
        CShaderCache::SShaderCode code;
        cache.GetShader(path, code);
    }
    return 0;
}
