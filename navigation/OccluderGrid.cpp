/*
 * Keeps the occluders in a list sorted by id and spreads them over square cells laid across the
 * navmesh bounds. Attaching enters an occluder in the cells and then lets it change the waypoint
 * graphs its mask does not exclude; detaching takes the same two steps to undo that. Being listed
 * and being attached are separate states, and rebuilding the cells empties them without touching
 * the list. Shape chains read by name are cached and owned here as well.
 */
#include "navigation/OccluderGrid.h"

#include "navigation/ConvexShape.h"
#include "navigation/Navmesh.h"
#include "navigation/Occluder.h"
#include "navigation/WaypointGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PathLib
{
    namespace
    {
        // Float to int by truncation toward zero, saturated at the ends of
        // int32 (not a number gives 0): bounds far out ask for many cells,
        // never for undefined behaviour.
        int64_t SaturatedInt(float value)
        {
            if (!(value == value))
                return 0;
            // As a float this bound is 2147483648, so the cast below sees only values that an
            // int32 can hold.
            if (value >= 2147483647.0f)
                return std::numeric_limits<int32_t>::max();
            if (value <= -2147483648.0f)
                return std::numeric_limits<int32_t>::min();
            return int64_t(int32_t(value));
        }

        // ((int)max - (int)min + 1) / 32 + 1, the division rounding toward
        // minus infinity, kept within 1 .. kMaxCells.
        uint32_t CellCount(float low, float high)
        {
            // From -100.5 to 200.7 the ends truncate to -100 and 200: span 301, 301 >> 5 = 9, so
            // 10 cells. The widest span, 2^32, needs the 64 bits.
            const int64_t span = SaturatedInt(high) - SaturatedInt(low) + 1;
            const int64_t cells = (span >> 5) + 1;
            return uint32_t(std::clamp<int64_t>(cells, 1, COccluderGrid::kMaxCells));
        }

        // The four limits are set and cleared together, so the first one speaks for the range.
        bool HasCells(const COccluder& occluder) { return occluder.cellRange[0] != COccluder::kNoCell; }

        void ForgetCells(COccluder& occluder)
        {
            for (int32_t& limit : occluder.cellRange)
                limit = COccluder::kNoCell;
        }
    }

    COccluderGrid::COccluderGrid(CNavmesh& owner) : m_owner(owner) {}

    COccluderGrid::~COccluderGrid() { ClearOccluders(); }

    // ---- Cells

    uint32_t COccluderGrid::Column(float x) const
    {
        const float cell = (x - m_bounds.min.x) / kCellSize;
        // Catches positions before the bounds and not-a-number alike. Both ends are tested ahead
        // of the cast, so far-off positions land in a border cell. Needs built cells: with
        // m_columns at 0, m_columns - 1 would wrap.
        if (!(cell > 0.0f))
            return 0;
        if (cell >= float(m_columns - 1))
            return m_columns - 1;
        return uint32_t(cell);
    }

    uint32_t COccluderGrid::Row(float y) const
    {
        const float cell = (y - m_bounds.min.y) / kCellSize;
        if (!(cell > 0.0f))
            return 0;
        if (cell >= float(m_rows - 1))
            return m_rows - 1;
        return uint32_t(cell);
    }

    void COccluderGrid::EnsureCells()
    {
        if (!m_built)
            BuildCells();
    }

    void COccluderGrid::BuildCells()
    {
        m_built = true;
        m_bounds = m_owner.GetBounds();
        // Written as a negation so that bounds holding not-a-number count as empty too; the single
        // cell then takes every position.
        const bool empty = !(m_bounds.min.x <= m_bounds.max.x && m_bounds.min.y <= m_bounds.max.y);
        m_columns = empty ? 1 : CellCount(m_bounds.min.x, m_bounds.max.x);
        m_rows = empty ? 1 : CellCount(m_bounds.min.y, m_bounds.max.y);
        // The cells start empty over the new layout; ranges kept from an
        // older one would name the wrong cells.
        m_cells.Clear();
        m_cells.Resize(m_columns * m_rows);
        // The occluders stay listed but are in no cell until they are attached or registered
        // again.
        for (SEntry& entry : m_occluders)
            ForgetCells(*entry.occluder);
    }

    void COccluderGrid::ReleaseCells(bool deleteOccluders)
    {
        // Occluders added before any cells existed are deleted as well, so
        // nothing outlives the grid.
        if (deleteOccluders)
        {
            // Deleted without Detach, so the grid asks no graph to re-test its links. Numbering
            // restarts at 1 afterwards, so an id handed out earlier can come up again.
            for (SEntry& entry : m_occluders)
                delete entry.occluder;
            m_occluders.Clear();
            m_lastId = 0;
        }
        if (!m_built)
            return;
        for (SEntry& entry : m_occluders)
            ForgetCells(*entry.occluder);
        m_cells = {};
        m_columns = 0;
        m_rows = 0;
        m_built = false;
    }

    void COccluderGrid::ClearOccluders()
    {
        EmptyShapeCache();
        ReleaseCells(true);
    }

    void COccluderGrid::InsertIntoCells(COccluder& occluder)
    {
        // Leaves the old cells while cellRange still names them; a repeated call thus adds no
        // second entry.
        RemoveFromCells(occluder);
        if (!m_built)
            return;
        const AABB& box = occluder.box;
        const int32_t range[4] = {int32_t(Column(box.min.x)), int32_t(Row(box.min.y)), int32_t(Column(box.max.x)),
                                  int32_t(Row(box.max.y))};
        // An empty box (a group without members) covers no cell.
        if (range[0] > range[2] || range[1] > range[3])
            return;
        std::copy(range, range + 4, occluder.cellRange);
        // With 10 columns, columns 2 to 3 in row 1 are cells 12 and 13. Each entry copies the box,
        // so a box changed later counts only after another insert.
        for (int32_t c = range[0]; c <= range[2]; ++c)
        {
            for (int32_t r = range[1]; r <= range[3]; ++r)
                m_cells[uint32_t(c) + uint32_t(r) * m_columns].PushBack({box, range[0], range[1], &occluder});
        }
    }

    void COccluderGrid::RemoveFromCells(COccluder& occluder)
    {
        if (!HasCells(occluder))
            return;
        // Walks the stored range, not the box, which may have changed since the insert. The range
        // is cleared last because the loops read it.
        const int32_t* range = occluder.cellRange;
        for (int32_t c = range[0]; c <= range[2]; ++c)
        {
            for (int32_t r = range[1]; r <= range[3]; ++r)
            {
                TCell& cell = m_cells[uint32_t(c) + uint32_t(r) * m_columns];
                const SCellEntry* found = std::find_if(
                    cell.begin(), cell.end(), [&](const SCellEntry& entry) { return entry.occluder == &occluder; });
                if (found != cell.end())
                    cell.RemoveAt(uint32_t(found - cell.begin()));
            }
        }
        ForgetCells(occluder);
    }

    // ---- Occluders

    template <typename Action>
    void COccluderGrid::ForEachGraph(const COccluder& occluder, Action&& action)
    {
        for (uint32_t k = 0; k < m_owner.GetGraphCount(); ++k)
        {
            // A mask of 5 (bits 0 and 2) leaves out graphs 0 and 2.
            if ((occluder.ignoreMask & (1u << k)) == 0)
                action(*m_owner.GetGraphAt(k));
        }
    }

    void COccluderGrid::Attach(COccluder& occluder)
    {
        // Cells first, so that tests made during the graph update can meet the occluder.
        InsertIntoCells(occluder);
        ForEachGraph(occluder, [&](CWaypointGraph& graph) { occluder.AttachToGraph(graph); });
    }

    void COccluderGrid::Detach(COccluder& occluder)
    {
        // Out of the cells first, so that links the graphs re-test are no longer blocked by this
        // occluder.
        RemoveFromCells(occluder);
        ForEachGraph(occluder, [&](CWaypointGraph& graph) { occluder.DetachFromGraph(graph); });
    }

    int32_t COccluderGrid::AddOccluder(std::unique_ptr<COccluder> owned)
    {
        COccluder& occluder = *owned;
        const int32_t id = int32_t(++m_lastId);
        occluder.id = uint32_t(id);
        // Ids only grow while the list has entries, so this lands at the end; RemoveOccluder's
        // binary search relies on the order.
        const SEntry* after = std::upper_bound(m_occluders.begin(), m_occluders.end(), id,
                                               [](int32_t key, const SEntry& entry) { return key < entry.id; });
        m_occluders.Insert(uint32_t(after - m_occluders.begin()), SEntry{id, owned.release()});
        // While suspended, a dynamic occluder is listed and numbered but enters neither cells nor
        // graphs; AttachOccludersOfKind(false) brings it in later.
        if (m_owner.AreDynamicOccludersSuspended() && !occluder.IsPersistent())
            return id;
        Attach(occluder);
        return id;
    }

    std::unique_ptr<COccluder> COccluderGrid::RemoveOccluder(int32_t id)
    {
        const SEntry* found = std::lower_bound(m_occluders.begin(), m_occluders.end(), id,
                                               [](const SEntry& entry, int32_t key) { return entry.id < key; });
        if (found == m_occluders.end() || found->id != id)
            return nullptr;
        // Ownership leaves the list before the detach. The caller receives the occluder with its
        // old id; adding it again gives a new one.
        std::unique_ptr<COccluder> occluder(found->occluder);
        m_occluders.RemoveAt(uint32_t(found - m_occluders.begin()));
        Detach(*occluder);
        return occluder;
    }

    template <typename Action>
    void COccluderGrid::ForEachOfKind(bool persistent, Action&& action)
    {
        // Runs in id order. The action must not add or remove occluders, since that would change
        // the list being walked.
        for (SEntry& entry : m_occluders)
        {
            if (entry.occluder->IsPersistent() == persistent)
                action(*entry.occluder);
        }
    }

    void COccluderGrid::RegisterPersistentOccluders()
    {
        ForEachOfKind(true, [&](COccluder& occluder) {
            // Each occluder is entered and baked before the next, so a later one works on graphs
            // the earlier ones already changed.
            InsertIntoCells(occluder);
            ForEachGraph(occluder, [&](CWaypointGraph& graph) {
                occluder.AttachToGraph(graph);
                occluder.ApplyToGraph(graph);
            });
        });
        // Removed nodes and links leave the graphs, which become a new
        // revision of themselves.
        for (uint32_t k = 0; k < m_owner.GetGraphCount(); ++k)
        {
            CWaypointGraph& graph = *m_owner.GetGraphAt(k);
            graph.Compact();
            graph.BumpChangeStamp();
        }
    }

    void COccluderGrid::DetachAllOccluders()
    {
        // They stay in the list with their ids, so AttachAllOccluders can bring them back.
        for (SEntry& entry : m_occluders)
            Detach(*entry.occluder);
    }

    void COccluderGrid::DetachOccludersOfKind(bool persistent)
    {
        ForEachOfKind(persistent, [&](COccluder& occluder) { Detach(occluder); });
    }

    void COccluderGrid::AttachOccludersOfKind(bool persistent)
    {
        ForEachOfKind(persistent, [&](COccluder& occluder) { Attach(occluder); });
    }

    void COccluderGrid::AttachAllOccluders()
    {
        // Persistent ones first, so that dynamic ones place their nodes with the lasting obstacles
        // already attached.
        AttachOccludersOfKind(true);
        AttachOccludersOfKind(false);
    }

    // ---- Shapes

    const CConvexShape* COccluderGrid::GetShape(const char* name)
    {
        const String key(name);
        // The cache owns the chain; returned pointers hold until EmptyShapeCache, which
        // ClearOccluders also calls. A failed read is not remembered, so the next call tries
        // again.
        if (auto* cached = m_shapes.Find(key))
            return cached->value;
        CFileSystem* fileSystem = m_owner.FileSystem();
        if (fileSystem == nullptr)
            return nullptr;
        std::unique_ptr<CConvexShape> chain = ReadOccluderShapes(*fileSystem, name);
        if (!chain)
            return nullptr;
        CConvexShape* shape = chain.release();
        m_shapes.Insert(key).value->value = shape;
        return shape;
    }

    void COccluderGrid::EmptyShapeCache()
    {
        // The map holds plain pointers, so clearing it alone would leak the chains.
        for (auto& entry : m_shapes)
            delete entry.value;
        m_shapes.Clear();
    }

    std::unique_ptr<CConvexOccluder> COccluderGrid::CreateDynamicFromShape(const CConvexShape& shape,
                                                                           const Vec3& position, float yaw,
                                                                           uint32_t ignoreMask)
    {
        // Only makes the occluder: it has no id and no cells until it is handed to AddOccluder.
        return CreateConvexOccluder(false, shape, position, yaw, ignoreMask);
    }

    std::unique_ptr<CConvexOccluder> COccluderGrid::CreatePersistentFromShape(const CConvexShape& shape,
                                                                              const Vec3& position, float yaw,
                                                                              uint32_t ignoreMask)
    {
        return CreateConvexOccluder(true, shape, position, yaw, ignoreMask);
    }

    std::unique_ptr<CConvexOccluder> COccluderGrid::CreateDynamicFromShapeRotated(const CConvexShape& shape,
                                                                                  const Vec3& position,
                                                                                  const Quaternion& rotation,
                                                                                  uint32_t ignoreMask)
    {
        // A full rotation can tilt the shape, so the polygon is the hull of the turned points, not
        // just the outline turned about z.
        return CreateConvexOccluderRotated(false, shape, position, rotation, ignoreMask);
    }

    std::unique_ptr<CConvexOccluder> COccluderGrid::CreatePersistentFromShapeRotated(const CConvexShape& shape,
                                                                                     const Vec3& position,
                                                                                     const Quaternion& rotation,
                                                                                     uint32_t ignoreMask)
    {
        return CreateConvexOccluderRotated(true, shape, position, rotation, ignoreMask);
    }
}
