#pragma once

#include "core/Vec3.h"

#include <type_traits>

// Four floats {x, y, z, w}: homogeneous points, colours, screen rectangles
// {left, top, right, bottom} and rotations kept in x, y, z, w order by curves.
struct Vec4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vec4() = default;
    constexpr Vec4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr Vec4(const Vec3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}

    constexpr Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vec4& o) const { return !(*this == o); }

    constexpr Vec3 XYZ() const { return {x, y, z}; }
};

static_assert(sizeof(Vec4) == 16 && std::is_trivially_copyable_v<Vec4>, "Vec4 is stored as four floats");

constexpr Vec4 operator*(float s, const Vec4& v) { return v * s; }
constexpr float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
