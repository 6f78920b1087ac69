// The built shader cache at start-up: loading "local/cache/cache.bin" (the
// sources digested, the pool read, every entry checked), and creating every
// built-in program of the default set and the text from it on the null
// device, as the shader resources do (reflection included).
#include "filesystem/FileSystem.h"
#include "platform/gpu/Device.h"
#include "platform/gpu/null/NullBackend.h"
#include "resources/FontManager.h"
#include "resources/RenderServices.h"
#include "resources/ResourceSet.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"
#include "resources/ShaderRes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include "tests/support/BuildPaths.h"

namespace
{
// A new cache object per iteration makes every Load start from nothing; its destruction is inside
// the timed loop too. The file system is built once outside it.
void LoadBuiltCache(benchmark::State& state)
{
    CFileSystem files{String(build_paths::kDataRoot)};
    for (auto _ : state)
    {
        CShaderCache cache(files, String("local/cache"));
        cache.Load();
        benchmark::DoNotOptimize(cache.GetPoolSize());
    }
}
BENCHMARK(LoadBuiltCache)->Unit(benchmark::kMillisecond);

// Loading the cache, listing the names and setting up the device happen before the timed loop. An
// iteration covers, for each program, the lookup, the split, the reflection and the creation and
// release of both shaders.
void CreateEveryBuiltInProgram(benchmark::State& state)
{
    CFileSystem files{String(build_paths::kDataRoot)};
    CShaderCache cache(files, String("local/cache"));
    cache.Load();
    TDynArray<String> keys;
    CResourceSet::ListShaderNames(keys);
    CFontManager::ListShaderNames(keys);
    gpu::CNullBackend backend;
    // With the log on, the backend's logging would be counted in the loop's time.
    backend.Log().SetEnabled(false);
    gpu::CDevice device{backend};
    const gpu::FeatureLevel levels[] = {gpu::FeatureLevel::Level_11_0};
    gpu::AdapterHandle adapter;
    // The order is fixed: the factory lets the adapter be enumerated, and the device is created on
    // that adapter, whose handle is released once the device exists.
    device.CreateFactory();
    device.EnumAdapters(0, adapter);
    device.CreateDevice(adapter, levels, nullptr);
    device.Release(adapter);
    // Paths are made ahead so that building them from the keys is not timed.
    std::vector<CPath> paths;
    for (const String& key : keys)
        paths.push_back(CShaderRes::MakePath(key));
    for (auto _ : state)
    {
        for (const CPath& path : paths)
        {
            CShaderCache::SShaderCode code;
            if (!cache.GetShader(path, code))
                state.SkipWithError("a built-in key is missing from the cache");
            // One record per program: both stages add their reflection to it, so it has to be
            // fresh for each path and outlive the stage loop.
            SShaderRecord record;
            const uint8_t* stages[2] = {code.vertexCode, code.pixelCode};
            const uint32_t sizes[2] = {code.vertexSize, code.pixelSize};
            const uint8_t* programs[2] = {};
            uint32_t programSizes[2] = {};
            // Stage 0 is the vertex shader and stage 1 the pixel shader, matching the order of the
            // arrays above.
            for (uint32_t stage = 0; stage < 2; ++stage)
            {
                const uint8_t* reflection = nullptr;
                uint32_t reflectionSize = 0;
                // A cached stage holds its reflection data and its program together. The split
                // yields a pointer and a size for each: the reflection is read at once, the
                // program kept for the creation below.
                SplitCachedProgram(stages[stage], sizes[stage], reflection, reflectionSize, programs[stage],
                                   programSizes[stage]);
                ReadShaderReflection(reflection, reflectionSize, stage, record, &cache.GetNameTable());
            }
            gpu::VertexShaderHandle vertex = device.CreateVertexShader(programs[0], programSizes[0]);
            gpu::PixelShaderHandle pixel = device.CreatePixelShader(programs[1], programSizes[1]);
            // Released in the same pass, so shaders do not pile up on the device over the
            // iterations.
            device.ReleaseAndClear(vertex);
            device.ReleaseAndClear(pixel);
        }
    }
    // Lets the time per program be worked out: 10 ms with a count of 50 would be 0.2 ms each.
    state.counters["programs"] = double(paths.size());
    device.ReleaseDevice();
}
BENCHMARK(CreateEveryBuiltInProgram)->Unit(benchmark::kMillisecond);
} // namespace
