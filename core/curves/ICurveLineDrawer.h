#pragma once

// The one drawing service curves need: a 3D line. The primitive drawer
// implements it; without one, curves draw nothing.

#include "core/Vec3.h"

#include <cstdint>

class ICurveLineDrawer
{
public:
    virtual ~ICurveLineDrawer() = default;
    // One line from a to b in colour (ARGB) with the drawer's mode number.
    virtual void DrawLine3D(const Vec3& a, const Vec3& b, uint32_t colour, int32_t mode) = 0;
};
