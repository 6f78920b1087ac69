/*
 * Geometry of a vertical prism: a polygon in x and y plus a bounding box whose z range is the
 * prism's height range. AddPoint grows the box and the polygon together. Most queries reject on
 * the box or the height range first, then test the polygon or its edges in x and y alone. Edge
 * loops pair vertex i with (i + 1) % n, so the last edge returns to the first vertex. The segment
 * queries build on two edge scans, one asking whether an edge is crossed and one where the first
 * crossing lies. Queries are const and keep their scratch in locals.
 */
#include "world/Trigger.h"

#include "core/Geometry2D.h"
#include "core/MathConstants.h"
#include "core/Quaternion.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
// Squared distance at and beyond which GetNearestEdgePoint takes no edge.
constexpr float kNearestEdgeLimitSq = 99999.0f;

inline Vec2 XY(const Vec3& v) { return Vec2(v.x, v.y); }

// Whether the x and y spans of a-b and c-d overlap (the per-edge rejection
// before an exact segment test).
inline bool SpansOverlap(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d)
{
    // Comparing minima with maxima lets either segment run in any direction; spans that merely
    // touch count as overlapping, so a contact at an endpoint still reaches the exact test.
    return std::max(c.x, d.x) >= std::min(a.x, b.x) && std::min(c.x, d.x) <= std::max(a.x, b.x) &&
           std::max(c.y, d.y) >= std::min(a.y, b.y) && std::min(c.y, d.y) <= std::max(a.y, b.y);
}

inline bool BoxesOverlap(const AABB& a, const AABB& b)
{
    return a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
           a.min.z <= b.max.z && a.max.z >= b.min.z;
}
} // namespace

// Polygon and box must be reset together: AddPoint can grow the box but never shrink it, so old
// bounds would outlive the old vertices.
void CTrigger::Init()
{
    m_points.Resize(0);
    m_bounds = AABB::Empty();
}

void CTrigger::SetHeight(float h)
{
    m_height = h;
    m_bounds.max.z = m_bounds.min.z + h;
}

// The bottom is the lowest z added and the top follows from it, so p.z never raises the top by
// itself. With height 10, points at z 5, 2 and 8 give tops 15, 12 and 12. SetHeight may therefore
// come before or after the points.
void CTrigger::AddPoint(const Vec3& p)
{
    // Done before the duplicate check, so a point repeating a vertex's x and y can still lower the
    // bottom.
    m_bounds.AddPoint(p);
    m_bounds.max.z = m_bounds.min.z + m_height;
    const Vec2 xy = XY(p);
    for (const Vec2& existing : m_points)
        if (existing == xy)
            return;
    m_points.PushBack(xy);
}

void CTrigger::ComputePoint(const Vec3& position, const Quaternion& rotation, const Vec3& localPoint)
{
    AddPoint(position + rotation.Rotate(localPoint));
}

void CTrigger::Move(float dx, float dy)
{
    const Vec2 delta(dx, dy);
    for (Vec2& point : m_points)
        point += delta;
    m_bounds.min.x += dx;
    m_bounds.max.x += dx;
    m_bounds.min.y += dy;
    m_bounds.max.y += dy;
}

bool CTrigger::ContainsPoint2D(const Vec2& p) const
{
    return IsPointInPolygon2D(p, m_points.Data(), m_points.Count());
}

bool CTrigger::InsideBoxXY(const Vec2& p) const
{
    return p.x >= m_bounds.min.x && p.x <= m_bounds.max.x && p.y >= m_bounds.min.y && p.y <= m_bounds.max.y;
}

// The margin widens the height test alone: with heights 0 to 10 and margin 0.5, z 10.4 passes,
// while x and y get no tolerance.
bool CTrigger::ContainsPoint(const Vec3& p, float margin) const
{
    if (!InsideBoxXY(XY(p)) || p.z < m_bounds.min.z - margin || p.z > m_bounds.max.z + margin)
        return false;
    return ContainsPoint2D(XY(p));
}

bool CTrigger::ContainsBox(const AABB& box) const
{
    if (box.min.x < m_bounds.min.x || box.min.y < m_bounds.min.y || box.min.z < m_bounds.min.z ||
        box.max.x > m_bounds.max.x || box.max.y > m_bounds.max.y || box.max.z > m_bounds.max.z)
        return false;
    // One corner is enough: if no edge meets the rectangle, all of it lies on the same side of the
    // outline as this corner. The loop below establishes that second half.
    if (!ContainsPoint2D(XY(box.min)))
        return false;
    const Vec2 rectMin = XY(box.min);
    const Vec2 rectMax = XY(box.max);
    const uint32_t n = m_points.Count();
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vec2& a = m_points[i];
        const Vec2& b = m_points[(i + 1) % n];
        if (!SpansOverlap(rectMin, rectMax, a, b))
            continue;
        if (SegmentIntersectsRect2D(a, b, rectMin, rectMax))
            return false;
    }
    return true;
}

Vec2 CTrigger::GetNearestEdgePoint(const Vec2& p) const
{
    Vec2 best(0.0f, 0.0f);
    float bestSq = kNearestEdgeLimitSq;
    const uint32_t n = m_points.Count();
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vec2& a = m_points[i];
        const Vec2& b = m_points[(i + 1) % n];
        const Vec2 edge = b - a;
        // The projection of p on the edge's line, as a fraction of the edge. For a (0, 0), b (10,
        // 0) and p (4, 3), t is 0.4, the candidate (4, 0) and dSq 9; beyond 0 or 1 the nearer end
        // is taken.
        const float t = Dot(p - a, edge) / edge.LengthSq();
        // A degenerate edge gives t not a number: it falls to a, as t < 0 would.
        const Vec2 candidate = t > 1.0f ? b : (t >= 0.0f ? a + edge * t : a);
        const float dSq = (p - candidate).LengthSq();
        if (dSq < bestSq)
        {
            bestSq = dSq;
            best = candidate;
        }
    }
    return best;
}

// Above or below the prism the horizontal part is still measured to the outline, even when x and y
// are inside the polygon: 3 above the top, over the centre of a 10 by 10 square, gives 25 + 9 =
// 34.
float CTrigger::GetDistanceSq(const Vec3& p) const
{
    if (m_bounds.ContainsPoint(p) && ContainsPoint2D(XY(p)))
        return 0.0f;
    const Vec2 nearest = GetNearestEdgePoint(XY(p));
    const float dSq = (XY(p) - nearest).LengthSq();
    if (p.z >= m_bounds.min.z && p.z <= m_bounds.max.z)
        return dSq;
    const float c = p.z > m_bounds.max.z ? m_bounds.max.z : m_bounds.min.z;
    return dSq + (p.z - c) * (p.z - c);
}

float CTrigger::GetDistanceSq2D(const Vec2& p) const
{
    if (InsideBoxXY(p) && ContainsPoint2D(p))
        return 0.0f;
    return (p - GetNearestEdgePoint(p)).LengthSq();
}

bool CTrigger::CrossesAnyEdge(const Vec2& a, const Vec2& b) const
{
    const uint32_t n = m_points.Count();
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vec2& c = m_points[i];
        const Vec2& d = m_points[(i + 1) % n];
        if (SpansOverlap(a, b, c, d) && SegmentsIntersect2D(a, b, c, d))
            return true;
    }
    return false;
}

float CTrigger::FirstEdgeCrossing(const Vec2& a, const Vec2& b) const
{
    float best = kFloatLargest;
    const uint32_t n = m_points.Count();
    for (uint32_t i = 0; i < n; ++i)
    {
        const Vec2& c = m_points[i];
        const Vec2& d = m_points[(i + 1) % n];
        float t;
        // t is read only after the intersection test has succeeded, so it needs no initial value.
        if (SpansOverlap(a, b, c, d) && SegmentIntersection2D(a, b, c, d, t) && t < best)
            best = t;
    }
    return best;
}

bool CTrigger::TouchesSegment(const Vec3& p, const Vec3& q) const
{
    AABB span = AABB::Empty();
    span.AddPoint(p);
    span.AddPoint(q);
    if (!BoxesOverlap(span, m_bounds))
        return false;
    // Testing q alone suffices: if p is inside and q is not, the segment has to cross an edge.
    return ContainsPoint2D(XY(q)) || CrossesAnyEdge(XY(p), XY(q));
}

bool CTrigger::IsSegmentInside(const Vec3& a, const Vec3& b, bool startTested) const
{
    if (startTested)
    {
        // Both heights are tested but only b against the polygon: with no edge crossed, a lies on
        // the same side as b.
        if (std::max(a.z, b.z) > m_bounds.max.z || std::min(a.z, b.z) < m_bounds.min.z || !ContainsPoint2D(XY(b)))
            return false;
    }
    else if (b.z < m_bounds.min.z || b.z > m_bounds.max.z)
        return false;
    return !CrossesAnyEdge(XY(a), XY(b));
}

bool CTrigger::TraceSegment(const Vec3& a, const Vec3& b, bool startTested, Vec3& end) const
{
    if (startTested && (a.z > m_bounds.max.z || a.z < m_bounds.min.z || !ContainsPoint2D(XY(a))))
    {
        end = a;
        return false;
    }
    Vec3 clipped = b;
    bool endClipped = false;
    if (b.z > m_bounds.max.z || b.z < m_bounds.min.z)
    {
        const bool above = b.z > m_bounds.max.z;
        // dz and num are measured in the same direction, towards the plane being passed, so their
        // quotient is the fraction of a-b kept. With top 10, a.z 4 and b.z 16, it is 6 / 12 = 0.5.
        const float dz = above ? b.z - a.z : a.z - b.z;
        const float num = above ? m_bounds.max.z - a.z : a.z - m_bounds.min.z;
        // Guards the division below, and also catches a start that already lies beyond the plane,
        // further out than b, when the caller skipped the start test.
        if (dz < 1e-7f)
        {
            end = a;
            return false;
        }
        clipped = a + (b - a) * (num / dz);
        endClipped = true;
    }
    // The walls are tested against the segment already cut to the height range, so s is a fraction
    // of a-clipped, not of a-b, and whichever exit comes first wins.
    const float s = FirstEdgeCrossing(XY(a), XY(clipped));
    if (s > 1.0f)
    {
        if (!endClipped)
            return true;
        end = clipped;
        return false;
    }
    end = a + (clipped - a) * s;
    return false;
}

bool CTrigger::Overlaps(const CTrigger& other) const
{
    return BoxesOverlap(m_bounds, other.m_bounds) &&
           ConvexPolygonsOverlap2D(m_points.Data(), m_points.Count(), other.m_points.Data(), other.m_points.Count());
}

Vec3 CTrigger::GetLinkPoint(const CTrigger& other) const
{
    Polygon2D clip;
    if (m_points.Count() >= 3)
        ClipPolygonByConvex2D(m_points.Data(), m_points.Count(), other.m_points.Data(), other.m_points.Count(), clip);
    if (clip.Empty())
        return Vec3(0.0f, 0.0f, 0.0f);
    Vec2 mean(0.0f, 0.0f);
    // Running mean: entry i gets weight 1 / (i + 1). For 2, 4, 9 it goes 2, 3, 5.
    for (uint32_t i = 0; i < clip.Count(); ++i)
        mean = mean * (float(i) / float(i + 1)) + clip[i] / float(i + 1);
    // Heights 0 to 10 and 6 to 20 share 6 to 10, giving z 8.
    const float top = std::min(m_bounds.max.z, other.m_bounds.max.z);
    const float bottom = std::max(m_bounds.min.z, other.m_bounds.min.z);
    return Vec3(mean.x, mean.y, (top + bottom) * 0.5f);
}

// Each vertex weighs the same whatever the edge lengths, so closely spaced vertices pull the
// result towards them; it is not the centroid of the area.
Vec2 CTrigger::GetVertexMean() const
{
    Vec2 mean(0.0f, 0.0f);
    for (uint32_t i = 0; i < m_points.Count(); ++i)
        mean = mean * (float(i) / float(i + 1)) + m_points[i] / float(i + 1);
    return mean;
}

Vec3 CTrigger::CalculateRandomPoint(int32_t mode, CMersenneTwister& random) const
{
    const uint32_t n = m_points.Count();
    const float zSpan = m_bounds.max.z - m_bounds.min.z;
    // Without a polygon there is nothing to sample: the mean of the vertices
    // (the box minimum without any) with z drawn as usual.
    auto fallback = [&](float rz) {
        const Vec2 xy = n > 0 ? GetVertexMean() : XY(m_bounds.min);
        return Vec3(xy.x, xy.y, m_bounds.min.z + rz * zSpan);
    };
    if (n < 3)
        return fallback(random.RandomFloat());

    if (mode == 1)
    {
        // Drawn before the loop so that an accepted point and the fallback use the same height.
        // Reordering the draws would change the points a given generator state produces.
        const float rz = random.RandomFloat();
        for (uint32_t draw = 0; draw < kMaxRejectionDraws; ++draw)
        {
            const float x = m_bounds.min.x + random.RandomFloat() * (m_bounds.max.x - m_bounds.min.x);
            const float y = m_bounds.min.y + random.RandomFloat() * (m_bounds.max.y - m_bounds.min.y);
            if (ContainsPoint2D(Vec2(x, y)))
                return Vec3(x, y, m_bounds.min.z + rz * zSpan);
        }
        return fallback(rz);
    }

    // The fan (v0, vk+1, vk+2), picked by area; the areas are kept per call,
    // sized by the polygon.
    const uint32_t triangles = n - 2;
    TDynArray<float> areas;
    areas.Resize(triangles);
    float sum = 0.0f;
    for (uint32_t k = 0; k < triangles; ++k)
    {
        // The absolute value makes the areas independent of the winding order.
        areas[k] = std::abs(Cross(m_points[k + 1] - m_points[0], m_points[k + 2] - m_points[0])) * 0.5f;
        sum += areas[k];
    }
    const float r = random.RandomFloat() * sum;
    // The last triangle is the default and the loop leaves it out, so rounding in the running sum
    // cannot leave none picked. With areas 1 and 3, r = 0.6 picks triangle 0 and r = 2.5 triangle
    // 1.
    uint32_t picked = triangles - 1;
    float running = 0.0f;
    for (uint32_t k = 0; k + 1 < triangles; ++k)
    {
        running += areas[k];
        if (running >= r)
        {
            picked = k;
            break;
        }
    }
    const float r1 = random.RandomFloat();
    const float r2 = random.RandomFloat();
    // The three weights sum to 1, so the point stays in the picked triangle: r1 = r2 = 0.5 gives
    // 0.5, 0.25 and 0.25.
    const Vec2 xy = m_points[0] * r1 + m_points[picked + 1] * (r2 * (1.0f - r1)) +
                    m_points[picked + 2] * ((1.0f - r1) * (1.0f - r2));
    const float r3 = random.RandomFloat();
    return Vec3(xy.x, xy.y, m_bounds.min.z + r3 * zSpan);
}

bool CAreaTrigger::IsLineInside(const Vec3& a, const Vec3& b) const
{
    return IsSegmentInside(a, b, true);
}

Vec3 CAreaTrigger::TraceLineInside(const Vec3& a, const Vec3& b) const
{
    Vec3 end;
    // TraceSegment leaves end unwritten when it returns true, so b has to be returned in that
    // case.
    return TraceSegment(a, b, true, end) ? b : end;
}
