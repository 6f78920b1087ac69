/*
 * Checks view volumes, box outlines and polygon splitting against small exact cases. A frustum
 * takes its six planes from a matrix, either facing outward for box tests or inward for clipping,
 * and its corners from the inverse matrix. The silhouette table is indexed by a mask with one bit
 * for each box face, in the order near, far, left, right, bottom, top, and names corners in the
 * same order as the frustum corners. The polygon tests split triangles by a single plane and then
 * clip them with an inward frustum.
 */
#include "core/BoxSilhouette.h"
#include "core/ConvexPolygon3D.h"
#include "core/Frustum.h"

#include "ExpectVecNear.h"
#include "SampleViewProjection.h"

#include <gtest/gtest.h>

#include <vector>

using core_test::ExpectVecNear;
using core_test::SampleViewProjection;

namespace
{
// Compares exactly, since the matrices used here produce values that floats hold without rounding.
// The text tells apart failures that come from the same check.
void ExpectPlane(const Plane& p, float a, float b, float c, float d, const char* what)
{
    EXPECT_EQ(p.normal.x, a) << what;
    EXPECT_EQ(p.normal.y, b) << what;
    EXPECT_EQ(p.normal.z, c) << what;
    EXPECT_EQ(p.d, d) << what;
}

// Copies the corner loop of one mask out of the shared index array, where it starts at the mask's
// offset; an entry without a loop gives an empty vector.
std::vector<uint32_t> Entry(const SBoxSilhouetteTable& t, int mask)
{
    return std::vector<uint32_t>(t.indices + t.offsets[mask], t.indices + t.offsets[mask] + t.counts[mask]);
}
} // namespace

TEST(CFrustum, SetFromMatrixWithIdentityGivesTheClipPlanes)
{
    CFrustum f;
    f.SetFromMatrix(Matrix44::Identity());
    // The normals point outward: a point is inside where normal * p + d <= 0. The first row reads
    // -z <= 0, that is z >= 0.
    const float expected[6][4] = {{0, 0, -1, 0}, {0, 0, 1, -1}, {-1, 0, 0, -1},
                                  {1, 0, 0, -1}, {0, -1, 0, -1}, {0, 1, 0, -1}};
    for (int i = 0; i < 6; ++i)
    {
        ExpectPlane(f.GetPlane(i), expected[i][0], expected[i][1], expected[i][2], expected[i][3], "plane");
        ExpectPlane(f.GetCullPlane(i), expected[i][0], expected[i][1], expected[i][2], expected[i][3], "cull");
    }

    f.SetFromMatrixInward(Matrix44::Identity());
    // Here the inside is the positive side and the order differs: z <= 1, x <= 1, x >= -1, y <= 1,
    // y >= -1 and z >= -1. The depth range is therefore -1 to 1, not 0 to 1 as above.
    const float inward[6][4] = {{0, 0, -1, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1},
                                {0, -1, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int i = 0; i < 6; ++i)
        ExpectPlane(f.GetCullPlane(i), inward[i][0], inward[i][1], inward[i][2], inward[i][3], "inward");
}

TEST(CFrustum, SetFromMatrixGivesUnnormalisedWorldPlanes)
{
    CFrustum f;
    f.SetFromMatrix(SampleViewProjection());
    // near y >= 1, far y <= 3, left x >= -y, right x <= y, bottom 2z >= -y, top 2z <= y.
    ExpectPlane(f.GetPlane(0), 0, -1.5f, 0, 1.5f, "near");
    // 0.5 * y - 1.5 <= 0 is y <= 3. The normal has length 0.5, so the plane equation gives the
    // right sign but not a true distance.
    ExpectPlane(f.GetPlane(1), 0, 0.5f, 0, -1.5f, "far");
    ExpectPlane(f.GetPlane(2), -1, -1, 0, 0, "left");
    ExpectPlane(f.GetPlane(3), 1, -1, 0, 0, "right");
    ExpectPlane(f.GetPlane(4), 0, -1, -2, 0, "bottom");
    ExpectPlane(f.GetPlane(5), 0, -1, 2, 0, "top");
}

TEST(CFrustum, TestAABB)
{
    CFrustum f;
    f.SetFromMatrix(SampleViewProjection());
    struct Case
    {
        const char* name;
        Vec4 mn, mx;
        int result;
    };
    // The result is 0 for outside, 1 for crossing or enclosing, and 2 for wholly inside. One plane
    // with the whole box on its outer side is enough for 0: for the box on the left, -x - y is at
    // least 5 - 2 = 3, which is positive.
    const Case cases[] = {
        {"wholly inside", {-0.1f, 1.9f, -0.1f, 0}, {0.1f, 2.1f, 0.1f, 0}, 2},
        {"contains the whole volume", {-10, -10, -10, 0}, {10, 10, 10, 0}, 1},
        {"crosses the near plane", {-0.1f, 0.5f, -0.1f, 0}, {0.1f, 1.5f, 0.1f, 0}, 1},
        {"beyond the far plane while straddling the sides", {-10, 4, -10, 0}, {10, 5, 10, 0}, 0},
        {"wholly left", {-10, 1.5f, -0.1f, 0}, {-5, 2, 0.1f, 0}, 0},
        {"w is ignored", {-0.1f, 1.9f, -0.1f, 99}, {0.1f, 2.1f, 0.1f, -99}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.TestAABB(c.mn, c.mx), c.result) << c.name;
}

TEST(CFrustum, GetCornersWithIdentityAreTheDeviceCorners)
{
    Vec3 c[8];
    CFrustum::GetCorners(c, Matrix44::Identity());
    // The near face comes first at depth 0, then the far face in the same order, so corners i and
    // i + 4 are the two ends of one side edge.
    const Vec3 expected[8] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
                              {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(c[i], expected[i]) << i;
}

TEST(CFrustum, CornersAndSlicesOfAViewVolume)
{
    Matrix44 inv;
    // The corners are found by taking the device corners back through the inverse, so a matrix
    // that cannot be inverted ends the test here.
    ASSERT_TRUE(MatrixInverse(SampleViewProjection(), inv));
    Vec3 c[8];
    CFrustum::GetCorners(c, inv);
    const Vec3 expected[8] = {{-1, 1, -0.5f}, {1, 1, -0.5f}, {1, 1, 0.5f}, {-1, 1, 0.5f},
                              {-3, 3, -1.5f}, {3, 3, -1.5f}, {3, 3, 1.5f}, {-3, 3, 1.5f}};
    for (int i = 0; i < 8; ++i)
        ExpectVecNear(c[i], expected[i], 1e-5f);

    // The volume is 2 deep; a slice from 0.5 to 1 beyond the near face.
    Vec3 s[8];
    // Both distances are measured from the near face, which lies at y = 1. The slice faces are
    // thus at y = 1.5 and y = 2, and since the side edges meet at the origin, the near corners
    // scaled by 1.5 and 2 give the expected points.
    CFrustum::GetSliceCorners(s, inv, 0.5f, 1.0f);
    for (int k = 0; k < 4; ++k)
    {
        ExpectVecNear(s[k], expected[k] * 1.5f, 1e-5f);
        ExpectVecNear(s[k + 4], expected[k] * 2.0f, 1e-5f);
    }

    // Near distance 0 keeps the near corners; a far distance beyond the depth keeps
    // the volume's own far corners.
    CFrustum::GetSliceCorners(s, inv, 0.0f, 5.0f);
    // Exact equality: corners at the limits must be the volume's own, not recomputed ones with
    // rounding.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(s[i], c[i]) << i;
}

TEST(BoxSilhouette, TableEntries)
{
    SBoxSilhouetteTable t;
    ASSERT_TRUE(BuildBoxSilhouetteTable(t));

    // With no face or all six in the mask there is no border between facing and hidden faces, so
    // neither has a loop.
    EXPECT_EQ(t.counts[0], 0u);
    EXPECT_EQ(t.counts[63], 0u);
    EXPECT_EQ(t.counts[1], 4u);
    // 21 = 1 + 4 + 16: near, left and bottom meet in one corner, and the outline around them has
    // six corners.
    EXPECT_EQ(t.counts[21], 6u);
    EXPECT_EQ(t.offsets[1], 0u);
    EXPECT_EQ(t.offsets[2], 4u);

    struct Case
    {
        int mask;
        std::vector<uint32_t> loop;
    };
    const Case cases[] = {
        {1, {3, 2, 1, 0}},          // near only
        {5, {3, 2, 1, 0, 4, 7}},    // near and left
        {3, {}},                    // near and far: two loops
        {62, {2, 3, 0, 1}},         // all but near
        {2, {6, 7, 4, 5}},          // far only
        {21, {3, 2, 1, 5, 4, 7}},   // near, left and bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entry(t, c.mask), c.loop) << "mask " << c.mask;

    int fours = 0, sixes = 0, none = 0;
    uint32_t total = 0;
    for (int mask = 0; mask < 64; ++mask)
    {
        // Entries lie one after another without gaps, so each offset is the sum of the counts
        // before it.
        EXPECT_EQ(t.offsets[mask], total) << mask;
        total += t.counts[mask];
        fours += t.counts[mask] == 4;
        sixes += t.counts[mask] == 6;
        none += t.counts[mask] == 0;
    }
    // Four corners belong to the 6 single faces and their 6 complements. Six belong to the 12
    // adjacent pairs, their 12 complements and the 8 triples around a corner. The other 20 masks
    // have no loop, which gives 12 * 4 + 32 * 6 = 240 indices.
    EXPECT_EQ(fours, 12);
    EXPECT_EQ(sixes, 32);
    EXPECT_EQ(none, 20);
    EXPECT_EQ(total, 240u);

    const SBoxSilhouetteTable& shared = GetBoxSilhouetteTable();
    // The shared table is one object, so repeated calls return the same address.
    EXPECT_EQ(&shared, &GetBoxSilhouetteTable());
    for (int mask = 0; mask < 64; ++mask)
        EXPECT_EQ(Entry(shared, mask), Entry(t, mask));
}

TEST(BoxSilhouette, LoopEdgesSeparateFacingAndHiddenFaces)
{
    // Every consecutive pair of an entry's loop is a box edge between a face in the
    // mask and one outside it: corners of a face share one coordinate bit pattern.
    // Corner bits in frustum order: x is set for 1, 2, 5, 6; y for 2, 3, 6, 7; far for 4..7.
    auto faceHas = [](int face, uint32_t corner) {
        const bool x = corner == 1 || corner == 2 || corner == 5 || corner == 6;
        const bool y = corner == 2 || corner == 3 || corner == 6 || corner == 7;
        const bool far = corner >= 4;
        switch (face)
        {
        case 0: return !far;
        case 1: return far;
        case 2: return !x;
        case 3: return x;
        case 4: return !y;
        default: return y;
        }
    };
    const SBoxSilhouetteTable& t = GetBoxSilhouetteTable();
    // Masks 0 and 63 are left out as they have no outline. Other masks without a loop run through
    // with no pair to check.
    for (int mask = 1; mask < 63; ++mask)
    {
        const std::vector<uint32_t> loop = Entry(t, mask);
        for (size_t i = 0; i < loop.size(); ++i)
        {
            const uint32_t a = loop[i];
            const uint32_t b = loop[(i + 1) % loop.size()];
            int inMask = 0, outside = 0;
            for (int face = 0; face < 6; ++face)
            {
                // A face contains an edge when it has both end corners. A box edge lies in exactly
                // two faces, so one inside and one outside the mask also proves that the pair is
                // an edge: a face diagonal would share just one face.
                if (faceHas(face, a) && faceHas(face, b))
                    ((mask >> face) & 1 ? inMask : outside)++;
            }
            EXPECT_EQ(inMask, 1) << "mask " << mask << " edge " << a << "-" << b;
            EXPECT_EQ(outside, 1) << "mask " << mask << " edge " << a << "-" << b;
        }
    }
}

TEST(ConvexPolygon3D, SplitTriangleWithOneCornerInFront)
{
    ConvexPolygon3D tri;
    tri.SetTriangle({0, 0, 1}, {1, 0, -1}, {-1, 0, -1});
    const Plane ground({0, 0, 1}, 0);
    ConvexPolygon3D front, back;
    ASSERT_EQ(tri.SplitByPlane(ground, front, back), ConvexPolygon3D::SPLIT_BOTH);
    // Both slanted edges run from z = 1 to z = -1 and cross the plane at their middle, x = 0.5 and
    // x = -0.5. The crossing points go to both parts, so the tip becomes a triangle and the rest a
    // quad, each in the original winding order.
    ASSERT_EQ(front.count, 3);
    EXPECT_EQ(front.points[0], Vec3(0, 0, 1));
    EXPECT_EQ(front.points[1], Vec3(0.5f, 0, 0));
    EXPECT_EQ(front.points[2], Vec3(-0.5f, 0, 0));
    ASSERT_EQ(back.count, 4);
    EXPECT_EQ(back.points[0], Vec3(0.5f, 0, 0));
    EXPECT_EQ(back.points[1], Vec3(1, 0, -1));
    EXPECT_EQ(back.points[2], Vec3(-1, 0, -1));
    EXPECT_EQ(back.points[3], Vec3(-0.5f, 0, 0));
}

TEST(ConvexPolygon3D, SplitWholeSidesAndPointsOnThePlane)
{
    const Plane ground({0, 0, 1}, 0);
    ConvexPolygon3D tri, front, back;

    tri.SetTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // A triangle lying entirely in the plane counts as back, so that it ends up on one side only.
    EXPECT_EQ(tri.SplitByPlane(ground, front, back), ConvexPolygon3D::SPLIT_BACK);
    EXPECT_EQ(back.count, 3);

    tri.SetTriangle({0, 0, 1}, {1, 0, 2}, {0, 1, 0.0005f});
    EXPECT_EQ(tri.SplitByPlane(ground, front, back), ConvexPolygon3D::SPLIT_FRONT);
    EXPECT_EQ(front.count, 3);

    // A corner on the plane goes to both sides without a crossing point.
    tri.SetTriangle({0, 0, 0}, {1, 0, 1}, {1, 0, -1});
    ASSERT_EQ(tri.SplitByPlane(ground, front, back), ConvexPolygon3D::SPLIT_BOTH);
    // The edge from (1, 0, 1) to (1, 0, -1) adds one crossing point. Together with the shared
    // corner and one own corner, each part has three points.
    EXPECT_EQ(front.count, 3);
    EXPECT_EQ(back.count, 3);
    EXPECT_EQ(front.points[0], Vec3(0, 0, 0));
    EXPECT_EQ(back.points[0], Vec3(0, 0, 0));
}

TEST(ConvexPolygon3D, ClipByInwardVolume)
{
    CFrustum box;
    box.SetFromMatrixInward(Matrix44::Identity()); // the cube [-1, 1]^3
    ConvexPolygon3D tri, out;

    tri.SetTriangle({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0});
    // Clipping keeps what is on the positive side of each plane, which is why the inward form is
    // used. A triangle wholly inside comes out with the same corners in the same order.
    ASSERT_TRUE(tri.ClipByPlanes(box.GetPlanes(), out));
    ASSERT_EQ(out.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(out.points[i], tri.points[i]);

    tri.SetTriangle({2, 0, 0}, {3, 0, 0}, {2, 1, 0});
    // When nothing is left the result is false, so the output should be used only after a true
    // result.
    EXPECT_FALSE(tri.ClipByPlanes(box.GetPlanes(), out));

    // A large triangle is cut to the square it covers: every corner stays inside.
    tri.SetTriangle({-5, -5, 0}, {10, -5, 0}, {-5, 10, 0});
    ASSERT_TRUE(tri.ClipByPlanes(box.GetPlanes(), out));
    // The long side lies on x + y = 5, beyond the square's farthest corner where x + y = 2. It
    // cuts nothing off, and four corners remain.
    EXPECT_EQ(out.count, 4);
    for (int i = 0; i < out.count; ++i)
    {
        EXPECT_LE(std::abs(out.points[i].x), 1.0f + 1e-6f);
        EXPECT_LE(std::abs(out.points[i].y), 1.0f + 1e-6f);
    }
}
