#pragma once
// CPhysicsShapeRes: a static mesh (".qnm" with its metadata) as collision
// shapes. Every named mesh of the geometry whose name does not begin with
// '#' becomes one physics mesh: a kit extended mesh shape of one 16-bit
// indexed subpart per kept chunk over shared, de-duplicated vertex and index
// arrays, wrapped in a collision-tree shape. The trees are built on the job
// workers (CCreateMoppJob) and cached in "<path>.mopp" beside the mesh, so
// later references only read them (PhysicsShapeRes_cache.cpp has the file).
//
// Lifetime: cached by path in the physics shape manager
// (PhysicsShapeResManager.h), which must exist while any resource of it is
// referenced. Load only checks that "<path>.qnm" exists; the first
// reference builds everything (from the cache when it reads and matches
// the mesh file, else from the geometry, writing a fresh cache); the last
// release frees it. Failures never leave half-built state: a cache that
// fails part-way is dropped whole and the build starts from empty arrays;
// a mesh whose data is missing or damaged gives no physics mesh.
//
// Threads: the first reference builds on the calling thread (the loading
// thread in a level load) and blocks it until the job group is done; the
// jobs only write their own SMesh records. Readers use the arrays while
// they hold a reference.

#include "core/BitSet.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/String.h"
#include "resources/EngineRes.h"

#include <cstdint>
#include <vector>

class CGeometryRes;
class CJobManager;
class CPhysicsCollisionFilter;

namespace kit
{
class ExtendedMeshShape;
class MoppBvTreeShape;
class MoppCode;
class Shape;
} // namespace kit

class CPhysicsShapeRes : public CEngineRes
{
public:
    template <typename T>
    using TArray = TDynArray<T, TaggedAllocator<MEMTAG_RESOURCE_PHYSICS>>;

    // One kept run of a geometry chunk's triangles (also the cache's record).
    struct SChunk
    {
        uint32_t vertexBase = 0;
        uint32_t vertexCount = 0;
        uint32_t indexBase = 0;
        uint32_t triangleCount = 0;
        uint32_t geometryChunk = 0;
    };
    static_assert(sizeof(SChunk) == 20, "a chunk record is five words in the cache file");

    // One physics mesh, in geometry order. The tree shape holds the one
    // reference this record owns; code and mesh shape are kept alive by it.
    struct SMesh
    {
        String name;
        uint32_t firstChunk = 0;
        uint32_t chunkCount = 0;
        uint32_t childCount = 0;
        int32_t physicsType = 0;
        kit::MoppCode* code = nullptr;
        kit::ExtendedMeshShape* meshShape = nullptr;
        kit::MoppBvTreeShape* moppShape = nullptr;
    };

    struct SNameEntry
    {
        String name;
        uint32_t mesh = 0;
    };

    // The mesh file a cache was made from.
    struct SSourceStamp
    {
        uint32_t size = 0;
        uint64_t writeTime = 0;
        bool operator==(const SSourceStamp&) const = default;
    };

    static constexpr uint32_t kCacheVersion = 18;
    static constexpr uint32_t kMaxNameLength = 1023;
    static constexpr uint32_t kMeshesPerJob = 4;
    // A chunk record's 16-bit local indices and triangle keys: larger chunks
    // are split into several records of the same geometry chunk.
    static constexpr uint32_t kMaxChunkVertices = 65536;
    static constexpr uint32_t kMaxChunkTriangles = 65535;
    static constexpr float kMeshRadius = 0.05f;
    static constexpr float kTriangleRadius = 0.01f;
    static constexpr uint32_t kSubpartBits = 16;
    static constexpr float kDegenerateTolerance = 1e-7f;

    explicit CPhysicsShapeRes(const CPath& path);
    ~CPhysicsShapeRes() override;

    // True when "<path>.qnm" exists; nothing is read.
    bool Load() override;
    // The first reference builds the shapes.
    uint32_t AddRef(bool restoreDependencies) override;
    // The last release frees every array, shape and name.
    uint32_t Release() override;
    void Unload() override {}
    bool IsOutdated() override { return true; }
    void GetInfo(SResourceInfo& info) override;

    // ---- What users read while they hold a reference.
    bool IsBuilt() const { return m_built; }
    // True when the shapes came from the cache file.
    bool CameFromCache() const { return m_fromCache; }
    uint32_t GetMeshCount() const { return m_meshes.Count(); }
    const SMesh& GetMesh(uint32_t index) const { return m_meshes[index]; }
    // The tree shape of mesh index (below the mesh count).
    kit::MoppBvTreeShape* GetMoppShape(uint32_t index) const { return m_meshes[index].moppShape; }
    const TArray<SChunk>& GetChunks() const { return m_chunks; }
    const TArray<float>& GetVertices() const { return m_vertices; }
    const TArray<uint16_t>& GetIndices() const { return m_indices; }
    const CBitSet& GetMeshBits() const { return m_meshBits; }
    // Sorted by the names' interned addresses.
    const std::vector<SNameEntry>& GetNameIndex() const { return m_nameIndex; }
    // The first physics mesh of that name, or -1.
    int32_t FindMesh(const String& name) const;

    // A list of every physics mesh's tree shape, one kit reference for the
    // caller; null without physics meshes. With a layer mask every child
    // lies on the mask's lowest layer, else on its physics type's; each
    // child takes a new system group from filter (none when null).
    kit::Shape* CreateListShape(uint32_t layerMask, CPhysicsCollisionFilter* filter) const;
    // The collision layer of a physics type; types outside -1 to 6 take the
    // layer of -1.
    static uint32_t LayerOfPhysicsType(int32_t type);
    // CCreateMoppJob jobs for a number of meshes: one up to kMeshesPerJob
    // (also for none), else one per kMeshesPerJob begun.
    static uint32_t GetJobCount(uint32_t meshCount)
    {
        return meshCount <= kMeshesPerJob ? 1 : (meshCount + kMeshesPerJob - 1) / kMeshesPerJob;
    }

    // ---- Building steps (also run by the tests and benchmarks).
    // Fills the arrays and meshes from a geometry in its "(cpu)" form and
    // builds the shapes: in jobs when jobs is given and has workers, else
    // on this thread.
    void CreateBuffersMeshesAndChunks(const CGeometryRes& geometry, CJobManager* jobs);
    // Fills everything from the cache file; false, with everything read
    // dropped, unless the whole file read, matches stamp and its every
    // count, index and tree checked.
    bool ReadMoppCache(const String& fileName, const SSourceStamp& stamp);
    // The cache file's bytes; false for a mesh name too long for the file.
    bool SerializeMoppCache(uint32_t cacheWord, const SSourceStamp& stamp, std::vector<uint8_t>& out) const;
    // Writes the cache file whole or not at all; false when it was not.
    bool WriteMoppCache(const String& fileName, uint32_t cacheWord, const SSourceStamp& stamp) const;
    // Reads the cache from bytes (what ReadMoppCache does after reading).
    bool ParseMoppCache(const uint8_t* data, size_t size, const SSourceStamp& stamp);
    // The physics types from the chunk materials of the geometry's meshes.
    void ApplyPhysicsTypes(const CGeometryRes& geometry);
    // Empties everything (kit references dropped).
    void FreeAll();

private:
    void Build();
    void BuildNameIndex();
    // Builds the kit shapes of meshes [first, end) (CCreateMoppJob's work).
    void BuildMeshRange(uint32_t first, uint32_t end);
    friend class CCreateMoppJob;

    TArray<SChunk> m_chunks;
    CBitSet m_meshBits;
    TArray<SMesh> m_meshes;
    TArray<float> m_vertices;
    TArray<uint16_t> m_indices;
    std::vector<SNameEntry> m_nameIndex;
    uint32_t m_cacheWord = 0;
    bool m_built = false;
    bool m_fromCache = false;
    // The last parsed cache was whole but built from another ".qnm".
    bool m_cacheStale = false;
};
