/*
 * Keeps objects in an octree whose cells hold linked lists of 16-bit handles, and answers box
 * queries from it. An object sits in the deepest existing cell whose half-space tests its box
 * passes whole, so inner cells hold the boxes that straddle a middle plane. Full leaves split into
 * eight and Collapse folds sparse ones back. UpdateObject writes in place if the cell stays the
 * same and otherwise queues the change for FlushPendingUpdates. Objects of the two special levels
 * live in plain lists outside the tree.
 */
#include "scene/visibility/VisibilityGrid.h"

#include "core/MessageSink.h"
#include "scene/visibility/VisibilitySectors.h"

#include <algorithm>
#include <cmath>

namespace
{
bool IsFinite(const AABB& box)
{
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// clamp(truncate(t), 0, 1) without converting an out-of-range float.
uint32_t HalfIndex(float t) { return t >= 1.0f ? 1u : 0u; }
} // namespace

// The depth is clamped to kMaxLevels because it indexes the child size tables. Entry 0 is the size
// of the root's children: a halfExtent of 1024 gives 1024, 512, 256 and so on in x and y.
CVisibilityGrid::CVisibilityGrid(float halfExtent, uint16_t maxDepth, uint16_t mergeLimit, uint16_t splitLimit,
                                 const char* name)
    : m_maxDepth(uint16_t(std::clamp<uint32_t>(maxDepth, 1, kMaxLevels))), m_mergeLimit(mergeLimit),
      m_splitLimit(splitLimit), m_boundsMin(-halfExtent, -halfExtent, -kZHalfExtent),
      m_boundsMax(halfExtent, halfExtent, kZHalfExtent), m_name(name)
{
    const Vec3 extent = m_boundsMax - m_boundsMin;
    float divisor = 2.0f;
    for (uint32_t level = 0; level < kMaxLevels; ++level, divisor *= 2.0f)
    {
        m_childSize[level] = extent / divisor;
        m_childSizeInverse[level] = Vec3(1.0f / m_childSize[level].x, 1.0f / m_childSize[level].y,
                                         1.0f / m_childSize[level].z);
    }
    m_cells.PushBack(SGridCell{});
}

void CVisibilityGrid::SetLimits(uint32_t objectSlots, uint32_t cells)
{
    // Both limits stay at or below 65535, since 0xFFFF is the handle and cell index for none. They
    // are checked only when an array has to grow, so lowering them removes nothing.
    m_objectLimit = std::min(objectSlots, kVisIndexLimit);
    m_cellLimit = std::min(cells, kVisIndexLimit);
}

void CVisibilityGrid::ReportRefusal(const char* what)
{
    ++m_refused;
    ReportMessage("Visibility grid \"%s\": %s", m_name, what);
}

bool CVisibilityGrid::IsLive(uint16_t handle) const
{
    // A null owner marks a free slot, so an object must be added with a non-null owner to be
    // updated or removed later.
    return handle < m_objects.Count() && m_objects[handle].owner != nullptr;
}

// Returns the child that takes the whole box, with bit 0 for the upper x half, bit 1 for y and bit
// 2 for z, or -1 if the box crosses a middle plane. With origin x -1024 and child size 1024, x
// from 100 to 200 scales to about 1.10 and 1.20, so both ends are in the upper half. Coordinates
// beyond the cell count as the nearer half.
int32_t CVisibilityGrid::FitChild(const AABB& box, const Vec3& origin, uint32_t level) const
{
    const Vec3& inverse = m_childSizeInverse[level];
    int32_t child = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const uint32_t low = HalfIndex((box.min[axis] - origin[axis]) * inverse[axis]);
        const uint32_t high = HalfIndex((box.max[axis] - origin[axis]) * inverse[axis]);
        if (low != high)
            return -1;
        child |= int32_t(low << axis);
    }
    return child;
}

void CVisibilityGrid::GetChildBounds(const Vec3& origin, uint32_t level, uint32_t child, Vec3& childMin,
                                     Vec3& childMax) const
{
    const Vec3& size = m_childSize[level];
    // FindCell passes the same vector as origin and childMin. That works because the new corner is
    // complete before it is stored and origin is not read afterwards.
    childMin = Vec3(origin.x + ((child & 1) ? size.x : 0.0f), origin.y + ((child & 2) ? size.y : 0.0f),
                    origin.z + ((child & 4) ? size.z : 0.0f));
    childMax = childMin + size;
}

uint16_t CVisibilityGrid::AddObject(CEntity* owner, uint16_t userValue, const AABB& box, float viewDistance,
                                    int32_t level)
{
    if (!IsFinite(box))
    {
        ReportRefusal("an object's box is not finite; not added");
        return kVisNone;
    }
    uint16_t handle;
    if (!m_freeObjects.Empty())
    {
        // The slot freed last is reused first; FlushPendingUpdates depends on this to keep handles
        // unchanged.
        handle = m_freeObjects.Back();
        m_freeObjects.PopBack();
    }
    else
    {
        if (m_objects.Count() >= m_objectLimit)
        {
            // Each refusal is counted, but the message appears only once.
            ++m_refused;
            if (!m_reportedSlots)
                ReportMessage("Visibility grid \"%s\": all %u object slots are taken; further objects are not added",
                              m_name, m_objectLimit);
            m_reportedSlots = true;
            return kVisNone;
        }
        handle = uint16_t(m_objects.Count());
        m_objects.PushBack(SVisibilityObject{});
        // The link and cell arrays are indexed by handle and must grow together with m_objects.
        m_nextObject.PushBack(kVisNone);
        m_cellOfObject.PushBack(kVisNone);
    }
    SVisibilityObject& object = m_objects[handle];
    PackBounds(box, object.packedMin, object.packedMax);
    object.owner = owner;
    object.viewDistance = viewDistance;
    object.userValue = userValue;
    if (level == EAVL_Normal || level == EAVL_Menu)
    {
        (level == EAVL_Normal ? m_alwaysVisible : m_menuList).PushBack(handle);
        // Having no cell is how RemoveObject and UpdateObject recognise an object kept in one of
        // the two lists.
        m_cellOfObject[handle] = kVisNone;
    }
    else
    {
        object.sector = m_sectors != nullptr ? m_sectors->FindSector(object.GetBox()) : kVisNone;
        Insert(0, handle, 0, m_boundsMin);
    }
    return handle;
}

void CVisibilityGrid::Link(uint16_t cell, uint16_t handle)
{
    SGridCell& c = m_cells[cell];
    m_nextObject[handle] = c.firstObject;
    c.firstObject = handle;
    m_cellOfObject[handle] = cell;
    ++c.objectCount;
}

void CVisibilityGrid::Unlink(uint16_t cell, uint16_t handle)
{
    SGridCell& c = m_cells[cell];
    // Walking a pointer to the link itself lets the head and later entries be removed the same
    // way. A handle that is not in the list changes nothing.
    uint16_t* link = &c.firstObject;
    while (*link != kVisNone && *link != handle)
        link = &m_nextObject[*link];
    if (*link == kVisNone)
        return;
    *link = m_nextObject[handle];
    m_nextObject[handle] = kVisNone;
    m_cellOfObject[handle] = kVisNone;
    --c.objectCount;
}

// May grow m_cells, so callers must not hold a reference to a cell across this call. A reused cell
// comes back as Collapse left it, already reset.
uint16_t CVisibilityGrid::AllocCell()
{
    if (!m_freeCells.Empty())
    {
        const uint16_t cell = m_freeCells.Back();
        m_freeCells.PopBack();
        return cell;
    }
    m_cells.PushBack(SGridCell{});
    return uint16_t(m_cells.Count() - 1);
}

bool CVisibilityGrid::Split(uint16_t cell)
{
    // Free cells come in whole blocks of eight.
    if (m_freeCells.Count() < 8 && m_cells.Count() + 8 > m_cellLimit)
    {
        ++m_refused;
        if (!m_reportedCells)
            ReportMessage("Visibility grid \"%s\": all %u cells are taken; full leaves keep their objects", m_name,
                          m_cellLimit);
        m_reportedCells = true;
        return false;
    }
    const uint16_t first = AllocCell();
    // The allocation may have moved the array: write through the index.
    m_cells[cell].firstChild = first;
    m_cells[first].parent = cell;
    // The eight indices must be consecutive, because children are addressed as firstChild + k. New
    // cells are appended in order, and Collapse frees its blocks so that they pop in order.
    for (int k = 1; k < 8; ++k)
        m_cells[AllocCell()].parent = cell;
    return true;
}

// Deals the objects of a freshly split cell out to its children. The list is detached and the
// count zeroed first, since boxes that fit no child are linked back into the same cell.
void CVisibilityGrid::Redistribute(uint16_t cell, uint32_t depth, const Vec3& cellMin)
{
    uint16_t handle = m_cells[cell].firstObject;
    m_cells[cell].firstObject = kVisNone;
    m_cells[cell].objectCount = 0;
    while (handle != kVisNone)
    {
        // Saved first, because Link overwrites the handle's link.
        const uint16_t next = m_nextObject[handle];
        const int32_t child = FitChild(m_objects[handle].GetBox(), cellMin, depth);
        if (child >= 0)
        {
            Vec3 childMin, childMax;
            GetChildBounds(cellMin, depth, uint32_t(child), childMin, childMax);
            // firstChild is read again for each object, as an insertion can split further cells
            // and move the array.
            Insert(uint16_t(m_cells[cell].firstChild + child), handle, depth + 1, childMin);
        }
        else
            Link(cell, handle);
        handle = next;
    }
}

void CVisibilityGrid::Insert(uint16_t cell, uint16_t handle, uint32_t depth, const Vec3& cellMin)
{
    if (m_cells[cell].IsLeaf())
    {
        // With a split limit of 16, the 16th object is still linked and the 17th splits the leaf.
        // A leaf at the greatest depth, or one that gets no cells, grows past the limit instead.
        if (uint32_t(m_cells[cell].objectCount) + 1 <= m_splitLimit || depth >= m_maxDepth || !Split(cell))
        {
            Link(cell, handle);
            return;
        }
        Redistribute(cell, depth, cellMin);
    }
    // Reached for inner cells and for a leaf split just above; a box that straddles the middle
    // stays here whatever the count.
    const int32_t child = FitChild(m_objects[handle].GetBox(), cellMin, depth);
    if (child < 0)
    {
        Link(cell, handle);
        return;
    }
    Vec3 childMin, childMax;
    GetChildBounds(cellMin, depth, uint32_t(child), childMin, childMax);
    Insert(uint16_t(m_cells[cell].firstChild + child), handle, depth + 1, childMin);
}

void CVisibilityGrid::RemoveFromList(TVisHandleList& list, uint16_t handle)
{
    // The last entry is tried first, which spares the search when the newest object is removed.
    if (!list.Empty() && list.Back() == handle)
    {
        list.PopBack();
        return;
    }
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (list[i] == handle)
        {
            list.RemoveAt(i);
            return;
        }
}

// Level matters only for an object without a cell, where it selects the list to search. It must
// then be the level the object was added with, or its handle would stay in the other list after
// the slot is freed.
void CVisibilityGrid::RemoveObject(uint16_t handle, int32_t level)
{
    if (!IsLive(handle))
        return;
    SVisibilityObject& object = m_objects[handle];
    object.sector = m_sectors != nullptr ? m_sectors->ReleaseSector(object.sector) : kVisNone;
    object.owner = nullptr;
    object.userValue = 0;
    object.viewDistance = 0.0f;
    if (m_cellOfObject[handle] != kVisNone)
        Unlink(m_cellOfObject[handle], handle);
    else
        RemoveFromList(level == EAVL_Normal ? m_alwaysVisible : m_menuList, handle);
    m_freeObjects.PushBack(handle);
}

// Follows the same path as Insert without changing anything: down to a leaf, or to the cell whose
// middle the box crosses.
uint16_t CVisibilityGrid::FindCell(const AABB& box) const
{
    uint16_t cell = 0;
    Vec3 origin = m_boundsMin;
    for (uint32_t level = 0; level < kMaxLevels && !m_cells[cell].IsLeaf(); ++level)
    {
        const int32_t child = FitChild(box, origin, level);
        if (child < 0)
            break;
        Vec3 childMax;
        GetChildBounds(origin, level, uint32_t(child), origin, childMax);
        cell = uint16_t(m_cells[cell].firstChild + child);
    }
    return cell;
}

void CVisibilityGrid::UpdateObject(uint16_t handle, const AABB& box, float viewDistance, int32_t level)
{
    // A box that is not finite must be stopped here: the flush removes the object before adding it
    // again, and AddObject would refuse it.
    if (!IsLive(handle) || !IsFinite(box))
        return;
    // Objects in the special lists have no cell, so their updates take the queued path.
    if (m_cellOfObject[handle] != kVisNone && FindCell(box) == m_cellOfObject[handle])
    {
        SVisibilityObject& object = m_objects[handle];
        PackBounds(box, object.packedMin, object.packedMax);
        object.viewDistance = viewDistance;
        if (m_sectors != nullptr)
            object.sector = m_sectors->FindSectorFrom(object.GetBox(), object.sector);
        return;
    }
    SPendingBoundsUpdate entry;
    entry.box[0] = box.min.x;
    entry.box[1] = box.min.y;
    entry.box[2] = box.min.z;
    entry.box[3] = box.max.x;
    entry.box[4] = box.max.y;
    entry.box[5] = box.max.z;
    entry.viewDistance = viewDistance;
    entry.level = level;
    entry.handle = handle;
    // The lock covers only the queue. FlushPendingUpdates reads the queue without it, so the two
    // must not run at the same time.
    CMutexLock lock(m_pendingLock);
    m_pending.PushBack(entry);
}

void CVisibilityGrid::FlushPendingUpdates()
{
    for (uint32_t i = 0; i < m_pending.Count(); ++i)
    {
        const SPendingBoundsUpdate& entry = m_pending[i];
        // The object may have been removed after its update was queued.
        if (!IsLive(entry.handle))
            continue;
        // Owner and user value are copied out because RemoveObject clears them.
        CEntity* owner = m_objects[entry.handle].owner;
        const uint16_t userValue = m_objects[entry.handle].userValue;
        RemoveObject(entry.handle, entry.level);
        const AABB box(Vec3(entry.box[0], entry.box[1], entry.box[2]), Vec3(entry.box[3], entry.box[4], entry.box[5]));
        // RemoveObject has just pushed this handle on the free list, so AddObject takes the same
        // one and the owner's handle stays valid. Several entries for one object are applied in
        // queue order.
        AddObject(owner, userValue, box, entry.viewDistance, entry.level);
    }
    m_pending.Clear();
}

// Works from the bottom up, so a child folded in this call can let its parent fold too. A cell
// folds only if all eight children are leaves and the total is below the merge limit: with a limit
// of 8, 2 own and 5 child objects fold, but 2 and 6 do not.
void CVisibilityGrid::Collapse(uint16_t cell)
{
    if (m_cells[cell].IsLeaf())
        return;
    const uint16_t first = m_cells[cell].firstChild;
    for (uint16_t k = 0; k < 8; ++k)
        Collapse(uint16_t(first + k));
    uint16_t sum = m_cells[cell].objectCount;
    for (uint16_t k = 0; k < 8; ++k)
    {
        if (!m_cells[first + k].IsLeaf())
            return;
        sum = uint16_t(sum + m_cells[first + k].objectCount);
    }
    if (sum >= m_mergeLimit)
        return;
    // Freed from last to first so that AllocCell pops them in ascending order: a block 9 to 16 is
    // pushed as 16 down to 9 and comes back as 9, 10 and so on.
    for (int k = 7; k >= 0; --k)
    {
        const uint16_t child = uint16_t(first + k);
        uint16_t handle = m_cells[child].firstObject;
        while (handle != kVisNone)
        {
            const uint16_t next = m_nextObject[handle];
            Link(cell, handle);
            handle = next;
        }
        m_cells[child] = SGridCell{};
        m_freeCells.PushBack(child);
    }
    m_cells[cell].firstChild = kVisNone;
}

void CVisibilityGrid::RefreshSectors()
{
    // Sectors are looked up afresh from the stored boxes, without using the old sector; with no
    // sector data they become kVisNone.
    for (uint32_t i = 0; i < m_objects.Count(); ++i)
        m_objects[i].sector = m_sectors != nullptr ? m_sectors->FindSector(m_objects[i].GetBox()) : kVisNone;
}

// Adds the whole subtree without testing boxes, for cells that lie entirely within a query.
void CVisibilityGrid::AppendSubtree(uint16_t cell, TVisHandleList& list) const
{
    for (uint16_t h = m_cells[cell].firstObject; h != kVisNone; h = m_nextObject[h])
        list.PushBack(h);
    if (m_cells[cell].IsLeaf())
        return;
    for (uint16_t k = 0; k < 8; ++k)
        AppendSubtree(uint16_t(m_cells[cell].firstChild + k), list);
}

void CVisibilityGrid::QueryCell(uint16_t cell, uint32_t level, const Vec3& cellMin, const Vec3& cellMax,
                                const AABB& box, TVisHandleList& list) const
{
    bool inside = true;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Overlap with positive extent: a cell that only touches is skipped.
        if (!(cellMin[axis] < box.max[axis] && cellMax[axis] > box.min[axis]))
            return;
        inside = inside && cellMin[axis] >= box.min[axis] && cellMax[axis] <= box.max[axis];
    }
    if (inside)
    {
        AppendSubtree(cell, list);
        return;
    }
    // Inner cells hold objects too, so their lists are tested at each level on the way down.
    // Unlike the cell test above, a box that only touches the query counts.
    for (uint16_t h = m_cells[cell].firstObject; h != kVisNone; h = m_nextObject[h])
    {
        const AABB b = m_objects[h].GetBox();
        if (b.min.x <= box.max.x && b.max.x >= box.min.x && b.min.y <= box.max.y && b.max.y >= box.min.y &&
            b.min.z <= box.max.z && b.max.z >= box.min.z)
            list.PushBack(h);
    }
    // The level check keeps GetChildBounds within the size tables.
    if (m_cells[cell].IsLeaf() || level >= kMaxLevels)
        return;
    for (uint32_t k = 0; k < 8; ++k)
    {
        Vec3 childMin, childMax;
        GetChildBounds(cellMin, level, k, childMin, childMax);
        QueryCell(uint16_t(m_cells[cell].firstChild + k), level + 1, childMin, childMax, box, list);
    }
}

void CVisibilityGrid::QueryBox(const AABB& box, TVisHandleList& list) const
{
    // Results are appended and the list is not cleared first. An object is linked in one cell at
    // most, so a query adds it once; objects in the special lists are not found this way.
    QueryCell(0, 0, m_boundsMin, m_boundsMax, box, list);
}
