#pragma once
// CBeamTree: for one view, the region of space that can be seen, as a tree
// of planes whose leaves are open (visible) or solid (hidden). Node 0 is the
// root; a child index of 0 ends a path: front child 0 is open, back child 0
// is solid. The front of every plane faces away from the solid region it
// bounds (inside of the frustum for the side planes, outside of a beam for
// a beam's edge planes, the eye's side for an occluder's own plane).
//
// Each frame an occluder job clears and builds a tree: the camera's from its
// four frustum side planes, the sun's from the silhouette of the camera's
// view slice swept along the sun direction, a mirror's from the mirrored
// view and the mirror plane. Occluder faces are then inserted nearest first,
// each adding the beam it casts from the eye (or along the sun direction).
// A tree without nodes has not been built: queries against it find nothing.
//
// The box test walks the tree with a fixed stack of 512 entries; when a
// deeper tree fills it the box is reported visible (the safe answer).
//
// Threads: written by one occluder job, then read concurrently by the
// visibility and gathering jobs.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "scene/visibility/OccluderPolygon.h"
#include "scene/visibility/VisibilityGrid.h"

#include <atomic>
#include <cstdint>

struct SBeamNode
{
    Vec4 plane;
    uint32_t front = 0;
    uint32_t back = 0;
};

// ClassifyBox results.
enum EBeamClass : int32_t
{
    BEAM_VISIBLE = 1,
    BEAM_HIDDEN = 2,
    BEAM_UNDECIDED = 3,
};

class CBeamTree
{
public:
    void Clear() { m_nodes.Clear(); }
    uint32_t AddNode(const Vec4& plane);
    // Links a node by hand (tests and debug views build trees this way).
    void SetChildren(uint32_t node, uint32_t front, uint32_t back)
    {
        m_nodes[node].front = front;
        m_nodes[node].back = back;
    }
    // The plane through e, a and b with normal (a - e) x (b - e) normalised
    // ((1, 0, 0) when degenerate).
    uint32_t AddPlaneThroughPoint(const Vec3& e, const Vec3& a, const Vec3& b);

    void BuildFromFrustum(const Matrix44& inverseViewProjection, const Vec3& eye);
    void BuildFromMirror(const Matrix44& inverseViewProjection, const Vec3& eye, const Vec4& mirrorPlane);
    void BuildFromSunDirection(const Matrix44& inverseViewProjection, const Matrix44& viewProjection,
                               const Matrix44& sunViewProjection, const Vec3& direction, float nearDistance,
                               float farDistance);

    // Adds the beam of an occluder polygon with plane occluderPlane (reverse:
    // the vertices are taken in reverse order and the plane negated first).
    void InsertOccluder(const COccluderPolygon& polygon, const Vec4& occluderPlane, bool reverse);
    void InsertOccluderDirectional(const COccluderPolygon& polygon, const Vec4& occluderPlane, bool reverse);

    // 1 visible, 2 hidden, 3 undecided at node (where the descent stopped).
    int32_t ClassifyBox(uint32_t startNode, const AABB& box, uint32_t& node) const;
    bool TestBox(const AABB& box) const;
    bool TestBoxAsConvex(const AABB& box) const;
    bool TestPolygon(uint32_t node, const COccluderPolygon& polygon) const;

    bool IsBuilt() const { return !m_nodes.Empty(); }
    uint32_t GetNodeCount() const { return m_nodes.Count(); }
    const SBeamNode& GetNode(uint32_t i) const { return m_nodes[i]; }
    const Vec3& GetEye() const { return m_eye; }
    const Vec3& GetDirection() const { return m_direction; }
    // Box tests that found the stack full (answered visible).
    uint32_t GetStackOverflows() const { return m_stackOverflows.load(std::memory_order_relaxed); }

private:
    void Insert(uint32_t node, const COccluderPolygon& polygon, const Vec4& occluderPlane, bool directional);
    void AttachBeam(uint32_t node, const COccluderPolygon& polygon, const Vec4& occluderPlane, bool directional);
    static COccluderPolygon Reversed(const COccluderPolygon& polygon);
    void Chain(uint32_t& previous, uint32_t added);

    TVisArray<SBeamNode> m_nodes;
    Vec3 m_eye;
    Vec3 m_direction;
    mutable std::atomic<uint32_t> m_stackOverflows{0};
};

// The side of a box against a plane: 1 front, 2 behind, 3 both.
int32_t BoxSide(const Vec4& plane, const AABB& box);
