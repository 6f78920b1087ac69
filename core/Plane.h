#pragma once

#include "core/Vec3.h"

#include <type_traits>

// The points p with Dot(normal, p) + d = 0. A point is in front when the value is
// positive. The normal is not required to be of unit length: frustum planes keep
// whatever length their matrix gives, so plane values compare only by sign.
struct Plane
{
    Vec3 normal;
    float d = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vec3& n, float ad) : normal(n), d(ad) {}

    constexpr float Evaluate(const Vec3& p) const { return Dot(normal, p) + d; }
};

static_assert(sizeof(Plane) == 16 && std::is_trivially_copyable_v<Plane>, "Plane is stored as normal, then d");
