// Occluders in the waypoint graphs: the nodes they place around themselves,
// what they block, how a dynamic one undoes its changes and a persistent one
// does not, masks, suspension, and the islands that follow.

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"
#include "WaypointFixtures.h"

#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

namespace
{
    using namespace navtest;
    using PathLib::CDynamicOccluder;
    using PathLib::CNodeSet;
    using PathLib::CPersistantOccluder;

    // The default square with cells and graphs of the given radii (no nodes,
    // a tree) .
    struct COccluderGraphFixture : CNavFixture
    {
        // Makes one graph per radius over the default square. The trees are built while the graphs
        // are still empty; tests that want nodes fill the graph afterwards.
        explicit COccluderGraphFixture(std::vector<float> radii = {0.5f})
        {
            mesh.UseDefaultNavmesh();
            mesh.CreateGraphs(uint32_t(radii.size()), radii.data());
            for (uint32_t g = 0; g < radii.size(); ++g)
                mesh.GetGraphAt(g)->RebuildTree();
        }
        CWaypointGraph& Graph(uint32_t g = 0) { return *mesh.GetGraphAt(g); }
        // Null has two meanings here: the grid holds no occluder with this id, or the occluder has
        // no nodes in graph g. The cast is unchecked, so ask only for ids of dynamic occluders.
        CNodeSet* SetOf(uint32_t id, uint32_t g = 0)
        {
            auto* occluder = static_cast<CDynamicOccluder*>(FindOccluder(id));
            return occluder ? occluder->GetNodeSet(g) : nullptr;
        }
        // Searches by the id AddOccluder returned, which is not taken to be an index into the
        // grid.
        PathLib::COccluder* FindOccluder(uint32_t id)
        {
            for (uint32_t i = 0; i < mesh.GetOccluderGrid().GetOccluderCount(); ++i)
                if (mesh.GetOccluderGrid().GetOccluderAt(i)->id == id)
                    return mesh.GetOccluderGrid().GetOccluderAt(i);
            return nullptr;
        }
    };

    // n flat nodes over the default square and about linkCount wide links
    // between pairs at most 6 apart (the lengths generation leaves), every
    // narrowRate-th one narrow.
    void FillFlatGraph(CWaypointGraph& graph, std::mt19937& random, uint32_t n, uint32_t linkCount,
                       float narrowRate = 0.0f)
    {
        // The order of draws decides the graph, so one seed repeats it within a build. Braces
        // evaluate left to right, which fixes x before y; function-style arguments would leave
        // that order open.
        std::uniform_real_distribution<float> xy(-9.0f, 9.0f);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_int_distribution<uint32_t> pick(0, n - 1);
        std::vector<Vec3> nodes;
        for (uint32_t i = 0; i < n; ++i)
            nodes.push_back({xy(random), xy(random), 0.0f});
        std::vector<SLinkSpec> links;
        // Draws pairs until linkCount of them pass, so n must be at least 2 and some two nodes
        // must lie within 6 of each other, or the loop does not end. A pair can be drawn again, in
        // either direction.
        while (links.size() < linkCount)
        {
            const uint32_t a = pick(random), b = pick(random);
            // narrowRate is a chance per link, not a stride: 0.1 makes about one link in ten
            // narrow, and 0 makes none because unit never falls below 0.
            if (a != b && (nodes[a] - nodes[b]).Length() <= 6.0f)
                links.push_back({a, b, unit(random) < narrowRate ? 0u : PathLib::GraphFlags::WIDE});
        }
        FillGraph(graph, nodes, links);
    }

    // Distance from p to the line through a and b (2-D).
    float LineDistance2D(const Vec2& p, const Vec2& a, const Vec2& b)
    {
        // The cross product is the area of the parallelogram on d and p - a; dividing by the base
        // leaves the height. For p (0, 1), a (0, 0), b (2, 0) that is 2 / 2 = 1. a and b must
        // differ, or the division is by zero.
        const Vec2 d = b - a;
        return std::fabs(d.x * (p.y - a.y) - d.y * (p.x - a.x)) / d.Length();
    }

    TEST(OccluderGraph, ASquareGetsOneNodeOnEachDiagonal)
    {
        COccluderGraphFixture f;
        const int32_t id = f.mesh.GetOccluderGrid().AddOccluder(MakeBox({-1, -1}, {1, 1}, -1, 2));
        CNodeSet* set = f.SetOf(uint32_t(id));
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->Nodes().Count(), 4u);
        // The graph's radius plus a margin of 0.05. Moving both edges of a right-angled corner out
        // by t makes them meet t away on each axis, so the nodes are expected at plus or minus
        // 1.55.
        const float t = 0.5f + 0.05f;
        const Vec2 expected[4] = {{-1 - t, -1 - t}, {1 + t, -1 - t}, {1 + t, 1 + t}, {-1 - t, 1 + t}};
        // Compared index by index: the nodes must come in the order MakeBox lists its corners,
        // starting at low and going counter-clockwise.
        for (uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(set->Nodes()[i]->position.x, expected[i].x, 1e-5f);
            EXPECT_NEAR(set->Nodes()[i]->position.y, expected[i].y, 1e-5f);
            // The node stands at the height of the flat square, not at the box's bottom of -1.
            EXPECT_EQ(set->Nodes()[i]->position.z, 0.0f);
            // Its ring neighbours, both ways.
            EXPECT_EQ(set->Nodes()[i]->links.Count(), 2u);
            EXPECT_TRUE(set->Nodes()[i]->flags & PathLib::GraphFlags::WIDE);
        }
        // Four nodes with two links each, every link counted from both ends: 4 * 2 / 2 = 4.
        EXPECT_EQ(set->Links().Count(), 4u);
        ExpectConsistent(f.Graph());
    }

    TEST(OccluderGraph, ASharpCornerGetsTwoNodes)
    {
        COccluderGraphFixture f;
        // A 30-degree corner at the origin (the other two are 75 degrees).
        const Vec2 apex{0, 0};
        const Vec2 right{4, 0};
        // The angle is 30 degrees in radians. Both sides from the apex are 4 long, so the other
        // corners share the remaining 150 degrees equally.
        const Vec2 upper{4 * std::cos(0.5235988f), 4 * std::sin(0.5235988f)};
        const int32_t id = f.mesh.GetOccluderGrid().AddOccluder(MakePolygon({apex, right, upper}, -1, 2));
        CNodeSet* set = f.SetOf(uint32_t(id));
        ASSERT_NE(set, nullptr);
        std::vector<Vec2> nearApex;
        for (const CPathNode* node : set->Nodes())
        {
            const Vec2 p{node->position.x, node->position.y};
            // The other two corners are 4 away from the apex, so a limit of 1 keeps their nodes
            // out.
            if ((p - apex).Length() < 1.0f)
                nearApex.push_back(p);
        }
        // Ring order matters below: the first node belongs to the edge arriving at the apex (upper
        // to apex), the second to the edge leaving it (apex to right).
        ASSERT_EQ(nearApex.size(), 2u);
        const float t = 0.55f;
        // Each t outside one of the corner's two edges.
        EXPECT_NEAR(LineDistance2D(nearApex[0], upper, apex), t, 1e-4f);
        EXPECT_NEAR(LineDistance2D(nearApex[1], apex, right), t, 1e-4f);
        // Two nodes at each of the three corners: 75 degrees still counts as sharp, while the
        // square's 90 degrees gives one node.
        EXPECT_EQ(set->Nodes().Count(), 6u);
    }

    // Positions, flags, links (ends, flags, cost) and list order of the
    // static part, without islands.
    using SSnapshot = std::tuple<std::vector<std::tuple<Vec2, float, uint32_t, std::vector<uint32_t>>>,
                                 std::vector<std::tuple<uint32_t, uint32_t, uint32_t, float>>>;
    // Walks only the graph's own nodes and links; nodes of dynamic occluders live in the node sets
    // and need their own check. Floats are compared exactly, so an undo has to bring back the same
    // values, and link ids are kept in list order so that a reordered list shows as a difference.
    SSnapshot Snapshot(CWaypointGraph& graph)
    {
        SSnapshot s;
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
            const CPathNode& n = graph.Node(i);
            std::vector<uint32_t> links;
            for (const CPathLink* l : n.links)
                links.push_back(l->id);
            std::get<0>(s).emplace_back(Vec2{n.position.x, n.position.y}, n.position.z, n.flags, links);
        }
        for (uint32_t j = 0; j < graph.LinkCount(); ++j)
        {
            const CPathLink& l = graph.Link(j);
            std::get<1>(s).emplace_back(l.a->id, l.b->id, l.flags, l.cost);
        }
        return s;
    }

    TEST(OccluderGraph, ADynamicOccluderAddedAndRemovedRestoresTheGraph)
    {
        for (uint32_t seed : {11u, 12u, 13u})
        {
            SCOPED_TRACE(seed);
            COccluderGraphFixture f;
            std::mt19937 random(seed);
            FillFlatGraph(f.Graph(), random, 60, 150);
            f.Graph().ComputeIslands();
            const SSnapshot before = Snapshot(f.Graph());
            std::uniform_real_distribution<float> place(-7.0f, 5.0f);
            std::vector<int32_t> ids;
            for (int k = 0; k < 3; ++k)
            {
                const Vec2 low{place(random), place(random)};
                // The boxes are placed at random and may overlap, so several occluders can affect
                // the same link. Their height of -1 to 3 encloses the nodes at z = 0.
                ids.push_back(f.mesh.GetOccluderGrid().AddOccluder(MakeBox(low, low + Vec2{2, 1.5f}, -1, 3)));
            }
            // Without a change here the comparison after the removal would hold trivially.
            ASSERT_NE(Snapshot(f.Graph()), before) << "the occluders block nothing";
            // Removed in the order they were added, so the first goes while later ones are still
            // in place. The undo therefore cannot count on last in, first out.
            for (int32_t id : ids)
                f.mesh.GetOccluderGrid().RemoveOccluder(id);
            EXPECT_EQ(Snapshot(f.Graph()), before);
            EXPECT_EQ(f.Graph().NodeSets().Count(), 0u);
            ExpectConsistent(f.Graph());
        }
    }

    TEST(OccluderGraph, APersistentOccluderRemovesItsNodesForGood)
    {
        CNavFixture f;
        f.mesh.UseDefaultNavmesh();
        // Node 1 lies under the box and is an end of all three links, so baking takes every link
        // of this graph with it.
        const std::vector<Vec3> nodes = {{-6, 0, 0}, {0, 0, 0}, {6, 0, 0}, {0, 6, 0}};
        const std::vector<SLinkSpec> links = {{0, 1}, {1, 2}, {1, 3}};
        // Added before any graph exists. Its id is not kept; the removal further down names it as
        // 1.
        f.mesh.GetOccluderGrid().AddOccluder(MakeBox<CPersistantOccluder>({-1, -1}, {1, 1}, -1, 2));
        // Baked as the graphs are made: the node under it and its links go;
        // the nodes around it are the graph's own.
        const float radius = 0.5f;
        f.mesh.CreateGraphs(1, &radius);
        CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
        FillGraph(graph, nodes, links);
        // Baked nodes and links join the graph's own, so room is reserved after the fill and
        // before the registration that adds them.
        graph.ReserveNodes(16);
        graph.ReserveLinks(32);
        f.mesh.GetOccluderGrid().RegisterPersistentOccluders();
        // Baked nodes belong to no node set, unlike those of a dynamic occluder.
        EXPECT_EQ(graph.NodeSets().Count(), 0u);
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
            const Vec3& p = graph.Node(i).position;
            // 1.5 is the box's half width of 1 plus the radius of 0.5. The baked corner nodes, at
            // 1.55, fall just outside this limit.
            EXPECT_FALSE(std::fabs(p.x) < 1.5f && std::fabs(p.y) < 1.5f) << i;
        }
        // Four nodes less the one under the box, plus one for each corner.
        EXPECT_EQ(graph.NodeCount(), 3u + 4u);
        ExpectConsistent(graph);
        const uint32_t count = graph.NodeCount();

        // Taking it away re-tests links but brings nothing back.
        f.mesh.GetOccluderGrid().RemoveOccluder(1);
        EXPECT_EQ(graph.NodeCount(), count);
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
            EXPECT_NE(graph.Node(i).position, Vec3(0, 0, 0));
    }

    TEST(OccluderGraph, AMaskedGraphIsLeftAlone)
    {
        COccluderGraphFixture f({0.5f, 1.0f});
        // Mask 0x2 has bit 1 set, which hides the occluder from graph 1 and leaves graph 0
        // affected.
        const int32_t id = f.mesh.GetOccluderGrid().AddOccluder(MakeBox({-1, -1}, {1, 1}, -1, 2, 0x2));
        EXPECT_NE(f.SetOf(uint32_t(id), 0), nullptr);
        EXPECT_EQ(f.SetOf(uint32_t(id), 1), nullptr);
        EXPECT_EQ(f.Graph(1).NodeSets().Count(), 0u);
        // Graph 1's tests do not see it.
        EXPECT_TRUE(f.mesh.TestPoint({0, 0, 0}, 0.5f, f.Graph(1).LayerFlag()));
        EXPECT_FALSE(f.mesh.TestPoint({0, 0, 0}, 0.5f, f.Graph(0).LayerFlag()));
    }

    TEST(OccluderGraph, OccludersAddedWhileSuspendedAttachOnResume)
    {
        COccluderGraphFixture f;
        f.mesh.SuspendDynamicOccluders();
        const int32_t id = f.mesh.GetOccluderGrid().AddOccluder(MakeBox({-1, -1}, {1, 1}, -1, 2));
        // The occluder already has its id and its place in the grid, but neither nodes nor any
        // effect on tests until the resume.
        EXPECT_EQ(f.SetOf(uint32_t(id)), nullptr);
        EXPECT_TRUE(f.mesh.TestPoint({0, 0, 0}, 0.5f, 0));
        f.mesh.ResumeDynamicOccluders();
        ASSERT_NE(f.SetOf(uint32_t(id)), nullptr);
        EXPECT_EQ(f.SetOf(uint32_t(id))->Graph(), &f.Graph());
        // The same question as before the resume, with the opposite answer, so the suspension
        // alone made the point free. Layer flag 0 does not hide the occluder.
        EXPECT_FALSE(f.mesh.TestPoint({0, 0, 0}, 0.5f, 0));
    }

    // Islands after occluders come and go equal the components of the links
    // the numbering walks (wide, not removed, excluded or disabled).
    TEST(OccluderGraph, IslandsMatchAUnionFindPartition)
    {
        for (uint32_t seed : {21u, 22u})
        {
            SCOPED_TRACE(seed);
            COccluderGraphFixture f;
            std::mt19937 random(seed);
            // Sparse on purpose for the comparison: 110 links on 80 nodes average 2.75 link ends
            // per node, and about a tenth of the links are narrow and join nothing.
            FillFlatGraph(f.Graph(), random, 80, 110, 0.1f);
            f.Graph().ComputeIslands();
            std::uniform_real_distribution<float> place(-7.0f, 5.0f);
            std::vector<int32_t> ids;
            for (int k = 0; k < 4; ++k)
            {
                const Vec2 low{place(random), place(random)};
                ids.push_back(f.mesh.GetOccluderGrid().AddOccluder(MakeBox(low, low + Vec2{2.5f, 2}, -1, 3)));
            }
            f.mesh.GetOccluderGrid().RemoveOccluder(ids[1]);
            // Adding and removing occluders changes the links, so the island numbers are brought
            // up to date before they are read.
            f.Graph().UpdateIslands();

            std::vector<CPathNode*> all;
            for (uint32_t i = 0; i < f.Graph().NodeCount(); ++i)
                all.push_back(&f.Graph().Node(i));
            // Links can lead from the graph's nodes to those of an occluder, so both kinds are
            // needed; index.at below throws for a node left out of this list.
            for (const auto& entry : f.Graph().NodeSets())
                for (CPathNode* node : entry.set->Nodes())
                    all.push_back(node);
            std::map<const CPathNode*, size_t> index;
            for (size_t i = 0; i < all.size(); ++i)
                index[all[i]] = i;
            std::vector<size_t> parent(all.size());
            std::iota(parent.begin(), parent.end(), 0);
            // Finds the root and halves the path on the way. With the chain 3 to 2 to 1 to 0,
            // find(3) points 3 at 1, steps to 1 and then reaches 0.
            auto find = [&](size_t x) {
                while (parent[x] != x)
                    x = parent[x] = parent[parent[x]];
                return x;
            };
            for (CPathNode* node : all)
            {
                if (node->IsIslandExcluded())
                    continue;
                for (const CPathLink* link : node->links)
                {
                    const CPathNode* other = link->Other(node);
                    // A link is met from both of its ends; the second time both roots are equal
                    // and the assignment changes nothing. Links without a node at the far end are
                    // skipped.
                    if (other && !other->IsIslandExcluded() &&
                        link->Admits(PathLib::GraphFlags::ISLAND_INCLUDE, PathLib::GraphFlags::ISLAND_EXCLUDE))
                        parent[find(index[node])] = find(index.at(other));
                }
            }
            for (size_t i = 0; i < all.size(); ++i)
            {
                // Island numbers are arbitrary, so pairs are compared instead of values. This
                // catches both a component split over two numbers and two components sharing one.
                for (size_t j = i + 1; j < all.size(); ++j)
                {
                    // Excluded nodes took no part in the joining above, so their roots say nothing
                    // about their island.
                    if (all[i]->IsIslandExcluded() || all[j]->IsIslandExcluded())
                        continue;
                    EXPECT_EQ(find(i) == find(j), all[i]->island == all[j]->island) << i << " " << j;
                }
            }
        }
    }
}
