#pragma once

// PathLib::CNavmesh: the triangle navigation mesh of a level (its walkable
// surface), the ".navmesh" file that stores it, the build that makes it
// searchable, and the questions the rest of the navigation code asks it.
// navigation/README.md holds the design note (threads, ownership of a bin
// tree shared by a moved copy, the visit stamps, the index limits).
//
// Space: z is up; every 2-D test works on x and y. A point's height band is
// point.z - 1 to point.z + 1 unless a query says otherwise.
// Indices are 16-bit: at most 65535 vertices and 65535 triangles; 0xFFFF
// (kNoTriangle) means "no triangle" and marks border edges in the neighbours.
// Distances of FLT_MAX (kNothingFound) mean "nothing found".
//
// States: empty (no arrays) -> built (Read, Create, CreateDefault,
// CopyMeshTransformed) -> empty again (FreeMesh). Queries are valid on a
// built mesh and answer "nothing" on an empty one.
//
// Threads: one thread at a time (the main thread, or the loading thread
// during a load); no locks. The flood queries share the mesh's working
// members (stack, visit generation and stamps, the edge-point scratch
// array), so a mesh answers one query at a time and queries are not
// reentrant.

#include "core/AABB.h"
#include "core/DynArray.h"
#include "core/Matrix44.h"
#include "core/Memory.h"
#include "core/String.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "filesystem/FileWriterContainer.h"
#include "navigation/MetaConnectionList.h"
#include "navigation/OccluderGrid.h"

#include <cfloat>
#include <cstdint>
#include <memory>

class CFileSystem;

namespace PathLib
{
    class CBinTree;
    class CTransformableBinTree;
    class CWaypointGraph;
    class CMetalinkNodeSet;
    struct SWaypointBuildParams;

    // Where the build's warnings about bad triangles go: the program's
    // "Warning!" boxes (the error system) unless a caller names another sink;
    // tests record them.
    class INavmeshWarningSink
    {
    public:
        virtual ~INavmeshWarningSink() = default;
        // One box text, "NAVMESH ERROR!\n" and a line. May block until the
        // user closes the box. Called on the thread that builds.
        virtual void ShowWarning(const char* text) = 0;
    };

    class CNavmesh
    {
    public:
        static constexpr uint16_t kNoTriangle = 0xFFFF;
        static constexpr float kNothingFound = FLT_MAX;
        // Bit of the line-test flags: the end point need not be checked.
        // The only bit these queries read (the occluder bits are the
        // combined tests' business).
        static constexpr uint32_t NO_ENDPOINT = 1;
        // The file's one accepted version.
        static constexpr int32_t kFileVersion = 1;
        // Name of the build's error log, relative to the file system's root.
        static constexpr const char* kErrorLogName = "navmesh_errors.log";
        // |n.z| below this marks a vertical or degenerate triangle.
        static constexpr float kFlatEpsilon = 1e-7f;

        // Corner 0, 1, 2 of a triangle as vertex indices.
        struct CTriangleVertexes
        {
            uint16_t index[3];
            bool operator==(const CTriangleVertexes&) const = default;
        };
        // Entry j: the triangle across edge j (corner j to corner (j + 1) mod
        // 3), kNoTriangle on a border edge.
        struct CTriangleNeighbours
        {
            uint16_t index[3];
            bool operator==(const CTriangleNeighbours&) const = default;
        };

        template <typename T>
        using TPathArray = TDynArray<T, TaggedAllocator<MEMTAG_PATH>>;

        // An empty mesh on the program's file system (GetFileSystem() when
        // it reads or writes) whose build warnings go to the error system's
        // boxes.
        CNavmesh();
        // An empty mesh on the given file system (null: the program's) whose
        // build warnings go to the given sink (null: the error system's
        // boxes). Neither is owned; both must outlive the mesh.
        explicit CNavmesh(CFileSystem* fileSystem, INavmeshWarningSink* warnings = nullptr);
        // Frees the mesh; a bin tree still shared by a moved copy lives on
        // with the copy.
        ~CNavmesh();
        CNavmesh(const CNavmesh&) = delete;
        CNavmesh& operator=(const CNavmesh&) = delete;

        // ---- File and build (Navmesh_file.cpp, Navmesh_build.cpp)

        // Reads a ".navmesh" file (whole file preloaded) and builds it; true
        // when the mesh now holds it. A missing file gives false silently. A
        // version other than 1, a file shorter than its counts announce or a
        // corner index at or above the vertex count is refused: false, the
        // file named once through the core message sink. On false the mesh
        // is unchanged; on true whatever it held before is replaced.
        // Positions that are not finite stay in the vertex array, but the
        // triangles on them are left out, noted once through the sink. A
        // triangle naming one vertex twice has no plane; the build logs it and
        // keeps it.
        bool Read(const String& fileName);
        // Writes the vertex and triangle arrays as they stand (welded
        // indices, duplicate vertices kept) under exactly that name. False
        // when the file cannot be opened or any write falls short.
        bool Write(const String& fileName) const;
        // Welds, links neighbours, computes plane normals, logs bad
        // triangles, computes bounds, builds the bin tree and starts the
        // visit data afresh. The vertex and triangle arrays must be filled
        // and every corner index below the vertex count.
        void Build();
        // Replaces the mesh by the flat 20 x 20 square around the origin.
        void CreateDefault();
        // Replaces the mesh by copies of the given arrays and builds it.
        // Every corner index must be below vertexCount.
        void Create(const Vec3* vertices, uint16_t vertexCount, const CTriangleVertexes* triangles,
                    uint16_t triangleCount);
        // Frees every array and this mesh's share of the bin tree; both
        // counts become 0. Bounds and visit generation stay as they were.
        void FreeMesh();
        // The key of an undirected edge: the smaller index in the high 16
        // bits, the larger in the low 16 bits.
        static uint32_t MakeEdgeKey(uint16_t a, uint16_t b);
        // A new bin tree over every triangle of this built mesh (vertices,
        // triangles and plane normals present); the caller owns it.
        std::unique_ptr<CBinTree> BuildBinTree() const;

        // ---- Moved copies and the tree wrapper (Navmesh_transform.cpp)

        // Replaces this mesh by a copy of source whose vertices are moved by
        // the matrix (points as row vectors). Triangles, neighbours and the
        // plane normals (not rotated) are copied, the bounds are the
        // source's, the bin tree is shared with the source (see the README),
        // and the visit data starts afresh. No build runs.
        void CopyMeshTransformed(const CNavmesh& source, const Matrix44& matrix);
        // Moves the copy again: every vertex is the source's times the
        // matrix, and the bounds become the source's box moved by it.
        // Nothing happens when the vertex counts differ (not a copy of it).
        void UpdateMeshTransformed(const CNavmesh& source, const Matrix44& matrix);
        // Wraps the current bin tree in a CTransformableBinTree over this
        // mesh, which becomes the mesh's tree and owns the old one; returns
        // it (owned by the mesh). Null when the mesh has no tree.
        CTransformableBinTree* MakeTransformable();
        // Hands the matrix to the bin tree; only a wrapper uses it.
        void SetTreeTransform(const Matrix44& matrix);
        // Gives up this mesh's share of the bin tree: a copy sharing it keeps
        // it; when none does, it is freed.
        void DetachTree();

        // ---- Queries (Navmesh_queries.cpp)

        // A triangle lies under the point in its height band; height is its
        // plane height at x, y. False leaves height untouched.
        bool GetHeight(const Vec3& point, float& height) const;
        // The same with the band given.
        bool GetHeightAt(const Vec2& point, float bandBottom, float bandTop, float& height) const;
        // The plane height of the triangle at the point; a vertical or
        // degenerate triangle answers its corner 0's height. The index must
        // be below the triangle count.
        float GetTriangleHeight(uint16_t triangle, const Vec2& point) const;
        // The first triangle under the point within its height band (the
        // highest on stacked floors), kNoTriangle when none. Vertical and
        // degenerate triangles are never found.
        uint16_t FindTriangle(const Vec3& point) const;
        // The same within -FLT_MAX .. point.z + 1.
        uint16_t FindTriangleBelow(const Vec3& point) const;

        // The disc of the radius around the point touches no border edge
        // (distance at most the radius counts as touching); false off the
        // mesh.
        bool TestMeshLocation(const Vec3& point, float radius);
        // The segment stays on the mesh; without NO_ENDPOINT in flags the end
        // must also lie on a triangle the walk reached, within its band.
        bool TestMeshLine(const Vec3& start, const Vec3& end, uint32_t flags);
        // The segment swept by the radius touches no border edge; without
        // NO_ENDPOINT the end must lie on a reached triangle.
        bool TestMeshLineSwept(const Vec3& start, const Vec3& end, float radius, uint32_t flags);
        // Distance to the nearest border point within the radius, with that
        // point (at the query's z) in out. Off the mesh: out = point, 0.
        // Nothing within the radius: kNothingFound, out untouched.
        float GetNearestBorder(const Vec3& point, float radius, Vec3& out);
        // The same over the half-disc ahead along direction (a unit x-y
        // vector, taken unchanged).
        float GetNearestBorderAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out);
        // Distance between the segment and the nearest border edge within the
        // radius, with the closest points (at start.z) in the outs. Off the
        // mesh: both outs = start, 0. Nothing within: kNothingFound, outs
        // untouched.
        float GetSegmentBorderDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                       Vec3& outOnBorder);
        // Distance to the nearest point of any triangle edge (inner edges
        // too) strictly closer than the radius, that point in out with z from
        // its triangle's plane; kNothingFound and out untouched when none.
        float GetNearestEdgePoint(const Vec3& point, float radius, Vec3& out);
        // The triangle holding the target, reached by walking straight from
        // the triangle under the start; kNoTriangle when the walk leaves the
        // mesh or the start is off it.
        uint16_t WalkToTriangle(const Vec3& target, const Vec3& start);
        // WalkToTriangle found a triangle; height is its plane height at the
        // target. False leaves height untouched.
        bool GetHeightAlong(const Vec3& target, const Vec3& start, float& height);

        // ---- Combined tests: the mesh and the occluders (Navmesh_combined.cpp)
        //
        // flags: the whole word goes to the mesh line tests (NO_ENDPOINT);
        // IGNORE_OCCLUDERS leaves the occluders out of TestLine, TestPoint,
        // TestPointOnMesh and FindSafeLocation's last check; flags >> 8 is
        // the occluder grid's mask (bit 8 + k: the test serves waypoint
        // graph k, so occluders that ignore graph k are skipped). Every test
        // fails off the mesh.

        // The segment stays on the mesh and touches no occluder: thin for
        // radius 0, otherwise swept by the radius. The mesh is asked first.
        bool TestLine(const Vec3& start, const Vec3& end, float radius, uint32_t flags);
        // The disc lies on the mesh and touches no occluder.
        bool TestPoint(const Vec3& point, float radius, uint32_t flags);
        // A triangle lies at or below point.z + 1 and the point is inside no
        // occluder.
        bool TestPointOnMesh(const Vec3& point, uint32_t flags);
        // Distance to the nearest obstacle (mesh border or occluder) within
        // the radius, its point in out; on equal distances the mesh's point.
        // Off the mesh: 0 and out = point. Nothing within: kNothingFound and
        // out untouched. Occluders always take part.
        float FindNearestPoint(const Vec3& point, float radius, Vec3& out, uint32_t flags);
        // The same over the half-disc ahead along direction (a unit vector).
        float FindNearestPointDirected(const Vec2& direction, const Vec3& point, float radius, Vec3& out,
                                       uint32_t flags);
        // The smallest obstacle distance to the segment within the radius,
        // with the obstacle's point and the segment's.
        float FindNearestToSegment(const Vec3& start, const Vec3& end, float radius, Vec3& outOnObstacle,
                                   Vec3& outOnSegment, uint32_t flags);
        // A point near the given one where a disc of the radius is free: put
        // on the mesh (snapped within 1 unit, else moved onto it from within
        // searchDistance, else dropped onto the highest triangle below),
        // taken out of any occluder, then pushed away from the nearest
        // obstacle at most four times. Out untouched on false.
        bool FindSafeLocation(const Vec3& point, float radius, float searchDistance, Vec3& out, uint32_t flags);

        // ---- Occluders

        // Bit of the test flags: leave the occluders out.
        static constexpr uint32_t IGNORE_OCCLUDERS = 0x1000;

        COccluderGrid& GetOccluderGrid() { return m_occluders; }
        const COccluderGrid& GetOccluderGrid() const { return m_occluders; }
        // While suspended (around an area load), dynamic occluders are out of
        // the cells and the graphs, the meta connections are unapplied, and
        // new dynamic occluders wait in the grid's list.
        bool AreDynamicOccludersSuspended() const { return m_dynamicOccludersSuspended; }
        // The file system reads and writes go through.
        CFileSystem* FileSystem() const;
        // A "Warning!" box with the text, through the mesh's warning sink
        // (the error system's box, naming source and line, without one).
        // Called by the build and by its waypoint graphs.
        void ShowWarningAt(const char* source, int line, const char* text);

        // ---- Navigation data: the mesh, its waypoint graphs (one per agent
        // size, at most kMaxGraphs), occluders and meta connections
        // (Navmesh_waypoints.cpp, Navmesh_obstacles.cpp). The README says
        // who calls what in which order.

        static constexpr uint32_t kMaxGraphs = 4;
        // The ".waypoints" file's one accepted version.
        static constexpr uint16_t kWaypointsVersion = 3;
        // The buffer base names are formatted into, with their extension.
        static constexpr uint32_t kMaxPathLength = 512;

        // Reads "<baseName>.navmesh" (Read) and makes sure the occluder cells
        // exist. False when the file is missing or refused (the mesh as Read
        // left it) or the name does not fit kMaxPathLength.
        bool LoadNavmesh(const char* baseName);
        // The default square, then the occluder cells.
        void UseDefaultNavmesh();
        // Reads "<baseName>.waypoints" into new graphs (ids continue the
        // counter). False when the file is missing (silently), the name does
        // not fit, or the file is refused: a version other than 3, more than
        // kMaxGraphs graphs, the sizes cut short (nothing changed then), a
        // graph record refused (the graphs stay as created, the refused one
        // empty) or bytes after the last record; a refused file is named once
        // through the core message sink. A file of 0 graphs reads as true.
        // Graphs present before are destroyed as their slots are refilled:
        // callers destroy them first anyway.
        bool ReadWaypoints(const char* baseName);
        // Writes every graph under exactly that name: first to
        // "<fileName>.tmp", which then replaces the file (copy with
        // overwrite) and is deleted. False, the old file untouched, when a
        // graph cannot be written as a record (checked before any file is
        // touched), the temporary cannot be made or any write fails.
        bool WriteWaypoints(const char* fileName);
        // Destroys the graphs, creates one per radius and builds each from
        // the mesh (BuildFromNavmesh, RefineLinks), then bakes the persistent
        // occluders into them. Merging is the caller's (MergeWaypoints).
        // False when a build fails (the later graphs stay empty).
        bool GenerateWaypoints(const SWaypointBuildParams& params);
        // MergeNodes on every graph; true.
        bool MergeWaypoints();
        // Island numbering of every graph.
        void ComputeIslands();
        // count graphs (at most kMaxGraphs) of the given sizes, ids from the
        // counter; graphs in the slots are replaced.
        void CreateGraphs(uint32_t count, const float* sizes);
        void DestroyGraphs();
        // DestroyGraphs, then every occluder and shape and the cells go.
        void ClearWaypointsAndOccluders();
        // Occluders, meta connections, graphs and the mesh go; the graph id
        // counter and the suspended flag stay.
        void Clear();
        // For a moving copy of source: meta connections unapplied (records
        // kept), occluders detached, then the mesh and the graphs copied
        // through the matrix (points as row vectors).
        void CopyTransformed(const CNavmesh& source, const Matrix44& matrix);
        // Moves the copy's mesh and graphs again.
        void UpdateTransformed(const CNavmesh& source, const Matrix44& matrix);

        // Around area loads: once suspended, a second call does nothing.
        void SuspendDynamicOccluders();
        // Attaches the dynamic occluders, applies the meta connections,
        // empties the shape cache.
        void ResumeDynamicOccluders();
        // Around waypoint changes: meta connections unapplied and every
        // occluder detached; then attached again (persistent first) and
        // applied.
        void DetachObstacles();
        void AttachObstacles();
        // The occluders of one kind; the meta connections too when persistent
        // is false.
        void DetachOccluders(bool persistent);
        void AttachOccluders(bool persistent);

        // The graph a request of that zero-based index uses: min(index, count
        // - 1); null without graphs.
        CWaypointGraph* GetGraph(uint32_t index) const;
        uint32_t GetGraphCount() const { return m_graphCount; }
        // Slot i directly; null at or past the count.
        CWaypointGraph* GetGraphAt(uint32_t index) const;
        // The id the last graph created took (0: none yet).
        uint32_t GetLastGraphId() const { return m_lastGraphId; }
        CMetaConnectionList& GetMetaConnections() { return m_metaConnections; }
        const CMetaConnectionList& GetMetaConnections() const { return m_metaConnections; }
        // The node set of meta connection index in the graph, registered and
        // linked into it (see MetaLink.cpp); owned by the caller (the list).
        CMetalinkNodeSet* CreateMetaLinkNodeSet(CWaypointGraph& graph, uint32_t index);

        // ---- Contents

        uint16_t GetVertexCount() const { return uint16_t(m_vertices.Count()); }
        uint16_t GetTriangleCount() const { return uint16_t(m_triangles.Count()); }
        const Vec3* GetVertices() const { return m_vertices.Data(); }
        const CTriangleVertexes* GetTriangles() const { return m_triangles.Data(); }
        // Present once built.
        const CTriangleNeighbours* GetNeighbours() const { return m_neighbours.Data(); }
        const Vec3* GetPlaneNormals() const { return m_normals.Data(); }
        // Min and max of every stored vertex, referenced or not; the empty box
        // until a mesh is built.
        const AABB& GetBounds() const { return m_bounds; }
        // The root of the triangle index; null on a mesh never built.
        CBinTree* GetBinTree() const { return m_binTree.get(); }
        uint16_t GetVisitGeneration() const { return m_visitGeneration; }
        // Test hook: sets the visit generation as if that many flood queries
        // had run, to reach its wrap-around.
        void SetVisitGenerationForTests(uint16_t generation) { m_visitGeneration = generation; }

    private:
        template <typename Visitor>
        bool Flood(uint16_t start, Visitor& visitor);
        // The flood of GetNearestBorder and GetNearestBorderAhead, with their
        // off-mesh and nothing-found results.
        template <typename Visitor>
        float FloodNearestBorder(const Vec3& point, Visitor& visitor, Vec3& out);
        // Moves the visit generation on for a query that needs `steps`
        // generations, zeroing every stamp first when it would wrap.
        uint16_t BeginVisit(uint16_t steps);
        void ResetVisitData();
        // FindSafeLocation's first step: moves position over the mesh.
        bool MoveOntoNavmesh(Vec3& position, float radius, float searchDistance);

        // Build steps (Navmesh_build.cpp).
        void Weld();
        void LinkNeighbours();
        void ComputeNormalsAndCheck();
        void ComputeBounds();
        // One line of the error log (printf rules, at most 511 characters).
        void LogBuildError(const char* format, ...) __attribute__((format(printf, 2, 3)));
        void ShowBuildWarning(const char* text);
        void EndBuildLog();

        CFileSystem* m_fileSystem;
        INavmeshWarningSink* m_warnings;

        TPathArray<Vec3> m_vertices;
        TPathArray<CTriangleVertexes> m_triangles;
        TPathArray<CTriangleNeighbours> m_neighbours;
        TPathArray<Vec3> m_normals;
        AABB m_bounds = AABB::Empty();
        // Shared with moved copies (README: ownership of the bin tree).
        std::shared_ptr<CBinTree> m_binTree;

        // The flood queries' working members: the stack keeps its storage
        // and is empty between queries; a stamp equal to the generation marks
        // a triangle reached by the query in progress.
        TPathArray<uint16_t> m_floodStack;
        uint16_t m_visitGeneration = 1;
        TPathArray<uint16_t> m_visitStamps;
        // GetNearestEdgePoint's collected triangles, empty between queries.
        TDynArray<uint16_t> m_edgeCandidates;

        // The build's error log: open from the first bad triangle of a build
        // to its end.
        FileWriterPtr m_buildLog;
        uint32_t m_buildErrorCount = 0;

        // The navigation data beside the mesh. The grid and the list refer
        // back to this object.
        uint32_t m_graphCount = 0;
        std::unique_ptr<CWaypointGraph> m_graphs[kMaxGraphs];
        COccluderGrid m_occluders{*this};
        // Never goes back, so graph ids stay unique for the object's life.
        uint32_t m_lastGraphId = 0;
        CMetaConnectionList m_metaConnections{*this};
        bool m_dynamicOccludersSuspended = false;
    };
}
