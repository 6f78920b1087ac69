/*
 * Answers distance, intersection, containment, clipping and hull questions in the plane without
 * keeping state between calls. Point-to-segment queries clamp the parameter from
 * ProjectOntoSegment, the crossing tests share IntersectSegments, and the segment-to-segment
 * queries share ClosestParameters. IsLeft supplies the turn direction for triangles, clip
 * orientation and hulls. Several comparisons are written negated on purpose, so that a value that
 * is not a number takes the branch meant for degenerate input.
 */
#include "core/Geometry2D.h"

#include "core/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace
{
// Twice the signed area of triangle a, b, p, hence zero when the three are collinear. For a =
// (0,0), b = (1,0), p = (0,1) it is 1.
float IsLeft(const Vec2& a, const Vec2& b, const Vec2& p)
{
    return Cross(b - a, p - a);
}

// Parameter of p projected onto start + t * (end - start); not a number for a
// segment of zero length.
float ProjectOntoSegment(const Vec2& p, const Vec2& start, const Vec2& d)
{
    return Dot(p - start, d) / Dot(d, d);
}
} // namespace

Vec2 ClosestPointOnSegment2D(const Vec2& p, const Vec2& start, const Vec2& end)
{
    const Vec2 d = end - start;
    const float t = ProjectOntoSegment(p, start, d);
    // Not the same as t < 0: the 0 / 0 of a zero-length segment fails every comparison and must
    // end here, at start.
    if (!(t >= 0.0f))
        return start;
    if (t > 1.0f)
        return end;
    return start + d * t;
}

bool IsPointNearSegment2D(const Vec2& p, float radius, const Vec2& start, const Vec2& end)
{
    const Vec2 d = end - start;
    const float t = ProjectOntoSegment(p, start, d);
    Vec2 nearest;
    if (!(t >= 0.0f))
        nearest = start;
    else if (t > 1.0f)
        nearest = end;
    else
        nearest = start + d * t;
    // Comparing squares avoids a square root, but the sign of radius is lost.
    return (p - nearest).LengthSq() <= radius * radius;
}

float DistancePointToSegment2D(const Vec2& p, const Vec2& start, const Vec2& end)
{
    const Vec2 d = end - start;
    const float t = ProjectOntoSegment(p, start, d);
    if (!(t > 0.0f))
        return (p - start).Length();
    if (t >= 1.0f)
        return (end - p).Length();
    return (p - (start + d * t)).Length();
}

namespace
{
// Numerators and denominator of the two intersection parameters (na / den along
// p1-p2, nb / den along p3-p4); false when the lines are parallel or the
// parameters fall outside [0, 1].
bool IntersectSegments(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, float& na, float& den)
{
    // Cross product of the two directions, zero when they are parallel.
    den = (p4.y - p3.y) * (p2.x - p1.x) - (p4.x - p3.x) * (p2.y - p1.y);
    if (den == 0.0f || std::isnan(den))
        return false;
    na = (p4.x - p3.x) * (p1.y - p3.y) - (p4.y - p3.y) * (p1.x - p3.x);
    const float nb = (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
    const float absDen = std::fabs(den);
    // Tests 0 <= na / den <= 1, and the same for nb, without dividing: equal signs give a
    // non-negative ratio, and the magnitudes bound it by 1. With den = -4 and na = -1 both checks
    // pass, and the parameter is 0.25.
    return std::fabs(na) <= absDen && den * na >= 0.0f && std::fabs(nb) <= absDen && den * nb >= 0.0f;
}
} // namespace

bool SegmentsIntersect2D(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4)
{
    float na, den;
    return IntersectSegments(p1, p2, p3, p4, na, den);
}

bool SegmentIntersection2D(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, float& outT)
{
    float na, den;
    if (!IntersectSegments(p1, p2, p3, p4, na, den))
        return false;
    // den is known to be non-zero after the successful test.
    outT = na / den;
    return true;
}

namespace
{
// Parameters sc along u and tc along v of the closest points of the segments
// p0 + s * u and q0 + t * v (s, t in [0, 1]), with w = p0 - q0.
void ClosestParameters(const Vec2& u, const Vec2& v, const Vec2& w, float& outS, float& outT)
{
    const float a = Dot(u, u);
    const float b = Dot(u, v);
    const float c = Dot(v, v);
    const float d = Dot(u, w);
    const float e = Dot(v, w);
    // Never negative apart from rounding, and close to zero when the segments are nearly parallel.
    // The numerators and denominators stay apart until the end so that clamping needs no division.
    const float D = a * c - b * b;
    float sN, sD, tN, tD;

    if (!(D >= kGeomEpsilon))
    {
        // Nearly parallel: the unclamped solution is unreliable, so s is fixed at 0 and t comes
        // from projecting p0 onto the other segment.
        sN = 0.0f;
        sD = 1.0f;
        tN = e;
        tD = c;
    }
    else
    {
        sD = D;
        sN = b * e - c * d;
        if (!(sN >= 0.0f))
        {
            sN = 0.0f;
            tN = e;
            tD = c;
        }
        else if (sN > sD)
        {
            sN = sD;
            // With s clamped to 1, t has to be solved again for the point p0 + u, which gives (e +
            // b) / c.
            tN = e + b;
            tD = c;
        }
        else
        {
            tN = a * e - b * d;
            tD = D;
        }
    }

    if (!(tN >= 0.0f))
    {
        tN = 0.0f;
        // Clamping t to 0 moves the best s, so p's segment is searched again for the point nearest
        // q0, at -d / a. For p from (0,0) to (2,0) and q from (3,1) to (3,3), s is first clamped
        // to 1 and t = -2 / 4 becomes 0; then k = 6 exceeds a = 4, so s stays 1.
        const float k = -d;
        if (k < 0.0f)
            sN = 0.0f;
        else if (k > a)
            sN = sD;
        else
        {
            sN = k;
            sD = a;
        }
    }
    else if (tN > tD)
    {
        tN = tD;
        // The same second search with t = 1, measured to the end of q's segment.
        const float k = b - d;
        if (k < 0.0f)
            sN = 0.0f;
        else if (k > a)
            sN = sD;
        else
        {
            sN = k;
            sD = a;
        }
    }

    // The guard also covers 0 / 0: when u has zero length, the branches above can leave both sN
    // and sD at zero.
    const float sc = std::fabs(sN) < kGeomEpsilon ? 0.0f : sN / sD;
    const float tc = std::fabs(tN) < kGeomEpsilon ? 0.0f : tN / tD;
    outS = sc;
    outT = tc;
}
} // namespace

void SegmentSegmentClosestPoints2D(const Vec2& p0, const Vec2& p1, const Vec2& q0, const Vec2& q1, Vec2& outOnP,
                                   Vec2& outOnQ)
{
    const Vec2 u = p1 - p0;
    const Vec2 v = q1 - q0;
    float sc, tc;
    ClosestParameters(u, v, p0 - q0, sc, tc);
    outOnP = p0 + u * sc;
    outOnQ = q0 + v * tc;
}

float SegmentSegmentDistance2D(const Vec2& p0, const Vec2& p1, const Vec2& q0, const Vec2& q1)
{
    const Vec2 u = p1 - p0;
    const Vec2 v = q1 - q0;
    const Vec2 w = p0 - q0;
    float sc, tc;
    ClosestParameters(u, v, w, sc, tc);
    // The difference of the two closest points, written with w so that neither point has to be
    // built.
    return (w + u * sc - v * tc).Length();
}

bool SegmentIntersectsBox2D(const Vec2& boxMin, const Vec2& boxMax, const Vec2& start, const Vec2& end)
{
    const Vec2 delta = end - start;
    const float len = delta.Length();
    const Vec2 dir = delta / len;
    // The line's range inside the box, in units of length because dir is a unit vector. Each axis
    // narrows it.
    float tStart = -kFloatLargest;
    float tEnd = kFloatLargest;
    const float origin[2] = {start.x, start.y};
    const float ray[2] = {dir.x, dir.y};
    const float lo[2] = {boxMin.x, boxMin.y};
    const float hi[2] = {boxMax.x, boxMax.y};
    for (int axis = 0; axis < 2; ++axis)
    {
        const float o = origin[axis];
        const float r = ray[axis];
        // A component that is tiny, or not a number because the segment has zero length, cannot be
        // divided by. The start must then lie within this slab.
        if (std::fabs(r) >= kGeomEpsilon)
        {
            float t1 = (lo[axis] - o) / r;
            float t2 = (hi[axis] - o) / r;
            if (t1 > t2)
                std::swap(t1, t2);
            if (t1 > tStart)
                tStart = t1;
            if (t2 < tEnd)
                tEnd = t2;
            // Fails when the slabs do not overlap, the box lies behind the start, or it begins
            // beyond the end. From (0,0) to (4,0), a box with x from 1 to 2 gives the range 1..2,
            // within len = 4.
            if (!(tEnd >= tStart && tEnd >= 0.0f && tStart <= len))
                return false;
        }
        else if (!(lo[axis] <= o && o <= hi[axis]))
        {
            return false;
        }
    }
    return true;
}

bool SegmentIntersectsRect2D(const Vec2& start, const Vec2& end, const Vec2& rectMin, const Vec2& rectMax)
{
    const Vec2 h = (end - start) * 0.5f;
    const Vec2 m = (start + end) * 0.5f;
    const Vec2 c = (rectMin + rectMax) * 0.5f;
    const Vec2 e = (rectMax - rectMin) * 0.5f;
    // From here the segment is centred on q with half vector h, and the rectangle on the origin
    // with half size e. The box axes are tested first, then the segment's normal.
    const Vec2 q = m - c;
    if (std::fabs(q.x) > e.x + std::fabs(h.x))
        return false;
    if (std::fabs(q.y) > e.y + std::fabs(h.y))
        return false;
    // The tolerance keeps rounding from separating the two when the segment is almost parallel to
    // a side and both sides of the test are near zero.
    if (std::fabs(q.y * h.x - q.x * h.y) > e.x * std::fabs(h.y) + e.y * std::fabs(h.x) + kGeomEpsilon)
        return false;
    return true;
}

bool IsPointInTriangle2D(const Vec2& p, const Vec2& a, const Vec2& b, const Vec2& c)
{
    const float c1 = IsLeft(a, b, p);
    const float c2 = IsLeft(b, c, p);
    const float c3 = IsLeft(c, a, p);
    // The first sign picks the winding, and the other two must agree with it.
    if (c1 >= 0.0f)
        return c2 >= 0.0f && c3 >= 0.0f;
    return !(c2 > 0.0f) && !(c3 > 0.0f);
}

bool IsPointInPolygon2D(const Vec2& p, const Vec2* polygon, uint32_t count)
{
    if (count == 0)
        return false;
    bool inside = false;
    uint32_t j = count - 1;
    for (uint32_t i = 0; i < count; j = i++)
    {
        const Vec2& pj = polygon[j];
        const Vec2& pi = polygon[i];
        // Only crossings at or to the right of p count, so an edge wholly to its left is skipped.
        if (!(pj.x >= p.x || pi.x >= p.x))
            continue;
        const float g = (pi.x - pj.x) * (p.y - pj.y);
        const float h = (p.x - pj.x) * (pi.y - pj.y);
        // Asks whether the edge meets p's horizontal line at x >= p.x without dividing; the
        // comparison flips with the edge's direction because pi.y - pj.y changes sign. Using >= on
        // one end and < on the other counts a shared vertex once and ignores horizontal edges. For
        // p = (0,0) and an edge from (1,1) to (1,-1), g = 0 and h = 2, so inside toggles.
        if ((pj.y >= p.y && pi.y < p.y && g <= h) || (pj.y < p.y && pi.y >= p.y && g >= h))
            inside = !inside;
    }
    return inside;
}

namespace
{
void ProjectExtent(const Vec2& d, const Vec2* points, uint32_t count, float& mn, float& mx)
{
    mn = kFloatLargest;
    mx = -kFloatLargest;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Position along the normal of d, scaled by its length. That scale is harmless because
        // extents are compared only for the same d.
        const float v = d.x * points[i].y - d.y * points[i].x;
        if (v < mn)
            mn = v;
        if (v > mx)
            mx = v;
    }
}

// True when one of the edges of edges separates a and b.
bool EdgesSeparate(const Vec2* edges, uint32_t edgeCount, const Vec2* a, uint32_t countA, const Vec2* b,
                   uint32_t countB)
{
    uint32_t prev = edgeCount - 1;
    for (uint32_t i = 0; i < edgeCount; prev = i++)
    {
        const Vec2 d = edges[i] - edges[prev];
        // An edge this short has no dependable normal; repeated points land here too.
        if (std::fabs(d.x) <= kGeomEpsilon && std::fabs(d.y) <= kGeomEpsilon)
            continue;
        if (d.x == 0.0f && d.y == 0.0f)
            continue;
        float minA, maxA, minB, maxB;
        ProjectExtent(d, a, countA, minA, maxA);
        ProjectExtent(d, b, countB, minB, maxB);
        // Distance from the end of the lower interval to the start of the higher one. Intervals
        // 0..2 and 3..5 give 1 and separate; touching ones give 0 and do not.
        const float gap = minA >= minB ? minA - maxB : minB - maxA;
        if (gap > 0.0f)
            return true;
    }
    return false;
}
} // namespace

bool ConvexPolygonsOverlap2D(const Vec2* a, uint32_t countA, const Vec2* b, uint32_t countB)
{
    if (countA > 0 && EdgesSeparate(a, countA, a, countA, b, countB))
        return false;
    if (countB > 0 && EdgesSeparate(b, countB, a, countA, b, countB))
        return false;
    return true;
}

namespace
{
// The line a * x + b * y + c = 0, whose positive side is kept.
struct SClipLine
{
    float a, b, c;

    bool Inside(const Vec2& p) const { return a * p.x + b * p.y + c > 0.0f; }

    // Where the line through p and q crosses this one (Cramer's rule).
    Vec2 Crossing(const Vec2& p, const Vec2& q) const
    {
        const float a2 = q.y - p.y;
        const float b2 = p.x - q.x;
        const float c2 = -(a2 * p.x + b2 * p.y);
        // The divisor equals the line's value at p minus its value at q. ClipByLine asks for a
        // crossing only when one point is inside and the other is not, so in exact arithmetic it
        // is not zero.
        const float f = 1.0f / (a * b2 - b * a2);
        return {(b * c2 - c * b2) * f, (c * a2 - a * c2) * f};
    }
};

// One Sutherland-Hodgman step: walks the edges of in and writes the part inside the line to out.
// It empties in but keeps its storage, ready to be the next step's output.
void ClipByLine(const SClipLine& line, Polygon2D& in, Polygon2D& out)
{
    out.Clear();
    if (in.Count() >= 2)
    {
        Vec2 prev = in.Back();
        for (const Vec2& cur : in)
        {
            const bool curInside = line.Inside(cur);
            const bool prevInside = line.Inside(prev);
            if (curInside)
            {
                // The crossing goes in before cur to keep the points in order. Both calls pass the
                // outside point first, so an edge walked in either direction gives the same
                // result.
                if (!prevInside)
                    out.PushBack(line.Crossing(prev, cur));
                out.PushBack(cur);
            }
            else if (prevInside)
            {
                out.PushBack(line.Crossing(cur, prev));
            }
            prev = cur;
        }
    }
    in.Clear();
}
} // namespace

void ClipPolygonByConvex2D(const Vec2* clip, uint32_t clipCount, const Vec2* subject, uint32_t subjectCount,
                           Polygon2D& out)
{
    if (clipCount < 3)
        return;
    const uint32_t n = clipCount;
    // Walk the edges clockwise so that the inside is always on their right.
    const bool counterClockwise = IsLeft(clip[0], clip[1], clip[2]) > 0.0f;

    Polygon2D work[2];
    work[0].Assign(subject, subjectCount);
    int current = 0;
    for (uint32_t k = 0; k < n; ++k)
    {
        // With four counter-clockwise points the edges run 0 to 3, 3 to 2, 2 to 1 and 1 to 0;
        // clockwise points start with 3 to 0, then 0 to 1.
        const Vec2& from = counterClockwise ? clip[(n - k) % n] : clip[(k + n - 1) % n];
        const Vec2& to = counterClockwise ? clip[n - k - 1] : clip[k];
        SClipLine line;
        // The normal (a, b) points to the right of the edge: from (0,0) to (0,1) it is (1, 0), so
        // x > 0 is inside.
        line.a = to.y - from.y;
        line.b = from.x - to.x;
        line.c = -(line.a * from.x + line.b * from.y);
        ClipByLine(line, work[current], work[1 - current]);
        current = 1 - current;
    }
    // out is first touched here, after the last read of clip and subject, so either may point into
    // its storage.
    out = std::move(work[current]);
}

// Builds the hull as a monotone chain: a lower chain from left to right, then an upper chain back.
// The two arrays must be different objects, because hull is cleared while points is still needed.
void ComputeConvexHull2D(Polygon2D& points, Polygon2D& hull)
{
    std::sort(points.begin(), points.end(),
              [](const Vec2& l, const Vec2& r) { return l.x < r.x || (l.x == r.x && l.y < r.y); });
    // std::unique drops only neighbouring duplicates, so it relies on the sort.
    const Vec2* uniqueEnd = std::unique(points.begin(), points.end());
    points.Resize(uint32_t(uniqueEnd - points.begin()));

    hull.Clear();
    const uint32_t n = points.Count();
    if (n == 0)
        return;
    const Vec2* P = points.Data();
    const uint32_t last = n - 1;

    // The last point sharing the smallest x; maxmin below is the first one sharing the largest x.
    // These four indices are the ends of the two chains.
    uint32_t minmax = 0;
    while (minmax + 1 < n && P[minmax + 1].x == P[0].x)
        ++minmax;
    if (minmax == last)
    {
        hull.PushBack(P[0]);
        if (P[last].y != P[0].y)
            hull.PushBack(P[last]);
        return;
    }
    uint32_t maxmin = last;
    while (maxmin > 0 && P[maxmin - 1].x == P[last].x)
        --maxmin;

    hull.PushBack(P[0]);
    for (uint32_t i = minmax + 1; i <= maxmin; ++i)
    {
        // A point on or above the line joining the chain's ends cannot belong to the lower chain.
        // The end point itself lies on that line and must still be added.
        if (IsLeft(P[0], P[maxmin], P[i]) >= 0.0f && i < maxmin)
            continue;
        // Drops points until the last two and P[i] make a strict left turn, which also removes
        // collinear points.
        while (hull.Count() > 1 && IsLeft(hull[hull.Count() - 2], hull.Back(), P[i]) <= 0.0f)
            hull.PopBack();
        hull.PushBack(P[i]);
    }

    if (maxmin != last)
        hull.PushBack(P[last]);
    // The upper chain may not pop anything below this count, which protects the finished lower
    // chain.
    const uint32_t bottom = hull.Count();
    // The decrement happens in the test, so i runs from maxmin - 1 down to minmax inclusive.
    for (uint32_t i = maxmin; i-- > minmax;)
    {
        if (IsLeft(P[last], P[minmax], P[i]) >= 0.0f && i > minmax)
            continue;
        while (hull.Count() > bottom && IsLeft(hull[hull.Count() - 2], hull.Back(), P[i]) <= 0.0f)
            hull.PopBack();
        hull.PushBack(P[i]);
    }
    // When minmax is 0 the loop above has already added P[0]. The unit square gives (0,0), (1,0),
    // (1,1), (0,1), then (0,0) again, which the final pop removes.
    if (minmax != 0)
        hull.PushBack(P[0]);
    // The chain closes on its start point; the polygon is stored open.
    hull.PopBack();
}
