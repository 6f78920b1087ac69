#pragma once
// CHalfEdgeMesh: the connected mesh of every occluder face. Each position is
// stored once (exact float equality); each face is a loop of half-edges
// (next) and an edge shared by two faces is a pair of twin half-edges, so
// shared and cut edges are recognised in constant time when faces become
// beams. Half-edge 0 is a dummy, so twin 0 means no twin.
//
// Limits: indices are 16-bit; SplitFace refuses (answers 0) when the mesh
// has no room for what a split adds, and callers check HasRoomFor before
// adding a face. Nothing wraps.
//
// Threads: built on the thread that changes the world; then only read
// (several occluder jobs extract faces at once, each with its own visited
// set).

#include "core/BitSet.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "scene/visibility/OccluderPolygon.h"
#include "scene/visibility/VisibilityGrid.h"

#include <cstdint>

struct SHalfEdge
{
    uint16_t next = 0;
    uint16_t twin = 0;
    uint16_t from = 0;
    uint16_t to = 0;
};

class CHalfEdgeMesh
{
public:
    CHalfEdgeMesh() { Clear(); }

    // No vertices or faces; the dummy half-edge 0 only.
    void Clear();
    // Index of the vertex at exactly that position, appended when new.
    uint16_t AddVertex(const Vec3& point);
    // Appends from a to b as the next half-edge of the face whose first
    // half-edge is first; pairs it with the first earlier edge (of earlier
    // faces) between the same vertices when that one has no twin yet.
    uint16_t AddHalfEdge(uint16_t from, uint16_t to, uint16_t first);
    void AddFace(uint16_t firstHalfEdge) { m_faces.PushBack(firstHalfEdge); }
    // The face's loop as a polygon (cut to 16 vertices); an edge whose
    // half-edge or twin is already set in visited comes out flagged, and
    // both are set. visited holds one bit per half-edge.
    void GetFacePolygon(uint16_t face, COccluderPolygon& polygon, CBitSet& visited) const;
    // 1 all from-vertices in front, 2 none in front, 3 both sides.
    int32_t ClassifyFace(uint16_t face, const Vec4& plane, float epsilon) const;
    // Splits a convex face: 1 (front = face), 2 (back = face), 3 (front keeps
    // the index, back is a new face). 0: refused, the mesh has no room.
    // A face the plane does not cut cleanly (see CutIsClean: a face that is
    // not convex, or far-out and sliver faces whose cut points round off the
    // plane) is left whole and unchanged, answer 2: every piece a split makes
    // lies on its side, so the same plane never cuts a piece again.
    int32_t SplitFace(uint16_t face, const Vec4& plane, float epsilon, uint16_t& front, uint16_t& back);
    // Inserts vertex into half-edge h (and its twin), re-pairing the twins.
    void SplitEdge(uint16_t h, uint16_t vertex);
    // Room for that many more vertices, half-edges and faces.
    bool HasRoomFor(uint32_t vertices, uint32_t halfEdges, uint32_t faces) const;

    uint32_t GetVertexCount() const { return m_vertices.Count(); }
    uint32_t GetHalfEdgeCount() const { return m_halfEdges.Count(); }
    uint32_t GetFaceCount() const { return m_faces.Count(); }
    const Vec3& GetVertex(uint32_t i) const { return m_vertices[i]; }
    const SHalfEdge& GetHalfEdge(uint32_t i) const { return m_halfEdges[i]; }
    uint16_t GetFaceFirstHalfEdge(uint32_t face) const { return m_faces[face]; }

private:
    int32_t SideOf(uint16_t vertex, const Vec4& plane, float epsilon) const;
    // Where half-edge h, whose ends lie strictly on opposite sides, crosses
    // the plane.
    Vec3 CutPoint(uint16_t h, const Vec4& plane) const;
    // The face's loop has one run of vertices in front and one behind, with
    // vertices on the plane only between the runs (as a convex face has), and
    // both edges that cross the plane have their cut points within epsilon
    // of it.
    bool CutIsClean(uint16_t face, const Vec4& plane, float epsilon) const;

    TVisArray<Vec3> m_vertices;
    TVisArray<SHalfEdge> m_halfEdges;
    TVisArray<uint16_t> m_faces;
};
