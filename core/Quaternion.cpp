/*
 * Builds rotations from an axis and angle, normalises and applies them, and converts them to and
 * from matrices. Rotate and both conversions share one sign convention, so they must change
 * together. Only Normalise corrects length; the others use their input as given.
 */
#include "core/Quaternion.h"

#include <cmath>

Quaternion Quaternion::FromAxisAngle(const Vec3& axis, float angle)
{
    const float s = std::sin(angle * 0.5f);
    return {std::cos(angle * 0.5f), axis.x * s, axis.y * s, axis.z * s};
}

void Quaternion::Normalise()
{
    const float len = std::sqrt(LengthSq());
    // The negated test also catches NaN. Finite components can overflow too: 1e20 squared is
    // infinite in a float.
    if (!(len > 0.0f) || std::isinf(len))
    {
        *this = Identity();
        return;
    }
    const float inv = 1.0f / len;
    w *= inv;
    x *= inv;
    y *= inv;
    z *= inv;
}

Vec3 Quaternion::Rotate(const Vec3& v) const
{
    const Vec3 u = Vector();
    const Vec3 vu = Cross(v, u);
    return v + vu * (2.0f * w) + Cross(vu, u) * 2.0f;
}

Matrix44 QuaternionToMatrix(const Quaternion& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix44 r;
    r.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    r.m[0][1] = 2.0f * (x * y - w * z);
    r.m[0][2] = 2.0f * (x * z + w * y);
    r.m[1][0] = 2.0f * (x * y + w * z);
    r.m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    r.m[1][2] = 2.0f * (y * z - w * x);
    r.m[2][0] = 2.0f * (x * z - w * y);
    r.m[2][1] = 2.0f * (y * z + w * x);
    r.m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    return r;
}

Quaternion MatrixToQuaternion(const Matrix44& mat)
{
    const auto& m = mat.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f)
    {
        // s is 2|w| and above 1 here, so dividing by it is well-conditioned: the identity has
        // trace 3, s = 2, t = 0.25, w = 1.
        const float s = std::sqrt(trace + 1.0f);
        const float t = 0.5f / s;
        return {s / 2.0f, (m[2][1] - m[1][2]) * t, (m[0][2] - m[2][0]) * t, (m[1][0] - m[0][1]) * t};
    }
    // A half turn about x has diagonal (1, -1, -1) and w = 0; i = 0 then gives s = 2 and x = 1.
    int i = m[0][0] < m[1][1] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float t = 0.5f / s;
    float v[3];
    v[i] = s / 2.0f;
    v[j] = (m[i][j] + m[j][i]) * t;
    v[k] = (m[i][k] + m[k][i]) * t;
    return {(m[k][j] - m[j][k]) * t, v[0], v[1], v[2]};
}
