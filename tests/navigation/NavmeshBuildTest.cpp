// The build: welding, neighbour links, bad triangles and their boxes and
// log, bounds.

#include "NavmeshFixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <utility>

using namespace navtest;

namespace
{
    // Builds a float from its exact bit pattern, for positions that differ in a single chosen bit.
    float FromBits(uint32_t bits)
    {
        return std::bit_cast<float>(bits);
    }

    // Copies the mesh's triangles out so that a whole build can be compared in one step and
    // printed on failure.
    std::vector<Triangle> CornersOf(const CNavmesh& mesh)
    {
        return {mesh.GetTriangles(), mesh.GetTriangles() + mesh.GetTriangleCount()};
    }
}

TEST(NavmeshBuild, WeldingTable)
{
    // Two positions the old 64-bit weld key could not tell apart: x differs
    // in bit 16 and z in bit 0, which cancel in that key.
    const Vec3 p(1.0f, 5.0f, 2.0f);
    // One bit up from 1.0 at bit 16 is 1.0078125, and one bit up from 2.0 at bit 0 is about
    // 2.0000002. The two points are close but distinct, so they must not be welded.
    const Vec3 q(FromBits(0x3F810000), 5.0f, FromBits(0x40000001));
    struct SCase
    {
        const char* name;
        std::vector<Vec3> vertices;
        std::vector<Triangle> triangles;
        std::vector<Triangle> welded;
    };
    // Neither way of comparing floats would pass the whole table alone: == would join 0.0 and
    // -0.0, and comparing bits would join the two NaN vertices. In the first case vertex 3 repeats
    // vertex 1, so {3, 4, 2} becomes {1, 4, 2}.
    const SCase cases[] = {
        {"a duplicate takes the first vertex's index",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
         {{{0, 1, 2}}, {{3, 4, 2}}},
         {{{0, 1, 2}}, {{1, 4, 2}}}},
        {"0.0 and -0.0 stay apart",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, 0}, {1, 1, 0}},
         {{{0, 1, 2}}, {{3, 4, 2}}},
         {{{0, 1, 2}}, {{3, 4, 2}}}},
        {"a chain of copies all take the first",
         {{2, 2, 2}, {3, 2, 2}, {2, 2, 2}, {2, 3, 2}, {2, 2, 2}},
         {{{0, 1, 3}}, {{2, 1, 3}}, {{4, 1, 3}}},
         {{{0, 1, 3}}, {{0, 1, 3}}, {{0, 1, 3}}}},
        {"positions of a former key collision",
         {q, p, {2, 5, 2}, {1, 6, 2}, p},
         {{{1, 2, 3}}, {{4, 3, 0}}},
         {{{1, 2, 3}}, {{1, 3, 0}}}},
        {"NaN is never welded",
         {{NAN, 0, 0}, {1, 0, 0}, {0, 1, 0}, {NAN, 0, 0}},
         {{{0, 1, 2}}, {{3, 1, 2}}},
         {{{0, 1, 2}}, {{3, 1, 2}}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNavFixture f;
        SMeshData{c.vertices, c.triangles}.Fill(f.mesh);
        EXPECT_EQ(CornersOf(f.mesh), c.welded);
        // Every stored vertex stays.
        EXPECT_EQ(f.mesh.GetVertexCount(), c.vertices.size());
    }
}

TEST(NavmeshBuild, FormerKeyCollisionLeavesNoFalseBorder)
{
    CNavFixture f;
    const Vec3 p(1.0f, 5.0f, 2.0f);
    const Vec3 q(FromBits(0x3F810000), 5.0f, FromBits(0x40000001));
    // Triangles 0 and 1 share the edge p-(1, 6) through two copies of p.
    SMeshData{{q, p, {2, 5, 2}, {1, 6, 2}, p, {0, 5.5f, 2}}, {{{1, 2, 3}}, {{4, 3, 5}}}}.Fill(f.mesh);
    // Slot j belongs to the edge from corner j to corner (j + 1) % 3. The shared edge is 3-1 in
    // triangle 0, its slot 2, and 4-3 in triangle 1, its slot 0. Had vertex 4 been welded to q,
    // both slots would be borders.
    EXPECT_EQ(f.mesh.GetNeighbours()[0].index[2], 1);
    EXPECT_EQ(f.mesh.GetNeighbours()[1].index[0], 0);
}

TEST(NavmeshBuild, NeighboursOfRandomMeshesMatchSharedEdges)
{
    std::mt19937 random(51);
    for (int round = 0; round < 20; ++round)
    {
        CNavFixture f;
        // The grids run from 3 x 2 up to 9 wide and 6 high, with the two sizes varying in
        // different cycles.
        const SMeshData data = MakeRandomGrid(random, 3 + round % 7, 2 + round % 5, 0.3f);
        data.Fill(f.mesh);
        // Counts how many triangles use each edge, with the smaller index first so that direction
        // does not matter. The keys come from the data's own indexes and are looked up with the
        // mesh's, so the check relies on welding leaving these grids unchanged.
        std::map<std::pair<uint16_t, uint16_t>, int> uses;
        for (const Triangle& t : data.triangles)
        {
            for (int j = 0; j < 3; ++j)
            {
                const uint16_t a = t.index[j], b = t.index[(j + 1) % 3];
                ++uses[{std::min(a, b), std::max(a, b)}];
            }
        }
        const Triangle* triangles = f.mesh.GetTriangles();
        for (uint16_t t = 0; t < f.mesh.GetTriangleCount(); ++t)
        {
            for (int j = 0; j < 3; ++j)
            {
                const uint16_t a = triangles[t].index[j], b = triangles[t].index[(j + 1) % 3];
                const uint16_t u = f.mesh.GetNeighbours()[t].index[j];
                // An edge used once is a border and must have no neighbour; an edge used more
                // often must have one.
                if (uses[{std::min(a, b), std::max(a, b)}] == 1)
                {
                    EXPECT_EQ(u, CNavmesh::kNoTriangle);
                    continue;
                }
                ASSERT_NE(u, CNavmesh::kNoTriangle);
                // The link back runs across the same two corners.
                int back = -1;
                // Finds the slot by which the neighbour points back. Then both slots must name the
                // same two corners, in either direction.
                for (int l = 0; l < 3; ++l)
                {
                    if (f.mesh.GetNeighbours()[u].index[l] == t)
                        back = l;
                }
                ASSERT_GE(back, 0);
                const uint16_t c = triangles[u].index[back], d = triangles[u].index[(back + 1) % 3];
                EXPECT_TRUE((c == a && d == b) || (c == b && d == a));
            }
        }
    }
}

TEST(NavmeshBuild, ThirdTriangleOnAnEdgeTakesOverTheFirstsLink)
{
    CNavFixture f;
    // Edge 0-1 is used by three triangles.
    SMeshData{{{0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, -1, 0}, {1, 2, 0}},
              {{{0, 1, 2}}, {{1, 0, 3}}, {{0, 1, 4}}}}
        .Fill(f.mesh);
    const CNavmesh::CTriangleNeighbours* n = f.mesh.GetNeighbours();
    // Triangles 0 and 1 link to each other first. Triangle 2 then links with triangle 0 and
    // replaces that link, while triangle 1 still points to 0. On such an edge the links are not
    // mutual, so code that walks them cannot count on a way back.
    EXPECT_EQ(n[0].index[0], 2);
    EXPECT_EQ(n[1].index[0], 0);
    EXPECT_EQ(n[2].index[0], 0);
}

TEST(NavmeshBuild, BadTrianglesAreLoggedAndKept)
{
    CNavFixture f;
    // HORIZ goes by a normal with almost no z, DOWN by a negative z. Triangle 4 meets both: its
    // normal is (0, -1, -1e-9), so it is logged twice. Triangle 1 has z exactly 0 and gets HORIZ
    // alone.
    const std::vector<Vec3> vertices = {
        {0, 0, 0}, {1, 0, 0}, {0, 1, 0},   // 0: fine
        {0, 0, 0}, {1, 0, 0}, {0, 0, 1},   // 1: vertical
        {0, 0, 0}, {0, 1, 0}, {1, 0, 0},   // 2: facing down
        {0, 0, 0}, {1, 1, 0}, {2, 2, 0},   // 3: corners on one line
        {0, 0, 0}, {1, 0, 0}, {0, -1e-9f, 1},  // 4: vertical, tipped just below
    };
    std::vector<Triangle> triangles;
    // Each triangle has three vertices of its own in the list, so triangle t starts at vertex 3 *
    // t.
    for (uint16_t t = 0; t < 5; ++t)
        triangles.push_back({{uint16_t(3 * t), uint16_t(3 * t + 1), uint16_t(3 * t + 2)}});
    SMeshData{vertices, triangles}.Fill(f.mesh);

    // Positions are printed with six decimals, so the -1e-9 of triangle 4 appears as -0.000000.
    const std::string log = "HORIZ 1; 0.000000, 0.000000, 0.000000; 1.000000, 0.000000, 0.000000; "
                            "0.000000, 0.000000, 1.000000\n"
                            "DOWN 2; 0.000000, 0.000000, 0.000000; 0.000000, 1.000000, 0.000000; "
                            "1.000000, 0.000000, 0.000000\n"
                            "HORIZ 3; 0.000000, 0.000000, 0.000000; 1.000000, 1.000000, 0.000000; "
                            "2.000000, 2.000000, 0.000000\n"
                            "HORIZ 4; 0.000000, 0.000000, 0.000000; 1.000000, 0.000000, 0.000000; "
                            "0.000000, -0.000000, 1.000000\n"
                            "DOWN 4; 0.000000, 0.000000, 0.000000; 1.000000, 0.000000, 0.000000; "
                            "0.000000, -0.000000, 1.000000\n";
    EXPECT_EQ(f.folder.Read(CNavmesh::kErrorLogName), log);
    // The first box keeps its exact text; the rest of the build is one box.
    ASSERT_EQ(f.warnings.boxes.size(), 2u);
    EXPECT_EQ(f.warnings.boxes[0], "NAVMESH ERROR!\nHORIZ 1; 0.000000, 0.000000, 0.000000; 1.000000, 0.000000, "
                                   "0.000000; 0.000000, 0.000000, 1.000000\n");
    // The summary counts log entries, not triangles: four bad triangles make five entries, one has
    // its own box, and 4 remain.
    EXPECT_EQ(f.warnings.boxes[1], "NAVMESH ERROR!\n... and 4 more, see the log");
    EXPECT_EQ(f.mesh.GetTriangleCount(), 5);
    // Corners on one line have no direction to normalise; the stored normal is zero, not NaN.
    EXPECT_EQ(f.mesh.GetPlaneNormals()[3], Vec3(0, 0, 0));
    EXPECT_EQ(f.mesh.GetPlaneNormals()[2].z, -1.0f);
}

TEST(NavmeshBuild, OnlyABuildWithBadTrianglesReplacesTheLog)
{
    CNavFixture f;
    const SMeshData down{{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{{0, 1, 2}}}};
    const SMeshData up{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 1, 2}}}};
    // Contents from before the build show whether a build without bad triangles leaves the log
    // alone.
    f.folder.Write(CNavmesh::kErrorLogName, "older\n");
    up.Fill(f.mesh);
    EXPECT_EQ(f.folder.Read(CNavmesh::kErrorLogName), "older\n");
    EXPECT_TRUE(f.warnings.boxes.empty());

    down.Fill(f.mesh);
    const std::string line = "DOWN 0; 0.000000, 0.000000, 0.000000; 0.000000, 1.000000, 0.000000; "
                             "1.000000, 0.000000, 0.000000\n";
    // The older text is gone: a build's first bad triangle starts the log afresh instead of adding
    // to it.
    EXPECT_EQ(f.folder.Read(CNavmesh::kErrorLogName), line);
    // One bad triangle, one box: no summary.
    EXPECT_EQ(f.warnings.boxes, std::vector<std::string>{"NAVMESH ERROR!\n" + line});

    up.Fill(f.mesh);
    down.Fill(f.mesh);
    // Still a single entry after the second bad build, so entries do not pile up from build to
    // build. The boxes do start over: each bad build shows its own first one, which makes two.
    EXPECT_EQ(f.folder.Read(CNavmesh::kErrorLogName), line);
    EXPECT_EQ(f.warnings.boxes.size(), 2u);
}

TEST(NavmeshBuild, BoundsCoverEveryStoredVertex)
{
    CNavFixture f;
    // Vertex 3 is referenced by no triangle.
    SMeshData{{{0, 0, 0}, {1, 0, 0}, {0, 1, 2}, {-5, 7, -3}}, {{{0, 1, 2}}}}.Fill(f.mesh);
    // Vertex 3 alone supplies the minimum x and z and the maximum y, so bounds taken from the
    // triangles' corners would be too small.
    EXPECT_EQ(f.mesh.GetBounds(), AABB({-5, 0, -3}, {1, 7, 2}));
    EXPECT_EQ(f.mesh.GetVisitGeneration(), 1);
}
