/*
 * Combines, applies and inverts 4x4 row-vector transforms. operator* forwards to MatrixMultiply,
 * which forms the full product, while MultiplyAffine skips the fourth-column terms of an affine
 * left side. The transform methods differ in whether they use the translation row and the fourth
 * column. MatrixInverse takes the general case and can fail; MatrixRigidInverse has no failure
 * result but relies on an orthonormal basis.
 */
#include "core/Matrix44.h"

#include <cmath>

// Exact comparison without tolerance: 0 equals -0, and a matrix holding a NaN is not equal even to
// itself.
bool Matrix44::operator==(const Matrix44& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

Matrix44 Matrix44::operator*(const Matrix44& o) const
{
    return MatrixMultiply(*this, o);
}

Vec3 Matrix44::TransformPoint(const Vec3& p) const
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

Vec4 Matrix44::TransformPoint4(const Vec3& p) const
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2],
            p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3]};
}

// p.w scales the translation row: 1 moves a point fully, 0 leaves a direction unmoved.
Vec4 Matrix44::Transform(const Vec4& p) const
{
    return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + p.w * m[3][0],
            p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + p.w * m[3][1],
            p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + p.w * m[3][2],
            p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + p.w * m[3][3]};
}

Vec3 Matrix44::TransformVector(const Vec3& v) const
{
    return {v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
            v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
            v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
}

void Matrix44::MultiplyAffine(const Matrix44& l, const Matrix44& m, Matrix44& out)
{
    // Built in a local because out may be l or m, whose elements later rows still read.
    Matrix44 r;
    for (int row = 0; row < 4; ++row)
    {
        for (int c = 0; c < 4; ++c)
        {
            float v = l.m[row][0] * m.m[0][c] + l.m[row][1] * m.m[1][c] + l.m[row][2] * m.m[2][c];
            // Stands for l.m[3][3] = 1. With identity bases, translations (1, 2, 3) in l and (10,
            // 0, 0) in m give (11, 2, 3).
            if (row == 3)
                v += m.m[3][c];
            r.m[row][c] = v;
        }
    }
    out = r;
}

Matrix44 MatrixMultiply(const Matrix44& a, const Matrix44& b)
{
    Matrix44 r;
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r.m[row][c] = a.m[row][0] * b.m[0][c] + a.m[row][1] * b.m[1][c] + a.m[row][2] * b.m[2][c] +
                          a.m[row][3] * b.m[3][c];
    return r;
}

bool MatrixInverse(const Matrix44& src, Matrix44& out)
{
    const float* a = &src.m[0][0];
    // Filled completely before out is written, since a points into src and out may be that same
    // matrix.
    float inv[16];

    // Cofactors of the transposed matrix (the adjugate), written out by 2x2 minors.
    const float s0 = a[0] * a[5] - a[4] * a[1];
    const float s1 = a[0] * a[6] - a[4] * a[2];
    const float s2 = a[0] * a[7] - a[4] * a[3];
    const float s3 = a[1] * a[6] - a[5] * a[2];
    const float s4 = a[1] * a[7] - a[5] * a[3];
    const float s5 = a[2] * a[7] - a[6] * a[3];
    // The s terms are minors of rows 0-1, the c terms of rows 2-3. Each s pairs with the c of the
    // two remaining columns: s0 (columns 0, 1) with c5 (columns 2, 3).
    const float c5 = a[10] * a[15] - a[14] * a[11];
    const float c4 = a[9] * a[15] - a[13] * a[11];
    const float c3 = a[9] * a[14] - a[13] * a[10];
    const float c2 = a[8] * a[15] - a[12] * a[11];
    const float c1 = a[8] * a[14] - a[12] * a[10];
    const float c0 = a[8] * a[13] - a[12] * a[9];

    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact zero or NaN is refused, so small scales still invert: a uniform 0.001 gives a
    // determinant near 1e-9.
    if (det == 0.0f || std::isnan(det))
    {
        out = Matrix44::Identity();
        return false;
    }
    const float f = 1.0f / det;

    // For diagonal (2, 2, 2, 1), c5 = 2 and det = 4 * 2 = 8, so inv[0] = 2 * 2 / 8 = 0.5.
    inv[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * f;
    inv[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * f;
    inv[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * f;
    inv[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * f;
    inv[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * f;
    inv[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * f;
    inv[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * f;
    inv[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * f;
    inv[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * f;
    inv[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * f;
    inv[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * f;
    inv[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * f;
    inv[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * f;
    inv[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * f;
    inv[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * f;
    inv[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * f;

    for (int i = 0; i < 16; ++i)
        out.m[i / 4][i % 4] = inv[i];
    return true;
}

Matrix44 MatrixRigidInverse(const Matrix44& m)
{
    Matrix44 r;
    for (int i = 0; i < 3; ++i)
    {
        r.m[i][0] = m.m[0][i];
        r.m[i][1] = m.m[1][i];
        r.m[i][2] = m.m[2][i];
        r.m[i][3] = 0.0f;
    }
    // The translation taken through the transposed basis: component j is t dotted
    // with basis row j of m (column j of the result).
    const Vec3 t = m.GetTranslation();
    // With basis rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) and t = (5, 0, 0), the result's translation
    // is (0, 5, 0).
    r.m[3][0] = -Dot(t, m.GetRow(0));
    r.m[3][1] = -Dot(t, m.GetRow(1));
    r.m[3][2] = -Dot(t, m.GetRow(2));
    r.m[3][3] = 1.0f;
    return r;
}
