#pragma once

// Fills a shader cache from GLSL sources: for every key, both stages (the
// vertex stage alone for vertex-only keys) are built from the key's source
// with its defines, compiled and reflected on several threads, and added
// through CShaderCache::AddShader (AddByteCode for vertex-only keys).
//
// A stage's text is "#version 450", the tool's revision line, VERTEX_SHADER
// or PIXEL_SHADER, the key's defines and the expanded source. An entry of
// the previous cache whose program holds exactly that text is reused with
// its reflection, so unchanged sources cost no compile; anything else is
// compiled again. Nothing is added to the cache unless every key builds.

#include "tools/shadercache/GlslStageCompiler.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CShaderCache;
class CShaderNameTable;
struct SShaderKeyDefines;

struct SShaderKey
{
    std::string key;
    bool vertexOnly = false;
};

// The reflection block of a stage with its names made indices of names.
std::vector<uint8_t> WriteShaderReflection(const SCompiledStage& stage, CShaderNameTable& names);
// A cached program: u32 reflection size, the block, then the GL program.
std::vector<uint8_t> MakeCachedProgram(gpu::GlStage stage, const SCompiledStage& compiled, CShaderNameTable& names);
// The text compiled for one stage of a key.
std::string MakeStageSource(gpu::GlStage stage, const SShaderKeyDefines& defines, const std::string& expanded);

class CShaderCacheBuilder
{
public:
    // Bump when the rules of the text or the reflection change: entries of
    // an older revision never match and are compiled again.
    static constexpr int kRevision = 1;

    // sourceFolder holds NAME.glsl and include/; threads 0 means one per
    // processor.
    CShaderCacheBuilder(std::filesystem::path sourceFolder, uint32_t threads = 0);

    // Builds every key into cache (which should be empty), reusing entries
    // of previous (may be null). False with one line per failed key, each
    // starting with the key; the cache is then left untouched.
    bool Build(const std::vector<SShaderKey>& keys, const CShaderCache* previous, CShaderCache& cache,
               std::string& errors);

    uint32_t GetCompiledStages() const { return m_compiled; }
    uint32_t GetReusedStages() const { return m_reused; }

private:
    std::filesystem::path m_folder;
    uint32_t m_threads;
    uint32_t m_compiled = 0;
    uint32_t m_reused = 0;
};
