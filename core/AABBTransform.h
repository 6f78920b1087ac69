#pragma once
// The box around a box under an affine transform.

#include "core/AABB.h"
#include "core/Matrix44.h"

#include <cmath>

// The box around box under m (row vectors, translation in row 3): the
// centre moved as a point, the half extents through |m|. An empty box (min
// above max on an axis) comes back unchanged.
inline AABB TransformAABB(const AABB& box, const Matrix44& m)
{
    if (box.min.x > box.max.x || box.min.y > box.max.y || box.min.z > box.max.z)
        return box;
    const Vec3 centre = m.TransformPoint((box.min + box.max) * 0.5f);
    const Vec3 half = (box.max - box.min) * 0.5f;
    Vec3 extent;
    for (int c = 0; c < 3; ++c)
        extent[c] = std::fabs(m.m[0][c]) * half.x + std::fabs(m.m[1][c]) * half.y + std::fabs(m.m[2][c]) * half.z;
    return AABB(centre - extent, centre + extent);
}
