#pragma once
// The physics shape manager: the cache of physics mesh resources by path,
// and what they reach while they build (the file system, the geometry
// manager, the job manager). Constructing one makes it the current manager
// (the resources find it there); destroying it clears the cache and
// uninstalls it. At most one exists at a time; the program owns one, tests
// make their own.
//
// Threads: Get and the counters from any thread (see ResourceManager.h);
// construction and destruction on the owner's thread while no resource of
// it is being built.

#include "physics/mesh/PhysicsShapeRes.h"
#include "resources/ResourceManager.h"

#include <atomic>
#include <cstdint>

class CFileSystem;
class CGeometryRes;
class CJobManager;

class CPhysicsShapeResManager
{
public:
    // None is owned; all must outlive the manager. jobs may be null (trees
    // built on the referencing thread).
    CPhysicsShapeResManager(CFileSystem& fileSystem, CResourceManager<CGeometryRes>& geometries, CJobManager* jobs);
    ~CPhysicsShapeResManager();
    CPhysicsShapeResManager(const CPhysicsShapeResManager&) = delete;
    CPhysicsShapeResManager& operator=(const CPhysicsShapeResManager&) = delete;

    // The resource with one reference for the caller (null when its mesh
    // file is missing: there is no default physics mesh).
    CPhysicsShapeRes* Get(const String& path) { return m_shapes.GetByName(path); }
    CResourceManager<CPhysicsShapeRes>& GetShapes() { return m_shapes; }
    uint32_t GetResourceCount() const { return m_shapes.GetCount(); }
    // The clear step of shutdown: deletes every resource.
    void Clear() { m_shapes.Clear(); }

    CFileSystem& GetFileSystem() const { return m_fileSystem; }
    CResourceManager<CGeometryRes>& GetGeometries() const { return m_geometries; }
    CJobManager* GetJobs() const { return m_jobs; }

    // How builds went, counted by the resources.
    struct SCounts
    {
        std::atomic<uint32_t> fromCache{0};
        std::atomic<uint32_t> fromGeometry{0};
        std::atomic<uint32_t> cacheWritten{0};
        std::atomic<uint32_t> cacheWriteFailed{0};
    };
    SCounts& GetCounts() { return m_counts; }
    const SCounts& GetCounts() const { return m_counts; }

    static CPhysicsShapeResManager* GetCurrent();

private:
    CFileSystem& m_fileSystem;
    CResourceManager<CGeometryRes>& m_geometries;
    CJobManager* m_jobs;
    SCounts m_counts;
    CResourceManager<CPhysicsShapeRes> m_shapes;
};
