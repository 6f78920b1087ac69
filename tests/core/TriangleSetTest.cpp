/*
 * Checks ray queries on a CTriangleSet against hits worked out by hand. A set is sized with Init,
 * filled with SetTriangle and then queried: Intersect looks for the smallest t over the whole set
 * and blends the attributes at that point, while TestTriangle tries one triangle against the hit
 * found so far. Most cases use one right triangle in the z = 0 plane, where u equals the y and v
 * the x of the hit point.
 */
#include "core/TriangleSet.h"

#include <gtest/gtest.h>

namespace
{
// With this corner order (P1 - P0) x (P2 - P0) is (0, 0, -1), so the front faces -z: rays going up
// +z can hit and rays coming down cannot. Swapping two corners would turn the expected results
// round.
const Vec3 kP0(0, 0, 0), kP1(0, 1, 0), kP2(1, 0, 0);

// One triangle with two attributes: (0, 1, 0) is 1 at corner 1 only; (10, 20, 30)
// mixes all three corners.
void SetSample(CTriangleSet& set, int index)
{
    // The first attribute blends to u itself. The second gives 10(1 - u - v) + 20u + 30v, which is
    // 17.5 at u = v = 0.25, so a mixed-up corner weight shows.
    const Vec3 attributes[2] = {{0, 1, 0}, {10, 20, 30}};
    set.SetTriangle(index, kP0, kP1, kP2, attributes);
}
} // namespace

TEST(CTriangleSet, RayHitsTable)
{
    CTriangleSet set;
    set.Init(1, 2);
    SetSample(set, 0);

    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float t, u, v;
    };
    // t counts in lengths of the direction vector, which is not normalized: from z = -2 with
    // direction (0, 0, 4) the plane is reached at t = 0.5. Borders do not count as hits: the edge
    // midpoint has u + v = 1 and the corner u = v = 0.
    const Case cases[] = {
        {"from below along +z", {{0.25f, 0.25f, -1}, {0, 0, 1}}, true, 1.0f, 0.25f, 0.25f},
        {"reversed from above", {{0.25f, 0.25f, 1}, {0, 0, -1}}, false, 0, 0, 0},
        {"direction of length 4", {{0.5f, 0.25f, -2}, {0, 0, 4}}, true, 0.5f, 0.25f, 0.5f},
        {"triangle behind the origin", {{0.1f, 0.2f, 3}, {0, 0, 1}}, true, -3.0f, 0.2f, 0.1f},
        {"through the midpoint of an edge", {{0.5f, 0.5f, -1}, {0, 0, 1}}, false, 0, 0, 0},
        {"through a corner", {{0, 0, -1}, {0, 0, 1}}, false, 0, 0, 0},
        {"beside the triangle", {{2, 2, -1}, {0, 0, 1}}, false, 0, 0, 0},
        {"parallel to the plane", {{0.25f, 0.25f, 0}, {1, 0, 0}}, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        TriangleHit hit;
        float values[2] = {-1, -1};
        EXPECT_EQ(set.Intersect(c.ray, hit, values), c.hit) << c.name;
        if (!c.hit)
        {
            // A miss must leave the caller's values as they were, here at the -1 set above.
            EXPECT_EQ(values[0], -1.0f) << c.name;
            continue;
        }
        EXPECT_EQ(hit.triangle, 0) << c.name;
        EXPECT_FLOAT_EQ(hit.t, c.t) << c.name;
        EXPECT_FLOAT_EQ(hit.u, c.u) << c.name;
        EXPECT_FLOAT_EQ(hit.v, c.v) << c.name;
        const Vec3 expectedPoint = c.ray.origin + c.ray.direction * c.t;
        EXPECT_FLOAT_EQ(hit.point.x, expectedPoint.x) << c.name;
        EXPECT_FLOAT_EQ(hit.point.y, expectedPoint.y) << c.name;
        EXPECT_FLOAT_EQ(hit.point.z, expectedPoint.z) << c.name;
        EXPECT_FLOAT_EQ(values[0], c.u) << c.name;
        EXPECT_FLOAT_EQ(values[1], 10 * (1 - c.u - c.v) + 20 * c.u + 30 * c.v) << c.name;
    }
}

TEST(CTriangleSet, WorkedExampleIsExact)
{
    CTriangleSet set;
    set.Init(1, 2);
    SetSample(set, 0);
    TriangleHit hit;
    float values[2];
    ASSERT_TRUE(set.Intersect({{0.25f, 0.25f, -1}, {0, 0, 1}}, hit, values));
    // Exact comparison works because quarters and whole numbers have exact binary floats.
    EXPECT_EQ(hit.t, 1.0f);
    EXPECT_EQ(hit.u, 0.25f);
    EXPECT_EQ(hit.v, 0.25f);
    EXPECT_EQ(hit.point, Vec3(0.25f, 0.25f, 0));
    EXPECT_EQ(values[0], 0.25f);
}

TEST(CTriangleSet, NearestWinsAndLowerIndexBreaksTies)
{
    CTriangleSet set;
    set.Init(4, 2);
    const Vec3 attributes[2] = {{0, 1, 0}, {0, 0, 0}};
    const Vec3 lift(0, 0, 1);
    // Along the ray from z = -1, triangle 0 at z = 1 has t = 2, and 1 and 2 at z = 0 have t = 1.
    set.SetTriangle(0, kP0 + lift, kP1 + lift, kP2 + lift, attributes);
    SetSample(set, 1);
    SetSample(set, 2); // coincides with 1
    set.SetTriangle(3, kP0 - lift * 5, kP1 - lift * 5, kP2 - lift * 5, attributes);

    TriangleHit hit;
    float values[2];
    ASSERT_TRUE(set.Intersect({{0.25f, 0.25f, -1}, {0, 0, 1}}, hit, values));
    // Triangle 3 at z = -5 lies behind the origin (t = -4) and t has no lower bound.
    EXPECT_EQ(hit.triangle, 3);
    EXPECT_FLOAT_EQ(hit.t, -4.0f);

    // Triangle 3 beats the coinciding pair above, so the tie needs a set of its own.
    CTriangleSet pair;
    pair.Init(2, 2);
    SetSample(pair, 0);
    SetSample(pair, 1);
    ASSERT_TRUE(pair.Intersect({{0.25f, 0.25f, -1}, {0, 0, 1}}, hit, values));
    EXPECT_EQ(hit.triangle, 0);
}

TEST(CTriangleSet, TestTriangleOnlyAcceptsNearerHits)
{
    CTriangleSet set;
    set.Init(1, 0);
    set.SetTriangle(0, kP0, kP1, kP2, nullptr);
    const Ray ray{{0.25f, 0.25f, -1}, {0, 0, 1}};
    TriangleHit hit;
    // The t passed in is the limit to beat, and the comparison is strict: 1.0 against 1.0 is
    // refused, 1.0 against 1.5 is taken and lowers hit.t.
    hit.t = 1.0f; // an earlier hit at exactly the same distance
    EXPECT_FALSE(set.TestTriangle(0, ray, hit));
    hit.t = 1.5f;
    EXPECT_TRUE(set.TestTriangle(0, ray, hit));
    EXPECT_EQ(hit.t, 1.0f);
}

TEST(CTriangleSet, EmptyAndDegenerateSetsNeverHit)
{
    CTriangleSet empty;
    TriangleHit hit;
    float value = 7;
    EXPECT_FALSE(empty.Intersect({{0, 0, -1}, {0, 0, 1}}, hit, &value));
    empty.Init(0, 1);
    EXPECT_FALSE(empty.Intersect({{0, 0, -1}, {0, 0, 1}}, hit, &value));

    CTriangleSet degenerate;
    degenerate.Init(1, 1);
    const Vec3 attribute(1, 2, 3);
    // The corners lie on one line, so the triangle has no area and its normal is zero. The ray
    // below passes right through the middle corner and still misses.
    degenerate.SetTriangle(0, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, &attribute);
    EXPECT_FALSE(degenerate.Intersect({{1, 1, -1}, {0, 0, 1}}, hit, &value));
    EXPECT_EQ(value, 7.0f);
}

TEST(CTriangleSet, InitAgainReplacesStorage)
{
    CTriangleSet set;
    set.Init(1, 2);
    SetSample(set, 0);
    set.Init(2, 1);
    EXPECT_EQ(set.GetTriangleCount(), 2);
    EXPECT_EQ(set.GetAttributeCount(), 1);
    const Vec3 attribute(5, 5, 5);
    // With 5 at all three corners the blend is 5 whatever the weights, so another result would
    // point to values left from the first Init.
    set.SetTriangle(0, kP0, kP1, kP2, &attribute);
    set.SetTriangle(1, kP0, kP1, kP2, &attribute);
    TriangleHit hit;
    float value = 0;
    ASSERT_TRUE(set.Intersect({{0.25f, 0.25f, -1}, {0, 0, 1}}, hit, &value));
    EXPECT_FLOAT_EQ(value, 5.0f);
}
