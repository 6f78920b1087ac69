#pragma once
// The view-projection the frustum and geometry tests share, so that their
// expected planes and corners are worked out against the same camera.

#include "core/Matrix44.h"

namespace core_test
{
// An engine view-projection: camera space x right, y forward, z up; clip x = x,
// clip y = 2z, clip w = y, depth 0 at y = 1 and 1 at y = 3.
inline Matrix44 SampleViewProjection()
{
    return Matrix44(1, 0, 0, 0,
                    0, 0, 1.5f, 1,
                    0, 2, 0, 0,
                    0, 0, -1.5f, 0);
}
} // namespace core_test
