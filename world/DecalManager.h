#pragma once
// CDecalManager: the skinned decals. Each is a pooled record (SDecal)
// in its mesh's list and in one age list of all skinned decals, holding the
// geometry its build job (JobSpawnSkinnedDecal.h) cut from the mesh in a
// slot of the shared vertex pool. At most 100 live at once: the 101st drops
// the oldest. Copies of a mesh share their decals' vertex slots.
//
// All decal memory is reserved at construction (101 records, 101 slots of
// 10000 vertices), so spawning allocates only the job.
//
// The program owns one manager; tests create their own. Threads: the
// manager runs on the main thread. Build jobs touch only their own record:
// a job sets the record's writing flag, waits while the drawing flag is
// set, swaps the vertex slot and clears the writing flag; RenderDecals sets
// the drawing flag around each draw and skips records being written. The
// vertex pool takes its own lock.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "core/String.h"
#include "world/DecalState.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IDecalRenderer;
class CEntity;
class IJob;
struct SFrameRenderData;

// Fixed-size vertex slots: a 32-byte header (share count, size written,
// guard word = size ^ 0xABCDABCD) followed by room for 10000 vertices.
class CDecalVertexPool
{
public:
    static constexpr uint32_t kSlotCount = 101;
    static constexpr uint32_t kMaxVertices = 10000;
    static constexpr uint32_t kVertexBytes = 32;
    static constexpr uint32_t kSlotDataBytes = kMaxVertices * kVertexBytes;
    static constexpr uint32_t kGuardXor = 0xABCDABCDu;

    struct SSlotHeader
    {
        uint32_t shareCount;
        uint32_t size;
        uint32_t guard;
        uint32_t reserved[5];
    };
    static_assert(sizeof(SSlotHeader) == 32, "the slot header is 32 bytes");

    CDecalVertexPool();
    ~CDecalVertexPool();
    CDecalVertexPool(const CDecalVertexPool&) = delete;
    CDecalVertexPool& operator=(const CDecalVertexPool&) = delete;

    // A slot for bytes (at most kSlotDataBytes) with share count 1; null
    // when none is free or the size does not fit. Any thread.
    uint8_t* Alloc(uint32_t bytes, SSlotHeader*& header);
    // Drops one share of the slot holding data; frees it at 0. Any thread.
    void ReleaseShare(uint8_t* data);
    // One more share (a copied decal).
    void AddShare(uint8_t* data);
    static SSlotHeader& HeaderOf(uint8_t* data) { return *reinterpret_cast<SSlotHeader*>(data - sizeof(SSlotHeader)); }
    // The header's guard word matches its size.
    static bool IsSound(const SSlotHeader& header) { return (header.guard ^ kGuardXor) == header.size; }
    uint32_t GetFreeSlotCount() const;
    uint64_t GetFreeBytes() const;

private:
    uint8_t* m_memory = nullptr;
    TDynArray<uint32_t> m_freeSlots;
    uint64_t m_freeBytes = 0;
    mutable CMutex m_lock;
};

// One skinned decal.
struct SDecal
{
    // In the mesh's list and in the age list.
    SDecal* next = nullptr;
    SDecal* previous = nullptr;
    SDecal* ageNext = nullptr;
    SDecal* agePrevious = nullptr;
    CEntity* owner = nullptr;
    // The build job until the manager's update collected it.
    IJob* buildJob = nullptr;
    // The geometry: 32-byte vertices in a pool slot (null: none yet).
    uint8_t* vertices = nullptr;
    uint32_t vertexCount = 0;
    // Per chunk of the mesh, the decal vertices emitted before it.
    TDynArray<uint32_t> chunkStarts;
    SDecalState state;
    float radius = 0.0f;
    uint32_t id = 0;
    std::atomic<uint32_t> writing{0};
    std::atomic<uint32_t> drawing{0};
};

class CDecalManager
{
public:
    static constexpr uint32_t kMaxDecals = 100;
    static constexpr uint32_t kRecordCount = 101;
    // Decals past this many from the newest fade toward the oldest.
    static constexpr uint32_t kFullyVisibleDecals = 90;

    // One mesh's decals.
    struct SDecals
    {
        SDecal* first = nullptr;
        SDecal* last = nullptr;
        int32_t count = 0;
        bool meshGone = false;
    };

    // textures releases the decals' texture references; it must outlive the
    // manager.
    explicit CDecalManager(IDecalTextureSource& textures);
    // Clear.
    ~CDecalManager();
    CDecalManager(const CDecalManager&) = delete;
    CDecalManager& operator=(const CDecalManager&) = delete;

    // False when 100 decals exist and the oldest still holds its build job.
    bool CanSpawn() const;
    // A cleared record (InitRecord), or null when all are in use.
    SDecal* AllocRecord();
    void FreeRecord(SDecal* record);
    static void InitRecord(SDecal& record);
    // Registers the record (its job already queued) under the mesh, dropping
    // the oldest decal at 100; answers its id.
    uint32_t AddDecal(CEntity* mesh, SDecal* record);
    // Gives the copy of a mesh the source's built decals, sharing their
    // vertex slots.
    void CopyDecals(CEntity* from, CEntity* to);
    // The mesh is being destroyed: its built decals go now, those still
    // being built when their job ends (their textures go now).
    void OnMeshDeleted(CEntity* mesh);
    // Hands every built decal of the mesh to the renderer with passThrough,
    // skipping those whose vertices are being written. Runs on the thread
    // that fills the frame's list (a render-list job), while the main thread
    // changes no decal: it reads the lists and flips only drawing flags.
    void RenderDecals(SFrameRenderData& frame, CEntity* mesh, uint32_t passThrough, IDecalRenderer& renderer);
    // "PauseAnimation" on the mesh's decal with that id: 1; else -1.
    int32_t Command(CEntity* mesh, int64_t id, const String& name, float value);
    // Once a frame after the world tick (paused too, with 0): visibility
    // caps by age, state updates, and the collection of ended jobs.
    void Update(float gameDelta);
    // At shutdown, after the job workers stopped: deletes every job and
    // frees every decal.
    void Clear();

    uint32_t GetDecalCount() const { return m_ageCount; }
    uint32_t GetMeshCount() const { return m_meshes.Count(); }
    uint32_t GetRecordsInUse() const { return m_recordsInUse; }
    // The mesh's decals; null when it has none.
    const SDecals* GetDecals(CEntity* mesh) const { return FindList(mesh); }
    SDecal* GetOldest() const { return m_ageFirst; }
    CDecalVertexPool& GetVertexPool() { return m_pool; }

private:
    using TMeshMap = TMap<CEntity*, SDecals, TaggedAllocator<MEMTAG_DECAL>>;

    SDecals* FindList(CEntity* mesh) const;
    void LinkIntoMesh(SDecals& list, SDecal* record);
    void UnlinkFromMesh(SDecals& list, SDecal* record);
    void AppendToAge(SDecal* record);
    void UnlinkFromAge(SDecal* record);
    // Releases the slot and textures, leaves the age list, frees the record.
    void Destroy(SDecal* record);
    // Unlinks the oldest decal from its mesh and destroys it.
    void DropOldest();
    static bool JobEnded(const IJob* job);

    IDecalTextureSource& m_textures;
    CDecalVertexPool m_pool;
    std::unique_ptr<SDecal[]> m_records;
    TDynArray<SDecal*> m_freeRecords;
    uint32_t m_recordsInUse = 0;
    TMeshMap m_meshes;
    uint32_t m_nextId = 0;
    SDecal* m_ageFirst = nullptr;
    SDecal* m_ageLast = nullptr;
    uint32_t m_ageCount = 0;
};
