#pragma once

#include "core/Vec3.h"

#include <cmath>

// The distance between two points in the ground plane (x and y), heights
// ignored: agents reach, block and follow one another by where they stand,
// whatever the height of the point each is measured at.
inline float HorizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}
