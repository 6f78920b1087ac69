// The renderer's shared geometry: cube face matrices, flare quads,
// perpendicular vectors, stereo separation, the reprojection product, and
// polygon clipping.

#include "console/definitions/RendererVars.h"
#include "core/Random.h"
#include "render/util/PolygonClip.h"
#include "render/util/RenderMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// The three checks are EXPECT, not ASSERT, so a wrong vector reports every component that is off
// instead of stopping at x.
void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Takes a point through the matrix and divides by w, as the rasterizer would, so x and y come out
// in clip units from -1 to 1 and z as depth. The point must have a w other than 0, which holds for
// the points ahead of the eye used below.
Vec3 Project(const Matrix44& m, const Vec3& p)
{
    const Vec4 h = m.TransformPoint4(p);
    return h.XYZ() / h.w;
}

} // namespace

TEST(RenderMath, CubeFacesLookAlongTheirAxesWithTwoTexelsOfOverlap)
{
    // Away from the origin, so a face matrix that forgot to move the world by the eye position
    // would fail.
    const Vec3 centre(1.0f, 2.0f, 3.0f);
    const float size[2] = {64.0f, 64.0f};
    Matrix44 faces[6];
    CubeFaceMatrices(faces, centre, 100.0f, size);
    // The index is the face number, so this table also fixes the order of the faces: +z, -z, +x,
    // -x, +y, -y.
    const Vec3 directions[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        // A point straight ahead lands in the middle of the face, in depth range.
        const Vec3 ahead = Project(faces[i], centre + directions[i] * 10.0f);
        // Depth is replaced by 0 here because it is only checked as a range, in the two lines that
        // follow.
        ExpectNear({ahead.x, ahead.y, 0.0f}, {0, 0, 0});
        EXPECT_GT(ahead.z, 0.0f);
        EXPECT_LT(ahead.z, 1.0f);
        // The near plane maps to 0, the far plane to 1.
        EXPECT_NEAR(Project(faces[i], centre + directions[i] * 0.1f).z, 0.0f, 1e-4f);
        // 100 is the far distance passed to CubeFaceMatrices, while the 0.1 of the near check is
        // not an argument: changing the near plane there means changing it here too.
        EXPECT_NEAR(Project(faces[i], centre + directions[i] * 100.0f).z, 1.0f, 1e-4f);
    }
    // x scale = 0.2 / (2a) with a = 0.1 x 32 / 30: the face sees 32/30 of 45 degrees.
    EXPECT_NEAR(faces[0].m[0][0] * faces[0].m[0][0] + faces[0].m[1][0] * faces[0].m[1][0] +
                    faces[0].m[2][0] * faces[0].m[2][0],
                (30.0f / 32.0f) * (30.0f / 32.0f), 1e-5f);
}

TEST(RenderMath, TinyCubeFacesAreClampedInsteadOfDividingByZero)
{
    // The widening factor is half the size over half the size less 2, as in 32 / 30 for 64 texels.
    // A size of 4 would give 2 / 0, and 0 would give 0 / -2, so both have to be raised to 8 first,
    // where the factor is 4 / 2.
    const float tiny[2] = {4.0f, 0.0f};
    const float eight[2] = {8.0f, 8.0f};
    Matrix44 small[6], clamped[6];
    CubeFaceMatrices(small, {}, 50.0f, tiny);
    CubeFaceMatrices(clamped, {}, 50.0f, eight);
    for (int i = 0; i < 6; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                // Needed besides the comparison: two infinities of the same sign compare equal, so
                // a division by zero on both sides would pass the next check.
                EXPECT_TRUE(std::isfinite(small[i].m[r][c]));
                // Exact equality is right here, since both calls must run the same arithmetic on
                // the same clamped size.
                EXPECT_EQ(small[i].m[r][c], clamped[i].m[r][c]);
            }
}

TEST(RenderMath, QuadCornersTurnTheAxesAndScaleByTheScreen)
{
    // Chosen for round results: sx is 1080 / 1920 = 0.5625 and sy is 2160 / 1080 = 2.
    const float size[2] = {10.8f, 21.6f};
    Vec4 corners[4];
    // Angle 0 on a 1920 x 1080 view: 2 sx by 2 sy around the centre.
    QuadCorners(corners, 0.0f, size, {0.5f, -0.25f, 0.3f}, 1920.0f, 1080.0f);
    // The height sets the scale of both axes, and x is further multiplied by height over width.
    // Without that factor a square flare would be stretched on a wide screen.
    const float sx = 10.8f * 100.0f * 1080.0f / (1080.0f * 1920.0f);
    const float sy = 21.6f * 100.0f / 1080.0f;
    // The corner order is part of the contract: +x -y, +x +y, -x +y, -x -y. The sizes are half
    // extents, so the quad is twice as wide and high.
    ExpectNear(corners[0].XYZ(), {0.5f + sx, -0.25f - sy, 0.3f});
    ExpectNear(corners[1].XYZ(), {0.5f + sx, -0.25f + sy, 0.3f});
    ExpectNear(corners[2].XYZ(), {0.5f - sx, -0.25f + sy, 0.3f});
    ExpectNear(corners[3].XYZ(), {0.5f - sx, -0.25f - sy, 0.3f});
    for (const Vec4& c : corners)
        EXPECT_EQ(c.w, 0.0f);
    // A quarter turn swaps the axes.
    QuadCorners(corners, 1.5707964f, size, {}, 1920.0f, 1080.0f);
    // The turn comes before the screen scale. Corner 0 starts as (1, -1), turns to (1, 1) and is
    // then scaled to (sx, sy); scaling first would have given (sy, sx), about (2, 0.56).
    ExpectNear(corners[0].XYZ(), {sx, sy, 0.0f});
}

TEST(RenderMath, FlareQuadsUseTheirOwnAxesOrTheCamerasOrTheScreen)
{
    // One flare goes through three modes and its flags are never reset, so each step also depends
    // on what the earlier ones have set.
    SFlareQuad flare;
    flare.size[0] = 2.0f;
    flare.size[1] = 3.0f;
    Matrix44 camera;   // axes x and y
    Vec4 corners[4];
    FlareQuadCorners(corners, {10, 0, 0}, flare, camera, Matrix44(), Matrix44(), 100.0f, 100.0f);
    ExpectNear(corners[0].XYZ(), {12, -3, 0});
    ExpectNear(corners[2].XYZ(), {8, 3, 0});

    flare.ownAxes = true;
    flare.forward = {0, 0, -1};   // d = (0, 0, 1)
    flare.up = {0, 1, 0};
    FlareQuadCorners(corners, {10, 0, 0}, flare, camera, Matrix44(), Matrix44(), 100.0f, 100.0f);
    // The horizontal axis is d, the negated forward vector, and not the camera's x. Corner 1 is
    // therefore the centre plus 2 along z and 3 along y, and x stays at 10.
    ExpectNear(corners[1].XYZ(), {10, 3, 2});

    // Screen sized with identity projections: the screen quad itself.
    flare.screenSize = true;
    // ownAxes is still set at this point, so matching the plain screen quad also shows that
    // screenSize takes precedence over it.
    Vec4 screen[4];
    QuadCorners(screen, flare.angle, flare.size, {0.25f, 0.5f, 0.5f}, 100.0f, 100.0f);
    FlareQuadCorners(corners, {0.25f, 0.5f, 0.5f}, flare, camera, Matrix44(), Matrix44(), 100.0f, 100.0f);
    for (int i = 0; i < 4; ++i)
        ExpectNear(corners[i].XYZ(), screen[i].XYZ());
}

TEST(RenderMath, PerpendicularVectorPicksTheLeastAlignedAxis)
{
    // The expected vectors are the cross product of v with the chosen axis, left at their own
    // length: (0.1, 1, 2) x X is (0, 2, -1). Both the sign and the missing normalisation are part
    // of what is checked.
    struct SCase
    {
        Vec3 v;
        Vec3 expected;
    };
    const SCase cases[] = {
        {{0, 0, 1}, {-1, 0, 0}},   // |x| not smaller than |y|; |y| < |z|: Y axis
        {{0, 1, 0}, {1, 0, 0}},    // |y| >= |z|: Z axis
        {{0.1f, 1, 2}, {0, 2, -1}},// X axis
        {{1, 0, 0}, {0, -1, 0}},   // |y| >= |z| (both 0): Z axis
    };
    for (const SCase& c : cases)
    {
        const Vec3 r = PerpendicularVector(c.v);
        ExpectNear(r, c.expected);
        EXPECT_NEAR(Dot(r, c.v), 0.0f, 1e-6f);
    }
}

TEST(RenderMath, StereoSeparationFollowsItsVariables)
{
    r_stereo_enable.SetInt(0);
    // With these values the result comes down to 1 - 0.5 / depth, so depth 10 gives 0.95 and the
    // cap at 100 gives 0.995.
    r_stereo_separation.SetFloat(2.0f);
    r_stereo_eye_separation.SetFloat(0.5f);
    r_stereo_convergence.SetFloat(0.5f);
    EXPECT_EQ(StereoSeparation(10.0f, 0.1f), 0.0f);
    r_stereo_enable.SetInt(1);
    EXPECT_FLOAT_EQ(StereoSeparation(10.0f, 0.1f), 1.0f - 0.5f / 10.0f);
    EXPECT_FLOAT_EQ(StereoSeparation(1000.0f, 0.1f), 1.0f - 0.5f / 100.0f);   // limited to 100
    EXPECT_FLOAT_EQ(StereoSeparation(0.3f, 0.1f), 0.0f);                      // below convergence: c = 0.5
    // The second argument is the depth that has to be exceeded; a depth equal to it already yields
    // no separation.
    EXPECT_EQ(StereoSeparation(0.1f, 0.1f), 0.0f);                            // at the threshold
    r_stereo_convergence.SetFloat(0.0f);
    EXPECT_EQ(StereoSeparation(10.0f, 0.1f), 0.0f);
    // The variables are global to the process, so they go back to their defaults here. Otherwise
    // stereo would stay enabled for the tests that run afterwards.
    for (CVar* v : {&r_stereo_enable, &r_stereo_separation, &r_stereo_eye_separation, &r_stereo_convergence})
        v->SetString(v->GetDefault());
}

TEST(RenderMath, MultiplyMatricesPutsTheSecondFirst)
{
    Matrix44 a, b, result;
    // A translation and a scale do not commute, so a product taken in the wrong order gives
    // different numbers and is caught.
    a.SetTranslation({1, 2, 3});
    b.m[0][0] = 2.0f;
    b.m[3][0] = 5.0f;
    MultiplyMatrices(result, a, b);
    // result row i = sum_k b[i][k] a row k.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float expected = 0.0f;
            for (int k = 0; k < 4; ++k)
                expected += b.m[i][k] * a.m[k][j];
            EXPECT_FLOAT_EQ(result.m[i][j], expected);
        }
    // The output is also an operand here. The product must be complete before it is stored, or
    // later rows would read elements of a that were already overwritten.
    MultiplyMatrices(a, a, b);
    EXPECT_EQ(a, result);
}

namespace
{

// Builds a polygon whose values 0 and 3 are linear functions of the position. Any vertex that
// clipping creates by linear interpolation must still satisfy the same two formulas, so tests can
// check it without knowing where it lies.
TClipPolygon Polygon(std::initializer_list<std::pair<float, float>> points)
{
    TClipPolygon polygon;
    for (const auto& [x, y] : points)
    {
        SClipVertex v;
        v.x = x;
        v.y = y;
        v.values[0] = x * 0.5f;   // a texture coordinate that follows the position
        v.values[3] = y + 1.0f;
        polygon.PushBack(v);
    }
    return polygon;
}

// Turns the winding round and keeps the shape. The decrement sits in the condition because i is
// unsigned: the loop ends after index 0 and does not run at all for an empty polygon.
TClipPolygon Reversed(const TClipPolygon& polygon)
{
    TClipPolygon out;
    for (uint32_t i = polygon.Count(); i-- > 0;)
        out.PushBack(polygon[i]);
    return out;
}

// Shoelace formula, with the sign dropped so both windings give the same area. The 4 x 4 square
// sums to 32 and returns 16. An empty polygon returns 0, as the loop with its modulo by the count
// is never entered.
double Area(const TClipPolygon& p)
{
    double twice = 0.0;
    for (uint32_t i = 0; i < p.Count(); ++i)
    {
        const SClipVertex& a = p[i];
        const SClipVertex& b = p[(i + 1) % p.Count()];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) * 0.5;
}

} // namespace

TEST(PolygonClip, InsideOutsideAndOnTheEdge)
{
    const TClipPolygon square = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    TClipPolygon result;

    const TClipPolygon inside = Polygon({{1, 1}, {2, 1}, {2, 2}});
    ClipConvexPolygon(inside, square, result);
    ASSERT_EQ(result.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(result[i].x, inside[i].x);

    // The result still holds the triangle from the call before, so this also requires the output
    // to be replaced even when nothing survives.
    ClipConvexPolygon(Polygon({{5, 5}, {6, 5}, {6, 6}}), square, result);
    EXPECT_TRUE(result.Empty());

    // An edge lying on the clip's edge counts as inside.
    const TClipPolygon onEdge = Polygon({{0, 0}, {4, 0}, {2, 2}});
    ClipConvexPolygon(onEdge, square, result);
    EXPECT_EQ(result.Count(), 3u);
    // Base 4 and height 2 give 4, so no part was lost along the shared edge.
    EXPECT_DOUBLE_EQ(Area(result), 4.0);

    ClipConvexPolygon(TClipPolygon(), square, result);
    EXPECT_TRUE(result.Empty());
    // Two points enclose no area. Such a clip yields nothing; it does not let the subject through
    // uncut.
    ClipConvexPolygon(inside, Polygon({{0, 0}, {4, 0}}), result);
    EXPECT_TRUE(result.Empty());
}

TEST(PolygonClip, CrossingEdgesInterpolateEveryValue)
{
    const TClipPolygon square = Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    TClipPolygon result;
    // The rectangle from x = 2 to 6 is cut at x = 4, leaving 2 by 1. The new vertices lie halfway
    // along their edges, so value 0 goes from 1 and 3 to 2, which is again half of x.
    ClipConvexPolygon(Polygon({{2, 2}, {6, 2}, {6, 3}, {2, 3}}), square, result);
    EXPECT_DOUBLE_EQ(Area(result), 2.0);
    for (const SClipVertex& v : result)
    {
        EXPECT_LE(v.x, 4.0f);
        EXPECT_FLOAT_EQ(v.values[0], v.x * 0.5f);
        EXPECT_FLOAT_EQ(v.values[3], v.y + 1.0f);
    }
}

TEST(PolygonClip, BothWindingsOfTheClipGiveOneResult)
{
    CMersenneTwister random;
    // A fixed seed makes the rounds repeatable, and the round number in the messages points to the
    // failing one.
    random.Seed(36);
    for (int round = 0; round < 200; ++round)
    {
        // Random convex polygons: points on circles at sorted angles.
        auto convex = [&](float cx, float cy, float r, int n) {
            std::vector<float> angles(n);
            for (float& a : angles)
                a = random.RandomFloat() * 6.2831853f;
            // Ascending angles on a circle give a convex polygon that never crosses itself.
            // Unsorted ones would give a star, which the clipper is not meant for.
            std::sort(angles.begin(), angles.end());
            TClipPolygon p;
            for (float a : angles)
            {
                SClipVertex v;
                v.x = cx + r * std::cos(a);
                v.y = cy + r * std::sin(a);
                v.values[1] = v.x + v.y;
                p.PushBack(v);
            }
            return p;
        };
        // The vertex counts run from 3 to 11 here and from 3 to 9 for the clip. As 9 and 7 share
        // no factor, every pairing occurs within 63 rounds.
        const TClipPolygon subject = convex(random.RandomFloat(), random.RandomFloat(), 1.0f, 3 + round % 9);
        const TClipPolygon clip = convex(0.5f, 0.5f, 0.8f, 3 + round % 7);
        TClipPolygon forwards, backwards;
        ClipConvexPolygon(subject, clip, forwards);
        ClipConvexPolygon(subject, Reversed(clip), backwards);
        ASSERT_EQ(forwards.Count(), backwards.Count()) << round;
        EXPECT_NEAR(Area(forwards), Area(backwards), 1e-4) << round;
        // An intersection can't be larger than the clip. This catches a clipper that ignores its
        // clip, which the comparison of the two windings would miss.
        EXPECT_LE(Area(forwards), Area(clip) + 1e-4);
    }
}

TEST(PolygonClip, TheWorkingPolygonStopsAt128Vertices)
{
    // 300 points on a circle of radius 1 around (2, 2), well inside the 4 x 4 square. No edge is
    // cut, so only the vertex limit can shorten the result.
    TClipPolygon subject;
    for (int i = 0; i < 300; ++i)
    {
        SClipVertex v;
        v.x = 2.0f + std::cos(i * 6.2831853f / 300.0f);
        v.y = 2.0f + std::sin(i * 6.2831853f / 300.0f);
        subject.PushBack(v);
    }
    TClipPolygon result;
    ClipConvexPolygon(subject, Polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}), result);
    EXPECT_EQ(result.Count(), kMaxClipVertices);
    // The surplus is dropped from the end: the last vertex kept is the subject's own number 127.
    EXPECT_EQ(result[127].x, subject[127].x);

    // Starts with a vertex of its own, so a copy that appended instead of replacing would have a
    // count one too high.
    TClipPolygon copy = Polygon({{9, 9}});
    CopyPolygon(copy, result);
    ASSERT_EQ(copy.Count(), result.Count());
    EXPECT_EQ(copy[5].y, result[5].y);
}
