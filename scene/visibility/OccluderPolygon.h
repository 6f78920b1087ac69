#pragma once
// COccluderPolygon: a small convex polygon of at most 16 vertices, copied by
// value, with one flag bit per edge. Bit i flags the edge from vertex i to
// vertex i + 1 (the last closes to vertex 0); a flagged edge needs no side
// plane when the polygon becomes a beam: it was cut along a plane that
// already exists, or it is shared with a face handled before. Vertices past
// the 16th are dropped wherever a polygon is built, split or extracted.

#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cstdint>

// Sides of a point or polygon against a plane, and the split results:
// 1 front, 2 back (on the plane counts as back), 3 both.
enum EPlaneSide : int32_t
{
    PLANE_FRONT = 1,
    PLANE_BACK = 2,
    PLANE_SPLIT = 3,
};

class COccluderPolygon
{
public:
    static constexpr uint32_t kMaxVertices = 16;

    // Vertex count 0; the edge bits are left and ignored.
    void Clear() { m_count = 0; }
    void Assign(const COccluderPolygon& other) { *this = other; }
    // Appends a vertex (nothing once 16 are held); flag sets the bit of the
    // edge that starts at it, otherwise that bit is cleared.
    void AddVertex(const Vec3& point, bool flag);
    // The plane {normal, d} from the first cross product of (P1 - P0) and
    // (Pi - P0), i = 2.., longer than 0.001; false with fewer than 3
    // vertices or none qualifying.
    bool ComputePlane(Vec4& plane) const;
    // Splits by plane with epsilon into front and back (emptied first):
    // 1 all in front (copied to front), 2 none in front (copied to back;
    // an empty polygon too), 3 cut. Each output keeps the winding; an
    // output edge along the plane is flagged, any other keeps its bit.
    int32_t Split(const Vec4& plane, float epsilon, COccluderPolygon& front, COccluderPolygon& back) const;

    uint32_t GetCount() const { return m_count; }
    const Vec3& GetVertex(uint32_t i) const { return m_vertices[i]; }
    bool IsEdgeFlagged(uint32_t i) const { return (m_edgeBits >> i) & 1u; }
    uint16_t GetEdgeBits() const { return m_edgeBits; }
    // True when every coordinate is finite.
    bool IsFinite() const;

private:
    Vec3 m_vertices[kMaxVertices];
    uint16_t m_count = 0;
    uint16_t m_edgeBits = 0;
};

inline float PlaneDistance(const Vec4& plane, const Vec3& p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w; }
