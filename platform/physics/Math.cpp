/*
 * Implements the rotation and rigid transform arithmetic of the value types. Quaternions become
 * three matrix columns and back, and Transform works on those columns, composing and inverting
 * through RotateVector and TransformPoint. The formulas expect unit quaternions and orthonormal
 * columns; Slerp and ToQuaternion normalise their results to keep to that. Vector results get w =
 * 0, whatever the fourth component of the input was.
 */
#include "platform/physics/Math.h"

namespace kit
{

Vector4 Quaternion::Rotate(const Vector4& v) const
{
    // v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const Vector4 u(x, y, z, 0.0f);
    // t holds the doubled cross product, used twice below. For a quarter turn about z and v = (1,
    // 0, 0), t is (0, 1.414, 0), t * w adds (0, 1, 0) and u x t adds (-1, 0, 0), giving (0, 1, 0).
    const Vector4 t = u.Cross(v) * 2.0f;
    const Vector4 r = v + t * w + u.Cross(t);
    return {r.x, r.y, r.z, 0.0f};
}

void Quaternion::Normalise()
{
    const float lengthSq = x * x + y * y + z * z + w * w;
    // The negated test catches NaN as well as zero; the second catches a sum that overflowed, as
    // with a component of 1e20. Either way the result is the identity.
    if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq))
    {
        *this = Quaternion();
        return;
    }
    const float inverse = 1.0f / std::sqrt(lengthSq);
    x *= inverse;
    y *= inverse;
    z *= inverse;
    w *= inverse;
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t)
{
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quaternion end = b;
    // b and -b are the same rotation; the one with a non-negative dot product lies on the shorter
    // arc.
    if (cosine < 0.0f)
    {
        cosine = -cosine;
        end = {-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - t;
    float wb = t;
    // Nearly equal rotations (|dot| at least 0.999) interpolate linearly:
    // the sine would vanish.
    if (cosine < 0.999f)
    {
        // The branch also keeps acos in its domain, since a dot product rounded above 1 never gets
        // here.
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        wa = std::sin(wa * angle) / sine;
        wb = std::sin(wb * angle) / sine;
    }
    Quaternion r(a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb);
    // The linear weights cut across the arc and leave the result slightly short.
    r.Normalise();
    return r;
}

Rotation Rotation::FromQuaternion(const Quaternion& q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Rotation r;
    // Each column is the image of one axis. A quarter turn about z has zz = wz = 0.5, so column 0
    // becomes (0, 1, 0).
    r.columns[0] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f};
    r.columns[1] = {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f};
    r.columns[2] = {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f};
    return r;
}

Quaternion Rotation::ToQuaternion() const
{
    // m[row][col] = columns[col] component row.
    const float m00 = columns[0].x, m11 = columns[1].y, m22 = columns[2].z;
    const float m01 = columns[1].x, m10 = columns[0].y;
    const float m02 = columns[2].x, m20 = columns[0].z;
    const float m12 = columns[2].y, m21 = columns[1].z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f)
    {
        // s is 4w here, because trace + 1 = 4w^2 for a rotation; in the other branches it is four
        // times the component found from the largest diagonal element. That choice keeps s at 2 or
        // more, so no division is by a tiny number. A half turn about x has diagonal 1, -1, -1, so
        // s = 4 and x = 1.
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    else
    {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    q.Normalise();
    return q;
}

Vector4 Transform::RotateVector(const Vector4& v) const
{
    const Vector4 r = rotation.columns[0] * v.x + rotation.columns[1] * v.y + rotation.columns[2] * v.z;
    return {r.x, r.y, r.z, 0.0f};
}

Vector4 Transform::TransformPoint(const Vector4& p) const
{
    const Vector4 r = RotateVector(p) + translation;
    return {r.x, r.y, r.z, 0.0f};
}

Transform Transform::operator*(const Transform& o) const
{
    Transform r;
    for (int c = 0; c < 3; ++c)
        r.rotation.columns[c] = RotateVector(o.rotation.columns[c]);
    // The translation of o is rotated and then shifted by this one: with a quarter turn about z
    // and translation (5, 0, 0) here, (1, 0, 0) in o becomes (5, 1, 0).
    r.translation = TransformPoint(o.translation);
    return r;
}

Transform Transform::Inverse() const
{
    Transform out;
    const Vector4* r = rotation.columns;
    out.rotation.columns[0] = Vector4(r[0].x, r[1].x, r[2].x, 0.0f);
    out.rotation.columns[1] = Vector4(r[0].y, r[1].y, r[2].y, 0.0f);
    out.rotation.columns[2] = Vector4(r[0].z, r[1].z, r[2].z, 0.0f);
    // Solving q = R p + t for p gives R^T q - R^T t, so the transposed rotation must be complete
    // before it turns the translation.
    const Vector4 t = out.RotateVector(translation);
    out.translation = Vector4(-t.x, -t.y, -t.z, 0.0f);
    return out;
}

} // namespace kit
