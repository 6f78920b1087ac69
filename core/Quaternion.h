#pragma once

#include "core/Matrix44.h"
#include "core/Vec3.h"

#include <cstddef>
#include <type_traits>

// A rotation as four floats stored w, x, y, z (scripts and save data rely on w
// coming first). The engine's rotation of a vector v by q = (w, u) is
// v + 2w (v x u) + 2 (v x u) x u, the Hamilton rotation by q's conjugate; under it
// QuaternionToMatrix and MatrixToQuaternion take the x, y and z axes to the rows
// of the matrix, matching the row-vector convention of Matrix44.
struct Quaternion
{
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float aw, float ax, float ay, float az) : w(aw), x(ax), y(ay), z(az) {}

    static constexpr Quaternion Identity() { return Quaternion(); }
    // (cos(angle / 2), axis * sin(angle / 2)); the axis is used as given.
    static Quaternion FromAxisAngle(const Vec3& axis, float angle);

    constexpr bool operator==(const Quaternion& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Quaternion& o) const { return !(*this == o); }

    // Hamilton product: (ab - u.v, a v + b u + u x v) for (a, u) * (b, v).
    constexpr Quaternion operator*(const Quaternion& q) const
    {
        return {w * q.w - (x * q.x + y * q.y + z * q.z),
                w * q.x + q.w * x + (y * q.z - z * q.y),
                w * q.y + q.w * y + (z * q.x - x * q.z),
                w * q.z + q.w * z + (x * q.y - y * q.x)};
    }

    constexpr Quaternion Conjugate() const { return {w, -x, -y, -z}; }
    constexpr Vec3 Vector() const { return {x, y, z}; }
    constexpr float LengthSq() const { return w * w + x * x + y * y + z * z; }

    // Scales to unit length; a quaternion of zero length (or not a number)
    // becomes the identity.
    void Normalise();

    // The engine's rotation of v, as described above.
    Vec3 Rotate(const Vec3& v) const;
};

static_assert(sizeof(Quaternion) == 16 && offsetof(Quaternion, w) == 0 && std::is_trivially_copyable_v<Quaternion>,
              "Quaternion is stored w, x, y, z");

// The rotation rows of q (row 3 and column 3 of the identity):
//   row 0 = (1 - 2(y^2 + z^2), 2(xy - wz), 2(xz + wy))
//   row 1 = (2(xy + wz), 1 - 2(x^2 + z^2), 2(yz - wx))
//   row 2 = (2(xz - wy), 2(yz + wx), 1 - 2(x^2 + y^2))
Matrix44 QuaternionToMatrix(const Quaternion& q);

// The quaternion of the 3x3 rotation in rows 0-2 of m: by the trace when it is
// positive, else from the largest diagonal element. The rows must be orthonormal
// for the result to be a unit rotation; nothing checks it.
Quaternion MatrixToQuaternion(const Matrix44& m);
