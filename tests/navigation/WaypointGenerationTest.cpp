// Waypoint generation from small meshes (positions, flags and costs exact)
// and from random meshes with holes (every graph valid).

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"
#include "WaypointFixtures.h"

#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
    using namespace navtest;
    using PathLib::SWaypointBuildParams;

    SWaypointBuildParams Radii(std::initializer_list<float> radii)
    {
        SWaypointBuildParams params;
        for (float r : radii)
            params.radii.PushBack(r);
        return params;
    }

    Vec3 Centroid(const Vec3& a, const Vec3& b, const Vec3& c) { return ((a + b) + c) * 0.33333334f; }

    // Two triangles sharing the edge (0, -3) .. (0, 3), their far corners at
    // x = -apex and x = +apex: the centroids lie on y = 0, 2 apex / 3 apart.
    SMeshData Bowtie(float apex)
    {
        return {{{0, -3, 0}, {0, 3, 0}, {-apex, 0, 0}, {apex, 0, 0}}, {{{0, 1, 2}}, {{1, 0, 3}}}};
    }

    struct CGenerationFixture : CNavFixture
    {
        CWaypointGraph graph{&mesh, 0, 1, 0.5f};
    };

    TEST(WaypointGeneration, TwoTrianglesGiveTwoNodesAndOneLink)
    {
        CGenerationFixture f;
        const SMeshData square{{{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}};
        square.Fill(f.mesh);
        ASSERT_TRUE(f.graph.BuildFromNavmesh(Radii({0.5f})));
        f.graph.RefineLinks();
        ASSERT_EQ(f.graph.NodeCount(), 2u);
        ASSERT_EQ(f.graph.LinkCount(), 1u);
        const Vec3 c0 = Centroid({0, 0, 0}, {8, 0, 0}, {8, 8, 0});
        const Vec3 c1 = Centroid({0, 0, 0}, {8, 8, 0}, {0, 8, 0});
        EXPECT_EQ(f.graph.Node(0).position, c0);
        EXPECT_EQ(f.graph.Node(1).position, c1);
        EXPECT_EQ(f.graph.Node(0).flags, PathLib::GraphFlags::WIDE);
        const CPathLink& link = f.graph.Link(0);
        // End a is the node of the higher triangle index.
        EXPECT_EQ(link.a, &f.graph.Node(1));
        EXPECT_EQ(link.b, &f.graph.Node(0));
        EXPECT_EQ(link.cost, (c0 - c1).Length());
        // Nothing near the border: refining only marks the link wide.
        EXPECT_EQ(link.flags, PathLib::GraphFlags::WIDE);
        EXPECT_GE(f.graph.ChangeStamp(), 1);
        EXPECT_TRUE(f.graph.Validate());
    }

    TEST(WaypointGeneration, LongLinksAreCutIntoPiecesOfAtMostTen)
    {
        struct SCase
        {
            float apex;
            uint32_t nodes;
            std::vector<float> newX;  // of the nodes added, in order
        };
        // Centroids 25 apart: three pieces through 1/3 and 2/3 from end a
        // (the right node); exactly 10 apart: the link stays whole.
        const SCase cases[] = {{37.5f, 4, {12.5f - 25.0f / 3.0f, 12.5f - 50.0f / 3.0f}}, {15.0f, 2, {}}};
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.apex);
            CGenerationFixture f;
            Bowtie(c.apex).Fill(f.mesh);
            ASSERT_TRUE(f.graph.BuildFromNavmesh(Radii({0.5f})));
            ASSERT_EQ(f.graph.NodeCount(), c.nodes);
            EXPECT_EQ(f.graph.LinkCount(), c.nodes - 1);
            for (uint32_t i = 0; i < c.newX.size(); ++i)
            {
                EXPECT_NEAR(f.graph.Node(2 + i).position.x, c.newX[i], 1e-4f);
                EXPECT_EQ(f.graph.Node(2 + i).position.y, 0.0f);
            }
            for (uint32_t j = 0; j < f.graph.LinkCount(); ++j)
                EXPECT_LE(f.graph.Link(j).cost, 10.0f + 1e-4f);
            EXPECT_TRUE(f.graph.Validate());
        }
    }

    TEST(WaypointGeneration, UsedUpNodeSlotsStopTheCutsQuietly)
    {
        // Centroids 100 apart want nine new nodes; two triangles reserve
        // eight slots, two of them taken.
        CGenerationFixture f;
        Bowtie(150.0f).Fill(f.mesh);
        ASSERT_TRUE(f.graph.BuildFromNavmesh(Radii({0.5f})));
        EXPECT_EQ(f.graph.NodeCount(), 8u);
        EXPECT_EQ(f.graph.NodeCapacity(), 8u);
        EXPECT_TRUE(f.warnings.boxes.empty());
        float longest = 0.0f;
        for (uint32_t j = 0; j < f.graph.LinkCount(); ++j)
            longest = std::fmax(longest, f.graph.Link(j).cost);
        EXPECT_NEAR(longest, 40.0f, 1e-3f);
    }

    TEST(WaypointGeneration, NodesFitOrMoveWhereTheAgentFits)
    {
        // A fitting node keeps its place and gets WIDE.
        {
            CGenerationFixture f;
            Bowtie(15.0f).Fill(f.mesh);
            ASSERT_TRUE(f.graph.BuildFromNavmesh(Radii({0.5f})));
            EXPECT_EQ(f.graph.Node(0).position, Centroid({0, -3, 0}, {0, 3, 0}, {-15, 0, 0}));
            EXPECT_TRUE(f.graph.Node(0).flags & PathLib::GraphFlags::WIDE);
        }
        // A strip 1 wide never holds an agent of radius 1: the nodes stay at
        // the centroids without WIDE.
        {
            CGenerationFixture f;
            CWaypointGraph wide(&f.mesh, 0, 2, 1.0f);
            const SMeshData strip{{{0, 0, 0}, {6, 0, 0}, {6, 1, 0}, {0, 1, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}};
            strip.Fill(f.mesh);
            ASSERT_TRUE(wide.BuildFromNavmesh(Radii({1.0f})));
            EXPECT_EQ(wide.Node(0).position, Centroid({0, 0, 0}, {6, 0, 0}, {6, 1, 0}));
            EXPECT_EQ(wide.Node(0).flags & PathLib::GraphFlags::WIDE, 0u);
            EXPECT_EQ(wide.Node(1).flags & PathLib::GraphFlags::WIDE, 0u);
        }
        // A node by a wall is pushed away from it until the agent fits.
        {
            CGenerationFixture f;
            CWaypointGraph graph(&f.mesh, 0, 2, 1.0f);
            const SMeshData corner{{{0, 0, 0}, {12, 0, 0}, {12, 12, 0}, {0, 12, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}};
            corner.Fill(f.mesh);
            graph.ReserveNodes(1);
            graph.RebuildTree();
            CPathNode* node = graph.AddStaticNode({6, 0.5f, 0}, 0);
            graph.FitNodes();
            EXPECT_TRUE(f.mesh.TestPoint(node->position, 1.0f, graph.LayerFlag()));
            EXPECT_NEAR(node->position.y, 1.05f, 1e-4f);
            EXPECT_EQ(node->flags, 0u);
        }
    }

    TEST(WaypointGeneration, ClearRoutesAndDetours)
    {
        CGenerationFixture f;
        f.mesh.UseDefaultNavmesh();
        PathLib::TGraphArray<Vec3> route;
        const Vec3 from{-5, 0, 0}, to{5, 0, 0};
        EXPECT_TRUE(f.graph.FindClearRoute(from, to, route));
        EXPECT_TRUE(route.Empty());
        // An obstacle 0.2 beside the segment: the detour keeps every piece one
        // radius away from it.
        f.mesh.GetOccluderGrid().AddOccluder(MakeBox({-0.5f, 0.2f}, {0.5f, 1.0f}, -1, 2));
        ASSERT_TRUE(f.graph.FindClearRoute(from, to, route));
        ASSERT_FALSE(route.Empty());
        Vec3 previous = from;
        route.PushBack(to);
        for (const Vec3& p : route)
        {
            Vec3 onObstacle, onSegment;
            EXPECT_EQ(f.mesh.FindNearestToSegment(previous, p, 0.5f, onObstacle, onSegment, 0), CNavmesh::kNothingFound);
            previous = p;
        }
        // An end on the obstacle's edge has no way round.
        route.Clear();
        EXPECT_FALSE(f.graph.FindClearRoute({0, 0.2f, 0}, to, route));
    }

    TEST(WaypointGeneration, MergingJoinsCloseNodesAtTheirMidpoint)
    {
        CGenerationFixture f;
        const SMeshData square{{{-20, -20, 0}, {20, -20, 0}, {20, 20, 0}, {-20, 20, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}};
        square.Fill(f.mesh);
        // A and B 5 apart merge at (0, 0); C, 15.5 from A, only takes over
        // B's link, which is then 13 long and cut in two.
        FillGraph(f.graph, {{-2.5f, 0, 0}, {2.5f, 0, 0}, {13, 0, 0}}, {{0, 1}, {1, 2}});
        f.graph.ReserveNodes(4);
        f.graph.MergeNodes();
        ASSERT_EQ(f.graph.NodeCount(), 3u);
        EXPECT_EQ(f.graph.Node(0).position, Vec3(0, 0, 0));
        EXPECT_EQ(f.graph.Node(1).position, Vec3(13, 0, 0));
        EXPECT_EQ(f.graph.Node(2).position, Vec3(6.5f, 0, 0));
        ASSERT_EQ(f.graph.LinkCount(), 2u);
        for (uint32_t j = 0; j < 2; ++j)
            EXPECT_EQ(f.graph.Link(j).cost, 6.5f);
        EXPECT_EQ(f.graph.Node(0).links.Count(), 1u);
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(f.graph.Node(i).flags & PathLib::GraphFlags::MERGED, 0u);
        ExpectConsistent(f.graph);
        EXPECT_TRUE(f.graph.Validate());
    }

    TEST(WaypointGeneration, RandomMeshesWithHolesGiveValidGraphs)
    {
        for (uint32_t seed : {1u, 2u, 3u, 4u})
        {
            SCOPED_TRACE(seed);
            CNavFixture f;
            std::mt19937 random(seed);
            MakeRandomGrid(random, 14, 12, 0.15f).Fill(f.mesh);
            SWaypointBuildParams params = Radii({0.2f, 0.45f});
            ASSERT_TRUE(f.mesh.GenerateWaypoints(params));
            if (seed % 2 == 0)
                f.mesh.MergeWaypoints();
            ASSERT_EQ(f.mesh.GetGraphCount(), 2u);
            for (uint32_t g = 0; g < 2; ++g)
            {
                CWaypointGraph& graph = *f.mesh.GetGraphAt(g);
                EXPECT_GT(graph.NodeCount(), 0u);
                EXPECT_TRUE(graph.Validate()) << "graph " << g;
                EXPECT_TRUE(graph.CanWrite());
                ExpectConsistent(graph);
                for (uint32_t j = 0; j < graph.LinkCount(); ++j)
                    EXPECT_LE(graph.Link(j).cost, 10.0f + 1e-3f);
            }
            EXPECT_TRUE(f.warnings.boxes.empty());
        }
    }
}
