#pragma once

#include "core/MathConstants.h"
#include "core/Matrix44.h"
#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <type_traits>

// Axis-aligned box {min, max}. Corner i (0..7) takes x from max when bit 0 of i is
// set, y when bit 1 is set, z when bit 2 is set. The operations do not require
// min <= max unless they say so; the empty box (Empty()) has min = +largest and
// max = -largest so that growing it by a point gives that point.
struct AABB
{
    Vec3 min;
    Vec3 max;

    constexpr AABB() = default;
    constexpr AABB(const Vec3& mn, const Vec3& mx) : min(mn), max(mx) {}

    static constexpr AABB Empty()
    {
        return {{kFloatLargest, kFloatLargest, kFloatLargest}, {-kFloatLargest, -kFloatLargest, -kFloatLargest}};
    }

    constexpr bool operator==(const AABB& o) const { return min == o.min && max == o.max; }

    Vec3 GetCorner(int i) const
    {
        return {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
    }
    Vec3 GetCenter() const { return (min + max) / 2.0f; }
    // Widens the box to hold p.
    void AddPoint(const Vec3& p);
    // True when p lies inside or on the box.
    bool ContainsPoint(const Vec3& p) const;

    // p clamped into the box per axis; with min > max on an axis the max wins.
    Vec3 ClampPoint(const Vec3& p) const;
    // Squared distance from p to the box; exactly 0 inside and on the surface.
    float DistanceSqToPoint(const Vec3& p) const;
    // Distance from p to the box, from the centre and half extents; 0 inside.
    float DistanceToPoint(const Vec3& p) const;

    // Screen rectangle of the corners under the affine part of m (no divide),
    // each value clamped to [0, 1] (not a number gives 0).
    Vec4 GetScreenRectAffine(const Matrix44& m) const;
    // Bounds of the corners after the full transform and divide. A corner with
    // z < 0 is taken undivided as (x, y, 0). x and y are then raised to at least
    // -1 and z to at least 0; there is no upper clamp.
    void GetClipBounds(const Matrix44& m, AABB& out) const;
    // Screen rectangle of GetClipBounds, not clamped.
    Vec4 GetScreenRectFromClipBounds(const Matrix44& m) const;
    // Screen rectangle of the part of the box in front of w = nearW: false (and
    // outRect untouched) when every corner lies behind it; else the rectangle of
    // the visible corners and of the edges' crossings of w = nearW, grown by the
    // margin and clamped to [0, 1].
    bool ProjectToScreenRect(const Matrix44& m, float nearW, const Vec2& margin, Vec4& outRect) const;
    // The part of the box in front of w = nearW in normalised device
    // coordinates: the corners at or beyond nearW divided by w, the edges cut
    // where they cross it, then x and y clamped to [-1, 1] and z to [0, 1].
    // Empty() (minima +largest) when every corner lies behind nearW.
    AABB ProjectClippedToClipRect(const Matrix44& m, float nearW) const;

    // Slab test of the segment start..end: true when it enters the box before its
    // end, or starts inside; then fraction is the entry fraction (0 when starting
    // inside) and hitPoint the entry point. A segment ending exactly on the surface
    // or leaving from it misses. Outputs are untouched on a miss.
    bool IntersectSegment(const Vec3& start, const Vec3& end, Vec3& hitPoint, float& fraction) const;
    // The same test; entry and exit as distances along the segment. The exit is
    // where the line leaves the box and may lie beyond the segment's end.
    bool IntersectSegmentDistances(const Vec3& start, const Vec3& end, float& entry, float& exit) const;
};

static_assert(sizeof(AABB) == 24 && std::is_trivially_copyable_v<AABB>, "AABB is stored as min, then max");
