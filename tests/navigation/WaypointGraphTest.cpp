// Waypoint graph records: ids and lookups, edits, growth re-pointing,
// Compact, node sets, the growth warning and Validate.

#include "WaypointFixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace navtest;
    using PathLib::CCustomLink;
    using PathLib::CNodeSet;

    // Keeps the graph's text lines so a test can compare both their wording and their number.
    class CLines : public PathLib::IGraphLineSink
    {
    public:
        // Builds a std::string from the text, so nothing here depends on how long the caller's
        // buffer lives.
        void WriteLine(const char* text) override { lines.emplace_back(text); }
        std::vector<std::string> lines;
    };

    // Reports its own destruction through a counter that the test owns. The counter is held by
    // reference, so it has to outlive the link.
    struct SCountingLink : CCustomLink
    {
        explicit SCountingLink(int& deaths) : m_deaths(deaths) {}
        ~SCountingLink() override { ++m_deaths; }
        // The argument is ignored, which is why a test may pass nullptr.
        bool Reserve(PathLib::CPathfindData*) override { return true; }
        int& m_deaths;
    };

    // An id holds the set number in its upper 16 bits and the index in its lower 16, and static
    // records use set number 0. So 0x30000 is entry 0 of set 3, while 2 is static entry 2.
    TEST(WaypointGraphTest, FindNodeAndLinkForStaticAndSetIds)
    {
        CGraphFixture f;
        FillChain(f.graph, 3);
        CNodeSet sets[3];
        for (CNodeSet& set : sets)
            set.Register(f.graph);
        EXPECT_EQ(sets[0].SetId(), 1);
        EXPECT_EQ(sets[2].SetId(), 3);
        CPathNode* n = sets[2].AddNode(f.graph, {1, 1, 0}, GraphFlags::WIDE);
        CPathLink* l = sets[2].CreateLink(f.graph, n, &f.graph.Node(0), GraphFlags::WIDE, -1.0f);
        // The new node and the new link both get 0x30000: nodes and links are counted separately
        // within a set, so an id is only unique together with its kind.
        EXPECT_EQ(n->id, 0x30000u);
        // AddNode adds NODE_SET to the flags it was given.
        EXPECT_EQ(n->flags, GraphFlags::WIDE | GraphFlags::NODE_SET);

        struct SCase
        {
            uint32_t id;
            bool node;
            bool found;
        };
        // The chain has nodes 0 to 2 and links 0 and 1, so node 3 and link 2 are the first misses.
        // 0x30001 is past the end of set 3, 0x40000 names a set that does not exist, and 0x20000
        // names a registered set that is still empty.
        const SCase cases[] = {
            {0, true, true}, {2, true, true}, {3, true, false}, {0xFFFF, true, false}, {0x30000, true, true},
            {0x30001, true, false}, {0x40000, true, false}, {0x20000, true, false}, {1, false, true},
            {2, false, false}, {0x30000, false, true}, {0x30001, false, false},
        };
        for (const SCase& c : cases)
        {
            // Both arms are cast to void* because a conditional expression needs one common type
            // for the node and link pointers.
            const void* got = c.node ? static_cast<void*>(f.graph.FindNode(c.id))
                                     : static_cast<void*>(f.graph.FindLink(c.id));
            EXPECT_EQ(got != nullptr, c.found) << std::hex << c.id << (c.node ? " node" : " link");
        }
        EXPECT_EQ(f.graph.FindLink(0x30000), l);
        EXPECT_EQ(f.graph.FindNode(0x30000), n);

        // Unregistered: its ids resolve to nothing, its links are detached
        // from the static node, its node left the tree.
        const int32_t stamp = f.graph.ChangeStamp();
        // The set's records outlive this call: l and n are still read below, though lookups no
        // longer reach them.
        sets[2].Unregister(f.graph);
        EXPECT_EQ(f.graph.FindNode(0x30000), nullptr);
        EXPECT_EQ(f.graph.FindLink(0x30000), nullptr);
        // Only chain link 0 is left; the set's link had been the second entry.
        EXPECT_EQ(f.graph.Node(0).links.Count(), 1u);
        EXPECT_TRUE(l->flags & GraphFlags::REMOVED);
        EXPECT_FALSE(PathLib::CKdTree::Contains(f.graph.Tree()->Root(), n));
        // The whole removal counts as one change, however many nodes and links the set held.
        EXPECT_EQ(f.graph.ChangeStamp(), stamp + 1);
    }

    TEST(WaypointGraphTest, SetIdsSkipZeroAndRegisteredOnes)
    {
        CGraphFixture f;
        CNodeSet first;
        first.Register(f.graph); // id 1
        // Puts the counter just short of the wrap, so the next two registrations cover the last
        // usable id and the step past it.
        f.graph.SetLastSetIdForTests(0xFFFD);
        CNodeSet a, b;
        a.Register(f.graph);
        b.Register(f.graph);
        EXPECT_EQ(a.SetId(), 0xFFFE);
        // 0xFFFF is the unregistered mark, 0 reads as static, 1 is taken.
        EXPECT_EQ(b.SetId(), 2);
    }

    // Link 0 joins nodes 0 and 1, link 1 joins 1 and 2, link 2 joins 0 and 2, so each node starts
    // with two list entries.
    TEST(WaypointGraphTest, NodeListOperations)
    {
        CGraphFixture f;
        FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 2}, {0, 2}});
        CPathNode& n0 = f.graph.Node(0);
        CPathNode& n1 = f.graph.Node(1);
        CPathNode& n2 = f.graph.Node(2);
        CPathLink stranger;
        // Removing a link that is not in the list has to leave the list as it was.
        n1.RemoveLink(&stranger);
        EXPECT_EQ(n1.links.Count(), 2u);

        // Node 0 lists link 0 first, but that one leads to node 1, so the search has to go on to
        // link 2.
        EXPECT_EQ(n0.FindLinkTo(&n2), &f.graph.Link(2));
        f.graph.Link(2).flags |= GraphFlags::REMOVED;
        EXPECT_EQ(n0.FindLinkTo(&n2), &f.graph.Link(2)); // removed links are seen

        // Marking only sets flags on the node and its links. The lists stay intact, which is why
        // n1 still holds link 1 after the detach below.
        n1.MarkRemoved();
        EXPECT_TRUE(n1.flags & GraphFlags::REMOVED);
        EXPECT_TRUE(f.graph.Link(0).flags & GraphFlags::REMOVED);
        EXPECT_TRUE(f.graph.Link(1).flags & GraphFlags::REMOVED);

        // Works on links already flagged REMOVED as well. Each link leaves the list at its far end
        // too, and both of its end pointers are cleared.
        n0.DetachLinks();
        EXPECT_TRUE(n0.links.Empty());
        EXPECT_EQ(n1.links.Count(), 1u); // link 0 left n1's list
        EXPECT_EQ(n2.links.Count(), 1u); // link 2 left n2's list
        EXPECT_EQ(f.graph.Link(0).a, nullptr);
        EXPECT_EQ(f.graph.Link(2).b, nullptr);
    }

    TEST(WaypointGraphTest, OneWayAndCustomLinks)
    {
        CGraphFixture f;
        FillChain(f.graph, 2);
        PathLib::CMetalinkNodeSet set;
        set.Register(f.graph);
        CPathNode* a = set.AddNode(f.graph, {0, 5, 0}, 0x44);
        CPathNode* b = set.AddNode(f.graph, {0, 7, 0}, 0x44);
        int deaths = 0;
        // Allocated with new and never deleted here: the set owns the link once it is attached.
        auto* custom = new SCountingLink(deaths);
        custom->flags |= 0x130;
        custom->Connect(a, b);
        // Enters the link in a's list alone, so the search from a finds it and the search from b
        // does not.
        set.AttachOneWayLink(f.graph, a, b, custom);
        EXPECT_EQ(a->FindLinkTo(b), custom);
        EXPECT_EQ(b->FindLinkTo(a), nullptr);
        // Goes through the base pointer on purpose, so that AsCustomLink has to tell a custom link
        // from a plain one.
        CPathLink* asLink = custom;
        EXPECT_EQ(PathLib::AsCustomLink(asLink), custom);
        EXPECT_TRUE(PathLib::AsCustomLink(asLink)->Reserve(nullptr));
        EXPECT_EQ(PathLib::AsCustomLink(&f.graph.Link(0)), nullptr);

        // Costs: -1 takes the distance, 0 stays 0.
        EXPECT_FLOAT_EQ(set.CreateLink(f.graph, a, &f.graph.Node(0), 0, -1.0f)->cost, (a->position - f.graph.Node(0).position).Length());
        EXPECT_EQ(set.CreateLink(f.graph, b, &f.graph.Node(1), 0, 0.0f)->cost, 0.0f);
        // Unregister comes first because it takes the set's links out of the static nodes' lists.
        // Clear then destroys the custom link while deaths still exists: deaths is declared after
        // set, so at the end of the scope it would be gone before the set's destructor runs.
        set.Unregister(f.graph);
        set.Clear();
        EXPECT_EQ(deaths, 1); // through the virtual destructor
    }

    TEST(WaypointGraphTest, FullArraysAndTheGrowthWarning)
    {
        CGraphFixture f;
        CLines lines;
        f.graph.SetLineSink(&lines);
        FillChain(f.graph, 3);
        const uint32_t linkCount = f.graph.LinkCount();
        // FillChain leaves both arrays exactly full, so a single further record shows how each
        // method handles a lack of room.
        EXPECT_EQ(f.graph.AddNode({5, 5, 0}, 0), nullptr); // never grows
        EXPECT_EQ(f.graph.NodeCount(), 3u);
        // AddStaticLink answers a full array with null, whereas AddLink below grows it.
        EXPECT_EQ(f.graph.AddStaticLink(&f.graph.Node(0), &f.graph.Node(2), 0), nullptr);

        // Outside generation: a line, no box; the array grows to
        // max(2 x nodes, 2 x capacity + 2) and the link is there.
        CPathLink* link = f.graph.AddLink(&f.graph.Node(0), &f.graph.Node(2), GraphFlags::WIDE);
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(f.graph.LinkCount(), linkCount + 1);
        // With 3 nodes and an old capacity of 2, both terms of the formula come to 6.
        EXPECT_EQ(f.graph.LinkCapacity(), 6u); // 2 x 2 + 2 beats 2 x 3
        EXPECT_EQ(lines.lines, std::vector<std::string>{"OUT OF LINKS ARRAY!\n"});
        EXPECT_TRUE(f.warnings.boxes.empty());
        ExpectConsistent(f.graph);

        // During generation: the box.
        f.graph.SetGenerating(true);
        // Three links exist and six fit, so this adds three. It ends only because AddLink accepts
        // repeated links between the same two nodes. The next call then has to grow the array.
        while (f.graph.LinkCount() < f.graph.LinkCapacity())
            f.graph.AddLink(&f.graph.Node(0), &f.graph.Node(1), 0);
        f.graph.AddLink(&f.graph.Node(1), &f.graph.Node(2), 0);
        EXPECT_EQ(f.warnings.boxes, std::vector<std::string>{"OUT OF LINKS ARRAY!\n"});
        // Still the one line from before: during generation the message goes to the box alone.
        EXPECT_EQ(lines.lines.size(), 1u);
        ExpectConsistent(f.graph);
    }

    // Growth moves records: with set links in static lists and one-way links
    // naming static nodes, every entry and end still resolves.
    TEST(WaypointGraphTest, GrowthRepointsEverything)
    {
        // Fixed seeds make mt19937 produce the same numbers on each run, so a failure can be
        // repeated.
        for (uint32_t seed : {7u, 8u, 9u})
        {
            std::mt19937 random(seed);
            CGraphFixture f;
            FillRandomGraph(f.graph, random, 20, 30);
            CNodeSet set;
            set.Register(f.graph);
            for (int k = 0; k < 10; ++k)
            {
                CPathNode* n = set.AddNode(f.graph, {float(k) - 5, 8, 0}, GraphFlags::WIDE);
                set.CreateLink(f.graph, n, &f.graph.Node(random() % 20), GraphFlags::WIDE, -1.0f);
                auto* oneWay = new CPathLink;
                // The id is put together by hand from the set number and the next free index, so
                // it has to be taken before the attach adds the entry. In set 1 on the first pass,
                // CreateLink has used index 0 and this link becomes 0x10001.
                oneWay->id = (uint32_t(set.SetId()) << 16) | set.Links().Count();
                oneWay->Connect(n, &f.graph.Node(random() % 20));
                // The static end does not list this link, so after growth its b pointer cannot be
                // corrected by way of that node's list.
                set.AttachOneWayLink(f.graph, n, oneWay->b, oneWay);
            }
            for (int round = 0; round < 4; ++round)
            {
                // AddNode never grows the array, so room is made here first. Every static node may
                // change its address, and pointers to them taken earlier must not be used
                // afterwards.
                f.graph.GrowNodes();
                for (int k = 0; k < 15; ++k)
                    ASSERT_NE(f.graph.AddNode({float(k) - 7, -8, 0}, GraphFlags::WIDE), nullptr);
                // AddLink grows by itself. The random ends may repeat a pair or name the same node
                // twice.
                for (int k = 0; k < 40; ++k)
                    f.graph.AddLink(&f.graph.Node(random() % f.graph.NodeCount()),
                                    &f.graph.Node(random() % f.graph.NodeCount()), GraphFlags::WIDE);
                ExpectConsistent(f.graph);
                for (CPathLink* l : set.Links())
                    EXPECT_EQ(f.graph.FindNode(l->b->id), l->b);
                // The tree holds the moved records, not the old addresses.
                PathLib::TGraphArray<CPathNode*> found;
                // The box is far larger than the area in use, so the count below shows a node that
                // was lost as well as one entered twice.
                f.graph.Tree()->QueryBox({-100, -100, -100}, {100, 100, 100}, found);
                EXPECT_EQ(found.Count(), f.graph.NodeCount() + set.Nodes().Count());
                for (CPathNode* n : found)
                    EXPECT_EQ(f.graph.FindNode(n->id), n);
            }
        }
    }

    TEST(WaypointGraphTest, Compact)
    {
        // Nothing removed: ids, order and the tree stay.
        {
            CGraphFixture f;
            FillChain(f.graph, 3);
            // An unchanged root pointer is taken as the sign that the tree was not rebuilt.
            const auto* root = f.graph.Tree()->Root();
            f.graph.Compact();
            EXPECT_EQ(f.graph.NodeCount(), 3u);
            EXPECT_EQ(f.graph.Tree()->Root(), root);
            ExpectConsistent(f.graph);
        }
        // Node 0 of three removed: the others become 0 and 1, links follow.
        {
            CGraphFixture f;
            FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 2}});
            // This also flags link 0, so one node and one link go. Old nodes 1 and 2 move down to
            // 0 and 1, and old link 1 becomes link 0.
            f.graph.Node(0).MarkRemoved();
            f.graph.Compact();
            ASSERT_EQ(f.graph.NodeCount(), 2u);
            ASSERT_EQ(f.graph.LinkCount(), 1u);
            EXPECT_EQ(f.graph.Node(0).position.x, 1.0f);
            EXPECT_EQ(f.graph.Node(1).id, 1u);
            EXPECT_EQ(f.graph.Link(0).a, &f.graph.Node(0));
            EXPECT_EQ(f.graph.Link(0).b, &f.graph.Node(1));
            EXPECT_EQ(f.graph.Node(0).links.Count(), 1u);
            ExpectConsistent(f.graph);
            EXPECT_TRUE(f.graph.Validate());
        }
        // A removed node whose links were not marked: they go with it, also
        // a set's link to it.
        {
            CGraphFixture f;
            FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 2}});
            CNodeSet set;
            set.Register(f.graph);
            CPathNode* n = set.AddNode(f.graph, {0, 2, 0}, GraphFlags::WIDE);
            set.CreateLink(f.graph, n, &f.graph.Node(2), GraphFlags::WIDE, -1.0f);
            // The flag is set directly instead of through MarkRemoved, so neither static link 1
            // nor the set's link carries a mark.
            f.graph.Node(2).flags |= GraphFlags::REMOVED;
            f.graph.Compact();
            EXPECT_EQ(f.graph.NodeCount(), 2u);
            EXPECT_EQ(f.graph.LinkCount(), 1u);
            EXPECT_TRUE(n->links.Empty());
            ExpectConsistent(f.graph);
            set.Unregister(f.graph);
        }
        // A removed link missing from its second end's list: only the first
        // end's list changes.
        {
            CGraphFixture f;
            FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1}, {1, 2}});
            // Node 1 forgets the link, but the link still names node 1 as its end.
            f.graph.Node(1).RemoveLink(&f.graph.Link(0));
            f.graph.Link(0).flags |= GraphFlags::REMOVED;
            f.graph.Compact();
            ASSERT_EQ(f.graph.LinkCount(), 1u);
            EXPECT_TRUE(f.graph.Node(0).links.Empty());
            // The remaining entry is the link to node 2, now numbered 0. The failed search for the
            // removed link must not take this one out instead.
            EXPECT_EQ(f.graph.Node(1).links.Count(), 1u);
            EXPECT_EQ(f.graph.Link(0).id, 0u);
            ExpectConsistent(f.graph);
        }
    }

    TEST(WaypointGraphTest, MoveNodeAndTransforms)
    {
        CGraphFixture f;
        FillChain(f.graph, 4);
        f.graph.MoveNode(&f.graph.Node(1), {5, 5, 0});
        PathLib::TGraphArray<CPathNode*> found;
        // A narrow box round the new place finds the node only if MoveNode updated the tree along
        // with the position.
        f.graph.Tree()->QueryBox({4.5f, 4.5f, -1}, {5.5f, 5.5f, 1}, found);
        ASSERT_EQ(found.Count(), 1u);
        EXPECT_EQ(found[0], &f.graph.Node(1));

        CWaypointGraph copy(&f.mesh, 1, 2, 0.5f);
        Matrix44 shift;
        shift.m[3][0] = 1.0f; // translation in row 3
        copy.CopyTransformed(f.graph, shift);
        ASSERT_EQ(copy.NodeCount(), 4u);
        EXPECT_EQ(copy.Node(0).position.x, -8.0f);
        // The links have to point at the copy's own nodes, not at those of the source.
        EXPECT_EQ(copy.Link(0).a, &copy.Node(0));
        EXPECT_EQ(copy.Link(0).cost, f.graph.Link(0).cost);
        EXPECT_EQ(copy.ChangeStamp(), 1);
        ExpectConsistent(copy);
        // Starts again from the source positions, so the identity matrix gives -9 and not the -8
        // left by the earlier shift.
        copy.Transform(f.graph, Matrix44());
        EXPECT_EQ(copy.Node(0).position.x, -9.0f);
        EXPECT_EQ(copy.ChangeStamp(), 2);
    }

    // Validate on a good graph, then with one invariant broken at a time.
    TEST(WaypointGraphTest, ValidateChecksEachInvariant)
    {
        struct SCase
        {
            const char* name;
            // A plain function pointer is enough, since the lambdas below capture nothing.
            void (*breakIt)(CWaypointGraph&);
        };
        const SCase cases[] = {
            {"intact", [](CWaypointGraph&) {}},
            {"same ends", [](CWaypointGraph& g) { g.Link(0).b = g.Link(0).a; }},
            {"earlier link between the ends",
             [](CWaypointGraph& g) { g.Node(0).links.Insert(0, &g.Link(1)); }},
            {"line leaves the mesh", [](CWaypointGraph& g) { g.Node(2).position = {30, 0, 0}; }},
            {"node off the mesh", [](CWaypointGraph& g) { g.Node(3).position = {0, 30, 0}; }},
            {"foreign link in a list", [](CWaypointGraph& g) { g.Node(3).links.PushBack(&g.Link(0)); }},
        };
        for (const SCase& c : cases)
        {
            // Each case gets a new graph, so one broken invariant cannot hide or cause another.
            CGraphFixture f;
            FillGraph(f.graph, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 3, 0}}, {{0, 1}, {1, 2}});
            c.breakIt(f.graph);
            // The name is wrapped in std::string to compare the text; == on two char pointers
            // would compare addresses.
            EXPECT_EQ(f.graph.Validate(), std::string(c.name) == "intact") << c.name;
        }
    }
}
