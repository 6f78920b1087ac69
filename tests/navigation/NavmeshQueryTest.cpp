// The mesh queries: their edge cases on a small grid with a hole, random
// meshes against brute force over every edge, the visit generation's wrap,
// and the walk's fallback search on a long strip.

#include "NavmeshFixtures.h"

#include "core/QNSys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

using namespace navtest;

namespace
{
    // A 6 x 6 grid of unit quads from the origin, flat at z 0, with the
    // quad [3, 4] x [3, 4] left out.
    SMeshData GridWithHole()
    {
        SGridLayout layout;
        layout.width = 6;
        layout.height = 6;
        // Quad (3, 3) has its low corner at the point (3, 3). Leaving it out makes 35 quads, or 70
        // triangles, and gives the mesh an inner border besides its outer one.
        layout.hole = [](int i, int j) { return i == 3 && j == 3; };
        return MakeGrid(layout);
    }

    double SegmentSegmentDistance(const Vec2& p0, const Vec2& p1, const Vec3& q0, const Vec3& q1)
    {
        // Crossing segments are at distance 0; otherwise the nearest pair
        // involves an end point.
        auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
        // The signs of d1 and d2 tell on which side of the line p0-p1 the ends of q lie; d3 and d4
        // tell the same for the ends of p and the line q0-q1. The segments cross when both pairs
        // differ.
        const double d1 = cross(p1.x - p0.x, p1.y - p0.y, q0.x - p0.x, q0.y - p0.y);
        const double d2 = cross(p1.x - p0.x, p1.y - p0.y, q1.x - p0.x, q1.y - p0.y);
        const double d3 = cross(q1.x - q0.x, q1.y - q0.y, p0.x - q0.x, p0.y - q0.y);
        const double d4 = cross(q1.x - q0.x, q1.y - q0.y, p1.x - q0.x, p1.y - q0.y);
        // Zero counts as not negative, so segments that only touch, or lie along each other, may
        // not pass this test. The end point distances below then come out as 0 by themselves.
        if (((d1 < 0) != (d2 < 0)) && ((d3 < 0) != (d4 < 0)))
            return 0.0;
        const Vec3 a(p0.x, p0.y, 0), b(p1.x, p1.y, 0);
        return std::min({SegmentDistance(p0, q0, q1), SegmentDistance(p1, q0, q1), SegmentDistance({q0.x, q0.y}, a, b),
                         SegmentDistance({q1.x, q1.y}, a, b)});
    }
}

TEST(NavmeshQuery, EdgeCases)
{
    CNavFixture f;
    GridWithHole().Fill(f.mesh);
    CNavmesh& m = f.mesh;
    Vec3 out;
    Vec3 other;
    struct SCase
    {
        const char* name;
        // Each answer becomes a float so that one table can hold them all: pass and fail are 1 and
        // 0, and a 16-bit triangle number fits a float exactly.
        std::function<float()> query;
        float expected;
    };
    // The last argument of a line test asks for the end's height check when it is 0 and skips it
    // when it is kNoEndpoint. A walk takes its target first and its start second. Limits are
    // strict: a border at exactly the radius fails a location or swept test, and an edge at
    // exactly the radius is not found. The point (0.75, 0.25) is 0.25 from two sides of its quad
    // and about 0.35 from the diagonal, so radius 0.25 finds nothing and 0.26 finds 0.25.
    const SCase cases[] = {
        {"a line from a point to itself passes", [&] { return float(m.TestMeshLine({1.3f, 1.6f, 0}, {1.3f, 1.6f, 0}, 0)); }, 1},
        {"a line ending on an inner edge passes", [&] { return float(m.TestMeshLine({0.5f, 0.2f, 0}, {1, 0.5f, 0}, 0)); }, 1},
        {"a line ending on a diagonal passes", [&] { return float(m.TestMeshLine({0.2f, 1.7f, 0}, {1.5f, 1.5f, 0}, 0)); }, 1},
        {"a line ending on a corner of six triangles passes", [&] { return float(m.TestMeshLine({0.3f, 0.6f, 0}, {2, 2, 0}, 0)); }, 1},
        {"a line ending far above its end's band fails", [&] { return float(m.TestMeshLine({0.5f, 0.5f, 0}, {2.5f, 0.5f, 5}, 0)); }, 0},
        {"... and passes without the end check", [&] { return float(m.TestMeshLine({0.5f, 0.5f, 0}, {2.5f, 0.5f, 5}, kNoEndpoint)); }, 1},
        {"a line ending far below its end's band fails", [&] { return float(m.TestMeshLine({0.5f, 0.5f, 0}, {2.5f, 0.5f, -5}, 0)); }, 0},
        {"a line across the hole fails", [&] { return float(m.TestMeshLine({2.5f, 3.5f, 0}, {4.5f, 3.5f, 0}, kNoEndpoint)); }, 0},
        {"a line beside the hole passes", [&] { return float(m.TestMeshLine({2.5f, 2.5f, 0}, {4.5f, 2.9f, 0}, 0)); }, 1},
        {"a line leaving the mesh fails", [&] { return float(m.TestMeshLine({5.5f, 0.5f, 0}, {6.5f, 0.5f, 0}, kNoEndpoint)); }, 0},
        {"a line starting in the hole fails", [&] { return float(m.TestMeshLine({3.5f, 3.5f, 0}, {1, 1, 0}, kNoEndpoint)); }, 0},
        {"radius 0 inside", [&] { return float(m.TestMeshLocation({1.3f, 1.6f, 0}, 0)); }, 1},
        {"radius 0 on an inner edge", [&] { return float(m.TestMeshLocation({1, 1.5f, 0}, 0)); }, 1},
        {"radius 0 on a border edge", [&] { return float(m.TestMeshLocation({0, 2.5f, 0}, 0)); }, 0},
        {"radius 0 on a border corner", [&] { return float(m.TestMeshLocation({0, 0, 0}, 0)); }, 0},
        {"radius 0 on the hole's border", [&] { return float(m.TestMeshLocation({3, 3.5f, 0}, 0)); }, 0},
        {"radius 0 off the mesh", [&] { return float(m.TestMeshLocation({7, 7, 0}, 0)); }, 0},
        {"a border exactly at the radius touches the disc", [&] { return float(m.TestMeshLocation({0.5f, 2.5f, 0}, 0.5f)); }, 0},
        {"a border just beyond the radius", [&] { return float(m.TestMeshLocation({0.5f, 2.5f, 0}, 0.49f)); }, 1},
        {"a border exactly at the swept radius", [&] { return float(m.TestMeshLineSwept({0.5f, 1.5f, 0}, {0.5f, 4.5f, 0}, 0.5f, 0)); }, 0},
        {"a border just beyond the swept radius", [&] { return float(m.TestMeshLineSwept({0.5f, 1.5f, 0}, {0.5f, 4.5f, 0}, 0.49f, 0)); }, 1},
        {"a swept line into the hole", [&] { return float(m.TestMeshLineSwept({2.5f, 3.5f, 0}, {2.8f, 3.5f, 0}, 0.25f, 0)); }, 0},
        {"an edge exactly at the radius is not nearer", [&] { return m.GetNearestEdgePoint({0.75f, 0.25f, 0}, 0.25f, out); }, kNone},
        {"an edge inside the radius", [&] { return m.GetNearestEdgePoint({0.75f, 0.25f, 0}, 0.26f, out); }, 0.25f},
        {"inner edges count for the edge point", [&] { return m.GetNearestEdgePoint({1.125f, 1.75f, 0}, 1, out); }, 0.125f},
        {"no border within the radius", [&] { return m.GetNearestBorder({2.5f, 1.5f, 0}, 0.5f, out); }, kNone},
        {"the nearest border", [&] { return m.GetNearestBorder({0.5f, 2.5f, 0}, 1, out); }, 0.5f},
        {"the hole's border", [&] { return m.GetNearestBorder({2.75f, 3.5f, 0}, 1, out); }, 0.25f},
        {"a border off the mesh is at 0", [&] { return m.GetNearestBorder({3.5f, 3.5f, 0}, 1, out); }, 0},
        {"the border behind is not ahead", [&] { return m.GetNearestBorderAhead({0, 1}, {2.5f, 0.5f, 0}, 1, out); }, kNone},
        {"the border ahead", [&] { return m.GetNearestBorderAhead({0, -1}, {2.5f, 0.5f, 0}, 1, out); }, 0.5f},
        {"a segment's distance to the border", [&] { return m.GetSegmentBorderDistance({1.5f, 1, 0}, {1.5f, 2, 0}, 2, out, other); }, 1},
        {"a segment far from every border", [&] { return m.GetSegmentBorderDistance({1.5f, 1.5f, 0}, {1.5f, 2, 0}, 1, out, other); }, kNone},
        {"a walk beyond a border", [&] { return float(m.WalkToTriangle({7, 0.5f, 0}, {5.5f, 0.5f, 0})); }, float(CNavmesh::kNoTriangle)},
        {"a walk across the hole", [&] { return float(m.WalkToTriangle({4.5f, 3.5f, 0}, {2.5f, 3.5f, 0})); }, float(CNavmesh::kNoTriangle)},
        {"a walk across the mesh", [&] { return float(m.WalkToTriangle({5.7f, 1.2f, 0}, {0.5f, 0.5f, 0})); }, float(m.FindTriangle({5.7f, 1.2f, 0}))},
        {"a walk from off the mesh", [&] { return float(m.WalkToTriangle({1, 1, 0}, {-1, -1, 0})); }, float(CNavmesh::kNoTriangle)},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exact comparison works because the expected distances, such as 0.5, 0.25 and 0.125, have
        // exact float values. A tolerance would hide a mistake at the limits.
        EXPECT_EQ(c.query(), c.expected);
        // The point is 1.5 from the nearest border, so radius 0.1 passes unless the query before
        // it left something behind.
        EXPECT_TRUE(m.TestMeshLocation({1.5f, 1.5f, 0}, 0.1f)) << "the flood stack is left empty";
    }
}

TEST(NavmeshQuery, OutPointsOfTheDistanceQueries)
{
    CNavFixture f;
    GridWithHole().Fill(f.mesh);
    // This point lies outside the grid, so no query can return it as a real answer.
    const Vec3 untouched(9, 9, 9);
    Vec3 out = untouched;
    Vec3 other = untouched;
    EXPECT_EQ(f.mesh.GetNearestBorder({0.5f, 2.5f, 0.25f}, 1, out), 0.5f);
    // The border lies at z 0, yet the point found has the query's own height 0.25: the border
    // queries work in 2-D and carry the z along.
    EXPECT_EQ(out, Vec3(0, 2.5f, 0.25f));
    out = untouched;
    EXPECT_EQ(f.mesh.GetNearestBorder({2.5f, 1.5f, 0}, 0.5f, out), CNavmesh::kNothingFound);
    EXPECT_EQ(out, untouched);
    EXPECT_EQ(f.mesh.GetNearestBorder({3.5f, 3.5f, 0.5f}, 1, out), 0.0f);
    // A point off the mesh, here inside the hole, is its own nearest border at distance 0.
    EXPECT_EQ(out, Vec3(3.5f, 3.5f, 0.5f));

    EXPECT_EQ(f.mesh.GetSegmentBorderDistance({1.5f, 1, 0.5f}, {1.5f, 2, 0}, 2, out, other), 1.0f);
    // The first point is on the segment and the second on the border. The segment's start at y 1
    // is 1 from the side y = 0, nearer than the 1.5 to the side x = 0, and both points take the
    // start's height.
    EXPECT_EQ(out, Vec3(1.5f, 1, 0.5f));
    EXPECT_EQ(other, Vec3(1.5f, 0, 0.5f));
    out = other = untouched;
    EXPECT_EQ(f.mesh.GetSegmentBorderDistance({3.5f, 3.5f, 0}, {1, 1, 0}, 2, out, other), 0.0f);
    // The start is in the hole, so the answer is 0 and both points are the start, wherever the
    // segment goes from there.
    EXPECT_EQ(out, Vec3(3.5f, 3.5f, 0));
    EXPECT_EQ(other, Vec3(3.5f, 3.5f, 0));

    // Ahead of a point facing the hole: its border's nearest point.
    EXPECT_EQ(f.mesh.GetNearestBorderAhead({1, 0}, {2.5f, 3.5f, 0}, 1, out), 0.5f);
    EXPECT_EQ(out, Vec3(3, 3.5f, 0));
}

TEST(NavmeshQuery, HeightsComeFromTheTrianglesPlanes)
{
    CNavFixture f;
    // A ramp rising half a unit per unit of x.
    SGridLayout layout;
    layout.width = 4;
    layout.height = 2;
    // The height depends on the column alone, so z = x / 2 over the whole mesh and every expected
    // height can be worked out from x.
    layout.offset = [](int i, int) { return Vec3(0, 0, 0.5f * float(i)); };
    MakeGrid(layout).Fill(f.mesh);
    Vec3 out;
    // The nearest edge is the line x = 1, 0.2 away; the side y = 0 is 0.3 away and the diagonal
    // about 0.35. Unlike the border queries, this one gives the height on the edge, 0.5, and not
    // the 0.4 passed in.
    EXPECT_FLOAT_EQ(f.mesh.GetNearestEdgePoint({0.8f, 0.3f, 0.4f}, 0.5f, out), 0.2f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 0.3f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);

    float height = 0;
    // The target comes first and the start second. The start lies on the ramp at 0.5 / 2 = 0.25,
    // while the target's own z of 0 is far below it; the answer is the ramp's height there, 3.5 /
    // 2 = 1.75.
    EXPECT_TRUE(f.mesh.GetHeightAlong({3.5f, 1.5f, 0}, {0.5f, 0.5f, 0.25f}, height));
    EXPECT_FLOAT_EQ(height, 1.75f);
    EXPECT_TRUE(f.mesh.GetHeightAt({2.25f, 0.5f}, -FLT_MAX, FLT_MAX, height));
    EXPECT_FLOAT_EQ(height, 1.125f);
    // The ramp is at 1.125 here, so a point at z 0 is under it and has no triangle below, while
    // one at 50 has.
    EXPECT_EQ(f.mesh.FindTriangleBelow({2.25f, 0.5f, 0.0f}), CNavmesh::kNoTriangle);
    EXPECT_NE(f.mesh.FindTriangleBelow({2.25f, 0.5f, 50.0f}), CNavmesh::kNoTriangle);
}

TEST(NavmeshQuery, RandomMeshesAgreeWithBruteForce)
{
    // The fixed seed gives the same meshes and queries on each run, so a failure can be repeated.
    std::mt19937 random(18120);
    // The grid spans about 10 by 8, so this range also puts points off the mesh on each side,
    // besides those that fall in holes.
    std::uniform_real_distribution<float> coordinate(-1.0f, 11.0f);
    std::uniform_real_distribution<float> radiusOf(0.0f, 2.5f);
    // The mesh answers in floats and the brute force works in doubles, so the two may disagree
    // when a distance is this close to a limit.
    constexpr double kMargin = 1e-3;
    for (int round = 0; round < 6; ++round)
    {
        CNavFixture f;
        MakeRandomGrid(random, 10, 8, 0.25f).Fill(f.mesh);
        const std::vector<SEdge> edges = Edges(f.mesh);
        int checked = 0;
        for (int q = 0; q < 400; ++q)
        {
            const Vec3 p(coordinate(random), coordinate(random), 0.0f);
            const Vec3 e(coordinate(random), coordinate(random), 0.0f);
            const float r = radiusOf(random);
            const Vec2 p2(p.x, p.y);
            double nearestBorder = 1e30;
            double nearestEdge = 1e30;
            double segmentToBorder = 1e30;
            for (const SEdge& edge : edges)
            {
                const double d = SegmentDistance(p2, edge.a, edge.b);
                nearestEdge = std::min(nearestEdge, d);
                if (edge.border)
                {
                    nearestBorder = std::min(nearestBorder, d);
                    segmentToBorder = std::min(segmentToBorder, SegmentSegmentDistance(p2, {e.x, e.y}, edge.a, edge.b));
                }
            }
            // Points and segments within a hair of an edge are left to the
            // edge-case table.
            if (nearestEdge < kMargin || std::fabs(nearestBorder - r) < kMargin || std::fabs(nearestEdge - r) < kMargin)
                continue;
            // Counting the queries that get past the margin lets the check after the loop fail if
            // too few of the 400 were really compared.
            ++checked;
            // This comes from the mesh's own search, not from the brute force, so a wrong
            // FindTriangle would also change what is expected below.
            const bool onMesh = f.mesh.FindTriangle(p) != CNavmesh::kNoTriangle;
            Vec3 out(5, 5, 5);

            EXPECT_EQ(f.mesh.TestMeshLocation(p, r), onMesh && nearestBorder > r);

            const float border = f.mesh.GetNearestBorder(p, r, out);
            if (!onMesh)
                EXPECT_EQ(border, 0.0f);
            else if (nearestBorder <= r)
                EXPECT_NEAR(border, nearestBorder, 1e-4);
            else
                EXPECT_EQ(border, CNavmesh::kNothingFound);

            // Unlike the border query, this one needs no triangle under the point: from a hole or
            // from outside it still measures to the nearest edge.
            const float edge = f.mesh.GetNearestEdgePoint(p, r, out);
            if (nearestEdge < r)
                EXPECT_NEAR(edge, nearestEdge, 1e-4);
            else
                EXPECT_EQ(edge, CNavmesh::kNothingFound);

            // A crossing gives exactly 0 and is checked; a segment that passes a border closer
            // than the margin without crossing it is skipped.
            if (onMesh && (segmentToBorder == 0.0 || segmentToBorder > kMargin))
            {
                // A segment that starts on the mesh and meets no border also ends on it, and all
                // is flat at z 0. The end check can therefore change nothing, and both calls must
                // agree.
                EXPECT_EQ(f.mesh.TestMeshLine(p, e, 0), segmentToBorder > 0.0) << p.x << "," << p.y << " " << e.x << "," << e.y;
                EXPECT_EQ(f.mesh.TestMeshLine(p, e, kNoEndpoint), segmentToBorder > 0.0);
            }
        }
        EXPECT_GT(checked, 300);
    }
}

TEST(NavmeshQuery, VisitGenerationWrapsWithoutStaleStamps)
{
    CNavFixture f;
    GridWithHole().Fill(f.mesh);
    // Every triangle carries stamp 0 after the build: had the generation
    // wrapped to 0, they would all read as reached, and the walk across the
    // hole would see no border.
    f.mesh.SetVisitGenerationForTests(0xFFFF);
    EXPECT_FALSE(f.mesh.TestMeshLine({1.6f, 3.5f, 0}, {4.5f, 3.5f, 0}, 0));
    // The generation after 0xFFFF is 1, not 0, because 0 is the stamp of a triangle that was never
    // visited.
    EXPECT_EQ(f.mesh.GetVisitGeneration(), 1);

    // Stamps left by queries before the wrap are cleared too.
    f.mesh.SetVisitGenerationForTests(0xFFFE);
    // This query uses 0xFFFF, the last number before the wrap, and leaves that stamp on the
    // triangles it reaches. The next query has to wrap.
    EXPECT_TRUE(f.mesh.TestMeshLine({0.5f, 0.5f, 0}, {2.5f, 2.5f, 0}, 0));
    EXPECT_EQ(f.mesh.GetVisitGeneration(), 0xFFFF);
    EXPECT_FALSE(f.mesh.TestMeshLine({1.6f, 3.5f, 0}, {4.5f, 3.5f, 0}, 0));
    EXPECT_EQ(f.mesh.GetVisitGeneration(), 1);

    // The walk takes two generations and never wraps between them.
    f.mesh.SetVisitGenerationForTests(0xFFFE);
    EXPECT_EQ(f.mesh.WalkToTriangle({5.7f, 1.2f, 0}, {0.5f, 0.5f, 0}), f.mesh.FindTriangle({5.7f, 1.2f, 0}));
    // From 0xFFFE a line test still moved on to 0xFFFF, but the walk goes straight to 1: it wraps
    // before it starts when two numbers do not fit. Otherwise its search could meet stamps from
    // before the wrap.
    EXPECT_EQ(f.mesh.GetVisitGeneration(), 1);
}

namespace
{
    // Two rows of 15,000 quads (60,000 triangles). The walk starts at the
    // corner (1, 0), shared by six triangles, and runs along the lower row
    // to a target in its last triangle, which faces down, so no walked
    // triangle holds the target by its edges. Corner (1, -1) is lifted so
    // that the triangle popped last, next to the start, does not hold it
    // either: the search then starts there and goes depth first down the
    // whole row.
    struct SStripWalk
    {
        CNavFixture fixture;
        uint16_t target = CNavmesh::kNoTriangle;
        // The two members start out different, and the target becomes 29998, so a thread that
        // never ran cannot look like a correct answer.
        uint16_t answer = 0;

        SStripWalk()
        {
            // Both counts must fit 16 bits: 15,001 * 3 = 45,003 vertices and 15,000 * 2 * 2 =
            // 60,000 triangles. A third row would make 90,000 triangles and overflow.
            constexpr int kQuads = 15000;
            SGridLayout layout;
            layout.width = kQuads;
            layout.height = 2;
            // Starting at y -1 puts the middle line of vertices at y 0, so the point (1, 0) is
            // grid vertex (1, 1), and j 0 in the offsets below means y -1.
            layout.origin = {0, -1};
            // Raised corners make the triangle left of (1, 0) the walk's
            // start.
            layout.offset = [](int i, int j) {
                // This moves the corner within the plane, from (1, -1) to (1, -0.2), while the
                // offsets after it change only heights.
                if (i == 1 && j == 0)
                    return Vec3(0, 0.8f, 0);
                return Vec3(0, 0, (i == 0 && j == 1) ? 0.5f : (i == 1 && j == 2) ? 0.3f : 0.0f);
            };
            SMeshData data = MakeGrid(layout);
            // The last lower triangle of the lower row, turned to face down.
            target = uint16_t(2 * (kQuads - 1));
            // MakeGrid adds the lower row first, two triangles per quad with the lower one first,
            // so the last quad's lower triangle is 2 * 14,999 = 29,998. Swapping two corners
            // reverses its winding and leaves its area in place.
            std::swap(data.triangles[target].index[1], data.triangles[target].index[2]);
            data.Fill(fixture.mesh);
        }

        static uint32_t Run(void* self)
        {
            auto* walk = static_cast<SStripWalk*>(self);
            // The target is at (0.75, 0.5) within the last quad, below the diagonal and so in the
            // turned triangle. Going there depth first can pass through nearly 30,000 triangles;
            // with one call per triangle, 512 KiB would leave about 17 bytes for each.
            walk->answer = walk->fixture.mesh.WalkToTriangle({14999.75f, -0.5f, 0}, {1, 0, 0});
            return 0;
        }
    };
}

TEST(NavmeshQuery, WalkFallbackNeedsNoDeepStack)
{
    SStripWalk walk;
    ASSERT_EQ(walk.fixture.mesh.GetTriangleCount(), 60000);
    // On a thread with the loading thread's 512 KiB stack.
    QNSys::Handle thread = QNSys::NO_THREAD;
    ASSERT_TRUE(QNSys::CreateThread(&thread, nullptr, &SStripWalk::Run, &walk, "navwalk", SThreadConfig()));
    // The walk object lives on this test's stack and the thread writes its answer there, so the
    // thread must have ended before the answer is read or the object goes away.
    QNSys::WaitThread(thread, -1);
    QNSys::CloseThread(thread);
    EXPECT_EQ(walk.answer, walk.target);
    // The search took a second generation.
    EXPECT_EQ(walk.fixture.mesh.GetVisitGeneration(), 3);
}
