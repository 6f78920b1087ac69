#pragma once
// The navigation tests and walks work on the plan: x and y seen from above,
// heights only choosing among layers. This drops a point to that plane.

#include "core/Vec2.h"
#include "core/Vec3.h"

namespace PathLib
{
    // p's x and y.
    inline Vec2 PlanXY(const Vec3& p)
    {
        return {p.x, p.y};
    }
}
