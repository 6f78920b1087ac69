#pragma once
// A vector compared component by component, each within a tolerance; a
// failure names the component.

#include "core/Vec3.h"

#include <gtest/gtest.h>

namespace core_test
{
inline void ExpectVecNear(const Vec3& a, const Vec3& b, float tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace core_test
