#pragma once

#include "core/AABB.h"

// The box from (x0, y0, z0) to (x1, y1, z1).
inline AABB Box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return AABB(Vec3(x0, y0, z0), Vec3(x1, y1, z1));
}
