// The prism: inside tests, distances, segment tests and traces, pairs,
// random points (seeded) and the limits where sampling cannot succeed.
#include "core/Random.h"
#include "support/WorldFakes.h"
#include "world/Trigger.h"
#include "world/TriggerZone.h"
#include "WorldTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace
{
// A prism over the points at bottom z, height h.
struct SPrism : CTrigger
{
    SPrism(std::initializer_list<Vec2> points, float z = 0.0f, float h = 10.0f)
    {
        SetHeight(h);
        for (const Vec2& p : points)
            AddPoint(Vec3(p.x, p.y, z));
    }
};

const std::initializer_list<Vec2> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

} // namespace

TEST(Trigger, BuildingKeepsTheBoxAroundThePolygon)
{
    CTrigger t;
    EXPECT_FALSE(t.ContainsPoint2D(Vec2(0, 0)));
    EXPECT_FALSE(t.TouchesSegment(Vec3(0, 0, 0), Vec3(1, 1, 1)));
    t.AddPoint(Vec3(0, 0, 5));
    t.AddPoint(Vec3(0, 0, 2)); // same x, y: the box grows, the vertex does not repeat
    t.AddPoint(Vec3(4, 0, 3));
    EXPECT_EQ(t.GetPointCount(), 2u);
    EXPECT_EQ(t.GetBounds().min.z, 2.0f);
    EXPECT_EQ(t.GetBounds().max.z, 2.0f); // height 0: top = bottom
    t.SetHeight(6.0f);
    EXPECT_EQ(t.GetBounds().max.z, 8.0f);
    t.Move(1.0f, -1.0f);
    EXPECT_EQ(t.GetPoints()[1], Vec2(5, -1));
    EXPECT_EQ(t.GetBounds().min, Vec3(1, -1, 2));
    EXPECT_EQ(t.GetBounds().max.z, 8.0f);
    t.Init();
    EXPECT_EQ(t.GetPointCount(), 0u);
    EXPECT_EQ(t.GetBounds(), AABB::Empty());
    EXPECT_EQ(t.GetHeight(), 6.0f);
}

TEST(Trigger, PointQueries)
{
    const SPrism p(kSquare, 0.0f, 10.0f);
    struct
    {
        Vec3 point;
        float margin;
        bool inside;
    } cases[] = {
        {{5, 5, 5}, 0.0f, true},   {{5, 5, 10}, 0.0f, true},   {{5, 5, 10.5f}, 0.0f, false},
        {{5, 5, 10.5f}, 1.0f, true}, {{5, 5, -0.9f}, 1.0f, true}, {{11, 5, 5}, 1.0f, false},
        // The half-open rule (y >= p.y is above): the top edge (y = 10) is
        // inside, the bottom one not.
        {{5, 0, 5}, 0.0f, false},  {{5, 10, 5}, 0.0f, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.ContainsPoint(c.point, c.margin), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;

    EXPECT_EQ(p.GetNearestEdgePoint(Vec2(5, -3)), Vec2(5, 0));
    EXPECT_EQ(p.GetNearestEdgePoint(Vec2(-2, -2)), Vec2(0, 0));
    // Farther than sqrt(99999) from every edge: no edge qualifies.
    EXPECT_EQ(p.GetNearestEdgePoint(Vec2(400, 5)), Vec2(0, 0));

    EXPECT_EQ(p.GetDistanceSq(Vec3(5, 5, 5)), 0.0f);
    EXPECT_FLOAT_EQ(p.GetDistanceSq(Vec3(13, 5, 5)), 9.0f);
    // Straight above: the nearest wall plus the height difference.
    EXPECT_FLOAT_EQ(p.GetDistanceSq(Vec3(5, 8, 14)), 4.0f + 16.0f);
    EXPECT_FLOAT_EQ(p.GetDistanceSq(Vec3(12, 5, -2)), 4.0f + 4.0f);
    EXPECT_FLOAT_EQ(p.GetDistanceSq2D(Vec2(5, 12)), 4.0f);
    EXPECT_EQ(p.GetDistanceSq2D(Vec2(5, 5)), 0.0f);

    EXPECT_TRUE(p.ContainsBox(AABB(Vec3(1, 1, 1), Vec3(3, 3, 3))));
    EXPECT_FALSE(p.ContainsBox(AABB(Vec3(8, 8, 1), Vec3(12, 9, 3))));
    const SPrism l({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}});
    EXPECT_FALSE(l.ContainsBox(AABB(Vec3(1, 1, 1), Vec3(8, 8, 3)))) << "an edge crosses the box";
}

TEST(Trigger, SegmentsAndTraces)
{
    const SPrism p(kSquare, 0.0f, 10.0f);
    EXPECT_TRUE(p.IsSegmentInside(Vec3(2, 2, 2), Vec3(8, 8, 8), true));
    EXPECT_FALSE(p.IsSegmentInside(Vec3(2, 2, 2), Vec3(12, 8, 8), true));
    EXPECT_FALSE(p.IsSegmentInside(Vec3(2, 2, 2), Vec3(8, 8, 11), true));
    // Without the start tested only b's height and the walls count.
    EXPECT_TRUE(p.IsSegmentInside(Vec3(2, 2, 20), Vec3(8, 8, 8), false));
    EXPECT_TRUE(p.TouchesSegment(Vec3(-5, 5, 5), Vec3(5, 5, 5)));
    EXPECT_TRUE(p.TouchesSegment(Vec3(-5, 5, 5), Vec3(15, 5, 5)));
    EXPECT_FALSE(p.TouchesSegment(Vec3(-5, 5, 5), Vec3(-1, 5, 5)));
    EXPECT_FALSE(p.TouchesSegment(Vec3(-5, 5, 20), Vec3(15, 5, 20)));

    struct
    {
        Vec3 a, b;
        bool inside;
        Vec3 end;
    } traces[] = {
        {{5, 5, 5}, {5, 5, -5}, false, {5, 5, 0}},   // through the bottom
        {{5, 5, 5}, {5, 5, 15}, false, {5, 5, 10}},  // through the top
        {{5, 5, 5}, {15, 5, 5}, false, {10, 5, 5}},  // through a wall
        {{5, 5, 5}, {8, 5, 25}, false, {5.75f, 5, 10}},
        {{5, 5, 5}, {8, 8, 8}, true, {0, 0, 0}},     // wholly inside: end untouched
        {{15, 5, 5}, {5, 5, 5}, false, {15, 5, 5}},  // the start outside
        {{5, 5, 10}, {5, 5, 10.5f}, false, {5, 5, 10}},
    };
    for (const auto& c : traces)
    {
        Vec3 end(0, 0, 0);
        EXPECT_EQ(p.TraceSegment(c.a, c.b, true, end), c.inside);
        ExpectNear(end, c.end);
    }
    // Rising by less than 1e-7 above the top: the trace stays at its start.
    const SPrism flat(kSquare, 0.0f, 0.0f);
    Vec3 end;
    EXPECT_FALSE(flat.TraceSegment(Vec3(5, 5, 0), Vec3(6, 5, 1e-8f), false, end));
    ExpectNear(end, Vec3(5, 5, 0));

    CAreaTrigger area;
    area.SetHeight(10.0f);
    for (const Vec2& v : kSquare)
        area.AddPoint(Vec3(v.x, v.y, 0));
    ExpectNear(area.TraceLineInside(Vec3(5, 5, 5), Vec3(8, 8, 8)), Vec3(8, 8, 8));
    ExpectNear(area.TraceLineInside(Vec3(5, 5, 5), Vec3(5, 5, -5)), Vec3(5, 5, 0));
    EXPECT_EQ(area.GetObjectInside(0), CAreaTrigger::NO_OBJECT);
}

TEST(Trigger, PairsOverlapAndLink)
{
    const SPrism a(kSquare, 0.0f, 10.0f);
    const SPrism b({{5, 5}, {15, 5}, {15, 15}, {5, 15}}, 4.0f, 10.0f);
    const SPrism far({{20, 20}, {30, 20}, {30, 30}}, 0.0f, 10.0f);
    const SPrism above(kSquare, 20.0f, 5.0f);
    EXPECT_TRUE(a.Overlaps(b));
    EXPECT_FALSE(a.Overlaps(far));
    EXPECT_FALSE(a.Overlaps(above));
    // The shared square (5..10)^2, mid-height of the shared range 4..10.
    ExpectNear(a.GetLinkPoint(b), Vec3(7.5f, 7.5f, 7.0f));
    ExpectNear(a.GetLinkPoint(far), Vec3(0, 0, 0));
    const SPrism line({{0, 0}, {1, 1}});
    ExpectNear(line.GetLinkPoint(a), Vec3(0, 0, 0));
}

TEST(Trigger, RandomPointsLieInsideAndRepeatWithTheSeed)
{
    const SPrism l({{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, 2.0f, 3.0f);
    for (int mode : {1, 0})
    {
        CMersenneTwister random;
        random.Seed(42);
        CMersenneTwister again;
        again.Seed(42);
        for (int i = 0; i < 200; ++i)
        {
            const Vec3 p = l.CalculateRandomPoint(mode, random);
            EXPECT_EQ(p, l.CalculateRandomPoint(mode, again));
            EXPECT_GE(p.z, 2.0f);
            EXPECT_LE(p.z, 5.0f);
            if (mode == 1)
                EXPECT_TRUE(l.ContainsPoint2D(Vec2(p.x, p.y)));
            else // fan points lie in the polygon's bounds (the fan of an L may leave it)
                EXPECT_TRUE(p.x >= -1e-4f && p.x <= 10.0001f && p.y >= -1e-4f && p.y <= 10.0001f);
        }
    }
}

TEST(Trigger, RandomPointsBeyondTheSamplingLimits)
{
    CMersenneTwister random;
    // More than 37 points: the fan's area list is sized by the polygon.
    CTrigger circle;
    circle.SetHeight(1.0f);
    for (int i = 0; i < 64; ++i)
    {
        const float angle = float(i) * 6.2831853f / 64.0f;
        circle.AddPoint(Vec3(10.0f * std::cos(angle), 10.0f * std::sin(angle), 0.0f));
    }
    for (int i = 0; i < 50; ++i)
    {
        const Vec3 p = circle.CalculateRandomPoint(0, random);
        EXPECT_LE(p.x * p.x + p.y * p.y, 100.01f);
    }
    // No area: rejection gives up and answers the mean of the vertices.
    const SPrism collinear({{0, 0}, {2, 2}, {4, 4}}, 1.0f, 2.0f);
    const Vec3 p = collinear.CalculateRandomPoint(1, random);
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_TRUE(p.z >= 1.0f && p.z <= 3.0f);
    // Fewer than 3 points: the mean; none: the box minimum.
    const SPrism two({{0, 0}, {4, 2}});
    for (int mode : {0, 1})
    {
        const Vec3 q = two.CalculateRandomPoint(mode, random);
        EXPECT_EQ(Vec2(q.x, q.y), Vec2(2, 1));
    }
    CTrigger empty;
    const Vec3 e = empty.CalculateRandomPoint(0, random);
    EXPECT_EQ(e.x, AABB::Empty().min.x);
}

TEST(Trigger, HeadingReduction)
{
    const float s = std::sin(0.5f), c = std::cos(0.5f); // a heading of 1 radian
    struct
    {
        Quaternion q;
        Quaternion heading;
    } cases[] = {
        {{c, 0, 0, s}, {c, 0, 0, s}},
        {{-c, 0, 0, -s}, {c, 0, 0, s}},               // -q is the same rotation
        {{0.70710678f, 0, 0.70710678f, 0}, {1, 0, 0, 0}}, // pitched by +90 degrees
        {{0.70710678f, 0, -0.70710678f, 0}, {1, 0, 0, 0}},
        {{1, 0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const auto& t : cases)
    {
        const Quaternion h = ReduceToHeading(t.q);
        EXPECT_NEAR(h.w, t.heading.w, 1e-3f);
        EXPECT_NEAR(h.z, t.heading.z, 1e-3f);
        EXPECT_EQ(h.x, 0.0f);
        EXPECT_EQ(h.y, 0.0f);
    }
}

TEST(Trigger, TheDebugViewDrawsTheWallsInTheColourAndTheOutlineInWhite)
{
    CPassiveTrigger triangle;
    triangle.SetHeight(4.0f);
    for (const Vec2& p : {Vec2(0, 0), Vec2(6, 0), Vec2(0, 3)})
        triangle.AddPoint(Vec3(p.x, p.y, 1.0f));
    CRecordingDrawing drawing;
    triangle.DebugDraw(drawing, 0x550000FFu);
    ASSERT_EQ(drawing.batches.size(), 2u);
    const auto& walls = drawing.batches[0];
    const auto& outline = drawing.batches[1];
    EXPECT_EQ(walls.topology, 3u);
    EXPECT_EQ(outline.topology, 2u);
    EXPECT_TRUE(walls.ended && outline.ended);
    ASSERT_EQ(walls.vertices.size(), 18u);
    ASSERT_EQ(outline.vertices.size(), 18u);
    // The last edge closes the polygon: from (0, 3) back to (0, 0), between
    // the bottom (1) and the top (5).
    const float wall[6][3] = {{0, 3, 1}, {0, 0, 1}, {0, 3, 5}, {0, 3, 5}, {0, 0, 5}, {0, 0, 1}};
    const float line[6][3] = {{0, 3, 1}, {0, 0, 1}, {0, 3, 5}, {0, 0, 5}, {0, 3, 1}, {0, 3, 5}};
    for (int i = 0; i < 6; ++i)
    {
        const SWorldLineVertex& w = walls.vertices[12 + i];
        const SWorldLineVertex& l = outline.vertices[12 + i];
        EXPECT_EQ(Vec3(w.x, w.y, w.z), Vec3(wall[i][0], wall[i][1], wall[i][2])) << i;
        EXPECT_EQ(Vec3(l.x, l.y, l.z), Vec3(line[i][0], line[i][1], line[i][2])) << i;
    }
    for (int i = 0; i < 18; ++i)
    {
        EXPECT_EQ(walls.vertices[i].colour, 0x550000FFu);
        EXPECT_EQ(outline.vertices[i].colour, 0xFFFFFFFFu);
    }

    // Fewer than two points: nothing.
    CPassiveTrigger point;
    point.AddPoint(Vec3(1, 1, 0));
    CRecordingDrawing none;
    point.DebugDraw(none, 0x550000FFu);
    EXPECT_TRUE(none.batches.empty());
}
