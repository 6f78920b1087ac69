#pragma once

// PathLib::COccluderGrid: the occluders of one navigation object. It numbers
// them (ids from 1; -1 means none), owns them, keeps them in a grid of
// 32-unit cells over the navmesh bounds so that a query looks only at the
// occluders near it, and caches the shapes read from ".occluder" files by
// name.
//
// Cells: a coordinate maps to column floor((x - bounds min x) / 32), clamped
// to 0 .. columns - 1 (rows likewise), so everything beyond the last column
// or row falls into it. The cells exist once built (EnsureCells,
// BuildCells) from the owner's bounds; an occluder is in the cells while it
// is attached, and in no cell while the cells do not exist, while it is
// detached or while dynamic occluders are suspended (it then waits in the
// list and enters the cells at its next attach).
//
// Queries take a mask: an occluder whose ignore mask shares a bit with it is
// skipped (the combined tests pass their flags shifted right by 8). Each
// candidate must overlap the query's x-y box (ends included) and pass the
// height pre-test (SOccluderBoxTests: TestPoint and FindExitPoint the exact
// height range, the others the agent's 2 units); an occluder spanning
// several cells is asked once, in the first cell the query and it share.
// Boolean queries stop at the first blocking occluder; the nearest queries
// keep a strictly smaller distance, so on ties the first visited wins, and
// answer FLT_MAX with their outs untouched when nothing is near.
//
// Threads: one thread at a time, the one that runs the navigation.

#include "core/AABB.h"
#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"

#include <cstdint>
#include <memory>

namespace PathLib
{
    class CNavmesh;
    class CConvexShape;
    class COccluder;
    class CConvexOccluder;
    class CWaypointGraph;

    class COccluderGrid
    {
    public:
        static constexpr float kCellSize = 32.0f;
        // Columns and rows are kept within 1 .. kMaxCells each, whatever the
        // bounds (one stray far vertex must not ask for billions of cells).
        static constexpr uint32_t kMaxCells = 4096;
        static constexpr int32_t kNoOccluder = -1;

        // Not built, no occluders, no shapes. The owner must outlive the
        // grid; its bounds, file system and suspended flag are read here.
        explicit COccluderGrid(CNavmesh& owner);
        // ClearOccluders.
        ~COccluderGrid();
        COccluderGrid(const COccluderGrid&) = delete;
        COccluderGrid& operator=(const COccluderGrid&) = delete;

        // ---- Cells

        // BuildCells when not built.
        void EnsureCells();
        // Makes empty cells over the owner's navmesh bounds (1 x 1 for empty
        // bounds). Occluders in the list are not entered: they enter at their
        // next attach.
        void BuildCells();
        // Frees the cells (nothing when not built). With deleteOccluders,
        // every occluder is destroyed and ids start again at 1; otherwise
        // they stay in the list, in no cell.
        void ReleaseCells(bool deleteOccluders);
        // EmptyShapeCache, then ReleaseCells(true).
        void ClearOccluders();
        // Enters the occluder in the cells its box covers (leaving its old
        // ones first, so it is never in a cell twice); nothing without cells.
        // Its box must not change while it is in the cells.
        void InsertIntoCells(COccluder& occluder);
        // Takes the occluder out of the cells it was entered in; its range
        // becomes empty.
        void RemoveFromCells(COccluder& occluder);

        // ---- Occluders

        // "Attached" below: in the cells and attached to every graph of the
        // owner whose bit is clear in the occluder's ignore mask (a dynamic
        // occluder's nodes; see Occluder.h). "Detached": out of both.

        // Takes the occluder (not null), gives it the next id and returns
        // it. It is attached at once unless it is dynamic and the owner's
        // dynamic occluders are suspended.
        int32_t AddOccluder(std::unique_ptr<COccluder> occluder);
        // Takes the occluder with that id out of the list, detaches it and
        // hands it back; null (nothing changed) when no occluder has it.
        std::unique_ptr<COccluder> RemoveOccluder(int32_t id);
        // After the waypoint graphs were made: the persistent occluders enter
        // the cells and are baked into the graphs (ApplyToGraph), which then
        // drop what they removed (Compact) and take a change stamp step.
        void RegisterPersistentOccluders();
        // Detaches every occluder (or those of one kind); they stay in the
        // list.
        void DetachAllOccluders();
        void DetachOccludersOfKind(bool persistent);
        // Attaches the occluders of one kind (or all, persistent first).
        void AttachOccludersOfKind(bool persistent);
        void AttachAllOccluders();

        // ---- Shapes

        // The chain read from "<name>.occluder" through the owner's file
        // system, cached under the name (the grid owns it until
        // EmptyShapeCache); null when the file is missing or refused, which
        // is not cached.
        const CConvexShape* GetShape(const char* name);
        // Destroys every cached chain; occluders made from them keep their
        // own points.
        void EmptyShapeCache();
        // A new occluder of the kind from one shape (the rest of its chain is
        // not looked at), placed by a turn about z (radians) or a rotation.
        static std::unique_ptr<CConvexOccluder> CreateDynamicFromShape(const CConvexShape& shape, const Vec3& position,
                                                                       float yaw, uint32_t ignoreMask);
        static std::unique_ptr<CConvexOccluder> CreatePersistentFromShape(const CConvexShape& shape,
                                                                          const Vec3& position, float yaw,
                                                                          uint32_t ignoreMask);
        static std::unique_ptr<CConvexOccluder> CreateDynamicFromShapeRotated(const CConvexShape& shape,
                                                                              const Vec3& position,
                                                                              const Quaternion& rotation,
                                                                              uint32_t ignoreMask);
        static std::unique_ptr<CConvexOccluder> CreatePersistentFromShapeRotated(const CConvexShape& shape,
                                                                                 const Vec3& position,
                                                                                 const Quaternion& rotation,
                                                                                 uint32_t ignoreMask);

        // ---- Queries (OccluderGrid_queries.cpp); true means free

        bool TestPoint(const Vec3& point, uint32_t mask) const;
        bool TestCircle(const Vec3& point, float radius, uint32_t mask) const;
        bool TestSegment(const Vec3& a, const Vec3& b, uint32_t mask) const;
        bool TestSweptSegment(const Vec3& a, const Vec3& b, float radius, uint32_t mask) const;
        float FindNearestPoint(const Vec3& point, float radius, Vec3& out, uint32_t mask) const;
        float FindNearestPointInDirection(const Vec2& direction, const Vec3& point, float radius, Vec3& out,
                                          uint32_t mask) const;
        float FindNearestToSegment(const Vec3& a, const Vec3& b, float radius, Vec3& outOnSegment,
                                   Vec3& outOnOccluder, uint32_t mask) const;
        // The first occluder holding the point (in its box and its polygon)
        // finds a free point for the radius just outside it: its answer, the
        // point in out. True with out untouched when none holds the point.
        bool FindExitPoint(const Vec3& point, float radius, Vec3& out, uint32_t mask) const;

        // ---- State

        bool IsBuilt() const { return m_built; }
        uint32_t GetColumns() const { return m_columns; }
        uint32_t GetRows() const { return m_rows; }
        // The occluders in id order.
        uint32_t GetOccluderCount() const { return m_occluders.Count(); }
        COccluder* GetOccluderAt(uint32_t index) const { return m_occluders[index].occluder; }
        uint32_t GetShapeCount() const { return m_shapes.Count(); }

    private:
        struct SEntry
        {
            int32_t id;
            COccluder* occluder;  // owned
        };
        // A cell's entry keeps copies of what every query reads first (the
        // box and the first column and row of the occluder's range), so the
        // scan of a cell stays in one array and touches an occluder only
        // when it passes the pre-test.
        struct SCellEntry
        {
            AABB box;
            int32_t firstColumn;
            int32_t firstRow;
            COccluder* occluder;
        };
        template <typename T>
        using TPathArray = TDynArray<T, TaggedAllocator<MEMTAG_PATH>>;
        using TCell = TPathArray<SCellEntry>;

        uint32_t Column(float x) const;
        uint32_t Row(float y) const;
        // Calls visit(box, occluder) once for each occluder of the cells under
        // the x-y box low .. high, by the first-cell rule; stops and answers
        // true when a visit does.
        template <typename Visit>
        bool VisitCells(const Vec2& low, const Vec2& high, Visit&& visit) const;
        template <typename Test>
        void ForEachOfKind(bool persistent, Test&& action);
        // action(graph) for each graph of the owner the occluder does not
        // ignore, in index order.
        template <typename Action>
        void ForEachGraph(const COccluder& occluder, Action&& action);
        void Attach(COccluder& occluder);
        void Detach(COccluder& occluder);

        CNavmesh& m_owner;
        TMap<String, CConvexShape*, TaggedAllocator<MEMTAG_PATH>> m_shapes;  // owned chains
        bool m_built = false;
        uint32_t m_lastId = 0;
        TPathArray<SEntry> m_occluders;  // sorted by id
        AABB m_bounds = AABB::Empty();
        TPathArray<TCell> m_cells;  // cell (c, r) at c + r * columns
        uint32_t m_columns = 0;
        uint32_t m_rows = 0;
    };
}
