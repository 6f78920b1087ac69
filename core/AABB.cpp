/*
 * Grows an axis-aligned box, measures points against it, projects it to the screen and clips
 * segments with it. The projections push the eight corners through a matrix and bound the results;
 * two of them also add the points where edges cross a near limit in w. Both segment queries share
 * one slab test and differ only in what they report. Clip coordinates run from -1 to 1 with y up,
 * screen coordinates from 0 to 1 with y down, which is why minimum and maximum y trade places.
 */
#include "core/AABB.h"

#include <cmath>

namespace
{
// A value that is not a number never wins: in the slab test 0 * infinity arises
// only for a segment lying in the plane of a face, and that slab then does not
// constrain it (the surface belongs to the box).
float Max(float a, float b) { return std::fmax(a, b); }
float Min(float a, float b) { return std::fmin(a, b); }

// Clamps into [lo, hi]; a value that is not a number becomes lo.
float ClampNanLow(float v, float lo, float hi)
{
    // The negated comparison is what catches NaN, as every ordered comparison with it is false.
    if (!(v >= lo))
        return lo;
    if (v > hi)
        return hi;
    return v;
}

// Entry and exit parameters of the line start + t * (end - start) through the box's
// slabs. False when the slabs do not overlap; nearT is the latest entry, farXY the
// earliest exit over x and y, farZ the exit of the z slab.
bool SlabTest(const AABB& box, const Vec3& start, const Vec3& end, float& nearT, float& farXY, float& farZ)
{
    const Vec3 d = end - start;
    float tn[3];
    float tf[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // A segment that does not move along this axis divides by zero and gets an infinite
        // inverse. Between the faces its range is then unbounded; outside them both ends become
        // the same infinity and the overlap tests fail.
        const float inv = 1.0f / d[axis];
        // The sign decides which face is met first. For a box from 2 to 4, a segment from 0 to 10
        // enters at 0.2 and leaves at 0.4; from 10 to 0 it meets the maximum face first, at 0.6,
        // and leaves at 0.8.
        if (inv >= 0.0f)
        {
            tn[axis] = (box.min[axis] - start[axis]) * inv;
            tf[axis] = (box.max[axis] - start[axis]) * inv;
        }
        else
        {
            tn[axis] = (box.max[axis] - start[axis]) * inv;
            tf[axis] = (box.min[axis] - start[axis]) * inv;
        }
    }
    // The comparisons are phrased to reject, so a NaN from a segment lying in a face makes them
    // false and the slab is passed over.
    if (tn[0] > tf[1] || tf[0] < tn[1])
        return false;
    float n = Max(tn[0], tn[1]);
    const float f = Min(tf[0], tf[1]);
    if (n > tf[2] || f < tn[2])
        return false;
    n = Max(n, tn[2]);
    nearT = n;
    farXY = f;
    farZ = tf[2];
    return true;
}
} // namespace

void AABB::AddPoint(const Vec3& p)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // Two separate tests rather than an else, because one point can move both bounds, as the
        // first point added to an inverted box does.
        if (p[axis] < min[axis])
            min[axis] = p[axis];
        if (p[axis] > max[axis])
            max[axis] = p[axis];
    }
}

// Points on the faces count as inside; a NaN coordinate makes the answer false.
bool AABB::ContainsPoint(const Vec3& p) const
{
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
}

Vec3 AABB::ClampPoint(const Vec3& p) const
{
    Vec3 r;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (p[axis] >= max[axis])
            r[axis] = max[axis];
        else if (p[axis] <= min[axis])
            r[axis] = min[axis];
        else
            r[axis] = p[axis];
    }
    return r;
}

float AABB::DistanceSqToPoint(const Vec3& p) const
{
    const Vec3 c = ClampPoint(p);
    // The clamp leaves a point inside or on the box unchanged, so equality means distance 0.
    if (c == p)
        return 0.0f;
    const Vec3 e = c - p;
    return e.x * e.x + e.y * e.y + e.z * e.z;
}

float AABB::DistanceToPoint(const Vec3& p) const
{
    const Vec3 centre = (min + max) / 2.0f;
    const Vec3 half = (max - min) / 2.0f;
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        // How far the point lies beyond the face on this axis, negative when between the faces.
        // For a box from 0 to 2 and a point at 5: |1 - 5| - 1 = 3.
        const float e = std::fabs(centre[axis] - p[axis]) - half[axis];
        if (e > 0.0f)
            sum += e * e;
    }
    return std::sqrt(sum);
}

// Uses TransformPoint's result without a division by w, so the matrix must be one that needs none.
// The result is (left, top, right, bottom), clamped to the screen.
Vec4 AABB::GetScreenRectAffine(const Matrix44& m) const
{
    float minX = kFloatLargest, minY = kFloatLargest;
    float maxX = -kFloatLargest, maxY = -kFloatLargest;
    for (int i = 0; i < 8; ++i)
    {
        const Vec3 p = m.TransformPoint(GetCorner(i));
        const float sx = (p.x + 1.0f) * 0.5f;
        const float sy = 0.5f - p.y * 0.5f;
        minX = Min(minX, sx);
        maxX = Max(maxX, sx);
        minY = Min(minY, sy);
        maxY = Max(maxY, sy);
    }
    return {ClampNanLow(minX, 0.0f, 1.0f), ClampNanLow(minY, 0.0f, 1.0f), ClampNanLow(maxX, 0.0f, 1.0f),
            ClampNanLow(maxY, 0.0f, 1.0f)};
}

void AABB::GetClipBounds(const Matrix44& m, AABB& out) const
{
    AABB b = Empty();
    for (int i = 0; i < 8; ++i)
    {
        const Vec4 c = m.TransformPoint4(GetCorner(i));
        Vec3 p;
        // With negative z the corner is not divided by w: x and y are taken as they are and the
        // depth is set to 0.
        if (c.z < 0.0f)
            p = {c.x, c.y, 0.0f};
        else
            p = {c.x / c.w, c.y / c.w, c.z / c.w};
        b.AddPoint(p);
    }
    // Only the lower side is limited to the clip range; the upper bounds may go past 1.
    const float noUpper = kFloatLargest;
    b.min.x = ClampNanLow(b.min.x, -1.0f, noUpper);
    b.max.x = ClampNanLow(b.max.x, -1.0f, noUpper);
    b.min.y = ClampNanLow(b.min.y, -1.0f, noUpper);
    b.max.y = ClampNanLow(b.max.y, -1.0f, noUpper);
    b.min.z = ClampNanLow(b.min.z, 0.0f, noUpper);
    b.max.z = ClampNanLow(b.max.z, 0.0f, noUpper);
    out = b;
}

// As the clip bounds have no upper limit of 1, the rectangle can reach past the screen: a maximum
// x of 3 gives a right edge of 2, a maximum y of 3 a top edge of -1.
Vec4 AABB::GetScreenRectFromClipBounds(const Matrix44& m) const
{
    AABB b;
    GetClipBounds(m, b);
    return {(b.min.x + 1.0f) * 0.5f, 0.5f - b.max.y * 0.5f, (b.max.x + 1.0f) * 0.5f, 0.5f - b.min.y * 0.5f};
}

namespace
{
// The box's edges as corner pairs: the z = min face around, the z = max
// face around, then the edges along z.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                  {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// The eight corners of box through m; false when every one lies behind w = nearW.
bool TransformCorners(const AABB& box, const Matrix44& m, float nearW, Vec4 (&c)[8])
{
    bool allBehind = true;
    for (int i = 0; i < 8; ++i)
    {
        c[i] = m.TransformPoint4(box.GetCorner(i));
        // The negated form counts a corner whose w is NaN as not behind.
        if (!(c[i].w < nearW))
            allBehind = false;
    }
    return !allBehind;
}
} // namespace

// On false, outRect is left untouched.
bool AABB::ProjectToScreenRect(const Matrix44& m, float nearW, const Vec2& margin, Vec4& outRect) const
{
    Vec4 c[8];
    if (!TransformCorners(*this, m, nearW, c))
        return false;

    // Room for the worst case: all eight corners and one crossing on each of the twelve edges.
    Vec4 points[8 + 12];
    int count = 0;
    for (const Vec4& corner : c)
        if (corner.z >= 0.0f)
            points[count++] = corner;
    for (const auto& edge : kBoxEdges)
    {
        const Vec4& a = c[edge[0]];
        const Vec4& b = c[edge[1]];
        // With w of 1 and 5 and a limit of 2, t is -1 / -4 = 0.25. An edge with equal w at both
        // ends divides by zero, and the infinity or NaN fails the range test below. Crossing
        // points have w equal to nearW and are divided by it later, so nearW must not be 0.
        const float t = (a.w - nearW) / (a.w - b.w);
        if (t >= 0.0f && t <= 1.0f)
            points[count++] = a + (b - a) * t;
    }

    AABB bounds = Empty();
    for (int i = 0; i < count; ++i)
    {
        const Vec4& p = points[i];
        bounds.AddPoint({p.x / p.w, p.y / p.w, p.z / p.w});
    }
    const float minX = ClampNanLow(bounds.min.x, -1.0f, 1.0f);
    const float maxX = ClampNanLow(bounds.max.x, -1.0f, 1.0f);
    const float minY = ClampNanLow(bounds.min.y, -1.0f, 1.0f);
    const float maxY = ClampNanLow(bounds.max.y, -1.0f, 1.0f);

    // The margin is added in screen fractions, after the first clamp, so the widened rectangle has
    // to be clamped again.
    outRect = {ClampNanLow((minX + 1.0f) * 0.5f - margin.x, 0.0f, 1.0f),
               ClampNanLow(0.5f - maxY * 0.5f - margin.y, 0.0f, 1.0f),
               ClampNanLow((maxX + 1.0f) * 0.5f + margin.x, 0.0f, 1.0f),
               ClampNanLow(0.5f - minY * 0.5f + margin.y, 0.0f, 1.0f)};
    return true;
}

AABB AABB::ProjectClippedToClipRect(const Matrix44& m, float nearW) const
{
    Vec4 c[8];
    // When no corner reaches the limit the caller gets Empty(), not a clamped rectangle.
    if (!TransformCorners(*this, m, nearW, c))
        return Empty();

    AABB bounds = Empty();
    auto add = [&bounds](const Vec4& p) { bounds.AddPoint({p.x / p.w, p.y / p.w, p.z / p.w}); };
    for (const Vec4& corner : c)
        if (corner.w >= nearW)
            add(corner);
    for (const auto& edge : kBoxEdges)
    {
        const Vec4& a = c[edge[0]];
        const Vec4& b = c[edge[1]];
        // Only an edge with one end on each side of the limit crosses it.
        if ((a.w < nearW) == (b.w < nearW))
            continue;
        // The ends lie on different sides, so their w values differ and the divisor is not 0.
        const float t = (nearW - a.w) / (b.w - a.w);
        add(a + (b - a) * t);
    }
    return {{ClampNanLow(bounds.min.x, -1.0f, 1.0f), ClampNanLow(bounds.min.y, -1.0f, 1.0f),
             ClampNanLow(bounds.min.z, 0.0f, 1.0f)},
            {ClampNanLow(bounds.max.x, -1.0f, 1.0f), ClampNanLow(bounds.max.y, -1.0f, 1.0f),
             ClampNanLow(bounds.max.z, 0.0f, 1.0f)}};
}

bool AABB::IntersectSegment(const Vec3& start, const Vec3& end, Vec3& hitPoint, float& fraction) const
{
    float nearT, farXY, farZ;
    if (!SlabTest(*this, start, end, nearT, farXY, farZ))
        return false;
    // A box first reached at the very end of the segment, or left at its very start, does not
    // count as hit.
    if (nearT >= 1.0f || Min(farXY, farZ) <= 0.0f)
        return false;
    // A negative entry means the start is already inside; the hit is then the start itself, with
    // fraction 0.
    const float t = Max(nearT, 0.0f);
    fraction = t;
    hitPoint = start + (end - start) * t;
    return true;
}

bool AABB::IntersectSegmentDistances(const Vec3& start, const Vec3& end, float& entry, float& exit) const
{
    float nearT, farXY, farZ;
    if (!SlabTest(*this, start, end, nearT, farXY, farZ))
        return false;
    // The exit is not cut at the segment's end. Along x from 0 to 3 through a box from 2 to 4, the
    // parameters are 2/3 and 4/3, so entry is 2 and exit is 4, beyond the length of 3.
    const float farT = Min(farXY, farZ);
    if (nearT >= 1.0f || farT <= 0.0f)
        return false;
    const float len = (end - start).Length();
    entry = len * Max(nearT, 0.0f);
    exit = len * farT;
    return true;
}
