#pragma once

// Component access for the value types of curves, so that the curve template
// can work per component on Vec2, Vec3 and Vec4 alike.

#include "core/Vec2.h"
#include "core/Vec3.h"
#include "core/Vec4.h"

#include <cmath>

template <typename T>
struct TCurveValue;

template <>
struct TCurveValue<Vec2>
{
    static constexpr int kCount = 2;
    static float Get(const Vec2& v, int i) { return i == 0 ? v.x : v.y; }
    static void Set(Vec2& v, int i, float value) { (i == 0 ? v.x : v.y) = value; }
};

template <>
struct TCurveValue<Vec3>
{
    static constexpr int kCount = 3;
    static float Get(const Vec3& v, int i) { return v[i]; }
    static void Set(Vec3& v, int i, float value) { v[i] = value; }
};

template <>
struct TCurveValue<Vec4>
{
    static constexpr int kCount = 4;
    static float Get(const Vec4& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
    static void Set(Vec4& v, int i, float value) { (i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w))) = value; }
};

// Distances and in-between values of vector curves: with use_x_as_time the
// distance is the step along x; otherwise the Euclidean length with every
// component weighted by the scale.
template <typename T>
struct CalculateVec
{
    static float Distance(const T& a, const T& b, const T& scale, bool useXAsTime)
    {
        using V = TCurveValue<T>;
        if (useXAsTime)
            return std::fabs(V::Get(b, 0) - V::Get(a, 0));
        float sum = 0.0f;
        for (int i = 0; i < V::kCount; ++i)
        {
            const float d = (V::Get(b, i) - V::Get(a, i)) * V::Get(scale, i);
            sum += d * d;
        }
        return std::sqrt(sum);
    }

    static T Between(const T& a, const T& b, float h)
    {
        using V = TCurveValue<T>;
        T result;
        for (int i = 0; i < V::kCount; ++i)
            V::Set(result, i, V::Get(a, i) + (V::Get(b, i) - V::Get(a, i)) * h);
        return result;
    }
};

// Rotations kept as Vec4 {x, y, z, w}. The "distance" is the four-component
// dot product (not an angle); the scale is never read. In-between values are
// spherical, along the shorter arc, not normalised.
struct CalculateQuaternion
{
    static float Distance(const Vec4& a, const Vec4& b, const Vec4& scale, bool useXAsTime)
    {
        if (useXAsTime)
            return std::fabs(b.x - a.x);
        return Dot(a, b);
    }

    static Vec4 Between(const Vec4& a, const Vec4& b, float h)
    {
        float d = Dot(a, b);
        Vec4 target = b;
        if (d < 0.0f)
        {
            target = -b;
            d = -d;
        }
        float w0 = 1.0f - h;
        float w1 = h;
        if (1.0f - d >= 0.001f)
        {
            const float theta = std::acos(d);
            const float s = std::sin(theta);
            w0 = std::sin((1.0f - h) * theta) / s;
            w1 = std::sin(h * theta) / s;
        }
        return a * w0 + target * w1;
    }
};
