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
float Dot(const kit::Quaternion& a, const kit::Quaternion& b);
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
// Between a (alpha 0) and b (alpha 1): translation and scale lerped, the
// rotation lerped along the shorter arc and normalised.
QsTransform Interpolate(const QsTransform& a, const QsTransform& b, float alpha);

} // namespace anim
