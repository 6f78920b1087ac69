#pragma once
// CVisibilityGrid: the spatial index of the visibility scene, an octree over
// a fixed box (cells halved on all three axes from level to level) holding
// the objects registered for culling. Each object keeps its box packed
// (scene/PackedPosition.h), a view distance (negative: never culled by
// distance), a user value handed back to its owner when drawn, its sector
// and its owner. Objects of always-visible level 1 and 2 bypass the cells
// and sit in two flat lists.
//
// Structure: cells are four 16-bit fields; the eight children of a cell are
// consecutive (child k = first child + ix + 2 iy + 4 iz) and are allocated
// and freed as one block, so the free-cell stack always holds whole blocks.
// Object lists are intrusive (the next-object array). A leaf holds at most
// "split limit" objects unless it is at the maximum depth; an inner cell
// keeps every object that spans its middle planes. Handles and cells are
// recycled last in, first out, so a flush re-adds a moved object under its
// old handle.
//
// Limits: at most 65535 object slots and 65535 cells (0xFFFF means none). An
// addition past the slot limit is refused (0xFFFF); a split that cannot get
// eight cells leaves the objects in the leaf; each is reported once per
// grid. A box with a coordinate that is not finite is refused with a report.
// The z extent is +-256 whatever the bounds argument; coordinates beyond the
// packing range (+-5242.88) wrap, so level data must stay inside.
//
// Threads: UpdateObject may run in the transform jobs, several at once for
// different objects (in-place updates write only the object's record; moves
// are queued under the grid's lock). Adding, removing, flushing, collapsing
// and refreshing sectors run on the thread that changes the world, never
// while update or visibility jobs run. QueryBox and the gathering jobs only
// read; concurrent queries use different result lists.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Mutex.h"
#include "scene/PackedPosition.h"
#include "scene/visibility/VisibilityConstants.h"

#include <cstdint>

class CBeamTree;
class CEntity;
class CJobManager;
class IVisibilitySectors;
struct SGatherCellLists;
struct SVisibilityQuerySettings;

template <typename T>
using TVisArray = TDynArray<T, TaggedAllocator<MEMTAG_VIS>>;
using TVisHandleList = TVisArray<uint16_t>;

struct SVisibilityObject
{
    uint64_t packedMin = 0;
    uint64_t packedMax = 0;
    uint16_t sector = kVisNone;
    uint16_t userValue = 0;
    float viewDistance = 0.0f;
    // The registering entity; null in a free slot. Never dereferenced here.
    CEntity* owner = nullptr;

    AABB GetBox() const { return UnpackBounds(packedMin, packedMax); }
};

struct SGridCell
{
    uint16_t parent = kVisNone;
    uint16_t firstChild = kVisNone;
    uint16_t objectCount = 0;
    uint16_t firstObject = kVisNone;

    bool IsLeaf() const { return firstChild == kVisNone; }
};

struct SPendingBoundsUpdate
{
    float box[6];
    float viewDistance;
    int32_t level;
    uint16_t handle;
};

class CVisibilityGrid
{
public:
    static constexpr uint32_t kMaxLevels = 16;
    static constexpr float kZHalfExtent = 256.0f;

    // Bounds x, y: +-halfExtent, z: +-256; the root cell made. maxDepth is
    // kept within 1..16. name: for reports (static text).
    CVisibilityGrid(float halfExtent, uint16_t maxDepth, uint16_t mergeLimit, uint16_t splitLimit,
                    const char* name = "grid");
    CVisibilityGrid(const CVisibilityGrid&) = delete;
    CVisibilityGrid& operator=(const CVisibilityGrid&) = delete;

    // The sector graph (null: every sector 0xFFFF); not owned.
    void SetSectors(const IVisibilitySectors* sectors) { m_sectors = sectors; }
    const IVisibilitySectors* GetSectors() const { return m_sectors; }
    // Lower limits for object slots and cells (tests); at most 65535 each.
    void SetLimits(uint32_t objectSlots, uint32_t cells);

    // The new handle; 0xFFFF when refused (a coordinate not finite, or no
    // slot left). Level 1 and 2 go to the always-visible and menu lists,
    // any other value into the cells.
    uint16_t AddObject(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance, int32_t level);
    // Frees the handle. 0xFFFF, a handle past the slots and a free slot are
    // ignored (a second removal must not free the handle twice).
    void RemoveObject(uint16_t handle, int32_t level);
    // In place when the box stays in the object's cell, else queued for the
    // flush. Ignored like RemoveObject, and for a box not finite.
    void UpdateObject(uint16_t handle, const AABB& box, float viewDistance, int32_t level);
    // Applies the queued moves in order (remove, then add under the same
    // handle); entries of objects removed meanwhile are dropped.
    void FlushPendingUpdates();
    // Merges children back into cell when they are leaves holding together
    // fewer objects than the merge limit (post-order).
    void Collapse(uint16_t cell = 0);
    // Every slot's sector found anew (free slots too).
    void RefreshSectors();
    // Appends the handles of the cell objects whose boxes touch box.
    void QueryBox(const AABB& box, TVisHandleList& list) const;

    // The culling query against a beam tree (VisibilityQuery.h): fills the
    // cell lists and submits the gathering jobs (group 3, priority 3), which
    // append to output under outputLock. Runs on a job thread; the caller
    // emptied output and waits for group 3 before reading it. An unbuilt
    // tree appends nothing.
    void Query(CJobManager& jobs, const CBeamTree& tree, SGatherCellLists& lists, TVisHandleList& output,
               CMutex& outputLock, const SVisibilityQuerySettings& settings) const;

    // The deepest existing cell on the box's path.
    uint16_t FindCell(const AABB& box) const;

    // ---- Read access (the scene and the culling)
    const SVisibilityObject& GetObject(uint16_t handle) const { return m_objects[handle]; }
    uint32_t GetObjectSlotCount() const { return m_objects.Count(); }
    // Slots in use (owner set).
    uint32_t GetObjectCount() const { return m_objects.Count() - m_freeObjects.Count(); }
    const TVisArray<SGridCell>& GetCells() const { return m_cells; }
    uint32_t GetCellsInUse() const { return m_cells.Count() - m_freeCells.Count(); }
    const TVisHandleList& GetNextObjects() const { return m_nextObject; }
    uint16_t GetCellOf(uint16_t handle) const { return m_cellOfObject[handle]; }
    const TVisHandleList& GetAlwaysVisible() const { return m_alwaysVisible; }
    const TVisHandleList& GetMenuList() const { return m_menuList; }
    const Vec3& GetBoundsMin() const { return m_boundsMin; }
    const Vec3& GetBoundsMax() const { return m_boundsMax; }
    uint16_t GetMaxDepth() const { return m_maxDepth; }
    uint16_t GetMergeLimit() const { return m_mergeLimit; }
    uint16_t GetSplitLimit() const { return m_splitLimit; }
    // Size of a child of a level-l cell per axis.
    const Vec3& GetChildSize(uint32_t level) const { return m_childSize[level]; }
    uint32_t GetPendingCount() const { return m_pending.Count(); }
    uint32_t GetRefusedCount() const { return m_refused; }

    // The child (0..7) of a cell at origin with child size that holds the
    // whole box, -1 when the box spans a middle plane.
    int32_t FitChild(const AABB& box, const Vec3& origin, uint32_t level) const;
    // Bounds of child k of a level-l cell at origin.
    void GetChildBounds(const Vec3& origin, uint32_t level, uint32_t child, Vec3& childMin, Vec3& childMax) const;

private:
    void Insert(uint16_t cell, uint16_t handle, uint32_t depth, const Vec3& cellMin);
    bool Split(uint16_t cell);
    void Redistribute(uint16_t cell, uint32_t depth, const Vec3& cellMin);
    uint16_t AllocCell();
    void Link(uint16_t cell, uint16_t handle);
    void Unlink(uint16_t cell, uint16_t handle);
    void RemoveFromList(TVisHandleList& list, uint16_t handle);
    bool IsLive(uint16_t handle) const;
    void QueryCell(uint16_t cell, uint32_t level, const Vec3& cellMin, const Vec3& cellMax, const AABB& box,
                   TVisHandleList& list) const;
    void AppendSubtree(uint16_t cell, TVisHandleList& list) const;
    void ReportRefusal(const char* what);

    uint16_t m_maxDepth;
    uint16_t m_mergeLimit;
    uint16_t m_splitLimit;
    Vec3 m_boundsMin;
    Vec3 m_boundsMax;
    Vec3 m_childSize[kMaxLevels];
    Vec3 m_childSizeInverse[kMaxLevels];
    TVisArray<SGridCell> m_cells;
    TVisHandleList m_freeCells;
    TVisArray<SVisibilityObject> m_objects;
    TVisHandleList m_freeObjects;
    TVisHandleList m_nextObject;
    TVisHandleList m_alwaysVisible;
    TVisHandleList m_menuList;
    CMutex m_pendingLock;
    TVisArray<SPendingBoundsUpdate> m_pending;
    TVisHandleList m_cellOfObject;

    const IVisibilitySectors* m_sectors = nullptr;
    const char* m_name;
    uint32_t m_objectLimit = kVisIndexLimit;
    uint32_t m_cellLimit = kVisIndexLimit;
    uint32_t m_refused = 0;
    bool m_reportedSlots = false;
    bool m_reportedCells = false;
};
