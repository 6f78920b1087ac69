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
// Between a (alpha 0) and b (alpha 1): translation and scale lerped, the
// rotation lerped along the shorter arc and normalised.
QsTransform Interpolate(const QsTransform& a, const QsTransform& b, float alpha);

} // namespace anim
