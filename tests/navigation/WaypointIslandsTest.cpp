// Islands and the run-time link re-tests.

#include "WaypointFixtures.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <vector>

namespace
{
    using namespace navtest;

    // Real islands are numbered from 2 upwards and -1 marks an excluded node. Nodes 0 and 1 share
    // a WIDE link and get 2; node 2 stands alone and gets 3.
    TEST(WaypointIslandsTest, ComputeIslands)
    {
        CGraphFixture f;
        FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {6, 6, 0}}, {{0, 1}});
        f.graph.Node(3).flags = 0; // no WIDE: excluded
        f.graph.ComputeIslands();
        EXPECT_EQ(f.graph.Node(0).island, 2);
        EXPECT_EQ(f.graph.Node(1).island, 2);
        EXPECT_EQ(f.graph.Node(2).island, 3);
        EXPECT_EQ(f.graph.Node(3).island, -1);
        EXPECT_TRUE(f.graph.TracksIslands());
        // A deliberately wrong number, there to show whether the second call recomputes anything.
        // Once tracking is on, changes go through MarkDirty and UpdateIslands.
        f.graph.Node(2).island = 0;
        f.graph.ComputeIslands(); // tracking on: nothing
        EXPECT_EQ(f.graph.Node(2).island, 0);
        EXPECT_EQ(f.graph.LastIsland(), 3);
    }

    TEST(WaypointIslandsTest, SplitAndJoinThroughUpdateIslands)
    {
        CGraphFixture f;
        FillChain(f.graph, 6);
        f.graph.ComputeIslands();
        EXPECT_EQ(f.graph.Node(5).island, 2);
        CPathLink& bridge = f.graph.Link(2); // 2-3
        // Cutting 2-3 splits the chain into 0 to 2 and 3 to 5. Both ends are marked because each
        // may now lie in a different part.
        bridge.flags &= ~GraphFlags::WIDE;
        f.graph.MarkDirty(bridge.a);
        f.graph.MarkDirty(bridge.b);
        f.graph.UpdateIslands();
        // The update uses up the dirty list, so each later change has to mark its nodes again.
        EXPECT_TRUE(f.graph.DirtyNodes().Empty());
        EXPECT_EQ(f.graph.Node(0).island, f.graph.Node(2).island);
        EXPECT_EQ(f.graph.Node(3).island, f.graph.Node(5).island);
        EXPECT_NE(f.graph.Node(2).island, f.graph.Node(3).island);

        bridge.flags |= GraphFlags::WIDE;
        // Read before the update, so the joined island can be shown to have a number above all
        // those given so far.
        const int16_t before = f.graph.LastIsland();
        f.graph.MarkDirty(bridge.a);
        f.graph.MarkDirty(bridge.b);
        f.graph.UpdateIslands();
        for (uint32_t i = 1; i < 6; ++i)
            EXPECT_EQ(f.graph.Node(i).island, f.graph.Node(0).island);
        EXPECT_GT(f.graph.Node(0).island, before); // a new number

        // One dirty node keeps its number.
        f.graph.Node(4).island = 5;
        f.graph.MarkDirty(&f.graph.Node(4));
        f.graph.UpdateIslands();
        EXPECT_EQ(f.graph.Node(4).island, 5);
    }

    // An independent answer to which nodes are connected, sharing no code with the island update.
    struct SUnionFind
    {
        std::vector<uint32_t> parent;
        // Each element starts as its own root, a component of one.
        explicit SUnionFind(uint32_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
        // Points every element on the way straight at the root. After Join(0, 1) and Join(1, 2),
        // parent[0] is 1; Find(0) returns 2 and stores it in parent[0].
        uint32_t Find(uint32_t x) { return parent[x] == x ? x : parent[x] = Find(parent[x]); }
        // Hangs one root below the other. If both are already in one component, the root is simply
        // assigned to itself.
        void Join(uint32_t a, uint32_t b) { parent[Find(a)] = Find(b); }
    };

    TEST(WaypointIslandsTest, UpdatesMatchUnionFind)
    {
        for (uint32_t seed : {21u, 22u, 23u})
        {
            std::mt19937 random(seed);
            CGraphFixture f;
            const uint32_t n = 60;
            FillRandomGraph(f.graph, random, n, 70, 0.3f);
            f.graph.ComputeIslands();
            for (int round = 0; round < 40; ++round)
            {
                // The bound is drawn again before every pass: k = 0 always gets in and k = 4 never
                // does, so a round flips one to four links.
                for (int k = 0; k < 1 + int(random() % 4); ++k)
                {
                    // The same link can come up twice and end as it began, which leaves its nodes
                    // dirty without any real change.
                    CPathLink& link = f.graph.Link(random() % f.graph.LinkCount());
                    link.flags ^= GraphFlags::WIDE;
                    f.graph.MarkDirty(link.a);
                    f.graph.MarkDirty(link.b);
                }
                f.graph.UpdateIslands();
                // Built afresh each round, because a union-find can join components but cannot
                // split them.
                SUnionFind components(n);
                for (uint32_t j = 0; j < f.graph.LinkCount(); ++j)
                    if (f.graph.Link(j).flags & GraphFlags::WIDE)
                        components.Join(f.graph.Link(j).a->id, f.graph.Link(j).b->id);
                for (uint32_t a = 0; a < n; ++a)
                {
                    // No node may be left excluded or without a number.
                    ASSERT_GT(f.graph.Node(a).island, 1);
                    // The numbers themselves are free to differ from run to run of the update;
                    // only the grouping counts, so each pair is compared as same or different on
                    // both sides.
                    for (uint32_t b = a + 1; b < n; ++b)
                        ASSERT_EQ(f.graph.Node(a).island == f.graph.Node(b).island,
                                  components.Find(a) == components.Find(b))
                            << "seed " << seed << " round " << round << " nodes " << a << " " << b;
                }
            }
        }
    }

    // Near the i16 limit an update numbers everything afresh from 2.
    TEST(WaypointIslandsTest, RenumbersBeforeTheCounterOverflows)
    {
        CGraphFixture f;
        FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}, {{0, 1}});
        f.graph.ComputeIslands();
        // Has to follow ComputeIslands, which leaves its own last number in the counter. One more
        // island would take 32767, the largest i16 value, and a second would overflow.
        f.graph.SetLastIslandForTests(32766);
        f.graph.Link(0).flags &= ~GraphFlags::WIDE;
        f.graph.MarkDirty(&f.graph.Node(0));
        f.graph.MarkDirty(&f.graph.Node(1));
        f.graph.UpdateIslands();
        EXPECT_EQ(f.graph.Node(0).island, 2);
        EXPECT_EQ(f.graph.Node(1).island, 3);
        // Node 2 was never marked dirty and had number 3. It changes too, since renumbering covers
        // the whole graph.
        EXPECT_EQ(f.graph.Node(2).island, 4);
        EXPECT_EQ(f.graph.LastIsland(), 4);
        EXPECT_TRUE(f.graph.DirtyNodes().Empty());
    }

    TEST(WaypointIslandsTest, UpdateLinksInBox)
    {
        CGraphFixture f;
        // Link 0 runs along the mesh border: an agent of radius 0.5 does not
        // fit. Link 1 is far outside the box; it lacks WIDE although it would
        // pass, so an untouched link shows.
        FillGraph(f.graph, {{9.7f, -3, 0}, {9.7f, 3, 0}, {-9, -9, 0}, {-8, -9, 0}},
                  {{0, 1}, {2, 3, 0}});
        f.graph.ComputeIslands();
        const int32_t stamp = f.graph.ChangeStamp();
        // Not const, because the call widens the box in place: x and y by 0.5 on each side, and z
        // by 2 downwards only.
        Vec3 lo(9, -1, 0), hi(9.5f, 1, 1);
        f.graph.UpdateLinksInBox(lo, hi);
        EXPECT_EQ(lo, Vec3(8.5f, -1.5f, -2.0f));
        EXPECT_EQ(hi, Vec3(10.0f, 1.5f, 1.0f));
        // The ends lie at y -3 and 3, outside the widened box, yet the link is re-tested because
        // its line passes through.
        EXPECT_FALSE(f.graph.Link(0).flags & GraphFlags::WIDE);
        // Its only link is no longer WIDE, so the node loses the mark as well.
        EXPECT_FALSE(f.graph.Node(0).flags & GraphFlags::WIDE);
        EXPECT_EQ(f.graph.Link(1).flags, 0u);
        EXPECT_EQ(f.graph.ChangeStamp(), stamp + 1);
        // The box update leaves its changed nodes dirty; the island numbers follow only with this
        // call.
        f.graph.UpdateIslands();
        EXPECT_EQ(f.graph.Node(0).island, -1);

        // Nothing in the box: only the stamp moves.
        Vec3 lo2(-2, -2, 0), hi2(-1, -1, 1);
        f.graph.UpdateLinksInBox(lo2, hi2);
        EXPECT_EQ(f.graph.Link(1).flags, 0u);
        EXPECT_EQ(f.graph.ChangeStamp(), stamp + 2);

        // UpdateNodeLinks sets the node's mark from its links.
        f.graph.Node(1).position = {8, 3, 0};
        f.graph.Node(0).position = {8, -3, 0};
        // Both ends now stand at x 8 instead of 9.7, far enough from the border for the agent to
        // fit, so the same link passes.
        f.graph.UpdateNodeLinks(&f.graph.Node(0));
        EXPECT_TRUE(f.graph.Link(0).flags & GraphFlags::WIDE);
        EXPECT_TRUE(f.graph.Node(0).flags & GraphFlags::WIDE);
    }

    TEST(WaypointIslandsTest, ConnectNodeLimitAndSameSet)
    {
        CGraphFixture f;
        // Six visible static nodes within reach of the meta node.
        std::vector<Vec3> nodes;
        for (int k = 0; k < 6; ++k)
            nodes.push_back({float(k) - 3, 2, 0});
        FillGraph(f.graph, nodes, {});
        PathLib::CMetalinkNodeSet set;
        set.Register(f.graph);
        CPathNode* from = set.AddNode(f.graph, {0, 0, 0}, GraphFlags::WIDE);
        CPathNode* to = set.AddNode(f.graph, {0, -1, 0}, GraphFlags::WIDE);
        auto* link = new CPathLink;
        link->flags = from->flags | 0x30;
        // The partner link is attached before ConnectNode runs, so it takes entry 0 of from's
        // list.
        link->Connect(from, to);
        set.AttachOneWayLink(f.graph, from, to, link);

        PathLib::TGraphArray<CPathNode*> order;
        // Records the tree's query order first, to compare with the order in which the links are
        // made.
        f.graph.Tree()->QueryBox({-10, -10, -10}, {10, 10, 10}, order);
        // Six nodes are in reach but the limit is 4, and the return value counts the links made.
        EXPECT_EQ(set.ConnectNode(f.mesh, f.graph, from, 4), 4u);
        ASSERT_EQ(from->links.Count(), 5u);
        uint32_t next = 0;
        // Starts at 1 to pass over the partner link.
        for (uint32_t i = 1; i < from->links.Count(); ++i)
        {
            CPathNode* other = from->links[i]->Other(from);
            // Static ids have an empty upper half, so they stay below 0x10000, while the partner's
            // id carries its set number there.
            EXPECT_LT(other->id, 0x10000u); // never the partner
            // next never moves back, so the connected nodes have to appear in the same sequence as
            // in the query. Nodes passed over, such as from itself, are allowed.
            while (order[next] != other)
                ++next; // in query order
            EXPECT_EQ(from->links[i]->flags, GraphFlags::WIDE | GraphFlags::NODE_SET);
        }
        // The one-way link is not listed at its target, and ConnectNode added nothing there.
        EXPECT_EQ(to->links.Count(), 0u);
        set.Unregister(f.graph);
    }
}
