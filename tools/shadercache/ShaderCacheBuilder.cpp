/*
 * Builds the stage texts of a list of keys, takes over results from an earlier cache where the
 * text is identical, compiles the rest in parallel and stores the outcome. Build works in phases:
 * it prepares one job per key on the calling thread, lets threads draw unfinished stages from a
 * shared list, joins them, gathers errors, and only then writes to the cache. ReuseStage decodes
 * what MakeCachedProgram encodes, so the two must change together. Both reused and new stages end
 * up as an SCompiledStage and are encoded by the same path.
 */
#include "tools/shadercache/ShaderCacheBuilder.h"

#include "resources/RenderServices.h"
#include "resources/ShaderCache.h"
#include "resources/ShaderReflection.h"
#include "resources/ShaderRes.h"
#include "tools/shadercache/ShaderKeyDefines.h"
#include "tools/shadercache/ShaderSourceExpander.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

namespace
{
// Appends the value's raw bytes in the machine's byte order. Writing field by field keeps struct
// padding out: a parameter takes 1 + 2 = 3 bytes.
template <class T>
void Put(std::vector<uint8_t>& bytes, T value)
{
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// One stage of one key: its text, then either a reused or a new result.
struct SStageJob
{
    gpu::GlStage stage = gpu::GlStage::Vertex;
    std::string source;
    SCompiledStage result;
    // Set by reuse or by a successful compile; still false after the threads have joined, it marks
    // a failed stage.
    bool done = false;
    std::string error;
};

struct SKeyJob
{
    CPath path;
    const SShaderKey* key = nullptr;
    std::vector<std::string> files;   // for messages
    SStageJob stages[2];
    // Stays 0 when the key or its source fails, so the later loops pass over the stages and only
    // the key's own error is reported.
    uint32_t stageCount = 0;
    std::string error;
};

// The previous cache's program for the stage when it holds exactly source.
bool ReuseStage(const CShaderCache& previous, const CPath& path, gpu::GlStage stage, const std::string& source,
                SCompiledStage& out)
{
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
    const uint8_t* reflection = nullptr;
    const uint8_t* code = nullptr;
    uint32_t reflectionSize = 0;
    uint32_t codeSize = 0;
    // Any step that fails here just means a new compile, so a missing or unreadable entry is not
    // an error.
    if (!previous.GetByteCode(path, uint32_t(stage), bytes, size) ||
        !SplitCachedProgram(bytes, size, reflection, reflectionSize, code, codeSize))
        return false;
    gpu::SGlProgramHeader header;
    std::string reason;
    // The whole text is compared, and since it contains the revision line and the defines, a
    // change in either prevents reuse.
    if (!gpu::ParseGlProgram(code, codeSize, header, reason) || header.stage != stage || header.source != source)
        return false;
    SShaderRecord record;
    if (!ReadShaderReflection(reflection, reflectionSize, uint32_t(stage), record, &previous.GetNameTable()))
        return false;
    out = SCompiledStage();
    out.source = source;
    out.constantSize = record.constantSize;
    for (uint32_t i = 0; i < record.parameters.Count(); ++i)
        out.parameters.push_back(SReflectedParameter{record.parameters[i], record.parameterOffsets[i]});
    // Names come back as text because their indices belong to the previous cache's name table;
    // MakeCachedProgram looks them up again in the new cache's table.
    auto addBinding = [&out](const SShaderTextureBinding& binding, uint8_t slot) {
        if (binding.used)
            out.bindings.push_back(
                SReflectedBinding{binding.key.GetText(), slot, binding.defaultTexture.GetText()});
    };
    if (stage == gpu::GlStage::Vertex)
        addBinding(record.vertexSlot, 0);
    else
        for (uint32_t slot = 0; slot < SShaderRecord::kPixelSlots; ++slot)
            addBinding(record.pixelSlots[slot], uint8_t(slot));
    std::memcpy(out.samplerSlots, header.samplerSlots, sizeof(out.samplerSlots));
    return true;
}
} // namespace

std::vector<uint8_t> WriteShaderReflection(const SCompiledStage& stage, CShaderNameTable& names)
{
    // The order and widths must match what ReadShaderReflection expects. Two parameters and no
    // bindings give 4 + 4 + 2 * 3 + 4 = 18 bytes.
    std::vector<uint8_t> block;
    Put(block, stage.constantSize);
    Put(block, uint32_t(stage.parameters.size()));
    for (const SReflectedParameter& parameter : stage.parameters)
    {
        Put(block, parameter.id);
        Put(block, parameter.offset);
    }
    Put(block, uint32_t(stage.bindings.size()));
    for (const SReflectedBinding& binding : stage.bindings)
    {
        Put(block, names.IndexOf(String(binding.key.c_str())));
        Put(block, binding.slot);
        Put(block, names.IndexOf(String(binding.defaultTexture.c_str())));
    }
    return block;
}

std::vector<uint8_t> MakeCachedProgram(gpu::GlStage stage, const SCompiledStage& compiled, CShaderNameTable& names)
{
    const std::vector<uint8_t> reflection = WriteShaderReflection(compiled, names);
    const std::vector<uint8_t> program = gpu::BuildGlProgram(stage, compiled.samplerSlots, compiled.source);
    std::vector<uint8_t> bytes;
    // The size in front tells a reader where the reflection ends and the program begins.
    Put(bytes, uint32_t(reflection.size()));
    bytes.insert(bytes.end(), reflection.begin(), reflection.end());
    bytes.insert(bytes.end(), program.begin(), program.end());
    return bytes;
}

std::string MakeStageSource(gpu::GlStage stage, const SShaderKeyDefines& defines, const std::string& expanded)
{
    // GLSL wants #version ahead of other code, and the defines must precede the expanded source
    // for its conditionals to see them. Any change to this text, even in a comment, makes earlier
    // entries fail the comparison in ReuseStage.
    std::string text = "#version 450\n";
    text += "// shadercache revision " + std::to_string(CShaderCacheBuilder::kRevision) + "\n";
    text += stage == gpu::GlStage::Vertex ? "#define VERTEX_SHADER 1\n" : "#define PIXEL_SHADER 1\n";
    text += FormatShaderDefines(defines);
    text += expanded;
    return text;
}

CShaderCacheBuilder::CShaderCacheBuilder(std::filesystem::path sourceFolder, uint32_t threads)
    : m_folder(std::move(sourceFolder)),
      m_threads(threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency()))
{
}

bool CShaderCacheBuilder::Build(const std::vector<SShaderKey>& keys, const CShaderCache* previous,
                                CShaderCache& cache, std::string& errors)
{
    m_compiled = m_reused = 0;
    errors.clear();
    // Each source is expanded once, whatever number of keys use it.
    const CShaderSourceExpander expander(m_folder);
    std::map<std::string, SExpandedSource> sources;
    std::map<std::string, std::string> sourceErrors;
    // Sized once and not resized afterwards: the pending list holds pointers into these jobs.
    std::vector<SKeyJob> jobs(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SKeyJob& job = jobs[i];
        job.key = &keys[i];
        job.path = CShaderRes::MakePath(String(keys[i].key.c_str()));
        SShaderKeyDefines defines;
        if (!MakeShaderKeyDefines(keys[i].key, defines, job.error))
            continue;
        // Failures are remembered as well, so a broken source is expanded once and its message
        // goes to each key that uses it.
        if (sources.count(defines.sourceName) == 0 && sourceErrors.count(defines.sourceName) == 0)
        {
            std::string error;
            SExpandedSource expanded;
            if (expander.Expand(defines.sourceName, expanded, error))
                sources.emplace(defines.sourceName, std::move(expanded));
            else
                sourceErrors.emplace(defines.sourceName, error);
        }
        if (auto failed = sourceErrors.find(defines.sourceName); failed != sourceErrors.end())
        {
            job.error = failed->second;
            continue;
        }
        const SExpandedSource& expanded = sources.at(defines.sourceName);
        job.files = expanded.files;
        job.stageCount = keys[i].vertexOnly ? 1 : 2;
        for (uint32_t s = 0; s < job.stageCount; ++s)
        {
            SStageJob& stage = job.stages[s];
            // The array index doubles as the stage value, with 0 for vertex and 1 for pixel; a
            // vertex-only key uses index 0 alone.
            stage.stage = gpu::GlStage(s);
            stage.source = MakeStageSource(stage.stage, defines, expanded.text);
            if (previous != nullptr && ReuseStage(*previous, job.path, stage.stage, stage.source, stage.result))
            {
                stage.done = true;
                ++m_reused;
            }
        }
    }

    std::vector<SStageJob*> pending;
    for (SKeyJob& job : jobs)
        for (uint32_t s = 0; s < job.stageCount; ++s)
            if (!job.stages[s].done)
                pending.push_back(&job.stages[s]);
    std::atomic<size_t> next{0};
    auto work = [&pending, &next] {
        // The atomic increment gives each index to one thread only, so no two threads touch the
        // same stage and the results need no lock. With three pending stages, a thread that draws
        // 3 or more stops.
        for (size_t i = next++; i < pending.size(); i = next++)
        {
            SStageJob& stage = *pending[i];
            stage.done = CompileGlslStage(stage.stage, stage.source, stage.result, stage.error);
        }
    };
    std::vector<std::thread> workers;
    // The calling thread counts as one: 8 allowed threads and 3 pending stages give 3, so two
    // workers start. With nothing pending the count is 1 and work returns at once.
    const uint32_t threadCount = uint32_t(std::min<size_t>(m_threads, std::max<size_t>(pending.size(), 1)));
    for (uint32_t t = 1; t < threadCount; ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    // Counts the stages handed to the compiler, failed ones included.
    m_compiled = uint32_t(pending.size());

    for (const SKeyJob& job : jobs)
    {
        if (!job.error.empty())
            errors += job.key->key + ": " + job.error + "\n";
        for (uint32_t s = 0; s < job.stageCount; ++s)
            if (!job.stages[s].done)
                errors += job.key->key + " (" + (s == 0 ? "vertex" : "pixel") + " stage): " +
                          CShaderSourceExpander::DescribeCompilerMessage(job.stages[s].error, job.files);
    }
    // All failures are collected before this point, so one run reports them together and no key is
    // stored if another did not build.
    if (!errors.empty())
        return false;

    for (const SKeyJob& job : jobs)
    {
        std::vector<uint8_t> programs[2];
        // Encoding happens after the join, in key order, so the shared name table needs no lock
        // and does not depend on which compile finished first.
        for (uint32_t s = 0; s < job.stageCount; ++s)
            programs[s] = MakeCachedProgram(gpu::GlStage(s), job.stages[s].result, cache.GetNameTable());
        bool stored = false;
        if (job.stageCount == 1)
            stored = cache.AddByteCode(job.path, programs[0].data(), uint32_t(programs[0].size()),
                                       CShaderCache::PROGRAM_VERTEX);
        else
        {
            CShaderCache::SShaderCode code;
            // The code struct holds bare pointers into programs, which therefore has to live until
            // AddShader returns.
            code.vertexCode = programs[0].data();
            code.vertexSize = uint32_t(programs[0].size());
            code.pixelCode = programs[1].data();
            code.pixelSize = uint32_t(programs[1].size());
            stored = cache.AddShader(job.path, code);
        }
        if (!stored)
            errors += job.key->key + ": the cache cannot store this key\n";
    }
    return errors.empty();
}
