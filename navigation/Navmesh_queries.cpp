// The mesh queries. All tests work in 2-D on x and y; heights only pick the
// start triangle through a height band and, for some queries, check the end.
//
// The flood walk: from the triangle under the query's start, cross every
// edge that the queried shape touches (the query's edge test). A reached
// border edge ends the query or records a candidate; a reached neighbour is
// stamped with the visit generation and pushed. A neighbour already stamped
// is never looked at again, so a walk visits only what the shape touches.

#include "navigation/Navmesh.h"

#include "core/Geometry2D.h"
#include "navigation/BinTree.h"
#include "navigation/PlanXY.h"

#include <cmath>

namespace PathLib
{
    namespace
    {
        // Positive when x lies left of p->q seen from above: on the inner side
        // of an edge of an upward triangle.
        float Side(const Vec2& p, const Vec2& q, const Vec2& x)
        {
            // This is the cross product of q - p and x - p, twice the signed area of the triangle
            // p, q, x. With p (0, 0), q (1, 0) and x (0, 1) it gives 1, so x is on the left; x (0,
            // -1) gives -1. The size grows with the edge's length, so callers compare only the
            // sign.
            return (q.x - p.x) * (x.y - p.y) - (q.y - p.y) * (x.x - p.x);
        }

        // The parts every visitor may leave as they are.
        struct SVisitorBase
        {
            // Nothing here is virtual: Flood is a template on the visitor's type, and a visitor
            // replaces one of these simply by declaring the same name.
            void BeginTriangle(uint16_t) {}
            bool EndTriangle(uint16_t) { return true; }
        };

        // Stops at the first reached border edge.
        struct SStopAtBorder : SVisitorBase
        {
            // False makes Flood stop and return false, so for visitors built on this one Flood's
            // result is the query's answer.
            bool OnBorder(const Vec2&, const Vec2&) { return false; }
        };

        struct SDiscVisitor : SStopAtBorder
        {
            Vec2 centre;
            float radius;
            bool TestEdge(const Vec2& a, const Vec2& b) const { return IsPointNearSegment2D(centre, radius, a, b); }
        };

        // The shape is every point within radius of the segment, round ends included. An edge at
        // exactly the radius counts as touched.
        struct SSweptVisitor
        {
            Vec2 start;
            Vec2 end;
            float radius;
            bool TestEdge(const Vec2& a, const Vec2& b) const
            {
                return SegmentSegmentDistance2D(a, b, start, end) <= radius;
            }
        };

        // SSweptVisitor has no SVisitorBase of its own, so the default hooks come in once, through
        // SStopAtBorder, and Flood's calls to them are not ambiguous.
        struct SSweptLineVisitor : SStopAtBorder, SSweptVisitor
        {
        };

        // Follows a straight line and also notes which reached triangle holds its end. Flood does
        // not offer the edge a triangle was entered by, so "inside" here means inside the edges
        // that were tested, and more than one triangle can claim the end.
        struct SLineVisitor : SStopAtBorder
        {
            Vec2 start;
            Vec2 end;
            bool endInside = true;
            uint16_t endTriangle = CNavmesh::kNoTriangle;
            bool ambiguous = false;

            void BeginTriangle(uint16_t) { endInside = true; }
            bool TestEdge(const Vec2& a, const Vec2& b)
            {
                // The end on the edge's line counts as beyond it.
                if (Side(a, b, end) > 0.0f)
                    return false;
                // An end on the shared edge of two triangles is therefore refused by the first
                // and, as the second is not asked about that edge, can be claimed by the second.
                endInside = false;
                return SegmentsIntersect2D(a, b, start, end);
            }
            bool EndTriangle(uint16_t triangle)
            {
                if (endInside)
                {
                    // Set from the second claim on. It stays true after that, because endTriangle
                    // never goes back to kNoTriangle during a walk.
                    ambiguous = endTriangle != CNavmesh::kNoTriangle;
                    endTriangle = triangle;
                }
                // The walk goes on after the end is found, since a triangle still on the stack may
                // reach a border and change the answer.
                return true;
            }
        };

        // The nearest border point to a point, within the radius.
        struct SNearestBorderVisitor : SVisitorBase
        {
            Vec2 centre;
            float radius;
            // FLT_MAX doubles as "no border reached"; FloodNearestBorder tests for exactly this
            // value.
            float bestSq = FLT_MAX;
            Vec2 best;

            bool TestEdge(const Vec2& a, const Vec2& b) const { return IsPointNearSegment2D(centre, radius, a, b); }
            void Consider(const Vec2& c)
            {
                const float distanceSq = (c - centre).LengthSq();
                // Strictly less, so of several equally near points the first one reached is kept.
                if (distanceSq < bestSq)
                {
                    bestSq = distanceSq;
                    best = c;
                }
            }
            bool OnBorder(const Vec2& a, const Vec2& b)
            {
                Consider(ClosestPointOnSegment2D(centre, a, b));
                // The walk must run to its end, because a later border edge may be nearer than
                // this one.
                return true;
            }
        };

        // The same over the half-disc ahead of the line L-R through the centre
        // across the direction.
        struct SBorderAheadVisitor : SNearestBorderVisitor
        {
            Vec2 left;
            Vec2 right;

            // Positive ahead of the line. With the centre at the origin, direction (1, 0) and
            // radius 1, left is (0, 1) and right is (0, -1); the point (1, 0) gives 0 * -1 - (-2)
            // * 1 = 2.
            float Ahead(const Vec2& x) const { return Side(left, right, x); }
            bool TestEdge(const Vec2& a, const Vec2& b) const
            {
                if (!IsPointNearSegment2D(centre, radius, a, b))
                    return false;
                // A corner exactly on the line counts as ahead. Only an edge with one corner on
                // each side needs the crossing test against L-R.
                const bool aheadA = Ahead(a) >= 0.0f;
                const bool aheadB = Ahead(b) >= 0.0f;
                if (aheadA && aheadB)
                    return true;
                if (!aheadA && !aheadB)
                    return false;
                return SegmentsIntersect2D(a, b, left, right);
            }
            bool OnBorder(const Vec2& a, const Vec2& b)
            {
                Vec2 c = ClosestPointOnSegment2D(centre, a, b);
                // The nearest point of an edge that straddles the line may lie behind it, and then
                // the crossing point stands in. With left (0, 2), right (0, -2) and an edge from
                // (-1, 0) to (3, 4), the nearest point to the origin is (-0.5, 0.5), which is
                // behind. The factor is -4 / -16 = 0.25, which moves c to (0, 1).
                if (Ahead(c) < 0.0f)
                {
                    // Where the edge's line crosses the line through L and R.
                    const float denominator = Cross(b - a, right - left);
                    // Zero means the edge runs parallel to L-R and has no single crossing; c is
                    // then left as it was.
                    if (denominator != 0.0f)
                        c = a + (b - a) * (Cross(left - a, right - left) / denominator);
                }
                Consider(c);
                return true;
            }
        };

        // Keeps the closest pair of points, one on the segment and one on a border edge, over all
        // border edges the swept shape touches.
        struct SSegmentBorderVisitor : SVisitorBase, SSweptVisitor
        {
            float bestSq = FLT_MAX;
            Vec2 onSegment;
            Vec2 onBorder;

            bool OnBorder(const Vec2& a, const Vec2& b)
            {
                Vec2 border;
                Vec2 segment;
                SegmentSegmentClosestPoints2D(a, b, start, end, border, segment);
                const float distanceSq = (border - segment).LengthSq();
                if (distanceSq < bestSq)
                {
                    bestSq = distanceSq;
                    onSegment = segment;
                    onBorder = border;
                }
                return true;
            }
        };

        // Looks for the triangle holding the target along the straight line from the start. Flood
        // returns false both when the target is found and when a border is crossed; found tells
        // the two apart, as it stays kNoTriangle at a border.
        struct SWalkVisitor
        {
            Vec2 start;
            Vec2 target;
            bool targetInside = true;
            // The triangle popped last, from which WalkToTriangle starts its second search when
            // the walk runs out without an answer.
            uint16_t last = CNavmesh::kNoTriangle;
            uint16_t found = CNavmesh::kNoTriangle;

            void BeginTriangle(uint16_t triangle)
            {
                last = triangle;
                targetInside = true;
            }
            bool TestEdge(const Vec2& a, const Vec2& b)
            {
                // The target on the edge's line counts as inside.
                if (Side(a, b, target) >= 0.0f)
                    return false;
                // The opposite choice to SLineVisitor: a target on the line of an edge stays
                // inside, so the walk can end in the nearer triangle without crossing that edge.
                targetInside = false;
                return SegmentsIntersect2D(a, b, start, target);
            }
            bool OnBorder(const Vec2&, const Vec2&) { return false; }
            bool EndTriangle(uint16_t triangle)
            {
                if (!targetInside)
                    return true;
                found = triangle;
                return false;
            }
        };
    }

    // Walks with the current m_visitGeneration, so BeginVisit has to come first, and m_floodStack
    // has to be empty. Returns true when every reached triangle was handled and false when the
    // visitor stopped the walk. The stack is empty again on each way out, which the next query
    // relies on.
    template <typename Visitor>
    bool CNavmesh::Flood(uint16_t start, Visitor& visitor)
    {
        const uint16_t generation = m_visitGeneration;
        m_visitStamps[start] = generation;
        m_floodStack.PushBack(start);
        while (!m_floodStack.Empty())
        {
            const uint16_t triangle = m_floodStack.Back();
            m_floodStack.PopBack();
            visitor.BeginTriangle(triangle);
            const CTriangleVertexes& corners = m_triangles[triangle];
            for (int j = 0; j < 3; ++j)
            {
                // Neighbour j lies across the edge from corner j to corner j + 1, with corner 2
                // wrapping to corner 0. An edge to a stamped neighbour is skipped before the
                // visitor sees it, and that includes the edge this triangle was entered by.
                const uint16_t neighbour = m_neighbours[triangle].index[j];
                if (neighbour != kNoTriangle && m_visitStamps[neighbour] == generation)
                    continue;
                const Vec2 a = PlanXY(m_vertices[corners.index[j]]);
                const Vec2 b = PlanXY(m_vertices[corners.index[(j + 1) % 3]]);
                if (!visitor.TestEdge(a, b))
                    continue;
                if (neighbour == kNoTriangle)
                {
                    if (!visitor.OnBorder(a, b))
                    {
                        m_floodStack.Clear();
                        return false;
                    }
                    continue;
                }
                // Stamped when pushed, not when popped, so a triangle that two others touch is put
                // on the stack only once.
                m_visitStamps[neighbour] = generation;
                m_floodStack.PushBack(neighbour);
            }
            if (!visitor.EndTriangle(triangle))
            {
                m_floodStack.Clear();
                return false;
            }
        }
        return true;
    }

    // ---- Point lookups

    uint16_t CNavmesh::FindTriangle(const Vec3& point) const
    {
        // The band reaches one unit either way: a point at height 5 accepts ground from 4 to 6. A
        // mesh without a tree finds nothing.
        return m_binTree ? m_binTree->FindTriangle(PlanXY(point), point.z - 1.0f, point.z + 1.0f, *this) : kNoTriangle;
    }

    uint16_t CNavmesh::FindTriangleBelow(const Vec3& point) const
    {
        // No lower limit, so a point high above the ground still finds a triangle, while ground
        // more than one unit above it stays out.
        return m_binTree ? m_binTree->FindTriangle(PlanXY(point), -FLT_MAX, point.z + 1.0f, *this) : kNoTriangle;
    }

    float CNavmesh::GetTriangleHeight(uint16_t triangle, const Vec2& point) const
    {
        const Vec3& a = m_vertices[m_triangles[triangle].index[0]];
        const Vec3& n = m_normals[triangle];
        // A vertical or degenerate triangle has no plane height.
        if (std::fabs(n.z) < kFlatEpsilon)
            return a.z;
        // Solves the plane through corner 0 for z. With a (0, 0, 2), normal (-0.6, 0, 0.8) and the
        // point (4, 0), it gives 2 - (-2.4 / 0.8) = 5. The point is not required to lie inside the
        // triangle; outside it the plane is simply extended.
        return a.z - ((point.x - a.x) * n.x + (point.y - a.y) * n.y) / n.z;
    }

    // height is written only on success, so a caller's default survives a false result.
    bool CNavmesh::GetHeightAt(const Vec2& point, float bandBottom, float bandTop, float& height) const
    {
        if (!m_binTree)
            return false;
        const uint16_t triangle = m_binTree->FindTriangle(point, bandBottom, bandTop, *this);
        if (triangle == kNoTriangle)
            return false;
        height = GetTriangleHeight(triangle, point);
        return true;
    }

    bool CNavmesh::GetHeight(const Vec3& point, float& height) const
    {
        return GetHeightAt(PlanXY(point), point.z - 1.0f, point.z + 1.0f, height);
    }

    // ---- Flood queries

    bool CNavmesh::TestMeshLocation(const Vec3& point, float radius)
    {
        // False has two meanings here: no triangle in the band at the point, or a border edge
        // touching the disc.
        const uint16_t start = FindTriangle(point);
        if (start == kNoTriangle)
            return false;
        BeginVisit(1);
        SDiscVisitor visitor;
        visitor.centre = PlanXY(point);
        visitor.radius = radius;
        return Flood(start, visitor);
    }

    bool CNavmesh::TestMeshLine(const Vec3& start, const Vec3& end, uint32_t flags)
    {
        const uint16_t first = FindTriangle(start);
        if (first == kNoTriangle)
            return false;
        const uint16_t generation = BeginVisit(1);
        SLineVisitor visitor;
        visitor.start = PlanXY(start);
        visitor.end = PlanXY(end);
        if (!Flood(first, visitor))
            return false;
        // With NO_ENDPOINT a line that meets no border is enough, and the height of the end is not
        // compared with the mesh.
        if (flags & NO_ENDPOINT)
            return true;
        // With no claim, or several, the claims cannot settle it. The end is looked up by its own
        // height band instead, and the triangle found must carry this walk's stamp. Ground at the
        // right height that the line did not reach is thus refused.
        if (visitor.endTriangle == kNoTriangle || visitor.ambiguous)
        {
            const uint16_t under = FindTriangle(end);
            return under != kNoTriangle && m_visitStamps[under] == generation;
        }
        // Exactly one reached triangle holds the end: it must lie in the
        // end's band.
        const uint16_t last = visitor.endTriangle;
        const float bottom = end.z - 1.0f;
        const float top = end.z + 1.0f;
        // The corners settle the clear cases before the plane is needed. For an end at height 10
        // the band is 9 to 11: corners at 11, 12 and 13 are refused, corners at 9, 10 and 10.5 are
        // accepted, and corners at 8, 10 and 12 go on to the plane height.
        bool allAbove = true;
        bool allBelow = true;
        bool allWithin = true;
        for (uint16_t corner : m_triangles[last].index)
        {
            const float z = m_vertices[corner].z;
            allAbove = allAbove && z >= top;
            allBelow = allBelow && z <= bottom;
            allWithin = allWithin && z >= bottom && z <= top;
        }
        // This test comes first: a level triangle exactly on a limit of the band is also
        // allWithin, and it is refused.
        if (allAbove || allBelow)
            return false;
        if (allWithin)
            return true;
        const float height = GetTriangleHeight(last, PlanXY(end));
        return bottom <= height && height <= top;
    }

    bool CNavmesh::TestMeshLineSwept(const Vec3& start, const Vec3& end, float radius, uint32_t flags)
    {
        const uint16_t first = FindTriangle(start);
        if (first == kNoTriangle)
            return false;
        const uint16_t generation = BeginVisit(1);
        SSweptLineVisitor visitor;
        visitor.start = PlanXY(start);
        visitor.end = PlanXY(end);
        visitor.radius = radius;
        if (!Flood(first, visitor))
            return false;
        if (flags & NO_ENDPOINT)
            return true;
        // The swept visitor does not record who holds the end, so it is always looked up by
        // height, and the stamp shows whether the sweep reached that triangle.
        const uint16_t under = FindTriangle(end);
        return under != kNoTriangle && m_visitStamps[under] == generation;
    }

    // Three outcomes: 0 with out set to the point itself when no triangle is under it,
    // kNothingFound with out untouched when no border is in reach, and otherwise the distance in
    // plan. The height of out is the point's, not the mesh's.
    template <typename Visitor>
    float CNavmesh::FloodNearestBorder(const Vec3& point, Visitor& visitor, Vec3& out)
    {
        const uint16_t start = FindTriangle(point);
        if (start == kNoTriangle)
        {
            out = point;
            return 0.0f;
        }
        BeginVisit(1);
        // The result is not needed, as the visitors used here never stop the walk.
        Flood(start, visitor);
        if (visitor.bestSq == FLT_MAX)
            return kNothingFound;
        out = Vec3(visitor.best.x, visitor.best.y, point.z);
        return std::sqrt(visitor.bestSq);
    }

    float CNavmesh::GetNearestBorder(const Vec3& point, float radius, Vec3& out)
    {
        SNearestBorderVisitor visitor;
        visitor.centre = PlanXY(point);
        visitor.radius = radius;
        return FloodNearestBorder(point, visitor, out);
    }

    float CNavmesh::GetNearestBorderAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out)
    {
        SBorderAheadVisitor visitor;
        visitor.centre = PlanXY(point);
        visitor.radius = radius;
        // L and R are the direction turned a quarter left and right, scaled by radius. They lie on
        // the rim of the disc only if direction has unit length.
        visitor.left = visitor.centre + Vec2(-direction.y, direction.x) * radius;
        visitor.right = visitor.centre + Vec2(direction.y, -direction.x) * radius;
        return FloodNearestBorder(point, visitor, out);
    }

    float CNavmesh::GetSegmentBorderDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                             Vec3& outOnBorder)
    {
        const uint16_t first = FindTriangle(start);
        if (first == kNoTriangle)
        {
            // Off the mesh the distance is 0 and both points are the start, which a caller cannot
            // tell from a segment that touches a border there.
            outOnSegment = start;
            outOnBorder = start;
            return 0.0f;
        }
        BeginVisit(1);
        SSegmentBorderVisitor visitor;
        visitor.start = PlanXY(start);
        visitor.end = PlanXY(end);
        visitor.radius = radius;
        Flood(first, visitor);
        if (visitor.bestSq == FLT_MAX)
            return kNothingFound;
        // Both points take the start's height, even when they lie near the other end of a sloping
        // segment.
        outOnSegment = Vec3(visitor.onSegment.x, visitor.onSegment.y, start.z);
        outOnBorder = Vec3(visitor.onBorder.x, visitor.onBorder.y, start.z);
        return std::sqrt(visitor.bestSq);
    }

    // Considers every edge of the nearby triangles, inner ones as well as borders, and does not
    // walk, so triangles that are not connected to the point's own ground count too.
    float CNavmesh::GetNearestEdgePoint(const Vec3& point, float radius, Vec3& out)
    {
        if (!m_binTree)
            return kNothingFound;
        const AABB box({point.x - radius, point.y - radius, point.z - 1.0f},
                       {point.x + radius, point.y + radius, point.z + 1.0f});
        m_binTree->CollectTriangles(box, m_edgeCandidates, *this);
        const Vec2 centre = PlanXY(point);
        // Starting at radius with a strict comparison means an edge exactly radius away is not
        // found.
        float best = radius;
        Vec2 nearest;
        uint16_t nearestTriangle = kNoTriangle;
        for (uint16_t triangle : m_edgeCandidates)
        {
            const CTriangleVertexes& corners = m_triangles[triangle];
            for (int j = 0; j < 3; ++j)
            {
                const Vec2 c = ClosestPointOnSegment2D(centre, PlanXY(m_vertices[corners.index[j]]),
                                                       PlanXY(m_vertices[corners.index[(j + 1) % 3]]));
                const float distance = (c - centre).Length();
                if (distance < best)
                {
                    best = distance;
                    nearest = c;
                    nearestTriangle = triangle;
                }
            }
        }
        // The list is a member shared between calls and has to be left empty for the next one.
        m_edgeCandidates.Clear();
        if (nearestTriangle == kNoTriangle)
            return kNothingFound;
        out = Vec3(nearest.x, nearest.y, GetTriangleHeight(nearestTriangle, nearest));
        return best;
    }

    // The target comes first and the start second. The target's height is not used: the triangle
    // is the one the walk arrives at from the start, which matters where floors lie above each
    // other.
    uint16_t CNavmesh::WalkToTriangle(const Vec3& target, const Vec3& start)
    {
        const uint16_t first = FindTriangle(start);
        if (first == kNoTriangle)
            return kNoTriangle;
        // The fallback below takes a second generation and tells the walk's
        // triangles by the first.
        const uint16_t walked = BeginVisit(2);
        SWalkVisitor visitor;
        visitor.start = PlanXY(start);
        visitor.target = PlanXY(target);
        if (!Flood(first, visitor))
            return visitor.found;

        // No reached triangle had the target inside all its edges: search the
        // walked triangles depth first from the last one popped, in edge
        // order. The stack holds (triangle, next edge) pairs, so the search
        // needs no recursion however many triangles the walk reached.
        const uint16_t searched = ++m_visitGeneration;
        const Vec2 goal = PlanXY(target);
        auto enter = [&](uint16_t triangle) {
            const CTriangleVertexes& corners = m_triangles[triangle];
            if (IsPointInTriangle2D(goal, PlanXY(m_vertices[corners.index[0]]), PlanXY(m_vertices[corners.index[1]]),
                                    PlanXY(m_vertices[corners.index[2]])))
                return true;
            // Replacing the walk's stamp takes the triangle out of the set still to search, so
            // each one is entered at most once and loops in the mesh end.
            m_visitStamps[triangle] = searched;
            m_floodStack.PushBack(triangle);
            m_floodStack.PushBack(0);
            return false;
        };
        if (enter(visitor.last))
            return visitor.last;
        while (!m_floodStack.Empty())
        {
            // The pair on top is the triangle being searched and the edge it tries next; 3 means
            // all three edges are done and the pair is removed.
            const uint32_t top = m_floodStack.Count();
            const uint16_t triangle = m_floodStack[top - 2];
            const uint16_t edge = m_floodStack[top - 1];
            if (edge == 3)
            {
                m_floodStack.PopBack();
                m_floodStack.PopBack();
                continue;
            }
            // Moved on before enter is called, because enter pushes a new pair and this one is
            // then no longer on top.
            m_floodStack[top - 1] = uint16_t(edge + 1);
            const uint16_t neighbour = m_neighbours[triangle].index[edge];
            // The order of the tests matters: kNoTriangle must be ruled out before it is used as
            // an index, and enter, which changes stamps and stack, may run only for a triangle of
            // the walk.
            if (neighbour != kNoTriangle && m_visitStamps[neighbour] == walked && enter(neighbour))
            {
                m_floodStack.Clear();
                return neighbour;
            }
        }
        return kNoTriangle;
    }

    bool CNavmesh::GetHeightAlong(const Vec3& target, const Vec3& start, float& height)
    {
        const uint16_t triangle = WalkToTriangle(target, start);
        if (triangle == kNoTriangle)
            return false;
        height = GetTriangleHeight(triangle, PlanXY(target));
        return true;
    }
}
