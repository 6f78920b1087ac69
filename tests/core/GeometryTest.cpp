/*
 * Checks the distance, segment and screen projection methods of AABB and the free 3D geometry
 * functions, with expected values small enough to work out by hand. The distance and segment tests
 * share one constant unit box. The projection tests share one sample matrix whose figures here fit
 * w = y, so a point's world y acts as its depth from the eye. Outputs are often preset to values
 * such as 9 or 7, so that a miss which writes them is noticed.
 */
#include "core/AABB.h"
#include "core/Geometry3D.h"
#include "core/Quaternion.h"

#include "SampleViewProjection.h"

#include <gtest/gtest.h>

#include <cmath>

using core_test::SampleViewProjection;

namespace
{
const AABB kUnitBox({0, 0, 0}, {1, 1, 1});

// Relies on a new Matrix44 being the identity, as only the translation is set.
Matrix44 Translation(const Vec3& t)
{
    Matrix44 m;
    m.SetTranslation(t);
    return m;
}
} // namespace

TEST(AABB, DistancesAreExactlyZeroInsideAndOnTheSurface)
{
    const Vec3 points[] = {{0.5f, 0.5f, 0.5f}, {0, 0.3f, 0.7f}, {1, 1, 1}, {0.2f, 1, 0}};
    for (const Vec3& p : points)
    {
        EXPECT_EQ(kUnitBox.DistanceSqToPoint(p), 0.0f);
        EXPECT_EQ(kUnitBox.DistanceToPoint(p), 0.0f);
        EXPECT_EQ(kUnitBox.ClampPoint(p), p);
    }
}

TEST(AABB, DistancesAndClampOutside)
{
    struct Case
    {
        Vec3 p;
        Vec3 clamped;
        float distSq;
    };
    // The squared distance adds up the overshoot on each axis: (2,3,0.5) is 1 past the box in x
    // and 2 in y, so 1 + 4 = 5.
    const Case cases[] = {
        {{2, 3, 0.5f}, {1, 1, 0.5f}, 5.0f},
        {{-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, 1.0f},
        {{-2, -2, 3}, {0, 0, 1}, 12.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(kUnitBox.ClampPoint(c.p), c.clamped);
        EXPECT_FLOAT_EQ(kUnitBox.DistanceSqToPoint(c.p), c.distSq);
        EXPECT_FLOAT_EQ(kUnitBox.DistanceToPoint(c.p), std::sqrt(c.distSq));
    }
    // With min > max the max test wins.
    const AABB inverted({1, 1, 1}, {0, 0, 0});
    // 0.5 and 2 are above max 0 and become 0; -1 is not, but it lies below min 1 and becomes 1.
    EXPECT_EQ(inverted.ClampPoint({0.5f, 2, -1}), Vec3(0, 0, 1));
}

TEST(AABB, IntersectSegmentCases)
{
    struct Case
    {
        const char* name;
        Vec3 start, end;
        bool hit;
        float fraction;
        Vec3 point;
    };
    // The fraction is the share of the segment before it enters: from y = -3 to 5 the box begins
    // after 3 of 8 units, so 0.375. A start inside gives 0. Merely touching the surface, by ending
    // on it or by leaving from it, is a miss.
    const Case cases[] = {
        {"enters through x=0", {-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, true, 0.25f, {0, 0.5f, 0.5f}},
        {"starts inside", {0.5f, 0.5f, 0.5f}, {5, 5, 5}, true, 0.0f, {0.5f, 0.5f, 0.5f}},
        {"ends exactly on the surface", {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, false, 0, {}},
        {"starts on the surface moving away", {0, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, false, 0, {}},
        {"parallel to an axis through the box", {0.5f, -3, 0.25f}, {0.5f, 5, 0.25f}, true, 0.375f, {0.5f, 0, 0.25f}},
        {"passes beside the box", {-1, 2, 0.5f}, {3, 2, 0.5f}, false, 0, {}},
        {"stops short", {-3, 0.5f, 0.5f}, {-1, 0.5f, 0.5f}, false, 0, {}},
        {"diagonal through a corner region", {-1, -1, -1}, {2, 2, 2}, true, 1.0f / 3.0f, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Vec3 point(9, 9, 9);
        float fraction = 9.0f;
        EXPECT_EQ(kUnitBox.IntersectSegment(c.start, c.end, point, fraction), c.hit) << c.name;
        if (c.hit)
        {
            EXPECT_FLOAT_EQ(fraction, c.fraction) << c.name;
            EXPECT_NEAR(point.x, c.point.x, 1e-6f) << c.name;
            EXPECT_NEAR(point.y, c.point.y, 1e-6f) << c.name;
            EXPECT_NEAR(point.z, c.point.z, 1e-6f) << c.name;
        }
        else
        {
            EXPECT_EQ(fraction, 9.0f) << c.name;
        }
    }
}

TEST(AABB, IntersectSegmentDistancesReportsExitBeyondTheEnd)
{
    float entry = 0, exit = 0;
    ASSERT_TRUE(kUnitBox.IntersectSegmentDistances({-1, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, entry, exit));
    // Entry and exit are lengths, not fractions, and the exit is not cut off at the segment's end:
    // the segment is 1.5 long, but its line leaves the box after 2.
    EXPECT_FLOAT_EQ(entry, 1.0f);
    EXPECT_FLOAT_EQ(exit, 2.0f);

    ASSERT_TRUE(kUnitBox.IntersectSegmentDistances({0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 4.5f}, entry, exit));
    EXPECT_EQ(entry, 0.0f);
    EXPECT_FLOAT_EQ(exit, 0.5f);

    EXPECT_FALSE(kUnitBox.IntersectSegmentDistances({-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, entry, exit));
}

TEST(AABB, ScreenRectAffineClampsToTheScreen)
{
    // Box [-0.5, 0.5]^3 under the identity: x from 0.25 to 0.75, y flipped.
    const AABB box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.25f, 0.5f});
    // The order is left, top, right, bottom with y downwards: the top is (1 - 0.25) / 2 = 0.375
    // and the bottom (1 + 0.5) / 2 = 0.75.
    EXPECT_EQ(box.GetScreenRectAffine(Matrix44::Identity()), Vec4(0.25f, 0.375f, 0.75f, 0.75f));
    const AABB big({-4, -4, 0}, {0, 4, 1});
    EXPECT_EQ(big.GetScreenRectAffine(Matrix44::Identity()), Vec4(0, 0, 0.5f, 1));
}

TEST(AABB, ClipBoundsDivideCornersInFrontAndRaiseToTheLowerLimits)
{
    const Matrix44 vp = SampleViewProjection();
    // Wholly in front: y from 2 to 3; x within +-0.5, z within +-0.25.
    const AABB box({-0.5f, 2, -0.25f}, {0.5f, 3, 0.25f});
    AABB b;
    box.GetClipBounds(vp, b);
    // Each corner is divided by its w, which equals y here, so the side at y = 2 gives the widest
    // extent, 0.5 / 2 = 0.25 in x, while the side at y = 3 gives the greatest depth.
    EXPECT_FLOAT_EQ(b.min.x, -0.25f);
    EXPECT_FLOAT_EQ(b.max.x, 0.25f);
    EXPECT_FLOAT_EQ(b.min.y, -0.25f);
    EXPECT_FLOAT_EQ(b.max.y, 0.25f);
    EXPECT_FLOAT_EQ(b.min.z, 0.75f);
    EXPECT_FLOAT_EQ(b.max.z, 1.0f);
    const Vec4 rect = box.GetScreenRectFromClipBounds(vp);
    EXPECT_FLOAT_EQ(rect.x, 0.375f);
    EXPECT_FLOAT_EQ(rect.y, 0.375f);
    EXPECT_FLOAT_EQ(rect.z, 0.625f);
    EXPECT_FLOAT_EQ(rect.w, 0.625f);

    // Corners before the near plane are taken undivided with depth 0, and x and y
    // are raised to -1 but never lowered from above 1.
    const AABB wide({-10, 0.5f, -1}, {10, 2, 1});
    wide.GetClipBounds(vp, b);
    EXPECT_EQ(b.min.x, -1.0f);
    // Comes from a corner at y = 0.5, taken undivided; the corners at y = 2 would give only 10 / 2
    // = 5.
    EXPECT_FLOAT_EQ(b.max.x, 10.0f);
    EXPECT_EQ(b.min.y, -1.0f);
    EXPECT_FLOAT_EQ(b.max.y, 2.0f);
    EXPECT_EQ(b.min.z, 0.0f);
}

TEST(AABB, ProjectToScreenRect)
{
    const Matrix44 vp = SampleViewProjection();
    const float nearW = 1.0f;
    Vec4 rect(7, 7, 7, 7);

    // Entirely behind the near limit.
    EXPECT_FALSE(AABB({-1, -5, -1}, {1, 0.5f, 1}).ProjectToScreenRect(vp, nearW, {0, 0}, rect));
    EXPECT_EQ(rect, Vec4(7, 7, 7, 7));

    // Filling the view: the margin clamps away.
    ASSERT_TRUE(AABB({-100, 1.5f, -100}, {100, 2.5f, 100}).ProjectToScreenRect(vp, nearW, {0.1f, 0.1f}, rect));
    EXPECT_EQ(rect, Vec4(0, 0, 1, 1));

    // Straddling the near limit: the crossing points at y = 1 widen the rectangle
    // beyond what the corners in front (y = 2) give.
    ASSERT_TRUE(AABB({-0.1f, 0.5f, -0.1f}, {0.1f, 2, 0.1f}).ProjectToScreenRect(vp, nearW, {0, 0}, rect));
    // At the crossing y = 1 the half width is 0.1, so (1 - 0.1) / 2 = 0.45; at y = 2 it would be
    // 0.05, giving 0.475.
    EXPECT_NEAR(rect.x, 0.45f, 1e-6f);
    EXPECT_NEAR(rect.y, 0.4f, 1e-6f);
    EXPECT_NEAR(rect.z, 0.55f, 1e-6f);
    EXPECT_NEAR(rect.w, 0.6f, 1e-6f);

    // The margin grows the rectangle.
    ASSERT_TRUE(AABB({-0.1f, 0.5f, -0.1f}, {0.1f, 2, 0.1f}).ProjectToScreenRect(vp, nearW, {0.05f, 0.1f}, rect));
    EXPECT_NEAR(rect.x, 0.4f, 1e-6f);
    EXPECT_NEAR(rect.y, 0.3f, 1e-6f);
    EXPECT_NEAR(rect.z, 0.6f, 1e-6f);
    EXPECT_NEAR(rect.w, 0.7f, 1e-6f);
}

TEST(Geometry3D, TransformedBoxesOverlap)
{
    const AABB cube({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    const AABB longX({-2, -0.5f, -1}, {2, 0.5f, 1});
    const AABB longY({-0.5f, -2, -0.5f}, {0.5f, 2, 0.5f});
    const Matrix44 id;

    struct Case
    {
        const char* name;
        AABB a, b;
        Matrix44 bToA;
        bool overlap;
    };
    auto rotated = [](float yaw, const Vec3& at) {
        Matrix44 m = QuaternionToMatrix(Quaternion::FromAxisAngle(Vec3(0, 0, 1), yaw));
        m.SetTranslation(at);
        return m;
    };
    // A cube turned by 45 degrees reaches sqrt(0.5) = 0.707 along x: from 1.2 that is down to
    // 0.493, past the other cube's face at 0.5, and from 1.25 to 0.543, short of it. In the plus
    // sign neither box has a corner inside the other, so testing corners alone would miss the
    // overlap.
    const Case cases[] = {
        {"same place", cube, cube, id, true},
        {"plus sign, no corner inside the other", longX, longY, id, true},
        {"apart along x", cube, cube, Translation({1.5f, 0, 0}), false},
        {"touching faces", cube, cube, Translation({1.0f, 0, 0}), true},
        {"turned corner reaches in", cube, cube, rotated(0.785398f, {1.2f, 0, 0}), true},
        {"turned corner stays out", cube, cube, rotated(0.785398f, {1.25f, 0, 0}), false},
        {"small box inside a big one", longX, cube, Translation({1, 0, 0}), true},
        {"big box around a small one", cube, longX, Translation({-1, 0, 0}), true},
    };
    for (const Case& c : cases)
    {
        // The rigid inverse is enough because these matrices hold only rotation and translation. A
        // swapped call has to exchange the matrices along with the boxes.
        const Matrix44 aToB = MatrixRigidInverse(c.bToA);
        EXPECT_EQ(TransformedBoxesOverlap(c.a, c.b, c.bToA, aToB), c.overlap) << c.name;
        EXPECT_EQ(TransformedBoxesOverlap(c.b, c.a, aToB, c.bToA), c.overlap) << c.name << " (swapped)";
    }
}

TEST(Geometry3D, DistancePointToCylinder)
{
    const Vec3 base(1, 1, 2);
    // A position on the z axis, not a length: (1,1,9) is 3 above it. Beyond both the side and a
    // cap, the two gaps combine: (6,1,10) is 5 - 2 = 3 out and 4 up, so 5.
    const float top = 6.0f;
    const float radius = 2.0f;
    struct Case
    {
        Vec3 p;
        float distance;
    };
    const Case cases[] = {
        {{1, 1, 9}, 3.0f},     // on the axis above the top
        {{1, 1, 0}, 2.0f},     // on the axis below the base
        {{2, 1, 4}, 0.0f},     // inside
        {{5, 1, 4}, 2.0f},     // level with the middle at twice the radius
        {{6, 1, 10}, 5.0f},    // above and outside: to the top rim (3, 4)
        {{1, -3, -1}, std::sqrt(13.0f)}, // below and outside: to the bottom rim
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(DistancePointToCylinder(c.p, base, top, radius), c.distance);
}

TEST(Geometry3D, ClosestPointOnSegment)
{
    const Vec3 a(1, 0, 0), b(3, 0, 0);
    EXPECT_EQ(ClosestPointOnSegment({2, 5, 1}, a, b), Vec3(2, 0, 0));
    EXPECT_EQ(ClosestPointOnSegment({-4, 1, 0}, a, b), a);
    EXPECT_EQ(ClosestPointOnSegment({9, -1, 0}, a, b), b);
    EXPECT_EQ(ClosestPointOnSegment({7, 7, 7}, a, a), a);
}

TEST(Geometry3D, IntersectRayPlane)
{
    const Plane ground({0, 0, 1}, -2); // z = 2
    Vec3 point(9, 9, 9);
    float t = 9;
    EXPECT_FALSE(IntersectRayPlane({0, 0, 0}, {1, 1, 0}, ground, point, t));
    EXPECT_EQ(t, 9.0f);

    // t counts multiples of the direction as given, not distance: (0,0,2) reaches z = 2 at t = 1.
    ASSERT_TRUE(IntersectRayPlane({1, 1, 0}, {0, 0, 2}, ground, point, t));
    EXPECT_EQ(t, 1.0f);
    EXPECT_EQ(point, Vec3(1, 1, 2));

    // The plane behind the origin: the whole line counts.
    ASSERT_TRUE(IntersectRayPlane({0, 0, 5}, {0, 0, 1}, ground, point, t));
    // A caller that wants only hits ahead of the origin has to reject negative t itself.
    EXPECT_EQ(t, -3.0f);
    EXPECT_EQ(point, Vec3(0, 0, 2));
}

TEST(Geometry3D, ProjectSphereBounds)
{
    Vec2 mn, mx;
    ProjectSphereBounds({0, 0, -10}, 1.0f, {1, 1}, mn, mx);
    // The view looks along -z. The bound follows the line that just touches the sphere, 1 /
    // sqrt(10 * 10 - 1 * 1), slightly more than radius over distance, 0.1.
    const float tangent = 1.0f / std::sqrt(99.0f);
    EXPECT_NEAR(mn.x, -tangent, 1e-6f);
    EXPECT_NEAR(mx.x, tangent, 1e-6f);
    EXPECT_NEAR(mn.y, -tangent, 1e-6f);
    EXPECT_NEAR(mx.y, tangent, 1e-6f);

    // The projection scale stretches the extent; far to the side it is clamped.
    ProjectSphereBounds({3, 0, -10}, 1.0f, {2, 1}, mn, mx);
    // The centre projects to 2 * 3 / 10 = 0.6. Without the scale the lower bound would be near
    // 0.2, so exceeding 0.3 shows that the scale was applied.
    EXPECT_GT(mn.x, 0.3f);
    EXPECT_LT(mx.x, 1.0f);
    EXPECT_GT(mx.x, mn.x);

    // The camera inside the sphere's extent keeps the whole screen.
    ProjectSphereBounds({0, 0, -0.5f}, 1.0f, {1, 1}, mn, mx);
    EXPECT_EQ(mn, Vec2(-1, -1));
    EXPECT_EQ(mx, Vec2(1, 1));
}

TEST(Geometry3D, PerpendicularVectors)
{
    struct Case
    {
        Vec3 n;
        float scale;
        Vec3 first, second;
    };
    const float k = std::sqrt(0.5f);
    // Both results have the length scale whatever the length of n, and second points along n cross
    // first: in the third case y cross x gives -z.
    const Case cases[] = {
        {{2, 0, 0}, 1, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 1}, 2, {2, 0, 0}, {0, 2, 0}},
        {{0, 3, 0}, 1, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 1}, 1, {k, 0, -k}, {0, 1, 0}},
        // No direction: both fall back to (1, 0, 0).
        {{0, 0, 0}, 3, {3, 0, 0}, {3, 0, 0}},
    };
    for (const Case& c : cases)
    {
        Vec3 first, second;
        GetPerpendicularVectors(c.n, first, second, c.scale);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR(first[i], c.first[i], 1e-6f) << c.n.x << c.n.y << c.n.z;
            EXPECT_NEAR(second[i], c.second[i], 1e-6f) << c.n.x << c.n.y << c.n.z;
        }
    }
}
