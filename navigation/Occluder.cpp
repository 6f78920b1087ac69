/*
 * Answers blocking and distance queries against a convex polygon seen from above. Queries drop the
 * heights and combine an inside check with a walk over the edges, which skips edges out of range.
 * The inside check is needed because a point deep in a large polygon can be far from its outline.
 * Blocking tests stop at the first edge that blocks; distance queries go through all edges in
 * range and keep the nearest.
 */
#include "navigation/Occluder.h"

#include "navigation/ConvexShape.h"
#include "navigation/Navmesh.h"
#include "navigation/PlanXY.h"

#include <algorithm>
#include <cmath>

namespace PathLib
{
    namespace
    {
        // The x-y range a polygon edge must reach to be looked at: the
        // query's range (a point, or a segment's two ends) widened by radius.
        struct SEdgeFilter
        {
            Vec2 low;
            Vec2 high;

            SEdgeFilter(const Vec2& a, const Vec2& b, float radius)
                : low(std::min(a.x, b.x) - radius, std::min(a.y, b.y) - radius),
                  high(std::max(a.x, b.x) + radius, std::max(a.y, b.y) + radius)
            {
            }
            bool Passes(const Vec2& a, const Vec2& b) const
            {
                // Touching ranges pass. A diagonal edge can pass and still be farther than the
                // radius, so visits measure exactly. A query from (0, 0) to (4, 2) with radius 1
                // skips an edge at x = 6, beyond high.x = 5.
                return std::min(a.x, b.x) <= high.x && std::max(a.x, b.x) >= low.x && std::min(a.y, b.y) <= high.y &&
                       std::max(a.y, b.y) >= low.y;
            }
        };

        // Calls visit(a, b) for each edge in order (edge i from point i - 1
        // to point i) that passes the filter; stops and answers true when a
        // visit does.
        template <typename Visit>
        bool AnyEdge(const Polygon2D& polygon, const SEdgeFilter& filter, Visit&& visit)
        {
            const uint32_t count = polygon.Count();
            for (uint32_t i = 0; i < count; ++i)
            {
                // Edge 0 closes the outline from the last point. Without points the loop does not
                // run, so count - 1 never wraps.
                const Vec2& a = polygon[i == 0 ? count - 1 : i - 1];
                const Vec2& b = polygon[i];
                if (filter.Passes(a, b) && visit(a, b))
                    return true;
            }
            return false;
        }
    }

    namespace
    {
        // The nearest point strictly within the radius of p so far.
        struct SNearestWithin
        {
            Vec2 p;
            float limit;
            // Starts at the limit, so a point exactly at the radius is refused. Members are
            // initialised in declaration order, so limit has to stay above this one.
            float best = limit;
            Vec2 at;

            SNearestWithin(const Vec2& centre, float radius) : p(centre), limit(radius * radius) {}
            bool Closer(const Vec2& c) const { return (c - p).LengthSq() < best; }
            void Consider(const Vec2& c)
            {
                const float distanceSq = (c - p).LengthSq();
                if (distanceSq < best)
                {
                    best = distanceSq;
                    at = c;
                }
            }
            // FLT_MAX with out untouched when nothing was within; else the
            // distance, and the point at height z in out.
            float Finish(Vec3& out, float z) const
            {
                // Consider stores only values below limit, so equality means nothing was found;
                // with radius 0 that is the only outcome.
                if (best == limit)
                    return FLT_MAX;
                out = Vec3(at.x, at.y, z);
                return std::sqrt(best);
            }
        };
    }

    // ---- What an occluder without a shape answers

    bool COccluder::TestLine(const Vec3& start, const Vec3& end) { return TestLineSwept(start, end, 0.0f); }
    // The thin test above comes here by a virtual call. A kind whose swept test calls TestLine for
    // radius 0, as the convex one does, must override both, or the two would call each other
    // without end.
    bool COccluder::TestLineSwept(const Vec3&, const Vec3&, float) { return true; }
    bool COccluder::TestLocation(const Vec3&, float) { return true; }
    bool COccluder::TestPoint(const Vec3&) { return true; }
    float COccluder::GetSegmentDistance(const Vec3&, const Vec3&, float, Vec3&, Vec3&) { return FLT_MAX; }
    float COccluder::GetNearestPoint(const Vec3&, float, Vec3&) { return FLT_MAX; }
    float COccluder::GetNearestPointAhead(const Vec2&, const Vec3&, float, Vec3&) { return FLT_MAX; }
    bool COccluder::FindFreePosition(CNavmesh&, const Vec3&, float, Vec3&) { return false; }

    // ---- Convex polygon

    bool CConvexOccluder::Inside(const Vec2& point) const
    {
        return IsPointInPolygon2D(point, m_polygon.Data(), m_polygon.Count());
    }

    bool CConvexOccluder::SegmentCrossesPolygon(const Vec2& start, const Vec2& end) const
    {
        return AnyEdge(m_polygon, SEdgeFilter(start, end, 0.0f),
                       [&](const Vec2& a, const Vec2& b) { return SegmentsIntersect2D(start, end, a, b); });
    }

    bool CConvexOccluder::TestPoint(const Vec3& point) { return !Inside(PlanXY(point)); }

    bool CConvexOccluder::TestLine(const Vec3& start, const Vec3& end)
    {
        // When no edge is crossed, both ends are on the same side of the outline, so one end is
        // enough to catch a segment wholly inside.
        return !SegmentCrossesPolygon(PlanXY(start), PlanXY(end)) && !Inside(PlanXY(start));
    }

    bool CConvexOccluder::TestLineSwept(const Vec3& start, const Vec3& end, float radius)
    {
        if (radius == 0.0f)
            return TestLine(start, end);
        const Vec2 s = PlanXY(start), e = PlanXY(end);
        // Catches a segment wholly inside and far from the edges. If only the start is inside, the
        // segment crosses an edge at distance 0 and the walk below finds it.
        if (Inside(e))
            return false;
        // Touching blocks: an edge exactly 0.5 away fails the test for radius 0.5, while the
        // distance queries, which need strictly less, do not report it.
        return !AnyEdge(m_polygon, SEdgeFilter(s, e, radius), [&](const Vec2& a, const Vec2& b) {
            return SegmentSegmentDistance2D(s, e, a, b) <= radius;
        });
    }

    bool CConvexOccluder::TestLocation(const Vec3& point, float radius)
    {
        const Vec2 p = PlanXY(point);
        if (Inside(p))
            return false;
        return !AnyEdge(m_polygon, SEdgeFilter(p, p, radius),
                        [&](const Vec2& a, const Vec2& b) { return DistancePointToSegment2D(p, a, b) <= radius; });
    }

    float CConvexOccluder::GetNearestPoint(const Vec3& point, float radius, Vec3& out)
    {
        const Vec2 p = PlanXY(point);
        if (Inside(p))
        {
            out = point;
            return 0.0f;
        }
        SNearestWithin nearest(p, radius);
        AnyEdge(m_polygon, SEdgeFilter(p, p, radius), [&](const Vec2& a, const Vec2& b) {
            nearest.Consider(ClosestPointOnSegment2D(p, a, b));
            return false;
        });
        return nearest.Finish(out, box.min.z);
    }

    float CConvexOccluder::GetNearestPointAhead(const Vec2& direction, const Vec3& point, float radius, Vec3& out)
    {
        const Vec2 p = PlanXY(point);
        if (Inside(p))
        {
            out = point;
            return 0.0f;
        }
        // L and R end the line through p across the direction; a point is
        // ahead when it lies on the direction's side of L->R or on it.
        const Vec2 left = p + Vec2(-direction.y, direction.x) * radius;
        // With p (0, 0), direction (1, 0) and radius 2, left is (0, 2), right is (0, -2) and
        // across is (0, -4), so ahead holds for x >= 0.
        const Vec2 right = p + Vec2(direction.y, -direction.x) * radius;
        const Vec2 across = right - left;
        auto ahead = [&](const Vec2& x) { return Cross(across, x - left) >= 0.0f; };
        SNearestWithin nearest(p, radius);
        AnyEdge(m_polygon, SEdgeFilter(p, p, radius), [&](const Vec2& a, const Vec2& b) {
            Vec2 c = ClosestPointOnSegment2D(p, a, b);
            // c is the nearest point of the whole edge, so if it does not beat the best so far, no
            // part ahead can.
            if (!nearest.Closer(c))
                return false;
            const bool aheadA = ahead(a), aheadB = ahead(b);
            if (!aheadA && !aheadB)
                return false;
            if (aheadA != aheadB && !ahead(c))
            {
                // The edge crosses the line through L and R: its nearest part
                // ahead starts where it crosses.
                const float denominator = Cross(b - a, across);
                // In the example above, the edge from (-1, 0.5) to (1, 1.5) has its nearest point
                // at (-0.4, 0.8), behind the line. The quotient is -4 / -8 = 0.5, which moves c to
                // (0, 1).
                if (denominator != 0.0f)
                    c = a + (b - a) * (Cross(left - a, across) / denominator);
            }
            // A moved c can be farther away than the one checked above, so it is compared again.
            nearest.Consider(c);
            return false;
        });
        return nearest.Finish(out, box.min.z);
    }

    float CConvexOccluder::GetSegmentDistance(const Vec3& start, const Vec3& end, float radius, Vec3& outOnSegment,
                                              Vec3& outOnOccluder)
    {
        const Vec2 s = PlanXY(start), e = PlanXY(end);
        // The end needs no such check: if only the end is inside, the segment crosses an edge and
        // the walk finds distance 0 for a radius above 0.
        if (Inside(s))
        {
            outOnSegment = start;
            outOnOccluder = start;
            return 0.0f;
        }
        const float limit = radius * radius;
        float best = limit;
        Vec2 onSegment, onOccluder;
        AnyEdge(m_polygon, SEdgeFilter(s, e, radius), [&](const Vec2& a, const Vec2& b) {
            Vec2 q, c;
            SegmentSegmentClosestPoints2D(s, e, a, b, q, c);
            const float distanceSq = (c - q).LengthSq();
            if (distanceSq < best)
            {
                best = distanceSq;
                onSegment = q;
                onOccluder = c;
            }
            return false;
        });
        if (best == limit)
            return FLT_MAX;
        outOnSegment = Vec3(onSegment.x, onSegment.y, start.z);
        outOnOccluder = Vec3(onOccluder.x, onOccluder.y, start.z);
        return std::sqrt(best);
    }

    bool CConvexOccluder::FindFreePosition(CNavmesh& navmesh, const Vec3& point, float radius, Vec3& out)
    {
        // Every edge, nearest or not: the first that leads to a free spot on
        // the mesh wins.
        const Vec2 p = PlanXY(point);
        const SEdgeFilter everything(Vec2(-FLT_MAX, -FLT_MAX), Vec2(FLT_MAX, FLT_MAX), 0.0f);
        return AnyEdge(m_polygon, everything, [&](const Vec2& a, const Vec2& b) {
            const Vec2 c = ClosestPointOnSegment2D(p, a, b);
            const float distance = (c - p).Length();
            // A point on the edge gives no direction to push in and would divide by zero.
            if (distance == 0.0f)
                return false;
            // Goes from p through c to radius + 0.01 beyond it, which leads outward when p is
            // inside. At distance 0.5 and radius 0.4 the factor is 0.91 / 0.5 = 1.82, landing 0.91
            // from p.
            const Vec2 beyond = p + (c - p) * ((radius + 0.01f + distance) / distance);
            Vec3 candidate(beyond.x, beyond.y, point.z);
            // The height comes first so that the disc test sees the candidate on the mesh; out is
            // written only when both succeed.
            if (!navmesh.GetHeight(candidate, candidate.z) || !navmesh.TestPoint(candidate, radius, 0))
                return false;
            out = candidate;
            return true;
        });
    }

    void CConvexOccluder::SetPolygon(const Vec2* points, uint32_t count, float bottom, float top)
    {
        // The occluder grid's cell entries hold a copy of the box, so an occluder already in cells
        // must be entered again after its outline changes.
        SetOutline(m_polygon, box, points, count, bottom, top);
    }
}
