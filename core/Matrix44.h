#pragma once

// Conventions of the engine's math types (single precision throughout):
// - Matrix44 is stored row by row, m[r][c]. Points are row vectors multiplied on
//   the left, p' = (x, y, z, 1) * M, so rows 0-2 are the images of the x, y and z
//   axes and row 3 is the translation. Products read left to right: local * parent.
// - After a projection and the divide by w, x and y lie in [-1, 1] and z in [0, 1].
// - Screen rectangles are Vec4 {left, top, right, bottom} in [0, 1], y downwards.
// - Sums are written in one fixed order (x term, then y, z, w);
//   the build forbids fused multiply-adds so results are bit-exact across compilers.

#include "core/Vec3.h"
#include "core/Vec4.h"

#include <type_traits>

struct Matrix44
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    constexpr Matrix44() = default;
    constexpr Matrix44(float m00, float m01, float m02, float m03,
                       float m10, float m11, float m12, float m13,
                       float m20, float m21, float m22, float m23,
                       float m30, float m31, float m32, float m33)
        : m{{m00, m01, m02, m03}, {m10, m11, m12, m13}, {m20, m21, m22, m23}, {m30, m31, m32, m33}}
    {
    }

    static constexpr Matrix44 Identity() { return Matrix44(); }

    bool operator==(const Matrix44& o) const;
    bool operator!=(const Matrix44& o) const { return !(*this == o); }
    Matrix44 operator*(const Matrix44& o) const;

    Vec3 GetRow(int r) const { return {m[r][0], m[r][1], m[r][2]}; }
    void SetRow(int r, const Vec3& v) { m[r][0] = v.x; m[r][1] = v.y; m[r][2] = v.z; }
    Vec3 GetTranslation() const { return GetRow(3); }
    void SetTranslation(const Vec3& t) { SetRow(3, t); }

    // (x, y, z, 1) * M by the affine part only: columns 0-2, w ignored.
    Vec3 TransformPoint(const Vec3& p) const;
    // (x, y, z, 1) * M with all four columns, no divide.
    Vec4 TransformPoint4(const Vec3& p) const;
    // (x, y, z, w) * M.
    Vec4 Transform(const Vec4& p) const;
    // (x, y, z, 0) * M by the basis rows only.
    Vec3 TransformVector(const Vec3& v) const;

    // out = l * m where l is affine (its fourth column taken as (0, 0, 0, 1)):
    // out row r = l[r][0] * m row 0 + l[r][1] * m row 1 + l[r][2] * m row 2,
    // plus m row 3 for r = 3. Places a local transform under a parent's world
    // matrix. out may be l or m.
    static void MultiplyAffine(const Matrix44& l, const Matrix44& m, Matrix44& out);
};

static_assert(sizeof(Matrix44) == 64 && std::is_trivially_copyable_v<Matrix44>, "Matrix44 is 16 floats, row by row");

// a * b in the row-vector convention: a is applied first.
Matrix44 MatrixMultiply(const Matrix44& a, const Matrix44& b);

// General inverse by cofactors and the determinant. When the determinant is zero
// or not a number, out becomes the identity and the result is false. out may be m.
bool MatrixInverse(const Matrix44& m, Matrix44& out);

// Inverse of a rotation-and-translation matrix: the transposed basis and the
// negated translation taken through it. Scale and shear are not handled.
Matrix44 MatrixRigidInverse(const Matrix44& m);
