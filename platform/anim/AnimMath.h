#pragma once
// The animation kit's transform arithmetic, once each, in the kit's
// convention (quaternions x, y, z, w; Hamilton product; a transform maps p
// to translation + rotation * (scale * p)). Slerp is the physics kit's
// (kit::Quaternion::Slerp), shared by both kits. Pure functions; any thread.

#include "platform/anim/QsTransform.h"

namespace anim
{

// The rotation by angle radians about axis (need not be unit; a zero axis
// gives the identity).
kit::Quaternion AxisAngle(const kit::Vector4& axis, float angle);
kit::Quaternion Conjugate(const kit::Quaternion& q);
inline float Dot(const kit::Quaternion& a, const kit::Quaternion& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// a * b: b applied first (rotation a.r * b.r, scale a.s * b.s per axis).
QsTransform Multiply(const QsTransform& a, const QsTransform& b);
// The transform whose product with t (either side, for uniform scale) is
// the identity. A zero scale component stays 0.
QsTransform Inverse(const QsTransform& t);
// The point p mapped by t.
kit::Vector4 TransformPoint(const QsTransform& t, const kit::Vector4& p);
// v scaled to unit length (x, y, z; w 0); a near-zero vector gives zero.
kit::Vector4 Normalised3(const kit::Vector4& v);
// The rotation taking the direction of a onto that of b along the shortest
// arc (half a turn about some axis across a when they are opposite; the
// identity when either is zero).
kit::Quaternion RotationBetween(const kit::Vector4& a, const kit::Vector4& b);
// The rotation lerped from a to b along the shorter arc, not normalised.
inline kit::Quaternion LerpShortest(const kit::Quaternion& a, const kit::Quaternion& b, float alpha)
{
    const float beta = 1.0f - alpha;
    const float sign = Dot(a, b) < 0.0f ? -alpha : alpha;
    return {a.x * beta + b.x * sign, a.y * beta + b.y * sign, a.z * beta + b.z * sign, a.w * beta + b.w * sign};
}
// Between a (alpha 0) and b (alpha 1): translation and scale lerped, the
// rotation lerped along the shorter arc and normalised.
QsTransform Interpolate(const QsTransform& a, const QsTransform& b, float alpha);

} // namespace anim
