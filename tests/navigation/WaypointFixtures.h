#pragma once

// Waypoint graphs for the tests: built by hand from node positions and link
// lists on the default 20 x 20 navmesh, random graphs, and graph checks
// (every list entry and link end resolves to a live record).

#include "NavmeshFixtures.h"
#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace navtest
{
    using PathLib::CPathLink;
    using PathLib::CPathNode;
    using PathLib::CWaypointGraph;
    namespace GraphFlags = PathLib::GraphFlags;

    struct SLinkSpec
    {
        uint32_t a;
        uint32_t b;
        uint32_t flags = GraphFlags::WIDE;
    };

    // Static nodes (flags nodeFlags) and links as listed, in a graph with a
    // tree and exactly the room they need.
    inline void FillGraph(CWaypointGraph& graph, const std::vector<Vec3>& nodes, const std::vector<SLinkSpec>& links,
                          uint32_t nodeFlags = GraphFlags::WIDE)
    {
        graph.ReserveNodes(uint32_t(nodes.size()));
        graph.ReserveLinks(uint32_t(links.size()));
        graph.RebuildTree();
        for (const Vec3& p : nodes)
            ASSERT_NE(graph.AddStaticNode(p, nodeFlags), nullptr);
        for (const SLinkSpec& l : links)
            ASSERT_NE(graph.AddStaticLink(&graph.Node(l.a), &graph.Node(l.b), l.flags), nullptr);
    }

    // A chain of nodes 1 unit apart along x from (-9, 0, 0), wide links.
    inline void FillChain(CWaypointGraph& graph, uint32_t count, float step = 1.0f)
    {
        std::vector<Vec3> nodes;
        std::vector<SLinkSpec> links;
        for (uint32_t i = 0; i < count; ++i)
        {
            nodes.push_back({-9.0f + float(i) * step, 0.0f, 0.0f});
            if (i > 0)
                links.push_back({i - 1, i});
        }
        FillGraph(graph, nodes, links);
    }

    // n random nodes in [-9, 9]^2 x [0, 2] and about degree links per node
    // between random pairs (no self links, repeats allowed); every flagsRate
    // link lacks WIDE.
    inline void FillRandomGraph(CWaypointGraph& graph, std::mt19937& random, uint32_t n, uint32_t linkCount,
                                float narrowRate = 0.0f)
    {
        std::uniform_real_distribution<float> xy(-9.0f, 9.0f);
        std::uniform_real_distribution<float> z(0.0f, 2.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<uint32_t> pick(0, n - 1);
        std::vector<Vec3> nodes;
        for (uint32_t i = 0; i < n; ++i)
            nodes.push_back({xy(random), xy(random), z(random)});
        std::vector<SLinkSpec> links;
        while (links.size() < linkCount)
        {
            const uint32_t a = pick(random);
            const uint32_t b = pick(random);
            if (a != b)
                links.push_back({a, b, unit(random) < narrowRate ? 0u : GraphFlags::WIDE});
        }
        FillGraph(graph, nodes, links);
    }

    // Every static and set list entry and link end points at a record the
    // graph finds by its id, and every link listed by a node names it.
    inline void ExpectConsistent(CWaypointGraph& graph)
    {
        auto checkNode = [&](CPathNode& node) {
            EXPECT_EQ(graph.FindNode(node.id), &node);
            for (CPathLink* link : node.links)
            {
                EXPECT_EQ(graph.FindLink(link->id), link) << "node " << node.id;
                EXPECT_TRUE(link->a == &node || link->b == &node) << "node " << node.id;
            }
        };
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
            checkNode(graph.Node(i));
        for (const auto& entry : graph.NodeSets())
            for (CPathNode* node : entry.set->Nodes())
                checkNode(*node);
        for (uint32_t j = 0; j < graph.LinkCount(); ++j)
        {
            CPathLink& link = graph.Link(j);
            EXPECT_EQ(link.id, j);
            for (CPathNode* end : {link.a, link.b})
            {
                if (end)
                {
                    EXPECT_EQ(graph.FindNode(end->id), end) << "link " << j;
                }
            }
        }
    }

    // A navmesh (the default square) and one graph of radius 0.5 on it.
    struct CGraphFixture : CNavFixture
    {
        CGraphFixture() { mesh.CreateDefault(); }
        CWaypointGraph graph{&mesh, 0, 1, 0.5f};
    };
}
