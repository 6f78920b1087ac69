#pragma once

// Resources: every asset loaded from disk is a CEngineRes created, cached and
// shared by its type's CResourceManager under the path it was requested with.
//
// Lifetime: a resource is never deleted when its count falls to zero. The
// last release gives back its dependencies' references (and a rendering
// resource's GPU objects) while the loaded data stays cached; only the
// manager's Clear at shutdown deletes resources.
//
// Threads: resources are requested and released on the main thread, the
// "Init" thread and the loading thread at once. Each manager owns one
// recursive mutex; Get, Clear and every walk of its map take it, and so does
// every AddRef and Release of a resource it created, so the 0->1 and 1->0
// side effects (dependencies, CreateGPU, ReleaseGPU) of one resource never
// overlap and exactly one creation runs per 0->1 transition. Dependencies
// only point from one kind to kinds it uses (mesh -> material -> texture,
// shader), so nested locks are always taken in the same order. The count is
// atomic besides, so a resource without a manager stays usable.

#include "core/DynArray.h"
#include "core/String.h"
#include "filesystem/Path.h"

#include <atomic>
#include <cstdint>

class CMutex;

// One line of a manager's listing.
struct SResourceInfo
{
    String name;
    uint32_t memoryEstimate = 0;
    uint32_t refCount = 0;
    uint32_t memoryUsage = 0;
    uint32_t dependencyCount = 0;
    bool hasGpuObject = false;
};

class CEngineRes
{
public:
    explicit CEngineRes(const CPath& path);
    // Frees the dependency list without giving its references back.
    virtual ~CEngineRes();
    CEngineRes(const CEngineRes&) = delete;
    CEngineRes& operator=(const CEngineRes&) = delete;

    virtual bool Load() { return true; }
    virtual void Unload() {}
    virtual bool IsOutdated() { return true; }
    // Returns the new count; on 0->1 with restoreDependencies every
    // dependency gets a reference too.
    virtual uint32_t AddRef(bool restoreDependencies);
    // Only for a reference the caller holds. On 1->0 every dependency's
    // reference is given back and the list is forgotten.
    virtual uint32_t Release();
    // Unload and Load again when IsOutdated; false otherwise.
    virtual bool Reload();
    virtual void RefreshGeometry() {}
    virtual void ReportMemory() {}
    virtual void Update(float totalTime) {}
    virtual bool NeedsUpdate() { return false; }
    virtual void BuildDrawRecords() {}
    virtual void GetInfo(SResourceInfo& info);

    // Records a resource obtained while loading; this resource now owns the
    // one reference the caller got for it.
    void AddDependency(CEngineRes* dependency);
    const TDynArray<CEngineRes*>& GetDependencies() const { return m_dependencies; }

    const CPath& GetPath() const { return m_path; }
    // The path's components joined with "\".
    String GetPathText() const { return m_path.ToString(); }
    int32_t GetRefCount() const { return m_refCount.load(); }
    // Handles the scripts hold on this resource (each with one reference of
    // the count above). Taking one always succeeds; giving one back fails,
    // changing nothing, when none is held, so a script that gives back more
    // than it took cannot release references others hold.
    int32_t GetScriptHandles() const { return m_scriptHandles.load(); }
    void AddScriptHandle() { m_scriptHandles.fetch_add(1); }
    bool RemoveScriptHandle();
    uint64_t GetFileStamp() const { return m_fileStamp; }
    void SetFileStamp(uint64_t stamp) { m_fileStamp = stamp; }
    uint32_t GetMemoryUsage() const { return m_memoryUsage; }

    // Set by the creating manager before Load: the lock that serialises this
    // resource's transitions. Null for resources made outside a manager.
    void SetTransitionLock(CMutex* lock) { m_transitionLock = lock; }

protected:
    // Holds the transition lock for a scope (no-op without one).
    class CTransitionScope
    {
    public:
        explicit CTransitionScope(const CEngineRes& res);
        ~CTransitionScope();
        CTransitionScope(const CTransitionScope&) = delete;
        CTransitionScope& operator=(const CTransitionScope&) = delete;

    private:
        CMutex* m_lock;
    };

    void FillBaseInfo(SResourceInfo& info) const;

    std::atomic<int32_t> m_refCount{0};
    std::atomic<int32_t> m_scriptHandles{0};
    uint32_t m_memoryUsage = 0;
    TDynArray<CEngineRes*> m_dependencies;
    uint64_t m_fileStamp = 0;
    CPath m_path;
    CMutex* m_transitionLock = nullptr;
};

// Gives back one reference of every resource in list and empties it.
void ReleaseResourceList(TDynArray<CEngineRes*>& list);
