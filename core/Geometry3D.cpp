/*
 * Answers geometric queries on boxes, cylinders, segments, planes and view-space spheres, keeping
 * no state between calls. Box overlap is the one layered test: one box's corners are mapped into
 * the other's space and tried as points, then as edges, and then the roles swap. The other
 * functions are independent of it and of one another.
 */
#include "core/Geometry3D.h"

#include <cmath>

namespace
{
// Corners in the order (min x, min y), (min x, max y), (max x, max y), (max x, min y)
// at min z, then the same four at max z, mapped by the affine part of m.
void MappedCorners(const AABB& box, const Matrix44& m, Vec3 out[8])
{
    const float xs[4] = {box.min.x, box.min.x, box.max.x, box.max.x};
    const float ys[4] = {box.min.y, box.max.y, box.max.y, box.min.y};
    for (int k = 0; k < 4; ++k)
    {
        out[k] = m.TransformPoint({xs[k], ys[k], box.min.z});
        out[k + 4] = m.TransformPoint({xs[k], ys[k], box.max.z});
    }
}

bool MappedBoxTouches(const AABB& target, const AABB& other, const Matrix44& otherToTarget)
{
    Vec3 c[8];
    MappedCorners(other, otherToTarget, c);
    for (const Vec3& p : c)
        if (target.ContainsPoint(p))
            return true;
    float entry, exit;
    for (int k = 0; k < 4; ++k)
    {
        // Wraps 3 back to 0 to close the rectangle. Each pass tests one edge at min z, one at max
        // z and one joining the two, twelve in all.
        const int next = (k + 1) % 4;
        if (target.IntersectSegmentDistances(c[k], c[next], entry, exit))
            return true;
        if (target.IntersectSegmentDistances(c[4 + k], c[4 + next], entry, exit))
            return true;
        if (target.IntersectSegmentDistances(c[k], c[k + 4], entry, exit))
            return true;
    }
    return false;
}
} // namespace

bool TransformedBoxesOverlap(const AABB& a, const AABB& b, const Matrix44& bToA, const Matrix44& aToB)
{
    // Both directions are needed: when a lies strictly inside b, no corner or edge of b reaches a,
    // and only the second call finds a's corners in b.
    return MappedBoxTouches(a, b, bToA) || MappedBoxTouches(b, a, aToB);
}

float DistancePointToCylinder(const Vec3& p, const Vec3& base, float topZ, float radius)
{
    const float dx = p.x - base.x;
    const float dy = p.y - base.y;
    const float g = std::sqrt(dx * dx + dy * dy);
    if (g <= radius)
    {
        if (p.z > topZ)
            return p.z - topZ;
        if (p.z < base.z)
            return base.z - p.z;
        return 0.0f;
    }
    if (base.z <= p.z && p.z <= topZ)
        return g - radius;
    // Beyond a cap and outside the side, the nearest point is on that cap's rim. With base (0, 0,
    // 0), topZ 2, radius 1 and p (4, 0, 6), the rim point is (1, 0, 2) and the distance 5.
    const float s = radius / g;
    const Vec3 rim(base.x + s * dx, base.y + s * dy, p.z > topZ ? topZ : base.z);
    return (p - rim).Length();
}

Vec3 ClosestPointOnSegment(const Vec3& p, const Vec3& start, const Vec3& end)
{
    const Vec3 e = end - start;
    const float len = e.Length();
    const Vec3 dir = len > kGeomEpsilon ? e / len : Vec3(1.0f, 0.0f, 0.0f);
    const float s = Dot(dir, p - start);
    if (!(s >= 0.0f))
        return start;
    if (s > len)
        return end;
    return start + dir * s;
}

bool IntersectRayPlane(const Vec3& origin, const Vec3& direction, const Plane& plane, Vec3& outPoint, float& outT)
{
    const float den = Dot(plane.normal, direction);
    if (!(std::fabs(den) > kRayPlaneEpsilon))
        return false;
    // Solves normal . point + d = 0 for t: normal (0, 0, 1), d -2, origin z 5 and direction z -1
    // give (2 - 5) / -1 = 3.
    const float t = (-plane.d - Dot(plane.normal, origin)) / den;
    outPoint = origin + direction * t;
    outT = t;
    return true;
}

void ProjectSphereBounds(const Vec3& c, float radius, const Vec2& projScale, Vec2& outMin, Vec2& outMax)
{
    float mins[2] = {-1.0f, -1.0f};
    float maxs[2] = {1.0f, 1.0f};
    const float scale[2] = {projScale.x, projScale.y};
    for (int k = 0; k < 2; ++k)
    {
        const float a = c[k];
        const float b = -c.z;
        const float cc = a * a + b * b;
        const float d = cc - radius * radius;
        if (!(d > 0.0f))
            continue;
        // s is the tangent length from the camera to the sphere's circle in this axis and depth.
        // With a 0, b 5 and radius 3, s is 4 and the tangent slopes are -15/20 and 15/20.
        const float s = std::sqrt(d);
        const float e = s * a;
        const float f = b * radius;
        const float g = s * b;
        // Amounts to g + a * radius > 0, so the divisor is positive; a tangent point behind the
        // camera leaves this limit at -1.
        if (cc * b > -(e - f) * radius)
        {
            const float v = (e - f) * scale[k] / (g + a * radius);
            mins[k] = v > -1.0f ? v : -1.0f;
        }
        if (cc * b > (f + e) * radius)
        {
            const float v = (f + e) * scale[k] / (g - a * radius);
            maxs[k] = v < 1.0f ? v : 1.0f;
        }
    }
    outMin = {mins[0], mins[1]};
    outMax = {maxs[0], maxs[1]};
}

void GetPerpendicularVectors(const Vec3& n, Vec3& first, Vec3& second, float scale)
{
    first = Vec3(1.0f, 0.0f, 0.0f);
    // Solves first . n = 0 with x fixed at 1: n (1, 0, 2) gives z -0.5. n must not alias first,
    // which is overwritten before n is read.
    if (n.z != 0.0f)
        first.z = -n.x / n.z;
    else if (n.y != 0.0f)
        first.y = -n.x / n.y;
    else if (n.x != 0.0f)
        first = Vec3(0.0f, 1.0f, 0.0f);
    first.Normalise();
    second = Cross(n, first);
    if (second.Normalise() <= kGeomEpsilon)
        second = Vec3(1.0f, 0.0f, 0.0f);
    first *= scale;
    second *= scale;
}
