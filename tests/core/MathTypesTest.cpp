/*
 * Pins the conventions and numeric behaviour of the maths types: bit patterns of constants, angle
 * tables, normalising, matrix products and inverses, and the sense of rotation. Points are row
 * vectors, so in a product the left matrix applies first, and quaternion products compose in that
 * same order. Matrix and quaternion rotations are checked against each other, so a change of sign
 * or order in just one of them shows up. Most inputs are built from an axis of unit length and an
 * angle.
 */
#include "core/MathConstants.h"
#include "core/Matrix44.h"
#include "core/Quaternion.h"
#include "core/TrigonometricValues.h"

#include "ExpectVecNear.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

using core_test::ExpectVecNear;

namespace
{
void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float tol)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element " << r << "," << c;
}

// A rotation, a scale and a translation: a general affine matrix.
Matrix44 SampleAffine()
{
    Matrix44 m = QuaternionToMatrix(Quaternion::FromAxisAngle(Vec3(0.6f, 0.0f, 0.8f), 0.7f));
    // Scales the rows by 1, 1.5 and 2. Each row is the image of an axis, so the lengths now differ
    // and transposing no longer inverts the 3x3 part.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] *= 1.0f + 0.5f * float(r);
    m.SetTranslation({3.0f, -2.0f, 5.0f});
    return m;
}
} // namespace

TEST(MathConstants, ExactBitPatterns)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(kGeomEpsilon), 0x33D6BF95u);
    EXPECT_EQ(std::bit_cast<uint32_t>(kRayPlaneEpsilon), 0x358637BDu);
    EXPECT_EQ(std::bit_cast<uint32_t>(kFloatLargest), 0x7F7FFFFFu);
    // The tangent of pi/6 is the single-precision tanf of the single-precision
    // angle, not the float nearest 1/sqrt(3).
    const volatile float sixth = kPi / 6.0f;
    // Reading the volatile angle keeps the compiler from working out the tangent at build time, so
    // the library's float function is what gets compared.
    EXPECT_EQ(std::bit_cast<uint32_t>(TanPi6), std::bit_cast<uint32_t>(std::tan(float(sixth))));
    EXPECT_EQ(std::bit_cast<uint32_t>(TanPi6), 0x3F13CD3Bu);
    EXPECT_NE(TanPi6, float(1.0 / std::sqrt(3.0)));
}

TEST(MathConstants, Pi6TablesRunOnceRoundTheCircle)
{
    // k = 3, 6, 9, 12: the quarter turns, to within the float angle's error.
    const int quarters[] = {3, 6, 9, 12};
    const float cosines[] = {0.0f, -1.0f, 0.0f, 1.0f};
    const float sines[] = {1.0f, 0.0f, -1.0f, 0.0f};
    for (int q = 0; q < 4; ++q)
    {
        // The angle k * pi / 6 sits at index k - 1, so the full turn is at index 11 and angle zero
        // has no entry of its own.
        EXPECT_NEAR(CosPi6Table[quarters[q] - 1], cosines[q], 1e-6f) << "k = " << quarters[q];
        EXPECT_NEAR(SinPi6Table[quarters[q] - 1], sines[q], 1e-6f) << "k = " << quarters[q];
    }
    EXPECT_FLOAT_EQ(CosPi6Table[0], std::sqrt(3.0f) / 2.0f) << "the first entry is k = 1, not 0";
    EXPECT_FLOAT_EQ(SinPi6Table[0], 0.5f);
    EXPECT_FLOAT_EQ(CosPi6Table[1] * CosPi6Table[1] + SinPi6Table[1] * SinPi6Table[1], 1.0f);
}

TEST(Vec3, NormaliseLeavesTinyVectorsUnchanged)
{
    Vec3 v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.Normalise(), 5.0f);
    ExpectVecNear(v, {0.6f, 0.0f, 0.8f}, 1e-7f);

    // A length of 1e-8 is treated as having no direction; dividing by it would have given (1, 0,
    // 0).
    Vec3 tiny(1e-8f, 0.0f, 0.0f);
    tiny.Normalise();
    EXPECT_EQ(tiny, Vec3(1e-8f, 0.0f, 0.0f));
}

TEST(Matrix44, PointsAreRowVectorsWithTranslationInRowThree)
{
    Matrix44 m;
    m.m[0][0] = 0.0f; m.m[0][1] = 1.0f; // x axis goes to y
    m.m[1][0] = -1.0f; m.m[1][1] = 0.0f; // y axis goes to -x
    m.SetTranslation({10.0f, 20.0f, 30.0f});
    // x = 1 * 0 + 2 * -1 + 10 = 8 and y = 1 * 1 + 2 * 0 + 20 = 21. TransformVector leaves out the
    // translation, giving -2 and 1.
    EXPECT_EQ(m.TransformPoint({1.0f, 2.0f, 3.0f}), Vec3(8.0f, 21.0f, 33.0f));
    EXPECT_EQ(m.TransformVector({1.0f, 2.0f, 3.0f}), Vec3(-2.0f, 1.0f, 3.0f));
    EXPECT_EQ(m.TransformPoint4({1.0f, 2.0f, 3.0f}), Vec4(8.0f, 21.0f, 33.0f, 1.0f));
}

TEST(Matrix44, ProductAppliesLeftMatrixFirst)
{
    Matrix44 scale;
    scale.m[0][0] = 2.0f;
    Matrix44 move;
    move.SetTranslation({1.0f, 0.0f, 0.0f});
    const Vec3 p(1.0f, 0.0f, 0.0f);
    // Scaling first gives 1 * 2 + 1 = 3; moving first gives (1 + 1) * 2 = 4.
    EXPECT_EQ(MatrixMultiply(scale, move).TransformPoint(p), Vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ((move * scale).TransformPoint(p), Vec3(4.0f, 0.0f, 0.0f));
}

TEST(Matrix44, MultiplyAffineMatchesFullProductForAffineLeft)
{
    const Matrix44 local = SampleAffine();
    Matrix44 parent = QuaternionToMatrix(Quaternion::FromAxisAngle(Vec3(1.0f, 0.0f, 0.0f), 1.1f));
    parent.SetTranslation({-4.0f, 0.5f, 2.0f});
    parent.m[2][3] = 0.25f; // a projective column is carried through as well

    Matrix44 out;
    Matrix44::MultiplyAffine(local, parent, out);
    const Matrix44 full = MatrixMultiply(local, parent);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(out.m[r][c], full.m[r][c]);

    // Input and output may be the same matrix, so no element may be overwritten while it is still
    // needed.
    Matrix44 inPlace = local;
    Matrix44::MultiplyAffine(inPlace, parent, inPlace);
    EXPECT_EQ(inPlace, out);
}

TEST(Matrix44, InverseUndoesTheMatrix)
{
    Matrix44 m = SampleAffine();
    m.m[0][3] = 0.1f;
    m.m[2][3] = -0.3f;
    Matrix44 inv;
    ASSERT_TRUE(MatrixInverse(m, inv));
    ExpectMatrixNear(MatrixMultiply(m, inv), Matrix44::Identity(), 1e-5f);
    ExpectMatrixNear(MatrixMultiply(inv, m), Matrix44::Identity(), 1e-5f);
}

TEST(Matrix44, SingularInverseGivesIdentityAndFalse)
{
    Matrix44 m = SampleAffine();
    // Row 2 becomes a multiple of row 0, which makes the determinant zero; doubling is exact in
    // binary.
    m.SetRow(2, m.GetRow(0) * 2.0f);
    m.m[2][3] = 0.0f;
    // Starts as something other than the identity, so the identity found below must have been
    // written by the failing call.
    Matrix44 out = SampleAffine();
    EXPECT_FALSE(MatrixInverse(m, out));
    EXPECT_EQ(out, Matrix44::Identity());

    Matrix44 nan;
    // NaN compares unequal to zero, so a plain test for a zero determinant would let this matrix
    // through.
    nan.m[1][1] = std::nanf("");
    EXPECT_FALSE(MatrixInverse(nan, out));
    EXPECT_EQ(out, Matrix44::Identity());
}

TEST(Matrix44, RigidInverseMatchesGeneralInverseForRotationAndTranslation)
{
    Matrix44 m = QuaternionToMatrix(Quaternion::FromAxisAngle(Vec3(0.0f, 0.6f, 0.8f), -2.3f));
    m.SetTranslation({7.0f, -1.0f, 0.5f});
    Matrix44 general;
    ASSERT_TRUE(MatrixInverse(m, general));
    ExpectMatrixNear(MatrixRigidInverse(m), general, 1e-5f);
}

TEST(Quaternion, RotationMatrixRowsAreTheRotatedAxes)
{
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.48f, 0.6f, 0.64f), 1.3f);
    const Matrix44 m = QuaternionToMatrix(q);
    ExpectVecNear(m.GetRow(0), q.Rotate({1, 0, 0}), 1e-6f);
    ExpectVecNear(m.GetRow(1), q.Rotate({0, 1, 0}), 1e-6f);
    ExpectVecNear(m.GetRow(2), q.Rotate({0, 0, 1}), 1e-6f);
    const Vec3 p(0.3f, -2.0f, 1.5f);
    ExpectVecNear(m.TransformPoint(p), q.Rotate(p), 1e-5f);
    EXPECT_EQ(m.GetTranslation(), Vec3(0, 0, 0));
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Quaternion, RotationSenseIsTheConjugateOfTheHamiltonRotation)
{
    // A quarter turn about +z by the standard quaternion takes x to y; the engine
    // rotates by the conjugate, so x goes to -y.
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2.0f);
    ExpectVecNear(q.Rotate({1, 0, 0}), {0, -1, 0}, 1e-6f);
    ExpectVecNear(q.Rotate({0, 1, 0}), {1, 0, 0}, 1e-6f);
}

TEST(Quaternion, ProductComposesRotationsLeftFirst)
{
    const Quaternion a = Quaternion::FromAxisAngle(Vec3(1, 0, 0), 0.4f);
    const Quaternion b = Quaternion::FromAxisAngle(Vec3(0, 0.6f, 0.8f), 1.7f);
    const Vec3 v(0.2f, 1.0f, -3.0f);
    ExpectVecNear((a * b).Rotate(v), b.Rotate(a.Rotate(v)), 1e-5f);
    ExpectMatrixNear(QuaternionToMatrix(a * b), MatrixMultiply(QuaternionToMatrix(a), QuaternionToMatrix(b)), 1e-6f);
    EXPECT_EQ(Quaternion::Identity() * b, b);
}

TEST(Quaternion, MatrixToQuaternionRoundTripsOnEveryBranch)
{
    struct Case
    {
        Vec3 axis;
        float angle;
    };
    // Small angles take the trace branch; half turns about each axis take the
    // largest-diagonal branch with i = 0, 1 and 2.
    const Case cases[] = {
        {{0, 0, 1}, 0.3f}, {{0.6f, 0.8f, 0}, 1.0f}, {{1, 0, 0}, kPi}, {{0, 1, 0}, kPi},
        {{0, 0, 1}, kPi}, {{0.48f, 0.6f, 0.64f}, 2.9f}, {{0, 0.6f, -0.8f}, -3.0f},
    };
    for (const Case& c : cases)
    {
        // The trace of the 3x3 part is 1 + 2 cos(angle): about 2.91 at 0.3 but -1 at a half turn,
        // where w is near 0 and dividing by it would lose accuracy.
        const Quaternion q = Quaternion::FromAxisAngle(c.axis, c.angle);
        const Quaternion back = MatrixToQuaternion(QuaternionToMatrix(q));
        // q and -q stand for the same rotation, so back may come out negated; the sign of the dot
        // product brings both to the same side before they are compared.
        const float sign = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(back.w * sign, q.w, 1e-5f) << c.angle;
        EXPECT_NEAR(back.x * sign, q.x, 1e-5f) << c.angle;
        EXPECT_NEAR(back.y * sign, q.y, 1e-5f) << c.angle;
        EXPECT_NEAR(back.z * sign, q.z, 1e-5f) << c.angle;
    }
}

TEST(Quaternion, NormaliseOfZeroGivesIdentity)
{
    Quaternion q(2.0f, 0.0f, 0.0f, 0.0f);
    q.Normalise();
    EXPECT_EQ(q, Quaternion::Identity());
    // With no length to divide by, a zero quaternion falls back to the identity, which rotates
    // nothing.
    Quaternion zero(0.0f, 0.0f, 0.0f, 0.0f);
    zero.Normalise();
    EXPECT_EQ(zero, Quaternion::Identity());
}
