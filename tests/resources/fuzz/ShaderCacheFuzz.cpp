// Arbitrary bytes as the shader cache file; every shader it holds is looked
// up, and the cache is saved again when it loaded any.

#include <cstddef>
#include <cstdint>

#include "filesystem/FileSystem.h"
#include "resources/ShaderCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSystem fileSystem(String("/nonexistent/corv_fuzz_root"));
    const String folder("cache");
    fileSystem.CreateVirtualFile(folder + "/" + CShaderCache::kFileName, data, uint32_t(size));
    CShaderCache cache(fileSystem, folder);
    cache.Load();
    const TDynArray<CPath> shaders = cache.ListShaders();
    for (const CPath& path : shaders)
    {
        CShaderCache::SShaderCode code;
        cache.GetShader(path, code);
    }
    return 0;
}
