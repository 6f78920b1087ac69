#pragma once
// The physics kit's value types, as the engine code written for the kit
// expects them: a four-float vector, a quaternion stored x, y, z, w that
// rotates by the Hamilton product (the conjugate of the engine's Quaternion
// of the same rotation), a rigid transform {rotation columns, translation},
// a column-major 4x4 matrix and a box. Plain records: no operation here
// allocates, none reaches the kit's back-end. Any thread.

#include <cmath>
#include <cstdint>

namespace kit
{

struct Vector4
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float ax, float ay, float az, float aw = 0.0f) : x(ax), y(ay), z(az), w(aw) {}

    constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vector4& o) const { return !(*this == o); }
    // Three-component products and length (w ignored).
    constexpr float Dot3(const Vector4& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr Vector4 Cross(const Vector4& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 0.0f}; }
    float Length3() const { return std::sqrt(Dot3(*this)); }
};

// Rotation stored x, y, z, w; (0, 0, 0, 1) is the identity.
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }
    // Hamilton product.
    constexpr Quaternion operator*(const Quaternion& q) const
    {
        return {w * q.x + q.w * x + (y * q.z - z * q.y), w * q.y + q.w * y + (z * q.x - x * q.z),
                w * q.z + q.w * z + (x * q.y - y * q.x), w * q.w - (x * q.x + y * q.y + z * q.z)};
    }
    // v rotated by this quaternion (q v q*); w of the result is 0.
    Vector4 Rotate(const Vector4& v) const;
    // Scales to unit length; zero length gives the identity.
    void Normalise();
    // The shorter-arc interpolation from a (t 0) to b (t 1), normalised.
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
};

// A 3x3 rotation as its three columns (fourth components 0).
struct Rotation
{
    Vector4 columns[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    static Rotation FromQuaternion(const Quaternion& q);
    // The quaternion of orthonormal columns (by the trace, else the largest
    // diagonal element).
    Quaternion ToQuaternion() const;
};

// A rigid transform: points map to rotation * p + translation.
struct Transform
{
    Rotation rotation;
    Vector4 translation;

    static Transform FromQuaternion(const Quaternion& q, const Vector4& translation)
    {
        return {Rotation::FromQuaternion(q), translation};
    }
    Vector4 TransformPoint(const Vector4& p) const;
    Vector4 RotateVector(const Vector4& v) const;
    // this * o: o applied first.
    Transform operator*(const Transform& o) const;
    // The inverse of a rigid transform (the rotation transposed).
    Transform Inverse() const;
};

// Column-major 4x4: columns[c] is column c (the image of axis c, and the
// translation in column 3).
struct Matrix4
{
    Vector4 columns[4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct Aabb
{
    Vector4 min;
    Vector4 max;
};

} // namespace kit
