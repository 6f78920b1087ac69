// shadercache SOURCE_FOLDER PROGRAM_FOLDER [-j THREADS]: builds every shader
// key (ShaderKeyFamilies.h) from the GLSL of SOURCE_FOLDER into
// PROGRAM_FOLDER/local/cache/cache.bin, reusing the entries of the cache that
// is there when their text is unchanged. Fails, naming each key and the
// compiler's message, when any key does not build; the old cache then stays.
// shadercache --list SOURCE_FOLDER PROGRAM_FOLDER prints the keys, one a line.
// The build runs it after the program's data is linked.
#include "filesystem/FileSystem.h"
#include "resources/ShaderCache.h"
#include "tools/shadercache/ShaderCacheBuilder.h"
#include "tools/shadercache/ShaderKeyFamilies.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace
{
constexpr const char* kCacheFolder = "local/cache";
constexpr const char* kBuildingFolder = "local/cache/building";
constexpr const char* kKeysFolder = "keys";

int Usage()
{
    std::fprintf(stderr, "usage: shadercache SOURCE_FOLDER PROGRAM_FOLDER [-j THREADS]\n"
                         "       shadercache --list SOURCE_FOLDER PROGRAM_FOLDER\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--list") == 0)
    {
        std::vector<SShaderKey> keys;
        std::string error;
        CFileSystem programData{String(argv[3])};
        if (!CollectShaderKeys(std::filesystem::path(argv[2]) / kKeysFolder, programData, keys, error))
        {
            std::fprintf(stderr, "shadercache: %s\n", error.c_str());
            return 1;
        }
        for (const SShaderKey& key : keys)
            std::printf("%s%s\n", key.key.c_str(), key.vertexOnly ? " (vertex only)" : "");
        return 0;
    }
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "-j") == 0))
        return Usage();
    const std::filesystem::path sources = argv[1];
    const std::filesystem::path programFolder = argv[2];
    const uint32_t threads = argc == 5 ? uint32_t(std::strtoul(argv[4], nullptr, 10)) : 0;
    const auto start = std::chrono::steady_clock::now();

    CFileSystem fileSystem(String(programFolder.string().c_str()));
    std::vector<SShaderKey> keys;
    std::string error;
    if (!CollectShaderKeys(sources / kKeysFolder, fileSystem, keys, error))
    {
        std::fprintf(stderr, "shadercache: %s\n", error.c_str());
        return 1;
    }

    // The old cache goes through the loader's checks: a damaged one costs a
    // rebuild, never a wrong program.
    CShaderCache previous(fileSystem, String(kCacheFolder));
    previous.Load();
    std::error_code code;
    std::filesystem::create_directories(programFolder / kBuildingFolder, code);
    std::filesystem::remove(programFolder / kBuildingFolder / CShaderCache::kFileName, code);
    CShaderCache cache(fileSystem, String(kBuildingFolder));
    cache.Load();   // digests the sources; there is no file yet

    SGlslangProcess glslang;
    CShaderCacheBuilder builder(sources, threads);
    if (!builder.Build(keys, &previous, cache, error))
    {
        std::fprintf(stderr, "shadercache: shaders failed to build:\n%s", error.c_str());
        return 1;
    }
    const std::filesystem::path built = programFolder / kBuildingFolder / CShaderCache::kFileName;
    const std::filesystem::path target = programFolder / kCacheFolder / CShaderCache::kFileName;
    if (!cache.Save() && !std::filesystem::exists(built))
    {
        std::fprintf(stderr, "shadercache: %s could not be written\n", built.string().c_str());
        return 1;
    }
    std::filesystem::rename(built, target, code);
    if (code)
    {
        std::fprintf(stderr, "shadercache: %s: %s\n", target.string().c_str(), code.message().c_str());
        return 1;
    }
    std::filesystem::remove(programFolder / kBuildingFolder, code);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("shadercache: %zu keys, %u stages compiled, %u reused, %u bytes, %.1f s\n", keys.size(),
                builder.GetCompiledStages(), builder.GetReusedStages(), cache.GetPoolSize(), seconds);
    return 0;
}
