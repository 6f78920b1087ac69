/*
 * Builds, combines, inverts and blends rotations and scaled transforms. Results are returned by
 * value and no state is kept, so calls need no order. Degenerate input, such as a zero axis or a
 * zero scale, gives an identity or zero instead of a division by zero. Points and translations
 * leave with w at 0.
 */
#include "platform/anim/AnimMath.h"

#include "platform/anim/Lanes.h"

#include <cmath>

namespace anim
{

kit::Quaternion AxisAngle(const kit::Vector4& axis, float angle)
{
    const float length = axis.Length3();
    if (!(length > 0.0f))
        return kit::Quaternion();
    // Dividing by the length here spares normalising the axis: axis (0, 0, 2) with half a turn
    // gives s = 0.5, so z = 1 and w is about 0.
    const float s = std::sin(0.5f * angle) / length;
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

kit::Quaternion Conjugate(const kit::Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

namespace
{
kit::Vector4 Scaled(const kit::Vector4& a, const kit::Vector4& s) { return {a.x * s.x, a.y * s.y, a.z * s.z, 0.0f}; }
} // namespace

QsTransform Multiply(const QsTransform& a, const QsTransform& b)
{
    QsTransform r;
    // b's translation lies in a's space, so it is scaled and rotated by a before a's own is added.
    r.translation = a.translation + a.rotation.Rotate(Scaled(b.translation, a.scale));
    r.translation.w = 0.0f;
    r.rotation = a.rotation * b.rotation;
    r.scale = {a.scale.x * b.scale.x, a.scale.y * b.scale.y, a.scale.z * b.scale.z, 1.0f};
    return r;
}

QsTransform Inverse(const QsTransform& t)
{
    auto invert = [](float s) { return s != 0.0f ? 1.0f / s : 0.0f; };
    QsTransform r;
    r.rotation = Conjugate(t.rotation);
    r.scale = {invert(t.scale.x), invert(t.scale.y), invert(t.scale.z), 1.0f};
    // With scale 2, no rotation and translation 4 along x, the inverse has scale 0.5 and
    // translation -2, so 4 maps back to 0.
    r.translation = Scaled(r.rotation.Rotate(t.translation), r.scale) * -1.0f;
    r.translation.w = 0.0f;
    return r;
}

kit::Vector4 TransformPoint(const QsTransform& t, const kit::Vector4& p)
{
    kit::Vector4 r = t.translation + t.rotation.Rotate(Scaled(p, t.scale));
    r.w = 0.0f;
    return r;
}

kit::Vector4 Normalised3(const kit::Vector4& v)
{
    const float length = v.Length3();
    return length > 1e-12f ? kit::Vector4(v.x / length, v.y / length, v.z / length, 0.0f) : kit::Vector4();
}

kit::Quaternion RotationBetween(const kit::Vector4& a, const kit::Vector4& b)
{
    const kit::Vector4 u = Normalised3(a), v = Normalised3(b);
    if (u.Length3() == 0.0f || v.Length3() == 0.0f)
        return kit::Quaternion();
    // Rounding can push the dot product just past 1, where acos would give NaN.
    const float cosine = std::fmax(-1.0f, std::fmin(1.0f, u.Dot3(v)));
    kit::Vector4 axis = u.Cross(v);
    if (axis.Length3() < 1e-7f)
    {
        if (cosine > 0.0f)
            return kit::Quaternion();
        // Opposite vectors have no cross product to turn about, so one with a coordinate axis not
        // close to u is used. For u = (1, 0, 0) that is y, giving a half turn about z.
        axis = std::fabs(u.x) < 0.9f ? u.Cross({1, 0, 0}) : u.Cross({0, 1, 0});
    }
    return AxisAngle(axis, std::acos(cosine));
}

QsTransform Interpolate(const QsTransform& a, const QsTransform& b, float alpha)
{
    const float beta = 1.0f - alpha;
    QsTransform r;
    // LerpShortest and the lerps lane by lane (Lanes.h): the same bits.
    Store(LerpLanes(ToLanes(a.translation), ToLanes(b.translation), alpha, beta), r.translation);
    Store(LerpLanes(ToLanes(a.scale), ToLanes(b.scale), alpha, beta), r.scale);
    Store(LerpShortestLanes(ToLanes(a.rotation), ToLanes(b.rotation), alpha, beta), r.rotation);
    r.rotation.Normalise();
    return r;
}

} // namespace anim
