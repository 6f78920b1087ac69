#pragma once
// COccluderBSP: the scene's occluder set. Named polygons are compiled into
// the half-edge mesh of all occluder faces and a BSP tree of their planes,
// so that the faces can be visited front to back from any eye (each leaf
// holds at most one face; coplanar faces fall to the back side). Faces have
// a name (interned String, compared by identity), a plane and an active
// flag; splitting a face gives pieces with the same name and plane.
//
// Bad input: a polygon without a plane (fewer than 3 vertices, or all
// collinear) is dropped at Build with one report naming it; a polygon that
// would pass the mesh's 16-bit limits is skipped with one report per build;
// a split the mesh has no room for, or one past the build's face budget (a
// multiple of the polygon count), leaves the face whole behind the plane,
// with one report per build. The splitter is scored among a node's first
// candidates only, so a build's work grows with the square of its faces at
// most.
//
// Threads: AddPolygon, Build, Clear and SetActive on the thread that changes
// the world, while no visibility job runs; afterwards the occluder jobs only
// read (each with its own visited set).

#include "core/BitSet.h"
#include "core/String.h"
#include "core/Vec4.h"
#include "scene/visibility/HalfEdgeMesh.h"
#include "scene/visibility/OccluderPolygon.h"
#include "scene/visibility/VisibilityGrid.h"

#include <cstdint>

class CBeamTree;

struct SOccluderBspNode
{
    // Front child (the back child follows it); -1 for a leaf.
    int32_t firstChild = -1;
    // The leaf's face; 0xFFFFFFFF none.
    uint32_t firstFace = 0xFFFFFFFFu;
    Vec4 plane;
};

class COccluderBSP
{
public:
    static constexpr uint32_t kNoFace = 0xFFFFFFFFu;

    COccluderBSP() { Clear(); }

    // Empties everything (the mesh too) and makes the root node.
    void Clear();
    // Queues a polygon under a name for the next Build.
    void AddPolygon(const COccluderPolygon& polygon, const String& name);
    // Compiles the queued polygons; every face starts active.
    void Build();
    // Leaf node indices front to back from eye, at most 1000 (further
    // leaves are dropped).
    void GetLeavesFrontToBack(const Vec3& eye, TVisArray<uint32_t>& leaves) const;
    // Sets the active flag of every face of that name (identity); true when
    // any matched.
    bool SetActive(const String& name, bool active);

    // Inserts the active faces front to back into a camera or mirror tree,
    // respectively a sun tree (skipping faces seen edge-on).
    void InsertIntoBeamTree(CBeamTree& tree) const;
    void InsertIntoBeamTreeDirectional(CBeamTree& tree) const;

    const TVisArray<SOccluderBspNode>& GetNodes() const { return m_nodes; }
    uint32_t GetFaceCount() const { return m_planes.Count(); }
    const Vec4& GetFacePlane(uint32_t face) const { return m_planes[face]; }
    const String& GetFaceName(uint32_t face) const { return m_names[face]; }
    bool IsFaceActive(uint32_t face) const { return m_active[face] != 0; }
    const CHalfEdgeMesh& GetMesh() const { return m_mesh; }
    // Polygons dropped by the last Build (no plane, or no room).
    uint32_t GetDroppedCount() const { return m_dropped; }

private:
    void PushFace(uint32_t node, uint32_t face);
    // Builds the subtree under node, front children first.
    void BuildNode(uint32_t node);
    // Splits c and then its front child, and so on down to a leaf, queueing
    // each back child on pending.
    void BuildChain(uint32_t c, TVisArray<uint32_t>& pending);
    void AppendFace(const Vec4& plane, const String& name);
    void CollectLeaves(uint32_t node, const Vec3& eye, TVisArray<uint32_t>& leaves) const;
    template <typename TInsert>
    void InsertFrontToBack(const CBeamTree& tree, TInsert insert) const;

    TVisArray<SOccluderBspNode> m_nodes;
    TVisArray<COccluderPolygon> m_polygons;
    TVisArray<String> m_names;
    TVisArray<Vec4> m_planes;
    TVisArray<int32_t> m_nextFace;
    TVisArray<int32_t> m_active;
    CHalfEdgeMesh m_mesh;
    uint32_t m_dropped = 0;
    // Faces the build may make by cutting; past it faces are left whole.
    uint32_t m_faceBudget = 0;
    bool m_reportedSplitRoom = false;
};
