// The shrinker: moved borders, cut corners, compaction, and its guards.

#include "NavmeshFixtures.h"

#include "navigation/NavmeshShrinker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace navtest;
using PathLib::CNavmeshShrinker;

namespace
{
    constexpr float kSqrt3 = 1.7320508f;

    // The distance from p to the line through a and b.
    float LineDistanceXY(const Vec3& p, const Vec3& a, const Vec3& b)
    {
        const Vec2 d(b.x - a.x, b.y - a.y);
        return std::fabs(Cross(d, Vec2(p.x - a.x, p.y - a.y))) / d.Length();
    }

    // Compaction drops every vertex no triangle uses; the rebuild's welding
    // may then leave copies of used positions behind, unreferenced.
    void ExpectEveryVertexUsed(const CNavmesh& mesh)
    {
        std::set<uint16_t> used;
        for (uint16_t t = 0; t < mesh.GetTriangleCount(); ++t)
            used.insert(mesh.GetTriangles()[t].index, mesh.GetTriangles()[t].index + 3);
        for (uint16_t i = 0; i < mesh.GetVertexCount(); ++i)
        {
            bool found = used.count(i) != 0;
            for (auto it = used.begin(); it != used.end() && !found; ++it)
                found = mesh.GetVertices()[*it] == mesh.GetVertices()[i];
            EXPECT_TRUE(found) << "vertex " << i;
        }
    }
}

TEST(NavmeshShrinker, ASingleTriangleBecomesItsInsetTriangle)
{
    CNavFixture f;
    SMeshData{{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {{{0, 1, 2}}}}.Fill(f.mesh);
    ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.5f).Succeeded());
    ASSERT_EQ(f.mesh.GetTriangleCount(), 1);
    ASSERT_EQ(f.mesh.GetVertexCount(), 3);
    // Every edge lies on its old line moved inward by 0.5.
    const float far = 4.0f - 0.5f * std::sqrt(2.0f) - 0.5f;
    const Vec3 expected[3] = {{0.5f, 0.5f, 0}, {far, 0.5f, 0}, {0.5f, far, 0}};
    const Vec3* v = f.mesh.GetVertices();
    const Triangle& t = f.mesh.GetTriangles()[0];
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(v[t.index[k]].x, expected[k].x, 1e-5) << k;
        EXPECT_NEAR(v[t.index[k]].y, expected[k].y, 1e-5) << k;
    }
    EXPECT_TRUE(f.warnings.boxes.empty());
}

TEST(NavmeshShrinker, ASharedEdgeStaysShared)
{
    CNavFixture f;
    SMeshData{{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}}.Fill(f.mesh);
    ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.5f).Succeeded());
    ASSERT_EQ(f.mesh.GetTriangleCount(), 2);
    EXPECT_EQ(f.mesh.GetNeighbours()[0].index[2], 1);
    EXPECT_EQ(f.mesh.GetNeighbours()[1].index[0], 0);
    EXPECT_NEAR(f.mesh.GetBounds().min.x, 0.5f, 1e-5);
    EXPECT_NEAR(f.mesh.GetBounds().max.y, 3.5f, 1e-5);
    ExpectEveryVertexUsed(f.mesh);
}

TEST(NavmeshShrinker, AFanKeepsItsCentreAndMovesItsRim)
{
    CNavFixture f;
    // A regular hexagon of radius 2 around the origin, six triangles.
    SMeshData data;
    data.vertices.push_back({0, 0, 0});
    for (int k = 0; k < 6; ++k)
        data.vertices.push_back({2 * std::cos(k * kPi / 3), 2 * std::sin(k * kPi / 3), 0});
    for (uint16_t k = 0; k < 6; ++k)
        data.triangles.push_back({{0, uint16_t(1 + k), uint16_t(1 + (k + 1) % 6)}});
    data.Fill(f.mesh);
    ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.25f).Succeeded());
    ASSERT_EQ(f.mesh.GetTriangleCount(), 6);
    ExpectEveryVertexUsed(f.mesh);
    int centres = 0;
    for (uint16_t t = 0; t < 6; ++t)
    {
        const Triangle& c = f.mesh.GetTriangles()[t];
        const Vec3* v = f.mesh.GetVertices();
        centres += v[c.index[0]] == Vec3(0, 0, 0) ? 1 : 0;
        // The rim edge's line lies 0.25 inside the old rim's apothem.
        const Vec3 mid = (v[c.index[1]] + v[c.index[2]]) / 2.0f;
        EXPECT_NEAR(LineDistanceXY({0, 0, 0}, v[c.index[1]], v[c.index[2]]), kSqrt3 - 0.25f, 1e-5);
        EXPECT_LT(mid.x * mid.x + mid.y * mid.y, 3.0f);
    }
    EXPECT_EQ(centres, 6);
}

TEST(NavmeshShrinker, CornersTouchingTheBorderAreCut)
{
    // A central triangle with a triangle on each edge: its corners touch the
    // border, its edges do not. Two more triangles around corner 1 take
    // that corner off the border.
    const std::vector<Vec3> star = {{0, 0, 0},  {4, 0, 0},  {2, 2 * kSqrt3, 0}, {2, -2 * kSqrt3, 0},
                                    {6, 2 * kSqrt3, 0}, {-2, 2 * kSqrt3, 0}, {7, -1, 0}};
    const std::vector<Triangle> around = {{{0, 1, 2}}, {{1, 0, 3}}, {{2, 1, 4}}, {{0, 2, 5}}};
    std::vector<Triangle> closed = around;
    closed.push_back({{3, 6, 1}});
    closed.push_back({{1, 6, 4}});
    SGridLayout strip;
    strip.width = 2;
    const SMeshData twoQuads = MakeGrid(strip);
    struct SCase
    {
        const char* name;
        SMeshData mesh;
        uint16_t expected;
    };
    const SCase cases[] = {
        {"three corners cut: four triangles for one", {star, around}, 4 + 3},
        {"two corners cut: three triangles for one", {star, closed}, 3 + 5},
        {"one corner cut in two triangles: two for each", twoQuads, 2 * 2 + 2},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CNavFixture f;
        c.mesh.Fill(f.mesh);
        ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.1f).Succeeded());
        EXPECT_EQ(f.mesh.GetTriangleCount(), c.expected);
        ExpectEveryVertexUsed(f.mesh);
        EXPECT_TRUE(f.warnings.boxes.empty());
    }
}

TEST(NavmeshShrinker, AClosedMeshKeepsItsTrianglesAndLosesUnusedVertices)
{
    CNavFixture f;
    // A tetrahedron has no border; vertex 4 is used by nothing.
    SMeshData{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {9, 9, 9}},
              {{{0, 2, 1}}, {{0, 1, 3}}, {{1, 2, 3}}, {{0, 3, 2}}}}
        .Fill(f.mesh);
    ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.5f).Succeeded());
    EXPECT_EQ(f.mesh.GetVertexCount(), 4);
    EXPECT_EQ(f.mesh.GetTriangleCount(), 4);
    EXPECT_EQ(f.mesh.GetVertices()[3], Vec3(0, 0, 2));
    EXPECT_EQ(f.mesh.GetTriangles()[2], (Triangle{{1, 2, 3}}));
}

TEST(NavmeshShrinker, CollinearCornersGiveNoInfiniteVertex)
{
    CNavFixture f;
    // Triangle 1 has its three corners on one line.
    SMeshData{{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {4, 0, 0}}, {{{0, 1, 2}}, {{0, 1, 3}}}}.Fill(f.mesh);
    ASSERT_TRUE(CNavmeshShrinker(f.mesh, 0.25f).Succeeded());
    for (uint16_t i = 0; i < f.mesh.GetVertexCount(); ++i)
    {
        const Vec3& v = f.mesh.GetVertices()[i];
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
    }
    EXPECT_EQ(f.mesh.GetTriangleCount(), 2);
}

TEST(NavmeshShrinker, AResultBeyondSixteenBitsLeavesTheMeshAlone)
{
    CNavFixture f;
    // 65,160 triangles; cutting the corners along the border adds hundreds.
    SGridLayout layout;
    layout.width = 180;
    layout.height = 181;
    MakeGrid(layout).Fill(f.mesh);
    const uint16_t triangles = f.mesh.GetTriangleCount();
    const Vec3 corner = f.mesh.GetVertices()[0];
    EXPECT_FALSE(CNavmeshShrinker(f.mesh, 0.1f).Succeeded());
    EXPECT_EQ(f.mesh.GetTriangleCount(), triangles);
    EXPECT_EQ(f.mesh.GetVertices()[0], corner);
}
