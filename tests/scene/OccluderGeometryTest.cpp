// Occluder polygons, the half-edge mesh and the occluder BSP.
#include <gtest/gtest.h>

#include "VisibilityFixtures.h"
#include "scene/visibility/HalfEdgeMesh.h"
#include "scene/visibility/OccluderBSP.h"
#include "scene/visibility/VisibilityConstants.h"
#include "support/RecordingMessageSink.h"

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
const Vec4 kPlaneX0(1.0f, 0.0f, 0.0f, 0.0f); // x = 0, front toward +x

COccluderPolygon UnitSquare() { return MakePolygon({Vec3(-1, 0, -1), Vec3(1, 0, -1), Vec3(1, 0, 1), Vec3(-1, 0, 1)}); }

// Every twin pair covers one segment from both sides (or, after a split of
// a same-direction pair, the same way); every face loop closes.
void ExpectMeshConsistent(const CHalfEdgeMesh& mesh, const char* step)
{
    for (uint32_t h = 1; h < mesh.GetHalfEdgeCount(); ++h)
    {
        const SHalfEdge& e = mesh.GetHalfEdge(h);
        if (e.twin == 0)
            continue;
        const SHalfEdge& t = mesh.GetHalfEdge(e.twin);
        EXPECT_EQ(t.twin, h) << step << ": half-edge " << h;
        const bool opposite = t.from == e.to && t.to == e.from;
        const bool same = t.from == e.from && t.to == e.to;
        EXPECT_TRUE(opposite || same) << step << ": half-edge " << h << " and its twin cover different segments";
    }
    for (uint32_t f = 0; f < mesh.GetFaceCount(); ++f)
    {
        const uint16_t first = mesh.GetFaceFirstHalfEdge(f);
        uint16_t h = first;
        uint32_t steps = 0;
        do
        {
            EXPECT_EQ(mesh.GetHalfEdge(h).to, mesh.GetHalfEdge(mesh.GetHalfEdge(h).next).from) << step;
            h = mesh.GetHalfEdge(h).next;
        } while (h != first && ++steps < mesh.GetHalfEdgeCount());
        EXPECT_EQ(h, first) << step << ": face " << f << " does not close";
    }
}
// count walls of three orientations (two upright squares and a slanted
// triangle) scattered over a cube of the given half size, crossing often.
// A point of three draws, made one after the other (z, then y, then x: the
// order the recorded trees were drawn in). Drawn inside one call's argument
// list, the order would be the compiler's choice, and so would the walls.
Vec3 DrawPoint(std::mt19937& random, std::uniform_real_distribution<float>& coordinate)
{
    const float z = coordinate(random);
    const float y = coordinate(random);
    const float x = coordinate(random);
    return Vec3(x, y, z);
}

void AddScatteredWalls(COccluderBSP& bsp, uint32_t seed, int count, float spread)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-spread, spread);
    std::uniform_real_distribution<float> size(0.5f, 6.0f);
    for (int i = 0; i < count; ++i)
    {
        const Vec3 c = DrawPoint(random, coordinate);
        const float w = size(random), h = size(random);
        if (i % 3 == 0)
            bsp.AddPolygon(SquareAtY(c.y, c.x, c.x + w, c.z, c.z + h), String("a"));
        else if (i % 3 == 1)
            bsp.AddPolygon(MakePolygon({c, c + Vec3(0, w, 0), c + Vec3(0, w, h), c + Vec3(0, 0, h)}), String("b"));
        else
            bsp.AddPolygon(MakePolygon({c, c + Vec3(w, 0, 0), c + Vec3(w, h, 0.3f * w)}), String("c"));
    }
}

// Every face sits in exactly one leaf of the tree.
void ExpectEachFaceInOneLeaf(const COccluderBSP& bsp, const std::string& label)
{
    const auto& nodes = bsp.GetNodes();
    std::vector<int> faceLeaves(bsp.GetFaceCount(), 0);
    for (uint32_t n = 0; n < nodes.Count(); ++n)
        if (nodes[n].firstChild < 0 && nodes[n].firstFace != COccluderBSP::kNoFace)
            ++faceLeaves[nodes[n].firstFace];
    for (uint32_t f = 0; f < faceLeaves.size(); ++f)
        EXPECT_EQ(faceLeaves[f], 1) << label << ": face " << f << " in exactly one leaf";
}

// FNV-1a over the compiled tree: every node's children, leaf face and plane
// bits, then every face's plane bits.
uint64_t TreeDigest(const COccluderBSP& bsp)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
    };
    for (const SOccluderBspNode& node : bsp.GetNodes())
    {
        mix(&node.firstChild, sizeof(node.firstChild));
        mix(&node.firstFace, sizeof(node.firstFace));
        const float plane[4] = {node.plane.x, node.plane.y, node.plane.z, node.plane.w};
        mix(plane, sizeof(plane));
    }
    for (uint32_t f = 0; f < bsp.GetFaceCount(); ++f)
    {
        const Vec4& p = bsp.GetFacePlane(f);
        const float plane[4] = {p.x, p.y, p.z, p.w};
        mix(plane, sizeof(plane));
    }
    return hash;
}
} // namespace

TEST(OccluderPolygon, SplitsKeepWindingAndFlagTheCutEdges)
{
    COccluderPolygon front, back;
    // Through opposite corners: two triangles, the diagonal flagged in both.
    const Vec4 diagonal(1.0f / std::sqrt(2.0f), 0.0f, -1.0f / std::sqrt(2.0f), 0.0f);
    ASSERT_EQ(UnitSquare().Split(diagonal, 0.001f, front, back), PLANE_SPLIT);
    ASSERT_EQ(front.GetCount(), 3u);
    ASSERT_EQ(back.GetCount(), 3u);
    int flaggedFront = 0, flaggedBack = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        flaggedFront += front.IsEdgeFlagged(i);
        flaggedBack += back.IsEdgeFlagged(i);
        const Vec3 a = front.GetVertex(i), b = front.GetVertex((i + 1) % 3);
        // The flagged edge is the one on the plane.
        EXPECT_EQ(front.IsEdgeFlagged(i), std::fabs(PlaneDistance(diagonal, a)) < 1e-4f &&
                                              std::fabs(PlaneDistance(diagonal, b)) < 1e-4f);
    }
    EXPECT_EQ(flaggedFront, 1);
    EXPECT_EQ(flaggedBack, 1);

    // On the plane: to the back, bits unchanged.
    COccluderPolygon flagged;
    flagged.AddVertex(Vec3(0, -1, -1), true);
    flagged.AddVertex(Vec3(0, 1, -1), false);
    flagged.AddVertex(Vec3(0, 1, 1), true);
    EXPECT_EQ(flagged.Split(kPlaneX0, 0.001f, front, back), PLANE_BACK);
    EXPECT_EQ(back.GetEdgeBits(), flagged.GetEdgeBits());
    EXPECT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(front.GetCount(), 0u);

    // Through one vertex: each side gains only the crossing point.
    const COccluderPolygon triangle = MakePolygon({Vec3(0, 0, 0), Vec3(1, 0, 1), Vec3(-1, 0, 1)});
    ASSERT_EQ(triangle.Split(kPlaneX0, 0.001f, front, back), PLANE_SPLIT);
    EXPECT_EQ(front.GetCount(), 3u);
    EXPECT_EQ(back.GetCount(), 3u);

    // Wholly in front; an empty polygon goes to the back.
    EXPECT_EQ(MakePolygon({Vec3(2, 0, 0), Vec3(3, 0, 0), Vec3(3, 0, 1)}).Split(kPlaneX0, 0.001f, front, back),
              PLANE_FRONT);
    EXPECT_EQ(COccluderPolygon().Split(kPlaneX0, 0.001f, front, back), PLANE_BACK);

    // A 16-vertex circle with one vertex cut off: the front part would
    // need 17 vertices.
    COccluderPolygon circle;
    for (int i = 0; i < 20; ++i)
        circle.AddVertex(Vec3(std::cos(i * 0.3926991f), 0.0f, std::sin(i * 0.3926991f)), false);
    EXPECT_EQ(circle.GetCount(), 16u) << "vertices past 16 are dropped";
    ASSERT_EQ(circle.Split(Vec4(1, 0, 0, 0.95f), 0.001f, front, back), PLANE_SPLIT);
    EXPECT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(front.GetCount(), 16u) << "the seventeenth vertex of the larger part is dropped";
}

TEST(OccluderPolygon, ComputePlaneNeedsThreeVerticesThatAreNotCollinear)
{
    Vec4 plane;
    EXPECT_FALSE(MakePolygon({Vec3(0, 0, 0), Vec3(1, 0, 0)}).ComputePlane(plane));
    EXPECT_FALSE(MakePolygon({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0)}).ComputePlane(plane));
    // The first two are collinear with the third, the fourth gives the plane.
    ASSERT_TRUE(MakePolygon({Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(2, 0, 0), Vec3(0, 0, 1)}).ComputePlane(plane));
    EXPECT_FLOAT_EQ(plane.y, -1.0f);
    EXPECT_FLOAT_EQ(plane.w, 0.0f);
}

TEST(OccluderGeometry, SharedEdgesBecomeTwinsAndComeOutFlaggedTheSecondTime)
{
    COccluderBSP bsp;
    bsp.AddPolygon(SquareAtY(10, -2, 0, -2, 2), String("left"));
    bsp.AddPolygon(SquareAtY(10, 0, 2, -2, 2), String("right"));
    bsp.Build();
    ASSERT_EQ(bsp.GetFaceCount(), 2u);
    const CHalfEdgeMesh& mesh = bsp.GetMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 6u) << "shared corners stored once";
    int twins = 0;
    for (uint32_t h = 1; h < mesh.GetHalfEdgeCount(); ++h)
        twins += mesh.GetHalfEdge(h).twin != 0;
    EXPECT_EQ(twins, 2);
    ExpectMeshConsistent(mesh, "build");

    CBitSet visited(mesh.GetHalfEdgeCount());
    COccluderPolygon first, second;
    mesh.GetFacePolygon(0, first, visited);
    mesh.GetFacePolygon(1, second, visited);
    EXPECT_EQ(first.GetEdgeBits(), 0);
    int flagged = 0;
    for (uint32_t i = 0; i < second.GetCount(); ++i)
        if (second.IsEdgeFlagged(i))
        {
            ++flagged;
            EXPECT_FLOAT_EQ(second.GetVertex(i).x, 0.0f);
            EXPECT_FLOAT_EQ(second.GetVertex((i + 1) % second.GetCount()).x, 0.0f);
        }
    EXPECT_EQ(flagged, 1);
}

TEST(OccluderGeometry, TwinsStayPairedThroughEveryFaceAndEdgeSplit)
{
    // A strip of squares sharing edges, cut again and again by random planes.
    CHalfEdgeMesh mesh;
    uint16_t first = 1;
    for (int s = 0; s < 4; ++s)
    {
        const float x = float(s);
        const Vec3 corners[4] = {Vec3(x, 0, 0), Vec3(x + 1, 0, 0), Vec3(x + 1, 0, 1), Vec3(x, 0, 1)};
        uint16_t last = uint16_t(first - 1);
        for (int i = 0; i < 4; ++i)
            last = mesh.AddHalfEdge(mesh.AddVertex(corners[i]), mesh.AddVertex(corners[(i + 1) % 4]), first);
        mesh.AddFace(first);
        first = uint16_t(last + 1);
    }
    ExpectMeshConsistent(mesh, "strip");
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    std::uniform_real_distribution<float> offset(0.2f, 3.8f);
    for (int step = 0; step < 40; ++step)
    {
        const float a = angle(random);
        const Vec4 plane(std::cos(a), 0.0f, std::sin(a), -(std::cos(a) * offset(random) + std::sin(a) * 0.5f));
        const uint32_t faces = mesh.GetFaceCount();
        for (uint32_t f = 0; f < faces; ++f)
        {
            uint16_t front = 0, back = 0;
            const int32_t result = mesh.SplitFace(uint16_t(f), plane, 0.001f, front, back);
            if (result == PLANE_SPLIT)
            {
                EXPECT_EQ(front, f);
                EXPECT_EQ(back, mesh.GetFaceCount() - 1);
                EXPECT_NE(mesh.ClassifyFace(front, plane, 0.001f), PLANE_SPLIT);
                EXPECT_EQ(mesh.ClassifyFace(back, plane, 0.001f), PLANE_BACK);
            }
            ExpectMeshConsistent(mesh, "split");
        }
    }
}

TEST(OccluderGeometry, ASplitThroughAVertexAddsOneVertex)
{
    CHalfEdgeMesh mesh;
    const uint16_t a = mesh.AddVertex(Vec3(0, 0, 0)), b = mesh.AddVertex(Vec3(1, 0, 1)),
                   c = mesh.AddVertex(Vec3(-1, 0, 1));
    mesh.AddHalfEdge(a, b, 1);
    mesh.AddHalfEdge(b, c, 1);
    mesh.AddHalfEdge(c, a, 1);
    mesh.AddFace(1);
    uint16_t front = 0, back = 0;
    ASSERT_EQ(mesh.SplitFace(0, kPlaneX0, 0.001f, front, back), PLANE_SPLIT);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    ExpectMeshConsistent(mesh, "vertex split");
}

// A face the plane crosses more than once each way (not convex), or whose
// run in front holds a vertex on the plane, cannot be cut into one piece a
// side: it is left whole behind the plane, the mesh untouched.
TEST(OccluderGeometry, FacesThePlaneCannotCutCleanlyAreLeftWhole)
{
    const Vec4 plane(0.0f, 1.0f, 0.0f, -2.0f); // y = 2
    const std::vector<std::vector<Vec3>> loops = {
        // A U whose two arms cross the plane.
        {Vec3(0, 0, 0), Vec3(4, 0, 0), Vec3(4, 3, 0), Vec3(3, 3, 0), Vec3(3, 1, 0), Vec3(1, 1, 0), Vec3(1, 3, 0),
         Vec3(0, 3, 0)},
        // A dent touching the plane between two vertices in front.
        {Vec3(0, 4, 0), Vec3(1, 2.0005f, 0), Vec3(2, 4, 0), Vec3(2, 0, 0), Vec3(0, 0, 0)},
    };
    for (size_t l = 0; l < loops.size(); ++l)
    {
        CHalfEdgeMesh mesh;
        const std::vector<Vec3>& loop = loops[l];
        for (size_t i = 0; i < loop.size(); ++i)
            mesh.AddHalfEdge(mesh.AddVertex(loop[i]), mesh.AddVertex(loop[(i + 1) % loop.size()]), 1);
        mesh.AddFace(1);
        uint16_t front = 0, back = 7;
        EXPECT_EQ(mesh.SplitFace(0, plane, 0.001f, front, back), PLANE_BACK) << "loop " << l;
        EXPECT_EQ(back, 0u) << "loop " << l;
        EXPECT_EQ(mesh.GetFaceCount(), 1u) << "loop " << l;
        EXPECT_EQ(mesh.GetVertexCount(), loop.size()) << "loop " << l;
        EXPECT_EQ(mesh.GetHalfEdgeCount(), loop.size() + 1) << "loop " << l;
        ExpectMeshConsistent(mesh, "uncut");
    }
}

// Sets of up to 64 faces get the exact fewest-cuts splitter at every node;
// longer lists score only their first 64 candidates.
class OccluderTreeOrder : public ::testing::TestWithParam<int>
{
};

TEST_P(OccluderTreeOrder, EveryLeafHoldsOneFaceAndLeavesComeFrontToBack)
{
    std::mt19937 random(12);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
    COccluderBSP bsp;
    AddScatteredWalls(bsp, 12, GetParam(), 20.0f);
    bsp.Build();
    ExpectMeshConsistent(bsp.GetMesh(), "bsp");
    ExpectEachFaceInOneLeaf(bsp, "bsp");
    const auto& nodes = bsp.GetNodes();
    EXPECT_GT(bsp.GetFaceCount(), uint32_t(GetParam())) << "some faces were cut";

    for (int e = 0; e < 20; ++e)
    {
        const Vec3 eye = DrawPoint(random, coordinate) * 2.0f;
        TVisArray<uint32_t> leaves;
        bsp.GetLeavesFrontToBack(eye, leaves);
        std::map<uint32_t, uint32_t> order;
        for (uint32_t i = 0; i < leaves.Count(); ++i)
            order[leaves[i]] = i;
        // For every inner node, the leaves of the eye's side come first.
        for (uint32_t n = 0; n < nodes.Count(); ++n)
        {
            if (nodes[n].firstChild < 0)
                continue;
            std::vector<uint32_t> sides[2];
            for (int side = 0; side < 2; ++side)
            {
                std::vector<uint32_t> stack{uint32_t(nodes[n].firstChild + side)};
                while (!stack.empty())
                {
                    const uint32_t m = stack.back();
                    stack.pop_back();
                    if (nodes[m].firstChild < 0)
                        sides[side].push_back(order.at(m));
                    else
                    {
                        stack.push_back(uint32_t(nodes[m].firstChild));
                        stack.push_back(uint32_t(nodes[m].firstChild + 1));
                    }
                }
            }
            const int near = PlaneDistance(nodes[n].plane, eye) < 0.0f ? 1 : 0;
            for (uint32_t a : sides[near])
                for (uint32_t b : sides[1 - near])
                    EXPECT_LT(a, b) << "node " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OccluderGeometry, OccluderTreeOrder, ::testing::Values(60, 200));

TEST(OccluderGeometry, ParallelSquaresChainNearestFirst)
{
    COccluderBSP bsp;
    for (float y : {30.0f, 10.0f, 20.0f})
        bsp.AddPolygon(SquareAtY(y, -1, 1, -1, 1), String("wall"));
    bsp.Build();
    TVisArray<uint32_t> leaves;
    bsp.GetLeavesFrontToBack(Vec3(0, 0, 0), leaves);
    std::vector<float> depths;
    for (uint32_t leaf : leaves)
    {
        const uint32_t face = bsp.GetNodes()[leaf].firstFace;
        if (face != COccluderBSP::kNoFace)
            depths.push_back(-bsp.GetFacePlane(face).w / bsp.GetFacePlane(face).y);
    }
    EXPECT_EQ(depths, (std::vector<float>{10.0f, 20.0f, 30.0f}));
}

TEST(OccluderGeometry, FacesWithoutAPlaneAreDroppedWithTheirNames)
{
    CRecordingMessageSink sink;
    COccluderBSP bsp;
    bsp.AddPolygon(MakePolygon({Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2)}), String("line"));
    bsp.AddPolygon(SquareAtY(5, 0, 1, 0, 1), String("kept"));
    bsp.Build();
    EXPECT_EQ(bsp.GetFaceCount(), 1u);
    EXPECT_EQ(bsp.GetDroppedCount(), 1u);
    EXPECT_FALSE(bsp.SetActive(String("line"), false));
    EXPECT_TRUE(bsp.SetActive(String("kept"), false));
    EXPECT_FALSE(bsp.IsFaceActive(0));
    EXPECT_EQ(sink.Count("Occluder \"line\": a polygon without a plane"), 1u);
    bsp.Build();
    EXPECT_TRUE(bsp.IsFaceActive(0)) << "a build makes every face active again";
}

// Ordinary occluder sets compile to the very tree the plain fewest-cuts
// choice gives (recorded from it): the bounds on the build's work never act
// on them.
TEST(OccluderGeometry, OrdinarySetsCompileToTheFewestCutsTree)
{
    struct SCase
    {
        uint32_t seed;
        int count;
        float spread;
        uint32_t nodes, faces;
        uint64_t digest;
    };
    const SCase cases[] = {
        {12, 60, 20.0f, 141, 71, 0xdc8b9a75acdc1963ull},
        {5, 64, 8.0f, 215, 108, 0xcefcb57e446bdf2bull},
        {9, 64, 4.0f, 429, 215, 0xc03565b5733ae333ull},
    };
    for (const SCase& c : cases)
    {
        COccluderBSP bsp;
        AddScatteredWalls(bsp, c.seed, c.count, c.spread);
        bsp.Build();
        EXPECT_EQ(bsp.GetNodes().Count(), c.nodes) << "seed " << c.seed;
        EXPECT_EQ(bsp.GetFaceCount(), c.faces) << "seed " << c.seed;
        EXPECT_EQ(TreeDigest(bsp), c.digest) << "seed " << c.seed;
    }
}

// Sets whose cut points round off their planes (coordinates near float's
// range, a face reaching 1e37 beside vertices near 0) once re-cut one piece
// by the same plane until the mesh was full (16382 faces from 3 polygons):
// they compile to a tree of about their own size, every face in one leaf.
TEST(OccluderGeometry, FarOutSetsCompileToATreeOfTheirOwnSize)
{
    std::vector<std::vector<COccluderPolygon>> sets;
    sets.push_back({
        MakePolygon({Vec3(0x1p-141f, 0x1.7e0004p-126f, -0x1.9000eep+18f),
                     Vec3(0x1.91919p+18f, -0x1.91919p+18f, -0x1.907f9p+18f),
                     Vec3(-0x1.91919p+18f, 0x1.fb919p-21f, 0x1.60606ap-31f),
                     Vec3(0x1.60606p-31f, 0x1.60606p-31f, 0x1.60606p-29f)}),
        MakePolygon({Vec3(0x1.6b28fap-21f, 0x1.6a6a6ap-31f, 0x1.60606p+21f),
                     Vec3(0x1.91919p+18f, -0x1.91919p+18f, -0x1.91919p+18f),
                     Vec3(-0x1.91919p+18f, 0x1.fb919p-31f, -0x1.9f9facp+32f)}),
        MakePolygon({Vec3(0x1.606872p-31f, 0x1.60606p-31f, 0x1.68606p-17f),
                     Vec3(0x1.626e62p-21f, -0x1.91919p+18f, -0x1.91919p+18f),
                     Vec3(-0x1.91919p+18f, -0x1.91919p+30f, -0x1.919d9cp+2f),
                     Vec3(-0x1.001258p-31f, 0x1.019p+65f, 0x1.fafb9p+123f),
                     Vec3(0x1.000018p-127f, 0.0f, -0x1.919p+18f)}),
    });
    // Crossing walls hundreds of kilometres out, where a float's step is
    // far above the cutting tolerance.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> coordinate(3e5f, 6e5f);
    std::vector<COccluderPolygon> far;
    for (int i = 0; i < 64; ++i)
    {
        const Vec3 a = DrawPoint(random, coordinate);
        const Vec3 b = DrawPoint(random, coordinate);
        far.push_back(MakePolygon({a, b, Vec3(b.x, b.y, a.z + 1e5f), Vec3(a.x, a.y, b.z + 1e5f)}));
    }
    sets.push_back(far);

    for (size_t s = 0; s < sets.size(); ++s)
    {
        COccluderBSP bsp;
        for (const COccluderPolygon& polygon : sets[s])
            bsp.AddPolygon(polygon, String("far"));
        bsp.Build();
        ExpectMeshConsistent(bsp.GetMesh(), "far-out set");
        const uint32_t polygons = uint32_t(sets[s].size());
        EXPECT_LE(bsp.GetFaceCount(), polygons * polygons) << "set " << s;
        EXPECT_LE(bsp.GetNodes().Count(), 2 * bsp.GetFaceCount() + 1) << "set " << s;
        ExpectEachFaceInOneLeaf(bsp, "set " + std::to_string(s));
    }
}

// A grid of walls that all cross each other would be cut into a piece per
// crossing (1600 from 80 walls); cutting stops at 16 faces a polygon, said
// once, and the tree still holds every face in one leaf.
TEST(OccluderGeometry, CuttingStopsAtTheFaceBudgetWithOneReport)
{
    CRecordingMessageSink sink;
    COccluderBSP bsp;
    for (int i = 0; i < 40; ++i)
    {
        const float at = float(i) * 2.0f;
        bsp.AddPolygon(MakePolygon({Vec3(at, -1, 0), Vec3(at, 81, 0), Vec3(at, 81, 3), Vec3(at, -1, 3)}), String("row"));
        bsp.AddPolygon(MakePolygon({Vec3(-1, at, 0), Vec3(81, at, 0), Vec3(81, at, 3), Vec3(-1, at, 3)}), String("column"));
    }
    bsp.Build();
    EXPECT_EQ(bsp.GetFaceCount(), 80u * 16u);
    EXPECT_EQ(sink.Count("the occluders are cut into 1280 faces, the most for 80 polygons; a face is left uncut"), 1u);
    ExpectMeshConsistent(bsp.GetMesh(), "grid");
    ExpectEachFaceInOneLeaf(bsp, "grid");
}
