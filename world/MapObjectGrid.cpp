/*
 * Registers objects in a uniform x/y grid of cells, so that a box query has to look at a few cells
 * instead of every object. Add records an object's position, box and cell range and lists it in
 * each cell of that range; Move and Remove later find those entries through the recorded range,
 * not through the object's present box. Updateable objects are also kept in a second list, which
 * UpdateObjects walks to re-register those whose time has come. SetUp has to run before cells are
 * filled.
 */
#include "world/MapObjectGrid.h"

#include "world/Entity.h"

#include <algorithm>
#include <cmath>

namespace
{
// Removes the first occurrence keeping the order (the last entry directly).
template <typename T>
void RemoveFirst(TDynArray<T*>& list, T* value)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (list[i] == value)
        {
            list.RemoveAt(i);
            return;
        }
}

// Cells along an axis of extent e: ceil(e / 16) + 1, in 1..65535 (an empty,
// inverted or not-a-number extent gives 1).
uint16_t AxisCellCount(float extent)
{
    // Written as a negated test so that a not-a-number extent, which fails every comparison, also
    // ends here.
    if (!(extent >= 0.0f))
        return 1;
    // The extra cell gives a coordinate exactly on the far edge a cell of its own: extent 32 gives
    // 2 + 1 = 3 cells, and 32 / 16 = 2 is the last index. Extent 40 gives ceil(2.5) + 1 = 4.
    const float cells = std::ceil(extent / CMapObjectGrid::kCellSize) + 1.0f;
    return cells >= float(CMapObjectGrid::kMaxCellCount) ? uint16_t(CMapObjectGrid::kMaxCellCount) : uint16_t(cells);
}
} // namespace

AABB CEntityMapObject::GetBoundingBox()
{
    CEntity* entity = GetEntity();
    return entity != nullptr ? entity->GetBoundingBox() : AABB::Empty();
}

void CMapObjectGrid::SetUp(const AABB& navigationBounds)
{
    m_bounds = navigationBounds;
    m_cellCountX = AxisCellCount(navigationBounds.max.x - navigationBounds.min.x);
    m_cellCountY = AxisCellCount(navigationBounds.max.y - navigationBounds.min.y);
    m_cellSizeX = kCellSize;
    m_cellSizeY = kCellSize;
    // Row-major, x fastest: cell (i, j) is at i + m_cellCountX * j. Bounds of 40 by 32 make 4 * 3
    // = 12 cells.
    m_cells.Resize(uint32_t(m_cellCountX) * m_cellCountY);
    m_ready = true;
}

void CMapObjectGrid::Clear()
{
    m_cells = TDynArray<TDynArray<CEntityMapObject*>>();
    m_cellCountX = 0;
    m_cellCountY = 0;
    m_cellSizeX = 0.0f;
    m_cellSizeY = 0.0f;
    m_ready = false;
}

uint16_t CMapObjectGrid::CellIndex(float c, float min, float size, uint32_t count) const
{
    const float d = c - min;
    // Coordinates below the grid's minimum go to cell 0. With min 0 and size 16, coordinate 40
    // gives 2.5 and so cell 2.
    float t = d >= 0.0f ? d / size : 0.0f;
    // Far beyond the grid (or not a number) is the last cell, as the border rule wants.
    if (!(t < float(kMaxCellCount)))
        t = float(kMaxCellCount);
    const uint32_t i = uint32_t(t);
    return uint16_t(i >= count ? count - 1 : i);
}

SMapCellRange CMapObjectGrid::GetCellRange(const AABB& box) const
{
    if (!m_ready)
        return SMapCellRange();
    SMapCellRange range;
    range.minX = CellIndex(box.min.x, m_bounds.min.x, m_cellSizeX, m_cellCountX);
    range.minY = CellIndex(box.min.y, m_bounds.min.y, m_cellSizeY, m_cellCountY);
    range.maxX = CellIndex(box.max.x, m_bounds.min.x, m_cellSizeX, m_cellCountX);
    range.maxY = CellIndex(box.max.y, m_bounds.min.y, m_cellSizeY, m_cellCountY);
    return range;
}

void CMapObjectGrid::Add(CEntityMapObject& object)
{
    object.position = object.GetPosition();
    object.box = object.GetBoundingBox();
    // Done before the ready test, so updateables are tracked even while there are no cells.
    if (CUpdateableEntityMapObject* updateable = object.AsUpdateable())
        m_updateables.PushBack(updateable);
    object.cellRange = GetCellRange(object.box);
    // Not ready: there are no cells; the object is listed in none.
    if (!m_ready)
        return;
    const SMapCellRange& r = object.cellRange;
    for (uint32_t j = r.minY; j <= r.maxY; ++j)
        for (uint32_t i = r.minX; i <= r.maxX; ++i)
            m_cells[i + m_cellCountX * j].PushBack(&object);
}

void CMapObjectGrid::Remove(CEntityMapObject& object)
{
    if (CUpdateableEntityMapObject* updateable = object.AsUpdateable())
        RemoveFirst(m_updateables, updateable);
    if (!m_ready)
        return;
    const SMapCellRange& r = object.cellRange;
    // The recorded range may stem from an earlier, larger grid, since neither SetUp nor Clear
    // rewrites it; the count tests keep the index inside the present cells.
    for (uint32_t j = r.minY; j <= r.maxY && j < m_cellCountY; ++j)
        for (uint32_t i = r.minX; i <= r.maxX && i < m_cellCountX; ++i)
            RemoveFirst(m_cells[i + m_cellCountX * j], &object);
}

void CMapObjectGrid::Move(CEntityMapObject& object, const Vec3& newPosition)
{
    object.box = object.GetBoundingBox();
    object.position = newPosition;
    if (!m_ready)
        return;
    const SMapCellRange old = object.cellRange;
    const SMapCellRange now = GetCellRange(object.box);
    if (now == old)
        return;
    // Cells in both ranges are left alone. Going from columns 1..2 to 2..3 in one row removes the
    // entry from column 1, adds one to column 3 and does not touch column 2.
    for (uint32_t j = old.minY; j <= old.maxY && j < m_cellCountY; ++j)
        for (uint32_t i = old.minX; i <= old.maxX && i < m_cellCountX; ++i)
            if (!now.Contains(i, j))
                RemoveFirst(m_cells[i + m_cellCountX * j], &object);
    for (uint32_t j = now.minY; j <= now.maxY; ++j)
        for (uint32_t i = now.minX; i <= now.maxX; ++i)
            if (!old.Contains(i, j))
                m_cells[i + m_cellCountX * j].PushBack(&object);
    object.cellRange = now;
}

bool CMapObjectGrid::RefreshGridPosition(CEntityMapObject& object)
{
    const Vec3 p = object.GetPosition();
    // The position alone decides: a box that changes around an unchanged position is not looked at
    // here.
    if (p == object.position)
        return false;
    Move(object, p);
    return true;
}

void CMapObjectGrid::UpdateObjects(float gameTime)
{
    for (uint32_t k = 0; k < m_updateables.Count(); ++k)
    {
        CUpdateableEntityMapObject* object = m_updateables[k];
        if (!(object->nextUpdateTime < gameTime))
            continue;
        RefreshGridPosition(*object);
        object->nextUpdateTime = gameTime + object->updateInterval;
    }
}

bool CMapObjectGrid::IsReportCell(uint32_t i, uint32_t j, const SMapCellRange& queryRange,
                                  const SMapCellRange& objectRange)
{
    // The larger of the two minimums is the first cell both ranges share: query columns 2..5 and
    // object columns 4..6 report in column 4.
    return i == std::max(queryRange.minX, objectRange.minX) && j == std::max(queryRange.minY, objectRange.minY);
}

Vec3 CSkinnedBoneMapObject::GetPosition()
{
    Vec3 p = position;
    // The result is not checked: the fallback to the recorded position relies on a failing call
    // leaving p as it was.
    m_mesh.GetBonePosition(m_boneIndex, p);
    return p;
}

void CSkinnedBoneMapObject::Update(CMapObjectGrid& grid, float gameTime)
{
    // Shares nextUpdateTime with UpdateObjects, so a refresh by either one postpones the other.
    // After a refresh at 10.0 the next needs a time later than 11.75.
    if (!(gameTime > nextUpdateTime))
        return;
    grid.RefreshGridPosition(*this);
    nextUpdateTime = gameTime + updateInterval;
}
