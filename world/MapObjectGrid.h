#pragma once
// CMapObjectGrid: a uniform grid of 16-unit cells over the level's
// navigation area, in which the dynamic objects that agents and scripts
// must find quickly are registered (physics-controller bodies, rigid-body
// agents, ragdoll bones). A query takes the cell range of its box, visits
// those cells and reports an object only in the cell where its range and
// the query's begin (IsReportCell), so each object is seen once; then it
// tests the object's box itself.
//
// The grid holds raw pointers: remove an object before destroying it. It
// is owned by the agents manager (tests own one). Threads: main thread, or
// the loading thread while the main thread runs no world tick.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Vec3.h"

#include <cstdint>

class CEntity;
class CUpdateableEntityMapObject;

struct SMapCellRange
{
    uint16_t minX = 0;
    uint16_t minY = 0;
    uint16_t maxX = 0;
    uint16_t maxY = 0;
    bool operator==(const SMapCellRange& o) const
    {
        return minX == o.minX && minY == o.minY && maxX == o.maxX && maxY == o.maxY;
    }
    bool Contains(uint32_t i, uint32_t j) const { return i >= minX && i <= maxX && j >= minY && j <= maxY; }
};

// Anything registered in the grid. The grid writes the three fields.
class CEntityMapObject
{
public:
    virtual ~CEntityMapObject() = default;
    virtual CUpdateableEntityMapObject* AsUpdateable() { return nullptr; }
    virtual Vec3 GetPosition() = 0;
    virtual CEntity* GetEntity() = 0;
    // -1; a bone index for bone objects.
    virtual int32_t GetSubObjectId() { return -1; }
    // The entity's bounding box.
    virtual AABB GetBoundingBox();

    // As of the last grid update.
    Vec3 position{0.0f, 0.0f, 0.0f};
    SMapCellRange cellRange;
    AABB box = AABB::Empty();
};

// An object whose position the grid refreshes on a timer (UpdateObjects).
class CUpdateableEntityMapObject : public CEntityMapObject
{
public:
    CUpdateableEntityMapObject* AsUpdateable() override { return this; }
    float nextUpdateTime = 0.0f;
    float updateInterval = 0.0f;
};

class CMapObjectGrid
{
public:
    static constexpr float kCellSize = 16.0f;
    static constexpr uint32_t kMaxCellCount = 0xFFFF;

    CMapObjectGrid() = default;
    CMapObjectGrid(const CMapObjectGrid&) = delete;
    CMapObjectGrid& operator=(const CMapObjectGrid&) = delete;

    // Lays the cells over the navigation box (x and y): ceil(extent / 16) + 1
    // cells per axis, clamped to 1..65535 (an empty or inverted box gives
    // one cell). Surviving cells keep their entries; ready from then on.
    void SetUp(const AABB& navigationBounds);
    // Frees every cell; not ready. The updateables stay listed.
    void Clear();
    bool IsReady() const { return m_ready; }

    // The cells of the box's two corners; coordinates beyond the grid fall
    // into the border cells.
    SMapCellRange GetCellRange(const AABB& box) const;
    // Records position and box and lists the object in its cells (in none
    // while the grid is not ready) and, when updateable, in the updateables.
    void Add(CEntityMapObject& object);
    void Remove(CEntityMapObject& object);
    // Moves the object's entries to the cells of its new box.
    void Move(CEntityMapObject& object, const Vec3& newPosition);
    // Moves the object when its position changed; answers whether it did.
    bool RefreshGridPosition(CEntityMapObject& object);
    // Refreshes every updateable whose time came (once a frame).
    void UpdateObjects(float gameTime);

    // The query contract: whether cell (i, j) is where an object of range
    // objectRange is reported for a query of range queryRange.
    static bool IsReportCell(uint32_t i, uint32_t j, const SMapCellRange& queryRange, const SMapCellRange& objectRange);
    // Calls visit(object) once for every object whose box overlaps box.
    template <typename TVisit>
    void ForEachInBox(const AABB& box, TVisit visit) const;

    const AABB& GetBounds() const { return m_bounds; }
    uint32_t GetCellCountX() const { return m_cellCountX; }
    uint32_t GetCellCountY() const { return m_cellCountY; }
    const TDynArray<CEntityMapObject*>& GetCell(uint32_t i, uint32_t j) const { return m_cells[i + m_cellCountX * j]; }
    const TDynArray<CUpdateableEntityMapObject*>& GetUpdateables() const { return m_updateables; }

private:
    uint16_t CellIndex(float c, float min, float size, uint32_t count) const;

    AABB m_bounds = AABB::Empty();
    float m_cellSizeX = 0.0f;
    float m_cellSizeY = 0.0f;
    uint16_t m_cellCountX = 0;
    uint16_t m_cellCountY = 0;
    TDynArray<TDynArray<CEntityMapObject*>> m_cells;
    TDynArray<CUpdateableEntityMapObject*> m_updateables;
    bool m_ready = false;
};

template <typename TVisit>
void CMapObjectGrid::ForEachInBox(const AABB& box, TVisit visit) const
{
    if (!m_ready)
        return;
    const SMapCellRange range = GetCellRange(box);
    for (uint32_t j = range.minY; j <= range.maxY; ++j)
        for (uint32_t i = range.minX; i <= range.maxX; ++i)
            for (CEntityMapObject* object : GetCell(i, j))
            {
                if (!IsReportCell(i, j, range, object->cellRange))
                    continue;
                const AABB& b = object->box;
                if (b.min.x <= box.max.x && b.max.x >= box.min.x && b.min.y <= box.max.y && b.max.y >= box.min.y &&
                    b.min.z <= box.max.z && b.max.z >= box.min.z)
                    visit(*object);
            }
}

// What a bone object reads of its skinned mesh's ragdoll (the skinned-mesh
// kind implements it).
class IRagdollBones
{
public:
    virtual ~IRagdollBones() = default;
    virtual CEntity* GetEntity() = 0;
    // The world position of the bone's rigid body; false without a ragdoll.
    virtual bool GetBonePosition(int32_t bone, Vec3& position) = 0;
    // The bone's box; the empty box without a ragdoll.
    virtual AABB GetRagdollBoneBounds(int32_t bone) = 0;
};

// One ragdoll bone of a skinned mesh, registered by the scripts
// ("CSkinnedBoneMapObject"); refreshed every 1.75 s. The mesh must outlive it.
class CSkinnedBoneMapObject : public CUpdateableEntityMapObject
{
public:
    CSkinnedBoneMapObject(IRagdollBones& mesh, int32_t boneIndex) : m_mesh(mesh), m_boneIndex(boneIndex)
    {
        updateInterval = 1.75f;
    }
    // The bone's position; without a ragdoll the position last recorded.
    Vec3 GetPosition() override;
    CEntity* GetEntity() override { return m_mesh.GetEntity(); }
    int32_t GetSubObjectId() override { return m_boneIndex; }
    AABB GetBoundingBox() override { return m_mesh.GetRagdollBoneBounds(m_boneIndex); }
    // The scripts' "Update": refreshes when gameTime is later than the next
    // update time.
    void Update(CMapObjectGrid& grid, float gameTime);

private:
    IRagdollBones& m_mesh;
    int32_t m_boneIndex;
};
