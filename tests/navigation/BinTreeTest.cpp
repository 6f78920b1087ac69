// The bin tree: its edge cases, and its answers against brute force on
// random meshes.

#include "NavmeshFixtures.h"

#include "core/Geometry2D.h"
#include "navigation/BinTree.h"

#include <gtest/gtest.h>

#include <set>

using namespace navtest;
using PathLib::CBinTree;
using PathLib::CBinTreeLeafNode;
using PathLib::CBinTreeNode;

namespace
{
    // The leaf rule over every triangle of the mesh: among the triangles
    // that hold the point, the tree must answer one with the highest sum of
    // corner heights (leaves keep the highest first).
    bool AnswerIsTheHighestHolder(const CNavmesh& mesh, uint16_t answer, const Vec2& p, float zmin, float zmax)
    {
        // The sum stands in for the mean height: with three corners each, comparing sums ranks
        // triangles the same way without a division.
        auto zSum = [&](uint16_t t) {
            const Triangle& c = mesh.GetTriangles()[t];
            return mesh.GetVertices()[c.index[0]].z + mesh.GetVertices()[c.index[1]].z +
                   mesh.GetVertices()[c.index[2]].z;
        };
        // The strict comparison in the loop keeps the first of several equal sums, so the index
        // found here is one valid answer among possibly many.
        uint16_t highest = CNavmesh::kNoTriangle;
        for (uint16_t t = 0; t < mesh.GetTriangleCount(); ++t)
        {
            if (CBinTreeLeafNode::TriangleHolds(mesh, t, p, zmin, zmax) &&
                (highest == CNavmesh::kNoTriangle || zSum(t) > zSum(highest)))
                highest = t;
        }
        // If either side found nothing, both must have: a missed triangle and an invented one fail
        // alike.
        if (highest == CNavmesh::kNoTriangle || answer == CNavmesh::kNoTriangle)
            return answer == highest;
        // Sums are compared instead of indices, because two triangles that share an edge or corner
        // under the point can tie, and either is then right.
        return CBinTreeLeafNode::TriangleHolds(mesh, answer, p, zmin, zmax) && zSum(answer) == zSum(highest);
    }

    // Each floor is cut along the diagonal from (0, 0) to (4, 4). Triangles 0 and 1 are the lower
    // floor, 2 and 3 the upper; 1 and 3 lie on the side where y is greater than x.
    SMeshData Floors()
    {
        // Two 4 x 4 floors, at z 0 and z 1.5.
        return {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 1.5f}, {4, 0, 1.5f}, {4, 4, 1.5f}, {0, 4, 1.5f}},
                {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}}};
    }
}

TEST(BinTree, SmallMeshesAreOneLeaf)
{
    CNavFixture f;
    SGridLayout layout;
    layout.width = 2;
    layout.hole = [](int i, int) { return i == 1; };
    MakeGrid(layout).Fill(f.mesh);
    // The static_cast below is unchecked, so this must be an ASSERT: going on with an inner node
    // would read it as a leaf.
    ASSERT_TRUE(f.mesh.GetBinTree()->IsLeaf());
    EXPECT_EQ(static_cast<const CBinTreeLeafNode*>(f.mesh.GetBinTree())->GetCount(), 2u);

    // A mesh without triangles still has a root, a leaf with the empty box, so queries on it
    // answer "none" without a special case.
    CNavFixture empty;
    SMeshData{}.Fill(empty.mesh);
    ASSERT_TRUE(empty.mesh.GetBinTree()->IsLeaf());
    EXPECT_EQ(empty.mesh.GetBinTree()->GetBox(), AABB::Empty());
    EXPECT_EQ(empty.mesh.FindTriangle({0, 0, 0}), CNavmesh::kNoTriangle);
    EXPECT_FALSE(empty.mesh.GetBinTree()->ContainsTriangle(0));
}

TEST(BinTree, EdgeCases)
{
    CNavFixture f;
    Floors().Fill(f.mesh);
    const CBinTree& tree = *f.mesh.GetBinTree();
    struct SCase
    {
        const char* name;
        Vec2 point;
        float zmin;
        float zmax;
        uint16_t expected;
    };
    // The point (1, 3) lies over triangles 1 and 3, whose height sums are 0 and 4.5, so 3 wins
    // when the window holds both. The window's ends are exclusive for flat triangles: with zmin 0
    // the lower floor drops out, and the upper one at 1.5 is already above zmax 1. At the corner
    // (0, 0) triangles 2 and 3 tie at 4.5, and the earlier one stays the answer.
    const SCase cases[] = {
        {"a window holding both floors gives the higher", {1, 3}, -1.0f, 2.0f, 3},
        {"a window holding the lower only", {1, 3}, -1.0f, 1.0f, 1},
        {"a flat triangle exactly at zmax is skipped", {1, 3}, -1.0f, 1.5f, 1},
        {"a flat triangle exactly at zmin is skipped", {1, 3}, 0.0f, 1.0f, CNavmesh::kNoTriangle},
        {"a shared corner answers the first in the leaf", {0, 0}, 1.0f, 2.0f, 2},
        {"outside every triangle", {5, 1}, -10.0f, 10.0f, CNavmesh::kNoTriangle},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree.FindTriangle(c.point, c.zmin, c.zmax, f.mesh), c.expected);
    }
}

TEST(BinTree, ChildBoxesAreHalvesOfTheParent)
{
    CNavFixture f;
    SGridLayout layout;
    layout.width = 8;
    layout.height = 2;
    MakeGrid(layout).Fill(f.mesh);
    ASSERT_FALSE(f.mesh.GetBinTree()->IsLeaf());
    const auto& root = *static_cast<const CBinTreeNode*>(f.mesh.GetBinTree());
    EXPECT_EQ(root.GetAxis(), 0u);
    // A triangle with two corners at x 4 and one at x 5 has its centre at (4 + 4 + 5) / 3, which
    // is the expected split.
    EXPECT_FLOAT_EQ(root.GetSplit(), 4.0f + 1.0f / 3.0f);
    // Compared exactly, since both children must meet on the split plane itself. Their outer
    // corners stay the parent's: the boxes are not shrunk around their triangles, and leave no gap
    // between them.
    EXPECT_EQ(root.GetLeft()->GetBox().max.x, root.GetSplit());
    EXPECT_EQ(root.GetRight()->GetBox().min.x, root.GetSplit());
    EXPECT_EQ(root.GetLeft()->GetBox().min, root.GetBox().min);
    EXPECT_EQ(root.GetRight()->GetBox().max, root.GetBox().max);
}

// Every triangle spans x 0 to 100, and triangle k spans y from k to k + 20, so all twelve cover y
// 11 to 20. A split there hands the full list to both children, and repeating it would never end;
// the builder has to settle for one leaf, however full.
TEST(BinTree, SplitsThatSeparateNothingMakeABigLeaf)
{
    CNavFixture f;
    // Twelve long thin triangles, each crossing the whole cell along x.
    SMeshData data;
    for (uint16_t k = 0; k < 12; ++k)
    {
        const float y = float(k);
        data.vertices.push_back({0, y, 0});
        data.vertices.push_back({100, y, 0});
        data.vertices.push_back({50, y + 20, 0});
        // No vertices are shared: triangle k owns 3k to 3k + 2, so the last one uses 33 to 35.
        data.triangles.push_back({{uint16_t(3 * k), uint16_t(3 * k + 1), uint16_t(3 * k + 2)}});
    }
    data.Fill(f.mesh);
    ASSERT_TRUE(f.mesh.GetBinTree()->IsLeaf());
    EXPECT_EQ(static_cast<const CBinTreeLeafNode*>(f.mesh.GetBinTree())->GetCount(), 12u);
}

// Seen from above the wall shrinks to the segment from (0, 0) to (1, 0), and the query point lies
// on it. Its height sum is 1 against the floor's 0, so it would win if it counted as holding the
// point. The floor is triangle 1.
TEST(BinTree, VerticalTrianglesAreNeverFound)
{
    CNavFixture f;
    // A wall standing on the x axis above a floor.
    SMeshData{{{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
              {{{3, 4, 5}}, {{0, 1, 2}}}}
        .Fill(f.mesh);
    EXPECT_EQ(f.mesh.FindTriangle({0.5f, 0.0f, 0.5f}), 1);
    // Starts at a value that is not the answer, so that the 0 below proves the height was written.
    float height = 5.0f;
    EXPECT_TRUE(f.mesh.GetHeight({0.5f, 0.0f, 0.5f}, height));
    EXPECT_EQ(height, 0.0f);
    // Asked directly, the wall's height is its corner 0's.
    EXPECT_EQ(f.mesh.GetTriangleHeight(0, {0.5f, 0.0f}), 0.0f);
}

// Collecting goes by edges that cross the box and triangles that lie inside it. The first box is
// far from all three edges, so nothing is reported although the triangle covers it; the second
// straddles the edge at y -100.
TEST(BinTree, CollectIgnoresATriangleThatHoldsTheBoxInside)
{
    CNavFixture f;
    SMeshData{{{-100, -100, 0}, {100, -100, 0}, {0, 100, 0}}, {{{0, 1, 2}}}}.Fill(f.mesh);
    TDynArray<uint16_t> out;
    f.mesh.GetBinTree()->CollectTriangles(AABB({-1, -1, -1}, {1, 1, 1}), out, f.mesh);
    EXPECT_EQ(out.Count(), 0u);
    // The same list is used again without clearing; it is still empty, so the one entry comes from
    // this call.
    f.mesh.GetBinTree()->CollectTriangles(AABB({-1, -101, -1}, {1, -99, 1}), out, f.mesh);
    EXPECT_EQ(out.Count(), 1u);
}

TEST(BinTree, RandomMeshesAgreeWithBruteForce)
{
    std::mt19937 random(18211);
    std::uniform_real_distribution<float> coordinate(-1.0f, 25.0f);
    std::uniform_real_distribution<float> size(0.0f, 4.0f);
    for (int round = 0; round < 8; ++round)
    {
        CNavFixture f;
        SGridLayout layout;
        layout.width = 12 + round;
        layout.height = 9 + 2 * round;
        layout.size = 2.0f;
        // The holes are drawn beforehand, about one cell in five, so that a cell gets the same
        // answer however often the layout asks for it.
        std::vector<bool> holes(size_t(layout.width * layout.height));
        for (size_t k = 0; k < holes.size(); ++k)
            holes[k] = random() % 5 == 0;
        layout.hole = [&](int i, int j) { return bool(holes[size_t(j * layout.width + i)]); };
        // A slope plus a second floor over part of the mesh.
        layout.offset = [&](int i, int j) { return Vec3(0, 0, 0.1f * float(i)); };
        SMeshData data = MakeGrid(layout);
        // Taken before the new vertices are added, this is the index of the first of them.
        const size_t floor = data.vertices.size();
        data.vertices.push_back({4, 4, 1.5f});
        data.vertices.push_back({14, 4, 1.5f});
        data.vertices.push_back({14, 14, 1.7f});
        data.triangles.push_back({{uint16_t(floor), uint16_t(floor + 1), uint16_t(floor + 2)}});
        data.Fill(f.mesh);

        for (int q = 0; q < 300; ++q)
        {
            const Vec2 p(coordinate(random), coordinate(random));
            // The centre runs from -1 to 3 and the window is 2 high, so it can hold the slope, the
            // second floor, both or neither.
            const float z = size(random) - 1.0f;
            const uint16_t answer = f.mesh.GetBinTree()->FindTriangle(p, z - 1.0f, z + 1.0f, f.mesh);
            EXPECT_TRUE(AnswerIsTheHighestHolder(f.mesh, answer, p, z - 1.0f, z + 1.0f))
                << p.x << " " << p.y << " " << z << ": " << answer;
        }
        for (int q = 0; q < 100; ++q)
        {
            const Vec3 centre(coordinate(random), coordinate(random), size(random) - 1.0f);
            const Vec3 half(size(random), size(random), 1.0f);
            const AABB box(centre - half, centre + half);
            TDynArray<uint16_t> out;
            f.mesh.GetBinTree()->CollectTriangles(box, out, f.mesh);
            // A set, so a triangle reported more than once does not matter here.
            const std::set<uint16_t> collected(out.begin(), out.end());
            for (uint16_t t = 0; t < f.mesh.GetTriangleCount(); ++t)
            {
                AABB bounds = AABB::Empty();
                Vec2 corners[3];
                for (int k = 0; k < 3; ++k)
                {
                    const Vec3& v = f.mesh.GetVertices()[f.mesh.GetTriangles()[t].index[k]];
                    bounds.AddPoint(v);
                    corners[k] = {v.x, v.y};
                }
                if (!PathLib::BoxesOverlap(bounds, box))
                    continue;
                const Vec2 rectMin(box.min.x, box.min.y), rectMax(box.max.x, box.max.y);
                // A triangle must be collected if its bounds lie wholly in the box or, failing
                // that, if one of its edges meets the box's rectangle in x and y. One that merely
                // surrounds the box meets neither condition and is not demanded. Height enters the
                // edge case only through the overlap of the bounds above.
                bool found = bounds.min.x >= box.min.x && bounds.max.x <= box.max.x && bounds.min.y >= box.min.y &&
                             bounds.max.y <= box.max.y && bounds.min.z >= box.min.z && bounds.max.z <= box.max.z;
                for (int k = 0; k < 3 && !found; ++k)
                    found = SegmentIntersectsRect2D(corners[k], corners[(k + 1) % 3], rectMin, rectMax);
                if (found)
                {
                    EXPECT_TRUE(collected.count(t)) << "triangle " << t;
                }
            }
        }
    }
}
