// The navigation object as a whole: its graph slots and ids, the
// ".waypoints" file, and the order in which it detaches and re-attaches
// occluders and meta connections.

#include "NavmeshFixtures.h"
#include "OccluderFixtures.h"
#include "WaypointFixtures.h"

#include "core/MessageSink.h"
#include "support/RecordingMessageSink.h"
#include "navigation/ConvexShape.h"
#include "navigation/MetaConnectionList.h"
#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using namespace navtest;
    using PathLib::CWaypointGraph;
    using PathLib::SWaypointBuildParams;

    // Little-endian bytes of a file built by hand.
    struct SBytes
    {
        // Put appends the raw bytes of its argument, so the argument's type sets the width in the
        // file. That is why the callers cast counts to uint16_t or uint8_t: a plain size_t would
        // take more bytes and shift the fields after it. The bytes come out in the host's order.
        std::string data;
        template <typename T>
        SBytes& Put(T value)
        {
            data.append(reinterpret_cast<const char*>(&value), sizeof value);
            return *this;
        }
    };

    // The entries of links are indexes into the record's link list, not node numbers. A node in
    // the middle of a chain names two links.
    struct SNodeSpec
    {
        uint32_t flags;
        Vec3 position;
        std::vector<uint16_t> links;
    };
    // The ends a and b are node indexes. Nothing here checks them, so a test can build a record
    // that points past its nodes.
    struct SLinkRecord
    {
        uint32_t flags;
        float cost;
        uint16_t a, b;
    };

    // Lays out one graph: two 16-bit counts, the nodes, the links, then the revision. A node takes
    // 17 bytes plus 2 for each link index, a link 12. An empty record is therefore 8 bytes, and
    // kThreeNodes with kThreeLinks gives 4 + 59 + 24 + 4 = 91.
    std::string Record(const std::vector<SNodeSpec>& nodes, const std::vector<SLinkRecord>& links, uint32_t revision)
    {
        SBytes out;
        out.Put(uint16_t(nodes.size())).Put(uint16_t(links.size()));
        for (const SNodeSpec& n : nodes)
        {
            // The number of links goes into one byte, so a node in a test record can have at most
            // 255.
            out.Put(n.flags).Put(n.position.x).Put(n.position.y).Put(n.position.z).Put(uint8_t(n.links.size()));
            for (uint16_t l : n.links)
                out.Put(l);
        }
        for (const SLinkRecord& l : links)
            out.Put(l.flags).Put(l.cost).Put(l.a).Put(l.b);
        return out.Put(revision).data;
    }

    // The header is the version in two bytes and the graph count in one; then come the sizes of
    // the graphs together, and after them the records. A negative count stands for the number of
    // sizes.
    std::string File(const std::vector<float>& sizes, const std::vector<std::string>& records, uint16_t version = 3,
                     int count = -1)
    {
        SBytes out;
        out.Put(version).Put(uint8_t(count < 0 ? sizes.size() : size_t(count)));
        for (float s : sizes)
            out.Put(s);
        for (const std::string& r : records)
            out.data += r;
        return out.data;
    }

    // A record of n nodes in a line, each linked to the next: long enough
    // (n in the thousands) to span many of the reader's buffer fills.
    std::string ChainRecord(uint16_t n, uint32_t revision)
    {
        // Link i joins nodes i and i + 1, so node i lists links i - 1 and i, and the two end nodes
        // list one each. For n = 5000 that makes 4999 links and a record of 164992 bytes.
        std::vector<SNodeSpec> nodes;
        std::vector<SLinkRecord> links;
        for (uint16_t i = 0; i < n; ++i)
        {
            // The position depends on the index alone, so a test can work out what any node must
            // hold after reading without keeping the specs.
            SNodeSpec node{4, {float(i), float(i % 7), 0.25f * float(i % 3)}, {}};
            if (i > 0)
                node.links.push_back(uint16_t(i - 1));
            if (i + 1 < n)
            {
                node.links.push_back(i);
                links.push_back({4, 1.0f, i, uint16_t(i + 1)});
            }
            nodes.push_back(node);
        }
        return Record(nodes, links, revision);
    }

    struct CDataFixture : CNavFixture
    {
        void WriteBytes(const std::string& name, const std::string& bytes)
        {
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before the mesh opens the file. Binary mode keeps bytes that look like line
            // ends as they are.
            std::ofstream(folder.Path() / name, std::ios::binary) << bytes;
        }
        std::string ReadBytes(const std::string& name)
        {
            // A file that cannot be opened reads as an empty string, so comparing with known
            // contents also fails when the file is gone.
            std::ifstream in(folder.Path() / name, std::ios::binary);
            return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
        bool Exists(const std::string& name) { return std::filesystem::exists(folder.Path() / name); }
        // Makes one graph for each radius. A failed ASSERT_TRUE returns only from this helper; the
        // calling test goes on.
        void Generate(std::vector<float> radii)
        {
            SWaypointBuildParams params;
            for (float r : radii)
                params.radii.PushBack(r);
            ASSERT_TRUE(mesh.GenerateWaypoints(params));
        }
    };

    // The two lists agree with each other: link 0 joins nodes 0 and 1, and both nodes name it.
    // Node 1 has its own flags and two links, and the links differ in flags and cost, so a field
    // read from the wrong place shows up.
    const std::vector<SNodeSpec> kThreeNodes = {
        {4, {0, 0, 0}, {0}}, {5, {1, 0, 0.5f}, {0, 1}}, {4, {2, 0, 0}, {1}}};
    const std::vector<SLinkRecord> kThreeLinks = {{4, 1.25f, 0, 1}, {0xC, 1.0f, 1, 2}};

    TEST(NavigationDataFile, ReadsAcceptedFilesAndRefusesDamagedOnesOnce)
    {
        const std::string three = Record(kThreeNodes, kThreeLinks, 42);
        const std::string empty = Record({}, {}, 7);
        const std::string two = File({0.5f, 1.25f}, {three, empty});
        // Both records have the right length and fail only by an index. In badLink node 0 names
        // link 1 where link 0 is the only one; in badNode the link ends at node 2 where the nodes
        // are 0 and 1.
        const std::string badLink = Record({{4, {0, 0, 0}, {1}}, {4, {1, 0, 0}, {0}}}, {{4, 1, 0, 1}}, 0);
        const std::string badNode = Record({{4, {0, 0, 0}, {0}}, {4, {1, 0, 0}, {0}}}, {{4, 1, 0, 2}}, 0);
        const std::string longTwo = File({0.5f, 1.25f}, {ChainRecord(5000, 1), ChainRecord(4001, 2)});
        struct SCase
        {
            const char* name;
            std::string bytes;
            bool read;
            // A refused file can still leave graphs behind, the damaged one included: a bad graph
            // 0 leaves 1, a bad graph 1 leaves 2. A wrong version or too many graphs leaves 0.
            // Callers must go by the returned bool, not by this count.
            uint32_t graphs;  // graphs after the call
            // Null means that the file is accepted and nothing is reported; otherwise it is a part
            // of the one message expected.
            const char* reason;
        };
        // The cuts are chosen by size. Taking one byte off the end hits the last record's
        // revision, so graph 1 is damaged, not graph 0. The two sizes make a file of 3 + 8 = 11
        // bytes; its first 8 end one byte into the second size, before any record.
        const SCase cases[] = {
            {"two graphs", two, true, 2, nullptr},
            {"no graph", File({}, {}), true, 0, nullptr},
            {"one extra byte", two + '\0', false, 2, "bytes follow the last graph"},
            {"version 2", File({0.5f}, {empty}, 2), false, 0, "version 2, not 3"},
            {"version 4", File({0.5f}, {empty}, 4), false, 0, "version 4, not 3"},
            {"five graphs", File({1, 1, 1, 1, 1}, {empty, empty, empty, empty, empty}), false, 0,
             "5 graphs, at most 4"},
            {"a link index past the links", File({0.5f}, {badLink}), false, 1, "graph 0 is damaged"},
            {"a node index past the nodes", File({0.5f}, {badNode}), false, 1, "graph 0 is damaged"},
            {"a cut record", two.substr(0, two.size() - 1), false, 2, "graph 1 is damaged"},
            {"two long graphs", longTwo, true, 2, nullptr},
            {"two long graphs and one extra byte", longTwo + '\0', false, 2, "bytes follow the last graph"},
            {"a cut long record", longTwo.substr(0, longTwo.size() - 1), false, 2, "graph 1 is damaged"},
            {"sizes cut short", File({0.5f, 1.0f}, {}).substr(0, 8), false, 0, "the file ends early"},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            // A new fixture for each case starts without graphs or files, so the graph count below
            // comes from this read alone. The sink must exist before the read to catch its
            // message.
            CDataFixture f;
            CRecordingMessageSink messages;
            f.WriteBytes("level.waypoints", c.bytes);
            EXPECT_EQ(f.mesh.ReadWaypoints("level"), c.read);
            EXPECT_EQ(f.mesh.GetGraphCount(), c.graphs);
            if (c.reason == nullptr)
            {
                EXPECT_TRUE(messages.lines.empty());
                continue;
            }
            // Exactly one message, however much of the file is bad. The test stops here otherwise,
            // because lines[0] is used next.
            ASSERT_EQ(messages.lines.size(), 1u);
            EXPECT_NE(messages.lines[0].find("Waypoint file \"level.waypoints\" is not used: "), std::string::npos);
            EXPECT_NE(messages.lines[0].find(c.reason), std::string::npos) << messages.lines[0];
        }

        // A missing file is no error; a name that does not fit is refused.
        CDataFixture f;
        CRecordingMessageSink messages;
        EXPECT_FALSE(f.mesh.ReadWaypoints("missing"));
        // The name itself is five characters under the limit, but ReadWaypoints adds the ten of
        // ".waypoints" and ends up five over it.
        const std::string longName(CNavmesh::kMaxPathLength - 5, 'n');
        // A valid file lies under the first 200 letters of the name. The read must still fail, not
        // settle for a shortened name.
        f.WriteBytes(longName.substr(0, 200) + ".waypoints", File({}, {}));
        EXPECT_FALSE(f.mesh.ReadWaypoints(longName.c_str()));
        EXPECT_FALSE(f.mesh.LoadNavmesh(longName.c_str()));
        EXPECT_FALSE(f.mesh.WriteWaypoints(longName.c_str()));
        // Neither the missing file nor the refused names are reported; the caller learns of them
        // by the return value only.
        EXPECT_TRUE(messages.lines.empty());
    }

    TEST(NavigationDataFile, AcceptedFileGivesTheRecordsAndFreshIds)
    {
        CDataFixture f;
        f.mesh.UseDefaultNavmesh();
        f.WriteBytes("level.waypoints", File({0.5f, 1.25f}, {Record(kThreeNodes, kThreeLinks, 42), Record({}, {}, 7)}));
        ASSERT_TRUE(f.mesh.ReadWaypoints("level"));
        CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
        EXPECT_EQ(graph.AgentRadius(), 0.5f);
        EXPECT_EQ(f.mesh.GetGraphAt(1)->AgentRadius(), 1.25f);
        // The ids are not in the file. The mesh hands them out in reading order, while the change
        // stamp is the revision stored at the end of the record.
        EXPECT_EQ(graph.Serial(), 1u);
        EXPECT_EQ(f.mesh.GetGraphAt(1)->Serial(), 2u);
        EXPECT_EQ(graph.ChangeStamp(), 42);
        ASSERT_EQ(graph.NodeCount(), 3u);
        EXPECT_EQ(graph.Node(1).flags, 5u);
        EXPECT_EQ(graph.Node(1).position, Vec3(1, 0, 0.5f));
        ASSERT_EQ(graph.Node(1).links.Count(), 2u);
        // Comparing addresses shows that the stored indexes have become pointers into this same
        // graph: index 1 in the node's list is the graph's own link 1.
        EXPECT_EQ(graph.Node(1).links[1], &graph.Link(1));
        EXPECT_EQ(graph.Link(0).cost, 1.25f);
        EXPECT_EQ(graph.Link(1).flags, 0xCu);
        EXPECT_EQ(graph.Link(1).b, &graph.Node(2));

        // Reading after Clear: ids go on from the last one ever used.
        f.mesh.Clear();
        EXPECT_EQ(f.mesh.GetGraphCount(), 0u);
        ASSERT_TRUE(f.mesh.ReadWaypoints("level"));
        EXPECT_EQ(f.mesh.GetGraphAt(0)->Serial(), 3u);
        // Ids 1 and 2 went to the first read, so the second read gives out 3 and 4.
        EXPECT_EQ(f.mesh.GetLastGraphId(), 4u);

        // Records far longer than one buffer fill of the reader: the second
        // graph starts exactly where the first ended.
        f.WriteBytes("long.waypoints", File({0.5f, 1.25f}, {ChainRecord(5000, 11), ChainRecord(4001, 12)}));
        // No Clear before this read: the graphs held so far are replaced, and index 0 is the first
        // graph of the new file.
        ASSERT_TRUE(f.mesh.ReadWaypoints("long"));
        const CWaypointGraph& first = *f.mesh.GetGraphAt(0);
        const CWaypointGraph& second = *f.mesh.GetGraphAt(1);
        EXPECT_EQ(first.NodeCount(), 5000u);
        EXPECT_EQ(first.ChangeStamp(), 11);
        ASSERT_EQ(second.NodeCount(), 4001u);
        EXPECT_EQ(second.LinkCount(), 4000u);
        EXPECT_EQ(second.ChangeStamp(), 12);
        // Node 4000 is the last of 4001, so this holds only if nothing before it was skipped or
        // read twice: y is 4000 % 7 = 3 and z is 0.25 * 1. As the end of the chain it has a single
        // link, 3999.
        EXPECT_EQ(second.Node(4000).position, Vec3(4000, 4000 % 7, 0.25f * (4000 % 3)));
        EXPECT_EQ(second.Node(4000).links[0], &second.Link(3999));
    }

    TEST(NavigationDataFile, WrittenGraphsReadBackFieldForField)
    {
        CDataFixture f;
        // The fixed seed gives the same number sequence on each run, so a failure can be repeated.
        std::mt19937 random(54);
        MakeRandomGrid(random, 14, 10, 0.1f).Fill(f.mesh);
        f.Generate({0.3f, 0.8f});
        // WriteWaypoints takes the whole file name, while ReadWaypoints adds ".waypoints" to the
        // name it gets. Both calls mean the same file.
        ASSERT_TRUE(f.mesh.WriteWaypoints("level.waypoints"));
        EXPECT_FALSE(f.Exists("level.waypoints.tmp"));

        // A second mesh on the same file system does the reading, so the original graphs stay
        // available to compare with.
        CNavmesh copy(&f.fileSystem, &f.warnings);
        ASSERT_TRUE(copy.ReadWaypoints("level"));
        ASSERT_EQ(copy.GetGraphCount(), 2u);
        for (uint32_t g = 0; g < 2; ++g)
        {
            SCOPED_TRACE(g);
            CWaypointGraph& a = *f.mesh.GetGraphAt(g);
            CWaypointGraph& b = *copy.GetGraphAt(g);
            EXPECT_EQ(a.AgentRadius(), b.AgentRadius());
            EXPECT_EQ(a.ChangeStamp(), b.ChangeStamp());
            // The counts must match before the loops, which index both graphs with the bounds of
            // the first.
            ASSERT_EQ(a.NodeCount(), b.NodeCount());
            ASSERT_EQ(a.LinkCount(), b.LinkCount());
            for (uint32_t i = 0; i < a.NodeCount(); ++i)
            {
                EXPECT_EQ(a.Node(i).flags, b.Node(i).flags);
                EXPECT_EQ(a.Node(i).position, b.Node(i).position);
                ASSERT_EQ(a.Node(i).links.Count(), b.Node(i).links.Count());
                // Links are compared by id because each graph has its own link objects; their
                // addresses differ even when the contents are equal.
                for (uint32_t e = 0; e < a.Node(i).links.Count(); ++e)
                    EXPECT_EQ(a.Node(i).links[e]->id, b.Node(i).links[e]->id);
            }
            for (uint32_t j = 0; j < a.LinkCount(); ++j)
            {
                EXPECT_EQ(a.Link(j).flags, b.Link(j).flags);
                EXPECT_EQ(a.Link(j).cost, b.Link(j).cost);
                EXPECT_EQ(a.Link(j).a->id, b.Link(j).a->id);
                EXPECT_EQ(a.Link(j).b->id, b.Link(j).b->id);
            }
        }
    }

    TEST(NavigationDataFile, FailedWritesLeaveTheOldFile)
    {
        CDataFixture f;
        f.mesh.UseDefaultNavmesh();
        f.Generate({0.5f});
        // These bytes are no valid waypoint file. They only show whether a failed write has
        // touched the file that was there.
        f.WriteBytes("level.waypoints", "old");

        // A temporary that cannot be made.
        std::filesystem::create_directory(f.folder.Path() / "level.waypoints.tmp");
        // A directory has taken the temporary's name, so the write fails before the real file is
        // replaced.
        EXPECT_FALSE(f.mesh.WriteWaypoints("level.waypoints"));
        EXPECT_EQ(f.ReadBytes("level.waypoints"), "old");
        // With the directory gone, the next refusal can only come from the graph itself.
        std::filesystem::remove(f.folder.Path() / "level.waypoints.tmp");

        // A graph the record cannot hold (a link without ends) is refused
        // before any file is touched.
        CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
        ASSERT_GT(graph.LinkCount(), 0u);
        graph.Link(0).Detach();
        EXPECT_FALSE(f.mesh.WriteWaypoints("level.waypoints"));
        EXPECT_EQ(f.ReadBytes("level.waypoints"), "old");
        EXPECT_FALSE(f.Exists("level.waypoints.tmp"));

        // Flagging the link and compacting the graph drops it. The remaining links all have both
        // ends, and the same call now succeeds and replaces the old bytes.
        graph.Link(0).flags |= PathLib::GraphFlags::REMOVED;
        graph.Compact();
        EXPECT_TRUE(f.mesh.WriteWaypoints("level.waypoints"));
        EXPECT_NE(f.ReadBytes("level.waypoints"), "old");
    }

    // GetGraph takes too high an index down to the last graph, so 7 gives graph 1 of two.
    // GetGraphAt does not clamp and answers null past the end. Callers of GetGraph still need a
    // null check, since without graphs there is nothing to clamp to.
    TEST(NavigationData, GraphSelectionClampsAndAnswersNullWithoutGraphs)
    {
        CDataFixture f;
        f.mesh.UseDefaultNavmesh();
        EXPECT_EQ(f.mesh.GetGraph(0), nullptr);
        EXPECT_EQ(f.mesh.GetGraph(UINT32_MAX), nullptr);
        f.Generate({0.5f, 1.0f});
        EXPECT_EQ(f.mesh.GetGraph(0), f.mesh.GetGraphAt(0));
        EXPECT_EQ(f.mesh.GetGraph(1), f.mesh.GetGraphAt(1));
        EXPECT_EQ(f.mesh.GetGraph(7), f.mesh.GetGraphAt(1));
        EXPECT_EQ(f.mesh.GetGraphAt(2), nullptr);

        f.WriteBytes("none.waypoints", File({}, {}));
        f.mesh.DestroyGraphs();
        // A file with no graphs is read successfully, so a true result does not promise that
        // GetGraph returns one.
        ASSERT_TRUE(f.mesh.ReadWaypoints("none"));
        EXPECT_EQ(f.mesh.GetGraph(0), nullptr);
    }

    TEST(NavigationData, ClearKeepsTheIdCounterAndTheSuspension)
    {
        CDataFixture f;
        f.mesh.UseDefaultNavmesh();
        f.Generate({0.5f});
        f.mesh.GetOccluderGrid().AddOccluder(MakeBox({-1, -1}, {1, 1}, -1, 2));
        PathLib::SMetaConnection connection;
        connection.flags = PathLib::APPLY_ON_PATHFOLLOW;
        connection.graphMask = 1;
        f.mesh.GetMetaConnections().AddConnection(connection);
        f.mesh.SuspendDynamicOccluders();
        // Clear empties the triangles, graphs, occluders and connections, but the mesh stays
        // suspended. Dynamic occluders added afterwards wait until somebody calls
        // ResumeDynamicOccluders.
        f.mesh.Clear();
        EXPECT_EQ(f.mesh.GetTriangleCount(), 0u);
        EXPECT_EQ(f.mesh.GetGraphCount(), 0u);
        EXPECT_EQ(f.mesh.GetOccluderGrid().GetOccluderCount(), 0u);
        EXPECT_EQ(f.mesh.GetMetaConnections().Count(), 0u);
        EXPECT_TRUE(f.mesh.AreDynamicOccludersSuspended());
        f.mesh.UseDefaultNavmesh();
        f.Generate({0.5f});
        // The graph made before Clear had id 1. Not starting over means that an id kept from an
        // old graph cannot match a new one.
        EXPECT_EQ(f.mesh.GetGraphAt(0)->Serial(), 2u);
    }

    // ---- The order of detaching and attaching

    struct COrderFixture : CDataFixture
    {
        // Starts each order test with two graphs, one persistent and one dynamic occluder, and the
        // meta connections applied. What the setup itself logs is cleared at the end, so a test
        // sees only its own calls.
        COrderFixture()
        {
            mesh.UseDefaultNavmesh();
            Generate({0.5f, 1.0f});
            // Asked at each call an occluder gets, so every log entry also tells whether the
            // connections were applied at that moment. This is how the tests see the order between
            // occluders and connections.
            auto note = [this] { return std::string(mesh.GetMetaConnections().IsApplied() ? "applied" : "unapplied"); };
            mesh.GetOccluderGrid().AddOccluder(std::make_unique<CLogOccluder>(log, true, note));
            mesh.GetOccluderGrid().AddOccluder(std::make_unique<CLogOccluder>(log, false, note));
            mesh.GetMetaConnections().Apply();
            log.clear();
        }
        // An entry reads as kind, call, graph index and state of the connections: "dynamic detach
        // 1 unapplied" is the dynamic occluder leaving graph 1 after the connections were taken
        // off.
        std::vector<std::string> log;
    };

    TEST(NavigationDataOrder, SuspendDetachesOnceAndResumeAlwaysAttaches)
    {
        COrderFixture f;
        f.mesh.SuspendDynamicOccluders();
        f.mesh.SuspendDynamicOccluders();
        // The second suspend adds nothing. "unapplied" in the very first entry shows that the
        // connections come off before any occluder leaves a graph.
        EXPECT_EQ(f.log, (std::vector<std::string>{"dynamic detach 0 unapplied", "dynamic detach 1 unapplied"}));

        // Added while suspended: it waits, and attaches on resume.
        f.mesh.GetOccluderGrid().AddOccluder(MakeBox({2, 2}, {3, 3}, -1, 2));
        EXPECT_EQ(f.mesh.GetGraphAt(0)->NodeSets().Count(), 0u);

        ASSERT_NE(PathLib::WriteOccluderShapes(f.fileSystem, *[] {
            auto shape = std::make_unique<PathLib::CConvexShape>();
            const Vec2 points[3] = {{0, 0}, {1, 0}, {0, 1}};
            shape->SetPoints(points, 3, 0, 1);
            return shape;
        }(), "crate.occluder"), false);
        // Loads the shape just written, so that there is one held in the grid. The resume below
        // must drop it, which the shape count of 0 confirms.
        ASSERT_NE(f.mesh.GetOccluderGrid().GetShape("crate"), nullptr);

        f.log.clear();
        f.mesh.ResumeDynamicOccluders();
        // The occluders go in while the connections are still off, and the connections are applied
        // last.
        EXPECT_EQ(f.log, (std::vector<std::string>{"dynamic attach 0 unapplied", "dynamic attach 1 unapplied"}));
        EXPECT_TRUE(f.mesh.GetMetaConnections().IsApplied());
        EXPECT_EQ(f.mesh.GetOccluderGrid().GetShapeCount(), 0u);
        EXPECT_EQ(f.mesh.GetGraphAt(0)->NodeSets().Count(), 1u);

        f.log.clear();
        f.mesh.ResumeDynamicOccluders();
        // A resume without a suspend before it attaches again all the same. The connections were
        // already on and are not taken off first, hence "applied" in both entries.
        EXPECT_EQ(f.log, (std::vector<std::string>{"dynamic attach 0 applied", "dynamic attach 1 applied"}));
    }

    TEST(NavigationDataOrder, TheBoolVariantsTouchOneKindAndTheMetaConnectionsOnlyForDynamic)
    {
        struct SCase
        {
            const char* name;
            // The bool parameter in this type picks the overloads that take a kind, so one table
            // can hold both detaching and attaching.
            void (CNavmesh::*call)(bool);
            bool persistent;
            std::vector<std::string> log;
            bool appliedAfter;
        };
        // Each case starts from the applied state. Detaching the dynamic kind takes the
        // connections off first and leaves them off; the persistent kind leaves them alone.
        // Attaching the dynamic kind finds them on here and they stay on.
        const SCase cases[] = {
            {"detach persistent", &CNavmesh::DetachOccluders, true,
             {"persistent detach 0 applied", "persistent detach 1 applied"}, true},
            {"detach dynamic", &CNavmesh::DetachOccluders, false,
             {"dynamic detach 0 unapplied", "dynamic detach 1 unapplied"}, false},
            {"attach persistent", &CNavmesh::AttachOccluders, true,
             {"persistent attach 0 applied", "persistent attach 1 applied"}, true},
            {"attach dynamic", &CNavmesh::AttachOccluders, false,
             {"dynamic attach 0 applied", "dynamic attach 1 applied"}, true},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            COrderFixture f;
            (f.mesh.*c.call)(c.persistent);
            EXPECT_EQ(f.log, c.log);
            EXPECT_EQ(f.mesh.GetMetaConnections().IsApplied(), c.appliedAfter);
        }
        COrderFixture f;
        f.mesh.DetachObstacles();
        f.mesh.AttachObstacles();
        // The connections come off first and go back last. Between them the persistent occluders
        // precede the dynamic ones both ways; attaching does not reverse the order of detaching.
        EXPECT_EQ(f.log, (std::vector<std::string>{"persistent detach 0 unapplied", "persistent detach 1 unapplied",
                                                   "dynamic detach 0 unapplied", "dynamic detach 1 unapplied",
                                                   "persistent attach 0 unapplied", "persistent attach 1 unapplied",
                                                   "dynamic attach 0 unapplied", "dynamic attach 1 unapplied"}));
        EXPECT_TRUE(f.mesh.GetMetaConnections().IsApplied());
    }

    TEST(NavigationDataOrder, GenerationBakesThePersistentOccludersOnly)
    {
        COrderFixture f;
        f.mesh.DetachObstacles();
        f.log.clear();
        f.Generate({0.5f});
        // The persistent occluder is attached to the new graph and then applied to it; the dynamic
        // one is not called at all. Whoever regenerates must attach the dynamic kind afterwards.
        EXPECT_EQ(f.log, (std::vector<std::string>{"persistent attach 0 unapplied", "persistent apply 0 unapplied"}));
    }

    // Regenerating and reloading with real obstacles in place: what they
    // added to the old graphs is gone with them, and they enter the new ones.
    TEST(NavigationDataOrder, RegenerationAndReloadKeepTheObstacles)
    {
        CDataFixture f;
        std::mt19937 random(7);
        MakeRandomGrid(random, 16, 16, 0.0f).Fill(f.mesh);
        f.mesh.GetOccluderGrid().EnsureCells();
        f.Generate({0.4f});
        f.mesh.ComputeIslands();
        f.mesh.GetOccluderGrid().AddOccluder(MakeBox({6, 6}, {8, 8}, -1, 2));
        PathLib::SMetaConnection connection;
        // Both ends lie outside the box over 6 .. 8, and mask 1 selects graph 0 only.
        connection.start = {2, 2, 0};
        connection.end = {13, 13, 0};
        connection.graphMask = 1;
        connection.actionId = 9;
        connection.flags = PathLib::APPLY_ON_PATHFIND;
        f.mesh.GetMetaConnections().AddConnection(connection);
        f.mesh.GetMetaConnections().Apply();
        // One node set comes from the box and one from the connection. The checks after each
        // rebuild expect the same two.
        ASSERT_EQ(f.mesh.GetGraphAt(0)->NodeSets().Count(), 2u);
        // Looks the graph up on each call, because regenerating and reloading put a new object in
        // its place. The sets must point to that object and the connection must have its link in
        // it.
        auto expectObstaclesIn = [&](const char* when) {
            SCOPED_TRACE(when);
            CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
            EXPECT_EQ(graph.NodeSets().Count(), 2u);
            EXPECT_TRUE(graph.TracksIslands());
            for (const auto& entry : graph.NodeSets())
                EXPECT_EQ(entry.set->Graph(), &graph);
            EXPECT_NE(f.mesh.GetMetaConnections().Record(0).metaLinks[0], nullptr);
            ExpectConsistent(graph);
        };

        // Saving: the attached sets cannot be stored, so they step aside.
        EXPECT_FALSE(f.mesh.WriteWaypoints("level.waypoints"));
        // Detaching the dynamic kind also takes the connections off, so this one call removes both
        // sets. Attaching it again brings both back.
        f.mesh.DetachOccluders(false);
        ASSERT_TRUE(f.mesh.WriteWaypoints("level.waypoints"));
        f.mesh.AttachOccluders(false);
        expectObstaclesIn("saved");


        f.mesh.DetachObstacles();
        SWaypointBuildParams params;
        params.radii.PushBack(0.4f);
        ASSERT_TRUE(f.mesh.GenerateWaypoints(params));
        EXPECT_TRUE(f.mesh.MergeWaypoints());
        // Generation has already dealt with the persistent occluders, so only the dynamic kind is
        // attached here. The islands are computed again because the graph is new.
        f.mesh.AttachOccluders(false);
        f.mesh.ComputeIslands();
        expectObstaclesIn("regenerated");

        f.mesh.DetachObstacles();
        f.mesh.DestroyGraphs();
        ASSERT_TRUE(f.mesh.ReadWaypoints("level"));
        // After a reload both kinds are attached, unlike after generation, which handles the
        // persistent kind itself.
        f.mesh.AttachObstacles();
        f.mesh.ComputeIslands();
        expectObstaclesIn("reloaded");
    }
}
