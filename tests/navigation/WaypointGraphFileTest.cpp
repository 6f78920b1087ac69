// The graph record of a ".waypoints" file: read, write, the refusals.

#include "WaypointFixtures.h"
#include "filesystem/FileReaderContainer.h"
#include "filesystem/FileWriterContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    using namespace navtest;

    // Little-endian record packing.
    struct SRecord
    {
        std::vector<uint8_t> bytes;
        // The width on disk is sizeof the argument's type, so callers cast integers to the field's
        // type: a bare 3 would add four bytes where uint16_t(3) adds two. The bytes are copied as
        // the host holds them, which gives little-endian order on a little-endian host only.
        template <typename T>
        SRecord& Put(T value)
        {
            uint8_t raw[sizeof value];
            std::memcpy(raw, &value, sizeof value);
            bytes.insert(bytes.end(), raw, raw + sizeof value);
            return *this;
        }
        // A node takes 17 bytes plus 2 per listed link: flags, three floats, a one-byte count,
        // then the link ids. The count is cast to uint8_t, so a list of 256 would be stored as 0.
        SRecord& Node(uint32_t flags, Vec3 p, std::vector<uint16_t> links)
        {
            Put(flags).Put(p.x).Put(p.y).Put(p.z).Put(uint8_t(links.size()));
            for (uint16_t l : links)
                Put(l);
            return *this;
        }
        // A link takes 12 bytes. The typed parameters fix the widths, so a literal such as 1 for
        // the cost is still packed as a float.
        SRecord& Link(uint32_t flags, float cost, uint16_t a, uint16_t b)
        {
            return Put(flags).Put(cost).Put(a).Put(b);
        }
    };

    // Three nodes in a line, two links, stamp 42.
    SRecord ThreeNodes()
    {
        SRecord r;
        // The node count comes before the link count. The whole record is 91 bytes: 4 for the
        // counts, 19 + 21 + 19 for the nodes, 24 for the links and 4 for the stamp.
        r.Put(uint16_t(3)).Put(uint16_t(2));
        r.Node(4, {0, 0, 0}, {0}).Node(5, {1, 0, 0.5f}, {0, 1}).Node(4, {2, 0, 0}, {1});
        // The ends of link 0 lie about 1.118 apart, so a stored cost of 1.1 shows whether reading
        // keeps the cost or measures it again.
        r.Link(4, 1.1f, 0, 1).Link(0x0C, 1.0f, 1, 2);
        r.Put(int32_t(42));
        return r;
    }

    bool ReadInto(CGraphFixture& f, const std::vector<uint8_t>& bytes)
    {
        f.fileSystem.CreateVirtualFile("g.bin", bytes.data(), uint32_t(bytes.size()));
        FileReaderPtr reader = f.fileSystem.OpenRead("g.bin");
        return f.graph.Read(*reader);
    }

    std::vector<uint8_t> WriteOut(CGraphFixture& f, bool* ok = nullptr)
    {
        {
            // The inner block ends the writer's life before the file is read back.
            FileWriterPtr writer = f.fileSystem.OpenWrite("out.bin");
            const bool written = f.graph.Write(*writer);
            if (ok)
                *ok = written;
        }
        TDynArray<uint8_t> array;
        if (!f.fileSystem.ReadFileToArray("out.bin", array))
            return {};
        // A file of no bytes gives an array of just the added zero, and so an empty result, the
        // same as a file that cannot be read. Callers that must tell a refusal from an empty file
        // use ok.
        return {array.begin(), array.end() - 1}; // without the added zero
    }

    TEST(WaypointGraphFileTest, ReadThenWriteIsByteForByte)
    {
        CGraphFixture f;
        const SRecord record = ThreeNodes();
        ASSERT_TRUE(ReadInto(f, record.bytes));
        ASSERT_EQ(f.graph.NodeCount(), 3u);
        EXPECT_EQ(f.graph.Node(1).flags, 5u);
        EXPECT_EQ(f.graph.Node(1).links[1], &f.graph.Link(1));
        EXPECT_EQ(f.graph.Link(0).cost, 1.1f); // the stored cost, not the distance
        EXPECT_EQ(f.graph.Link(1).b, &f.graph.Node(2));
        EXPECT_EQ(f.graph.ChangeStamp(), 42);
        EXPECT_FALSE(f.graph.TracksIslands());
        ASSERT_NE(f.graph.Tree(), nullptr);
        ExpectConsistent(f.graph);
        bool ok = false;
        EXPECT_EQ(WriteOut(f, &ok), record.bytes);
        EXPECT_TRUE(ok);
    }

    TEST(WaypointGraphFileTest, EmptyRecord)
    {
        CGraphFixture f;
        SRecord r;
        // The smallest whole record is 8 bytes, two zero counts and the stamp. The negative stamp
        // shows that the field is signed.
        r.Put(uint16_t(0)).Put(uint16_t(0)).Put(int32_t(-7));
        ASSERT_TRUE(ReadInto(f, r.bytes));
        EXPECT_EQ(f.graph.NodeCount(), 0u);
        ASSERT_NE(f.graph.Tree(), nullptr);
        EXPECT_EQ(f.graph.Tree()->Root(), nullptr);
        EXPECT_EQ(f.graph.ChangeStamp(), -7);
        EXPECT_EQ(WriteOut(f), r.bytes);

        // A set node later enters the rootless tree.
        PathLib::CNodeSet set;
        // The set is registered before it adds a node, and unregistered below while both it and
        // the graph are still alive.
        set.Register(f.graph);
        CPathNode* n = set.AddNode(f.graph, {1, 2, 3}, 0);
        ASSERT_NE(f.graph.Tree()->Root(), nullptr);
        EXPECT_EQ(f.graph.Tree()->Root()->item, n);
        set.Unregister(f.graph);
    }

    // Out-of-range ids and records cut anywhere are refused; the graph is
    // left empty.
    TEST(WaypointGraphFileTest, RefusedRecords)
    {
        std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
        {
            // With one link the only valid id is 0; node 0 lists id 1, the first one out of range.
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, {1}).Node(4, {}, {0}).Link(4, 1, 0, 1).Put(int32_t(0));
            cases.push_back({"link id = M", r.bytes});
        }
        {
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, {0}).Node(4, {}, {0}).Link(4, 1, 0, 2).Put(int32_t(0));
            cases.push_back({"node id = N", r.bytes});
        }
        {
            // Node 2 lists link 0, whose ends are nodes 0 and 1. Here the outsider comes last in
            // the file; in the third-node case below it comes first.
            SRecord r;
            r.Put(uint16_t(3)).Put(uint16_t(1)).Node(4, {}, {0}).Node(4, {}, {0}).Node(4, {}, {0});
            r.Link(4, 1, 0, 1).Put(int32_t(0));
            cases.push_back({"a link listed by a node that is no end", r.bytes});
        }
        {
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, {0, 0}).Node(4, {}, {0}).Link(4, 1, 0, 1).Put(int32_t(0));
            cases.push_back({"a link listed twice", r.bytes});
        }
        {
            SRecord r;
            r.Put(uint16_t(3)).Put(uint16_t(1)).Node(4, {}, {0}).Node(4, {}, {0}).Node(4, {}, {0});
            r.Link(4, 1, 1, 2).Put(int32_t(0));
            cases.push_back({"a link listed by both ends and a third node", r.bytes});
        }
        {
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, {0}).Node(4, {}, {0}).Link(4, 1, 1, 1).Put(int32_t(0));
            cases.push_back({"a link to itself listed by another node", r.bytes});
        }
        {
            SRecord r;
            r.Put(uint16_t(1)).Put(uint16_t(1)).Node(4, {}, {0, 0}).Link(4, 1, 0, 0).Put(int32_t(0));
            cases.push_back({"a link to itself listed twice", r.bytes});
        }
        // NaN compares false with everything, so a test for cost < 0 alone would let it through,
        // and infinity as well.
        for (float cost : {-1.0f, std::nanf(""), INFINITY})
        {
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, {0}).Node(4, {}, {0}).Link(4, cost, 0, 1).Put(int32_t(0));
            cases.push_back({"bad cost", r.bytes});
        }
        const std::vector<uint8_t> whole = ThreeNodes().bytes;
        // The cuts fall before the first byte, within each of the two counts, in node 0's x, right
        // after node 0's link count (4 + 17 = 21), in the flags of link 1 (byte 78, the link
        // starting at 75) and one byte before the end of the stamp.
        for (size_t cut : {size_t(0), size_t(1), size_t(3), size_t(10), size_t(21), whole.size() - 13, whole.size() - 1})
            cases.push_back({"cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))});
        for (const auto& [name, bytes] : cases)
        {
            CGraphFixture f;
            // The size is printed because the cut cases share one name.
            EXPECT_FALSE(ReadInto(f, bytes)) << name << " " << bytes.size();
            EXPECT_EQ(f.graph.NodeCount(), 0u) << name;
            EXPECT_EQ(f.graph.LinkCount(), 0u) << name;
        }
    }

    // A link may stand in the lists of both ends or of one; one that joins a
    // node to itself, in its list once.
    TEST(WaypointGraphFileTest, LinksListedByTheirEnds)
    {
        struct SCase
        {
            const char* name;
            std::vector<uint16_t> lists[2];
        };
        const SCase cases[] = {
            {"both ends", {{0}, {0}}},
            {"end b first in the file", {{}, {0}}},
            {"end a only", {{0}, {}}},
        };
        for (const SCase& c : cases)
        {
            SRecord r;
            r.Put(uint16_t(2)).Put(uint16_t(1)).Node(4, {}, c.lists[0]).Node(4, {1, 0, 0}, c.lists[1]);
            // End a is node 1 and end b is node 0, against the file order, so the byte comparison
            // below also shows that the ends are not swapped. It shows too that an entry absent
            // from one end's list is not filled in.
            r.Link(4, 1, 1, 0).Put(int32_t(0));
            CGraphFixture f;
            ASSERT_TRUE(ReadInto(f, r.bytes)) << c.name;
            for (uint32_t i = 0; i < 2; ++i)
                EXPECT_EQ(f.graph.Node(i).links.Count(), c.lists[i].size()) << c.name;
            ExpectConsistent(f.graph);
            EXPECT_EQ(WriteOut(f), r.bytes) << c.name;
        }
        SRecord loop;
        // The cost of 0 is accepted, so the lower bound on costs includes zero.
        loop.Put(uint16_t(1)).Put(uint16_t(1)).Node(4, {}, {0}).Link(4, 0, 0, 0).Put(int32_t(0));
        CGraphFixture f;
        ASSERT_TRUE(ReadInto(f, loop.bytes));
        EXPECT_EQ(f.graph.Node(0).links.Count(), 1u);
    }

    // What the record cannot express is refused before anything is written.
    TEST(WaypointGraphFileTest, WriteRefusesWhatTheRecordCannotHold)
    {
        struct SCase
        {
            const char* name;
            // Returns void because ASSERT_EQ needs that; a failed assertion leaves only the
            // lambda, and the loop below goes on.
            void (*make)(CGraphFixture&, PathLib::CNodeSet&);
        };
        const SCase cases[] = {
            {"256 links on a node",
             [](CGraphFixture& f, PathLib::CNodeSet&) {
                 FillChain(f.graph, 2);
                 // FillChain reserves room for its single link only. That link and the 255 added
                 // here make 256, one more than the one-byte count can hold.
                 f.graph.ReserveLinks(300);
                 for (int k = 0; k < 255; ++k)
                     f.graph.AddStaticLink(&f.graph.Node(0), &f.graph.Node(1), 0);
             }},
            {"a set's link in a static list",
             [](CGraphFixture& f, PathLib::CNodeSet& set) {
                 FillChain(f.graph, 2);
                 set.Register(f.graph);
                 // The set's node is joined to static node 0, which puts a link the set owns into
                 // a list that the record has to store.
                 CPathNode* n = set.AddNode(f.graph, {0, 3, 0}, 4);
                 set.CreateLink(f.graph, n, &f.graph.Node(0), 4, -1.0f);
             }},
            {"a detached link",
             [](CGraphFixture& f, PathLib::CNodeSet&) {
                 FillChain(f.graph, 3);
                 f.graph.Node(0).DetachLinks();
             }},
            {"65536 nodes",
             [](CGraphFixture& f, PathLib::CNodeSet&) {
                 // 65535 is the largest count a uint16_t holds, so this graph can still be
                 // written; what is refused is the node after it.
                 f.graph.ReserveNodes(65535);
                 f.graph.RebuildTree();
                 f.graph.DeleteTree();
                 while (f.graph.AddNode({0, 0, 0}, 0))
                 {
                 }
                 // The array stops at 65535: the limit is the graph's own.
                 ASSERT_EQ(f.graph.NodeCount(), 65535u);
                 // More room is reserved first, so that a full array cannot be the reason for the
                 // null.
                 f.graph.ReserveNodes(70000);
                 ASSERT_EQ(f.graph.AddNode({0, 0, 0}, 0), nullptr);
             }},
        };
        for (const SCase& c : cases)
        {
            CGraphFixture f;
            PathLib::CNodeSet set;
            c.make(f, set);
            // The expected result hangs on this name, so it must match the entry in the table.
            const bool writable = std::string(c.name) == "65536 nodes";
            // Starts as the opposite of the expected result, so the check fails if WriteOut never
            // sets it.
            bool ok = !writable;
            const std::vector<uint8_t> bytes = WriteOut(f, &ok);
            EXPECT_EQ(ok, writable) << c.name;
            if (!writable)
            {
                EXPECT_TRUE(bytes.empty()) << c.name;
            }
            // Only the case with a set's link registers the set; the others leave it unregistered.
            if (set.SetId() != PathLib::CNodeSet::kUnregistered)
                set.Unregister(f.graph);
        }
    }

    TEST(WaypointGraphFileTest, WriteFailureIsReported)
    {
        CGraphFixture f;
        ASSERT_TRUE(ReadInto(f, ThreeNodes().bytes));
        // On Linux this device opens normally and fails writes as if the disk were full, so the
        // failure comes from writing and not from opening.
        FileWriterPtr writer = f.fileSystem.OpenWrite("/dev/full");
        ASSERT_TRUE(writer->IsOpen());
        EXPECT_FALSE(f.graph.Write(*writer));
    }
}
