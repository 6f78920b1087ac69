/*
 * Checks 2D distance, intersection, containment, clipping and convex hull functions against
 * hand-worked cases and against properties that must hold for random input. Small converters carry
 * point lists into Polygon2D arrays and back, so expected results can be written as plain lists.
 * Table cases have names that are printed on failure, and some outputs are preset to odd values to
 * show whether a call wrote them. The random clipping rounds build their convex inputs with the
 * hull function, so a change to the hull can break that test too.
 */
#include "core/Geometry2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Fixtures are plain vectors (initialiser lists, comparison); the functions take
// and fill Polygon2D arrays.
using Points = std::vector<Vec2>;

const Points kSquare = {{0, 0}, {4, 0}, {4, 4}, {0, 4}}; // counter-clockwise

Polygon2D ToPolygon(const Points& points)
{
    Polygon2D out;
    out.Assign(points.data(), uint32_t(points.size()));
    return out;
}

Points ToPoints(const Polygon2D& polygon)
{
    return Points(polygon.begin(), polygon.end());
}

// The hull of points; points is left as the function leaves its input.
Points Hull(Points& points)
{
    // ComputeConvexHull2D sorts its input array and drops duplicates in place, so it gets a copy
    // that is then written back to points. A caller that needs the first order must save it
    // beforehand.
    Polygon2D input = ToPolygon(points);
    Polygon2D hull;
    ComputeConvexHull2D(input, hull);
    points = ToPoints(input);
    return ToPoints(hull);
}

// Twice the signed area of triangle a, b, p: positive when p lies left of the line from a to b.
// For a = (0,0), b = (4,0), p = (0,1) it is 4 * 1 - 0 * 0 = 4. The value grows with the length of
// a-b, which matters when it is held against a tolerance.
float IsLeft(const Vec2& a, const Vec2& b, const Vec2& p)
{
    return Cross(b - a, p - a);
}

Points Reversed(Points p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

// The output starts empty here, so an empty result cannot tell a cleared array from one that was
// never written; the check for an untouched output calls the function directly.
Points Clip(const Points& clip, const Points& subject)
{
    Polygon2D out;
    ClipPolygonByConvex2D(clip.data(), uint32_t(clip.size()), subject.data(), uint32_t(subject.size()), out);
    return ToPoints(out);
}

// Whether a and b hold the same points in the same cyclic order (any start),
// within tol.
bool SameCycle(const Points& a, const Points& b, float tol)
{
    if (a.size() != b.size())
        return false;
    // Two empty lists match. Without this line the loop below would run zero times and report a
    // mismatch.
    if (a.empty())
        return true;
    // Tries each point of b as the partner of a[0]. With a = {P, Q, R} and b = {R, P, Q}, start 1
    // matches, as i = 2 wraps to b[0]. The walk only goes forward, so a polygon of the opposite
    // orientation does not match.
    for (size_t start = 0; start < b.size(); ++start)
    {
        bool same = true;
        for (size_t i = 0; i < a.size() && same; ++i)
        {
            const Vec2 d = a[i] - b[(start + i) % b.size()];
            same = std::fabs(d.x) <= tol && std::fabs(d.y) <= tol;
        }
        if (same)
            return true;
    }
    return false;
}

Points RandomPoints(std::mt19937& rng, int count, float range)
{
    std::uniform_real_distribution<float> coord(-range, range);
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back({coord(rng), coord(rng)});
    return points;
}
} // namespace

TEST(Geometry2D, PointAndSegment)
{
    const Vec2 a(0, 0), b(4, 0);
    // (1,3) projects to 4 / 16 = 0.25 of the way along a-b. The next two points project to -0.5
    // and 1.75 and are clamped to the nearer end.
    EXPECT_EQ(ClosestPointOnSegment2D({1, 3}, a, b), Vec2(1, 0));
    EXPECT_EQ(ClosestPointOnSegment2D({-2, 1}, a, b), a);
    EXPECT_EQ(ClosestPointOnSegment2D({7, -1}, a, b), b);
    EXPECT_EQ(ClosestPointOnSegment2D({7, -1}, a, a), a); // zero length

    EXPECT_FLOAT_EQ(DistancePointToSegment2D({1, 3}, a, b), 3.0f);
    EXPECT_FLOAT_EQ(DistancePointToSegment2D({-3, 4}, a, b), 5.0f);
    EXPECT_FLOAT_EQ(DistancePointToSegment2D({7, 4}, a, b), 5.0f);
    EXPECT_FLOAT_EQ(DistancePointToSegment2D({3, 4}, a, a), 5.0f);

    EXPECT_TRUE(IsPointNearSegment2D({2, 1}, 1.0f, a, b)); // exactly at the radius
    EXPECT_FALSE(IsPointNearSegment2D({2, 1.01f}, 1.0f, a, b));
    EXPECT_TRUE(IsPointNearSegment2D({-0.6f, 0.8f}, 1.0f, a, b));
    // The zone round a segment has round ends: (5,1) is within 1 of b on each axis, but sqrt(2)
    // away.
    EXPECT_FALSE(IsPointNearSegment2D({5, 1}, 1.0f, a, b));
    EXPECT_TRUE(IsPointNearSegment2D({0.5f, 0}, 1.0f, a, a));
}

TEST(Geometry2D, SegmentIntersections)
{
    struct Case
    {
        const char* name;
        Vec2 p1, p2, p3, p4;
        bool hit;
        float t;
    };
    // t is the fraction along segment 1: (0,0)-(4,4) meets the line x + y = 2 at (1,1), so 0.25.
    // End points count as hits, with t of exactly 0 or 1, while collinear overlap counts as a
    // miss, having no single crossing point.
    const Case cases[] = {
        {"crossing at the middle of segment 1", {0, 0}, {4, 0}, {2, -1}, {2, 1}, true, 0.5f},
        {"crossing at a quarter", {0, 0}, {4, 4}, {0, 2}, {2, 0}, true, 0.25f},
        {"meeting at an end point", {0, 0}, {2, 0}, {2, 0}, {2, 3}, true, 1.0f},
        {"touching the start", {0, 0}, {2, 0}, {0, -1}, {0, 1}, true, 0.0f},
        {"collinear and overlapping", {0, 0}, {4, 0}, {2, 0}, {6, 0}, false, 0},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, 0},
        {"lines cross beyond segment 2", {0, 0}, {4, 0}, {2, 1}, {2, 3}, false, 0},
        {"lines cross beyond segment 1", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SegmentsIntersect2D(c.p1, c.p2, c.p3, c.p4), c.hit) << c.name;
        float t = -7;
        EXPECT_EQ(SegmentIntersection2D(c.p1, c.p2, c.p3, c.p4, t), c.hit) << c.name;
        // A miss must leave t at its preset -7. The comparison is exact, so a new case at one
        // third may need a tolerance.
        EXPECT_EQ(t, c.hit ? c.t : -7.0f) << c.name;
    }
}

TEST(Geometry2D, SegmentDistancesAndClosestPoints)
{
    struct Case
    {
        const char* name;
        Vec2 p0, p1, q0, q1;
        float distance;
        Vec2 onP, onQ;
    };
    // Where several pairs are equally close, the expected points pin which one is returned: in the
    // parallel case each x from 1 to 3 gives distance 3, and x = 1 is chosen.
    const Case cases[] = {
        {"crossing", {0, 0}, {4, 0}, {2, -1}, {2, 1}, 0.0f, {2, 0}, {2, 0}},
        {"parallel side by side", {0, 0}, {4, 0}, {1, 3}, {3, 3}, 3.0f, {1, 0}, {1, 3}},
        {"end to end", {0, 0}, {1, 0}, {4, 4}, {5, 5}, 5.0f, {1, 0}, {4, 4}},
        {"end to middle", {0, 0}, {4, 0}, {2, 2}, {2, 5}, 2.0f, {2, 0}, {2, 2}},
        {"both of zero length", {1, 1}, {1, 1}, {4, 5}, {4, 5}, 5.0f, {1, 1}, {4, 5}},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(SegmentSegmentDistance2D(c.p0, c.p1, c.q0, c.q1), c.distance) << c.name;
        Vec2 onP, onQ;
        SegmentSegmentClosestPoints2D(c.p0, c.p1, c.q0, c.q1, onP, onQ);
        EXPECT_EQ(onP, c.onP) << c.name;
        EXPECT_EQ(onQ, c.onQ) << c.name;
    }
}

TEST(Geometry2D, SegmentAgainstBoxAndRect)
{
    const Vec2 mn(0, 0), mx(2, 2);
    struct Case
    {
        const char* name;
        Vec2 start, end;
        bool hit;
    };
    // The two corner cases run along x + y = 0.5, which cuts off the corner at (0,0), and x + y =
    // -0.6, which passes it by. The bounds of the second segment still overlap the box, so
    // comparing x and y ranges alone would report a hit.
    const Case cases[] = {
        {"through the middle", {-1, 1}, {3, 1}, true},
        {"starting inside", {1, 1}, {5, 7}, true},
        {"wholly inside", {0.5f, 0.5f}, {1.5f, 1}, true},
        {"cutting a corner", {-1, 1.5f}, {1.5f, -1}, true},
        {"missing the corner", {-1, 0.4f}, {0.4f, -1}, false},
        {"stopping short", {-3, 1}, {-1, 1}, false},
        {"vertical beside", {3, -1}, {3, 5}, false},
        {"vertical through", {1, -1}, {1, 5}, true},
        {"point inside", {1, 1}, {1, 1}, true},
        {"point outside", {3, 1}, {3, 1}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(SegmentIntersectsBox2D(mn, mx, c.start, c.end), c.hit) << c.name;
        EXPECT_EQ(SegmentIntersectsRect2D(c.start, c.end, mn, mx), c.hit) << c.name;
    }
}

TEST(Geometry2D, PointInTriangle)
{
    const Vec2 a(0, 0), b(4, 0), c(0, 4);
    struct Case
    {
        Vec2 p;
        bool ccw; // expected with a, b, c (counter-clockwise)
        bool cw;  // expected with a, c, b (clockwise)
    };
    // The answer for border points depends on the corner order. Counter-clockwise, the border
    // points here count as inside; clockwise, those on the first edge count as outside while those
    // on the other two stay inside.
    const Case cases[] = {
        {{1, 1}, true, true},
        {{5, 5}, false, false},
        {{2, 2}, true, true},   // on the hypotenuse
        {{2, 0}, true, true},   // on edge a-b: edge a-c of the clockwise order
        {{0, 2}, true, false},  // on edge a-c: edge a-b of the clockwise order
        {{0, 0}, true, false},  // a corner on that edge
        {{-1, 1}, false, false},
    };
    for (const Case& t : cases)
    {
        EXPECT_EQ(IsPointInTriangle2D(t.p, a, b, c), t.ccw) << t.p.x << "," << t.p.y;
        EXPECT_EQ(IsPointInTriangle2D(t.p, a, c, b), t.cw) << t.p.x << "," << t.p.y;
    }
}

TEST(Geometry2D, PointInPolygon)
{
    EXPECT_TRUE(IsPointInPolygon2D({2, 2}, kSquare.data(), 4));
    EXPECT_FALSE(IsPointInPolygon2D({-3, 2}, kSquare.data(), 4));
    EXPECT_FALSE(IsPointInPolygon2D({5, 2}, kSquare.data(), 4));
    EXPECT_FALSE(IsPointInPolygon2D({2, 6}, kSquare.data(), 4));
    EXPECT_FALSE(IsPointInPolygon2D({2, 2}, nullptr, 0));

    // At y = 4 the notch spans x from 1.5 to 4.5, so (3,4) is outside and (5,4), between 4.5 and
    // 6, is inside.
    const Points concave = {{0, 0}, {6, 0}, {6, 6}, {3, 2}, {0, 6}}; // notch from the top
    EXPECT_TRUE(IsPointInPolygon2D({1, 1}, concave.data(), 5));
    EXPECT_FALSE(IsPointInPolygon2D({3, 4}, concave.data(), 5));
    EXPECT_TRUE(IsPointInPolygon2D({5, 4}, concave.data(), 5));
    EXPECT_EQ(IsPointInPolygon2D({5, 4}, Reversed(concave).data(), 5), true);
}

TEST(Geometry2D, ConvexPolygonsOverlap)
{
    auto square = [](float x, float y, float size) {
        return Points{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
    };
    struct Case
    {
        const char* name;
        Points a, b;
        bool overlap;
    };
    // Its lower left side lies on x + y = 10. The square of size 4 reaches only 8 at its corner
    // (4,4), yet the x and y ranges of both shapes touch at 4, so it takes the diamond's slanted
    // edge to separate them. Size 5 reaches exactly 10, and touching counts as overlap.
    const Points diamond = {{6, 4}, {8, 6}, {6, 8}, {4, 6}};
    const Case cases[] = {
        {"sharing an edge", square(0, 0, 4), square(4, 0, 4), true},
        {"0.001 apart", square(0, 0, 4), square(4.001f, 0, 4), false},
        {"one inside the other", square(0, 0, 4), square(1, 1, 1), true},
        {"diagonal gap only a diamond edge shows", square(0, 0, 4), diamond, false},
        {"diamond touching the corner", square(0, 0, 5), diamond, true},
        {"clockwise copy", square(0, 0, 4), Reversed(square(2, 2, 4)), true},
        {"two empty polygons", {}, {}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ConvexPolygonsOverlap2D(c.a.data(), uint32_t(c.a.size()), c.b.data(), uint32_t(c.b.size())),
                  c.overlap)
            << c.name;
        EXPECT_EQ(ConvexPolygonsOverlap2D(c.b.data(), uint32_t(c.b.size()), c.a.data(), uint32_t(c.a.size())),
                  c.overlap)
            << c.name << " (swapped)";
    }
}

TEST(Geometry2D, ClipPolygonByConvexCases)
{
    const Points inner = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
    EXPECT_TRUE(SameCycle(Clip(inner, kSquare), inner, 0.0f));
    EXPECT_TRUE(SameCycle(Clip(Reversed(inner), kSquare), inner, 0.0f));

    // A subject overhanging the clip square on the right.
    const Points wide = {{2, 1}, {6, 1}, {6, 3}, {2, 3}};
    EXPECT_TRUE(SameCycle(Clip(kSquare, wide), Points{{2, 1}, {4, 1}, {4, 3}, {2, 3}}, 1e-6f));

    EXPECT_TRUE(Clip(kSquare, Points{{1, 1}}).empty());
    EXPECT_TRUE(Clip(kSquare, Points{{10, 10}, {11, 10}, {11, 11}}).empty());

    // A two-point clip list encloses no area. The output is filled first to show that the call
    // then returns without touching it, rather than emptying it.
    Polygon2D untouched = ToPolygon({{9, 9}});
    const Points line = {{0, 0}, {4, 0}};
    ClipPolygonByConvex2D(line.data(), 2, kSquare.data(), 4, untouched);
    EXPECT_EQ(ToPoints(untouched), (Points{{9, 9}}));

    const Points repeated = {{0, 0}, {4, 0}, {4, 0}, {4, 4}};
    EXPECT_TRUE(Clip(repeated, inner).empty());

    // The output array may be one of the inputs.
    Polygon2D inPlace = ToPolygon(wide);
    ClipPolygonByConvex2D(kSquare.data(), 4, inPlace.Data(), 4, inPlace);
    EXPECT_TRUE(SameCycle(ToPoints(inPlace), Points{{2, 1}, {4, 1}, {4, 3}, {2, 3}}, 1e-6f));
}

TEST(Geometry2D, ClipGivesTheSameResultForEitherClipOrientation)
{
    std::mt19937 rng(12345);
    int nonEmpty = 0;
    for (int round = 0; round < 300; ++round)
    {
        Points points = RandomPoints(rng, 3 + round % 9, 5.0f);
        const Points ccw = Hull(points);
        if (ccw.size() < 3)
            continue;
        const Points cw = Reversed(ccw);
        Points subjectPoints = RandomPoints(rng, 3 + round % 5, 6.0f);
        Points subject = Hull(subjectPoints);
        if (round % 2)
            subject = Reversed(subject);

        const Points a = Clip(ccw, subject);
        // The reversed list walks the very same edges in the same order.
        EXPECT_EQ(a, Clip(cw, subject)) << "round " << round;
        // Any other start of the clockwise list gives the same polygon up to rounding.
        Points rotated = cw;
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
        EXPECT_TRUE(SameCycle(a, Clip(rotated, subject), 1e-4f)) << "round " << round;
        nonEmpty += !a.empty();

        // Each result point must lie on the inner side of each clip edge. IsLeft scales with edge
        // length, at most about 14.1 for coordinates between -5 and 5, so -1e-3 allows a distance
        // of about 7e-5 at the longest edges.
        for (const Vec2& p : a)
            for (size_t i = 0; i < ccw.size(); ++i)
                EXPECT_GE(IsLeft(ccw[i], ccw[(i + 1) % ccw.size()], p), -1e-3f) << "round " << round;
    }
    // Keeps the test from passing on nothing: a clip function that returned only empty polygons
    // would satisfy the checks above.
    EXPECT_GT(nonEmpty, 100);
}

TEST(Geometry2D, ConvexHullOfSquareWithCentreAndDuplicate)
{
    Points points = {{4, 4}, {0, 0}, {2, 2}, {4, 0}, {0, 4}, {0, 0}};
    const Points hull = Hull(points);
    EXPECT_EQ(hull, (Points{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    // The input comes back sorted by x, then y, with the second (0,0) gone: six points become
    // five.
    EXPECT_EQ(points, (Points{{0, 0}, {0, 4}, {2, 2}, {4, 0}, {4, 4}}));
}

TEST(Geometry2D, ConvexHullDegenerateSets)
{
    struct Case
    {
        const char* name;
        Points points;
        Points hull;
    };
    const Case cases[] = {
        {"three collinear points", {{2, 2}, {0, 0}, {1, 1}}, {{0, 0}, {2, 2}}},
        {"one vertical line", {{1, 5}, {1, -2}, {1, 0}}, {{1, -2}, {1, 5}}},
        {"one point", {{3, 3}}, {{3, 3}}},
        {"one point twice", {{3, 3}, {3, 3}}, {{3, 3}}},
        {"nothing", {}, {}},
        {"vertical sides", {{0, 0}, {0, 1}, {0, 2}, {3, 0}, {3, 1}, {3, 2}}, {{0, 0}, {3, 0}, {3, 2}, {0, 2}}},
    };
    for (const Case& c : cases)
    {
        Polygon2D points = ToPolygon(c.points);
        // The stale point must vanish in each case, the empty set included: the hull replaces the
        // output and does not append.
        Polygon2D hull = ToPolygon({{99, 99}});
        ComputeConvexHull2D(points, hull);
        EXPECT_EQ(ToPoints(hull), c.hull) << c.name;
    }
}

TEST(Geometry2D, ConvexHullContainsAllPointsIsConvexAndHasNoCollinearPoints)
{
    std::mt19937 rng(777);
    for (int round = 0; round < 200; ++round)
    {
        Points points = RandomPoints(rng, 3 + round % 40, 10.0f);
        // Points on a grid make collinear and duplicate points common.
        if (round % 2)
            for (Vec2& p : points)
                p = {std::round(p.x / 4.0f), std::round(p.y / 4.0f)};
        const Points original = points;
        const Points hull = Hull(points);

        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](const Vec2& l, const Vec2& r) {
            return l.x < r.x || (l.x == r.x && l.y < r.y);
        }));
        EXPECT_EQ(std::adjacent_find(points.begin(), points.end()), points.end());
        if (hull.size() < 3)
            continue;
        const size_t n = hull.size();
        for (size_t i = 0; i < n; ++i)
        {
            const Vec2& a = hull[i];
            const Vec2& b = hull[(i + 1) % n];
            // Strict left turns: convex, counter-clockwise, no collinear corner.
            EXPECT_GT(IsLeft(a, b, hull[(i + 2) % n]), 0.0f) << "round " << round;
            for (const Vec2& p : original)
                EXPECT_GE(IsLeft(a, b, p), 0.0f) << "round " << round;
        }
        for (const Vec2& h : hull)
            EXPECT_NE(std::find(original.begin(), original.end(), h), original.end());
    }
}
