#pragma once
// Conversions between the engine's value types and the kits'. The engine
// Quaternion (w, x, y, z) is the conjugate of the kit's (x, y, z, w) of the
// same rotation: w kept, x, y, z negated both ways. An engine Matrix44 (row
// vectors, translation in row 3) holds the same sixteen floats as the kit's
// column-major 4x4 of that transform. Pure functions; any thread.

#include "core/AABB.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/Vec3.h"
#include "core/Vec4.h"
#include "platform/anim/QsTransform.h"
#include "platform/anim/Skeleton.h"
#include "platform/physics/Math.h"

Quaternion HkToQuaternion(const kit::Quaternion& q);
kit::Quaternion QuaternionToHk(const Quaternion& q);
Vec3 HkToVec3(const kit::Vector4& v);
// Fourth component 0.
kit::Vector4 Vec3ToHk(const Vec3& v);
Vec4 HkToVec4(const kit::Vector4& v);
kit::Vector4 Vec4ToHk(const Vec4& v);
AABB HkToAABB(const kit::Aabb& box);
Matrix44 HkMatrixToMatrix(const kit::Matrix4& m);
// Rows 0-2 the rotation's columns with 0, row 3 the translation with 1.
Matrix44 HkTransformToMatrix(const kit::Transform& t);
Matrix44 HkQsTransformToMatrix(const anim::QsTransform& t);
// Rows 0-2 read as the rotation's columns, row 3 as the translation.
kit::Transform MatrixToHkTransform(const Matrix44& m);
// The kit's decomposition of the matrix (anim::QsTransform::FromMatrix).
anim::QsTransform MatrixToHkQsTransform(const Matrix44& m);

// Same bone count, float slots, parents and reference-pose length; equal
// bone names and parents index by index. Reference poses themselves are not
// compared.
bool SkeletonsMatch(const anim::Skeleton& a, const anim::Skeleton& b);
