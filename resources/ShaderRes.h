#pragma once

#include "resources/RenderingRes.h"
#include "resources/ResourceManager.h"

#include <atomic>
#include <mutex>
#include <set>

// One vertex + pixel program pair named by a shader path: the source file's
// name, then permutation keywords, each after "//" ("font//OUTLINE"). The
// path keeps its letter case (MakePath). The programs come only from the
// shader cache; a shader whose source exists but is not cached loads and
// draws nothing.
class CShaderRes : public CRenderingRes
{
public:
    explicit CShaderRes(const CPath& path) : CRenderingRes(path) {}

    // The case-kept path of a shader name ("/" read as "\").
    static CPath MakePath(const String& name);
    // "data/shaders/" + first component + the source extension.
    String GetSourceFileName() const;

    // True when the cache holds both programs or the source file exists.
    bool Load() override;
    // Hands both cached programs and their reflection to the renderer; does
    // nothing (and draws nothing) when either is missing or damaged.
    void CreateGPU() override;
    // Queues the release of the programs when they were created.
    void ReleaseGPU() override;
    // Releases the programs at once (device reset).
    void ReleaseGPUNow();

    bool IsGpuCreated() const { return m_gpuCreated; }

private:
    bool m_gpuCreated = false;
};

class CShaderResManager : public CResourceManager<CShaderRes>
{
public:
    CShaderResManager() : CResourceManager<CShaderRes>("generic") {}
    // Says the summary of missing keys (ReportMissingKeys).
    ~CShaderResManager();

    // A shader asked for programs the cache lacks: counted once per key,
    // never a line per key (a refused cache would flood). Any thread.
    void NoteMissingKey(const CPath& path);
    // One line through the core message sink: how many keys were missing
    // since the last summary, and the first of them; nothing when none.
    void ReportMissingKeys();
    void NoteProgramsCreated() { m_programsCreated.fetch_add(1); }
    uint32_t GetProgramsCreated() const { return m_programsCreated.load(); }
    uint32_t GetMissingKeyCount() const;

    // Device reset: every cached shader's programs released at once, then
    // every shader restored (live ones get their programs again).
    void ReleaseAllGPUNow();
    void RestoreAllGPU();

private:
    std::atomic<uint32_t> m_programsCreated{0};
    mutable std::mutex m_missingLock;
    std::set<CPath> m_missingKeys;
    uint32_t m_reportedMissing = 0;
    String m_firstMissing;
};
