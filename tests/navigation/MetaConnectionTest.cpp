// Meta connections and their meta links: the list's records, groups and
// start-point search, the node sets they put into the graphs, and the hooks
// that act on an agent's path data.

#include "NavmeshFixtures.h"
#include "WaypointFixtures.h"

#include "navigation/MetaConnectionList.h"
#include "navigation/MetaLink.h"
#include "navigation/PathfindData.h"
#include "navigation/WaypointGraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using namespace navtest;
    using PathLib::CMetaConnectionList;
    using PathLib::CMetalinkNodeSet;
    using PathLib::CPathfindData;
    using PathLib::SMetaConnection;
    namespace GraphFlags = PathLib::GraphFlags;

    // Stands in for an agent. The override only stores the script id, so a test can see which
    // action a link's hook ran and in what order.
    class CRecordingPathData : public CPathfindData
    {
    public:
        void RunExternalScript(int scriptId) override { scripts.push_back(scriptId); }
        std::vector<int> scripts;
    };

    // Two floors 4 apart across a gap, x -12 .. -2 and 2 .. 12, y -5 .. 5,
    // with graphs of radius 0.5 and 1.0 (islands numbered).
    struct CMetaFixture : CNavFixture
    {
        // Builds everything in the constructor, so each CMetaFixture object starts with an
        // untouched mesh and an empty connection list. The list is not applied here: a test calls
        // Apply itself when it wants node sets.
        CMetaFixture()
        {
            // Vertices 0 to 3 form the left floor and 4 to 7 the right one, two triangles each. No
            // triangle shares a vertex with the other floor, so only a meta connection can lead
            // across.
            const SMeshData floors{{{-12, -5, 0}, {-2, -5, 0}, {-2, 5, 0}, {-12, 5, 0},
                                    {2, -5, 0}, {12, -5, 0}, {12, 5, 0}, {2, 5, 0}},
                                   {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}}};
            floors.Fill(mesh);
            mesh.GetOccluderGrid().EnsureCells();
            PathLib::SWaypointBuildParams params;
            // The order of the radii gives the graph numbers: 0.5 is graph 0 (mask bit 1) and 1.0
            // is graph 1 (mask bit 2).
            params.radii.PushBack(0.5f);
            params.radii.PushBack(1.0f);
            // EXPECT and not ASSERT, because a fatal gtest assertion returns from its function and
            // cannot be used in a constructor.
            EXPECT_TRUE(mesh.GenerateWaypoints(params));
            mesh.ComputeIslands();
        }
        CMetaConnectionList& List() { return mesh.GetMetaConnections(); }
        // Returns the record's index, which the other calls take. The defaults give an ungrouped
        // connection without an action, in both graphs (mask 3 is bits 1 and 2), whose negative
        // cost asks for the length. Flags 1 alone is enough for a node set; flags 0 leaves just
        // the record.
        uint32_t Add(Vec3 start, Vec3 end, int32_t actionId = -1, int32_t group = -1, int16_t flags = 3,
                     uint32_t mask = 3, float cost = -1.0f)
        {
            SMetaConnection c;
            c.start = start;
            c.end = end;
            c.actionId = actionId;
            c.groupKey = group;
            c.flags = flags;
            c.graphMask = mask;
            c.cost = cost;
            return List().AddConnection(c);
        }
        // Null while the list is not applied, after the record is removed, and for a graph its
        // mask leaves out. Callers that dereference the result need none of these to hold.
        CMetalinkNodeSet* Set(uint32_t index, uint32_t graph = 0) { return List().Record(index).metaLinks[graph]; }
        // The connection link: the one the start node lists that its set made
        // with META_CONNECTION.
        CPathLink* ConnectionLink(uint32_t index, uint32_t graph = 0)
        {
            // The set must exist, as it is dereferenced unchecked. Its links also include those
            // that join the two ends to their floors; these lack the flag and are passed over.
            for (CPathLink* link : Set(index, graph)->Links())
                if (link->flags & GraphFlags::META_CONNECTION)
                    return link;
            return nullptr;
        }
    };

    // Each point lies one unit inside its floor's edge at the gap, so the straight connection is 6
    // long.
    const Vec3 kStart{-3, 0, 0};
    const Vec3 kEnd{3, 0, 0};

    TEST(MetaConnections, TheListsEdgeCases)
    {
        struct SCase
        {
            const char* name;
            std::function<void(CMetaFixture&)> run;
        };
        // Each case runs on a fixture of its own, so indices start again at 0 and a group disabled
        // in one case cannot affect the next.
        const SCase cases[] = {
            {"added before Apply is found only after it",
             [](CMetaFixture& f) {
                 // Without Apply the record exists, but it has neither a node set nor an entry in
                 // the start search. Apply brings in both.
                 const uint32_t i = f.Add(kStart, kEnd);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 1, 1), -1);
                 EXPECT_EQ(f.Set(i), nullptr);
                 f.List().Apply();
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 1, 1), int32_t(i));
                 EXPECT_NE(f.Set(i), nullptr);
             }},
            {"a group is disabled together, also after one of it is removed",
             [](CMetaFixture& f) {
                 // Applying the still empty list first makes later additions take effect at once,
                 // which most cases here rely on.
                 f.List().Apply();
                 // Both get an action id, since only then does a set have a metaLink whose
                 // META_OFF flag can be checked.
                 const uint32_t a = f.Add(kStart, kEnd, 5, 7);
                 const uint32_t b = f.Add({-4, 1, 0}, {4, 1, 0}, 6, 7);
                 // Any member's index names the whole group: b is passed here and a is checked,
                 // then the other way round for enabling.
                 f.List().DisableGroup(b);
                 EXPECT_EQ(f.List().Record(a).disabled, 1);
                 EXPECT_TRUE(f.Set(a)->metaLink->flags & GraphFlags::META_OFF);
                 f.List().EnableGroup(a);
                 EXPECT_EQ(f.List().Record(b).disabled, 0);
                 // Removal takes a out of the group, so disabling through b no longer reaches it.
                 // Its record can still be read afterwards.
                 f.List().RemoveConnection(a);
                 f.List().DisableGroup(b);
                 EXPECT_EQ(f.List().Record(b).disabled, 1);
                 EXPECT_EQ(f.List().Record(a).disabled, 0);
             }},
            {"neither flag keeps only the record",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 const uint32_t i = f.Add(kStart, kEnd, -1, -1, 0);
                 EXPECT_EQ(f.Set(i), nullptr);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 5, 3), -1);
                 EXPECT_EQ(f.mesh.GetGraphAt(0)->NodeSets().Count(), 0u);
             }},
            {"a start exactly at the radius is not found",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 // The query point is (-1, 0, 0), exactly 2 from the start. The distance must be
                 // strictly below the radius, so 2.0 misses and 2.001 finds it. The point lies
                 // over the gap: the search needs no floor under it.
                 const uint32_t i = f.Add(kStart, kEnd);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart + Vec3{2, 0, 0}, 2.0f, 1), -1);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart + Vec3{2, 0, 0}, 2.001f, 1), int32_t(i));
                 // Only starts are searched, and only for a shared graph.
                 EXPECT_EQ(f.List().FindNearestConnection(kEnd, 1.0f, 1), -1);
                 // Mask 4 has no bit in common with the connection's mask 3, so even a query right
                 // at the start finds nothing.
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 1.0f, 4), -1);
             }},
            {"a removed index stays taken",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 f.Add(kStart, kEnd);
                 const uint32_t second = f.Add({-4, 1, 0}, {4, 1, 0});
                 f.List().RemoveConnection(second);
                 // A removed record stays in its place with flags 0. The next Add gets a new
                 // index, so an index kept elsewhere never comes to mean a different connection.
                 EXPECT_EQ(f.List().Record(second).flags, 0);
                 EXPECT_EQ(f.Set(second), nullptr);
                 EXPECT_EQ(f.Add(kStart, kEnd), second + 1);
                 // An index past the count is ignored.
                 f.List().RemoveConnection(99);
             }},
            {"a disabled connection is never found",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 // The group key is -1 here, and DisableGroup still disables the record itself.
                 // Radius 100 and mask 3 rule out distance and graph as reasons for the miss.
                 const uint32_t i = f.Add(kStart, kEnd, 4);
                 f.List().DisableGroup(i);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 100, 3), -1);
             }},
            {"group calls ignore -1 and indices past the count",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 const uint32_t i = f.Add(kStart, kEnd, 4);
                 f.List().DisableGroup(uint32_t(-1));
                 f.List().DisableGroup(i + 1);
                 EXPECT_EQ(f.List().Record(i).disabled, 0);
                 // ClearAll drops the count to 0, so the formerly valid i is now past the end and
                 // EnableGroup must leave it alone.
                 f.List().ClearAll();
                 f.List().EnableGroup(i);
                 EXPECT_EQ(f.List().Count(), 0u);
             }},
            {"Apply of a disabled record makes its custom link disabled",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 const uint32_t i = f.Add(kStart, kEnd, 4);
                 f.List().DisableGroup(i);
                 // Unapply and Apply make the node sets anew from the records. The disabled state
                 // is kept in the record, so the new link must take META_OFF from there.
                 f.List().Unapply();
                 f.List().Apply();
                 EXPECT_TRUE(f.Set(i)->metaLink->flags & GraphFlags::META_OFF);
                 EXPECT_EQ(f.List().FindNearestConnection(kStart, 5, 3), -1);
             }},
            {"a negative cost takes the length, others stay",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 // The offset is (6, 4, 0), so the cost becomes the square root of 52, about 7.21.
                 // The second connection is 6 long but keeps its given 2.5.
                 const uint32_t a = f.Add(kStart, {3, 4, 0});
                 const uint32_t b = f.Add(kStart, kEnd, -1, -1, 1, 1, 2.5f);
                 EXPECT_EQ(f.ConnectionLink(a)->cost, Vec3(6, 4, 0).Length());
                 EXPECT_EQ(f.ConnectionLink(b)->cost, 2.5f);
             }},
            {"the graph mask picks the graphs",
             [](CMetaFixture& f) {
                 f.List().Apply();
                 // Mask 2 has only the bit of graph 1, so graph 0 gets no set. Removing the
                 // connection must also take the set out of graph 1.
                 const uint32_t i = f.Add(kStart, kEnd, -1, -1, 1, 2);
                 EXPECT_EQ(f.Set(i, 0), nullptr);
                 EXPECT_NE(f.Set(i, 1), nullptr);
                 f.List().RemoveConnection(i);
                 EXPECT_EQ(f.mesh.GetGraphAt(1)->NodeSets().Count(), 0u);
             }},
        };
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            CMetaFixture f;
            c.run(f);
            // Whatever a case added, disabled or removed, both graphs must be left consistent.
            for (uint32_t g = 0; g < f.mesh.GetGraphCount(); ++g)
                ExpectConsistent(*f.mesh.GetGraphAt(g));
        }
    }

    TEST(MetaConnections, FlagsOfTheNodesAndLinks)
    {
        struct SCase
        {
            int32_t actionId;
            uint32_t nodes;
            uint32_t connection;
            bool custom;
        };
        // An action id adds 0x40 to the nodes' flags (0x14 to 0x54) and 0x140 to the connection's
        // (0x34 to 0x174). The links to the floors stay 0x14 in both cases.
        const SCase cases[] = {{-1, 0x14, 0x34, false}, {8, 0x54, 0x174, true}};
        for (const SCase& c : cases)
        {
            SCOPED_TRACE(c.actionId);
            CMetaFixture f;
            f.List().Apply();
            const uint32_t i = f.Add(kStart, kEnd, c.actionId);
            CMetalinkNodeSet* set = f.Set(i);
            ASSERT_NE(set, nullptr);
            ASSERT_EQ(set->Nodes().Count(), 2u);
            EXPECT_EQ(set->Nodes()[0]->position, kStart);
            EXPECT_EQ(set->Nodes()[1]->position, kEnd);
            for (const CPathNode* node : set->Nodes())
                EXPECT_EQ(node->flags, c.nodes);
            CPathLink* connection = f.ConnectionLink(i);
            ASSERT_NE(connection, nullptr);
            EXPECT_EQ(connection->flags, c.connection);
            // The set's id fills the upper 16 bits of the link id; the connection has 0 in the
            // lower 16.
            EXPECT_EQ(connection->id, uint32_t(set->SetId()) << 16);
            EXPECT_EQ(connection->a, set->Nodes()[0]);
            EXPECT_EQ(PathLib::AsCustomLink(connection) != nullptr, c.custom);
            EXPECT_EQ(set->metaLink != nullptr, c.custom);
            uint32_t hooks = 0;
            for (const CPathLink* link : set->Links())
            {
                if (link == connection)
                    continue;
                EXPECT_EQ(link->flags, 0x14u);
                ++hooks;
            }
            // Each end reaches the two nodes of its floor.
            EXPECT_EQ(hooks, 4u);
            if (c.custom)
            {
                // The custom link knows its list and its record's index, which is how its hooks
                // can reach the group.
                EXPECT_EQ(set->metaLink->metaConnection, int32_t(i));
                EXPECT_EQ(set->metaLink->list, &f.List());
            }
        }
    }

    TEST(MetaConnections, SearchesTakeTheConnectionFromItsStartOnly)
    {
        CMetaFixture f;
        f.List().Apply();
        CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
        const uint32_t i = f.Add(kStart, kEnd);
        CPathNode* start = f.Set(i)->Nodes()[0];
        CPathNode* end = f.Set(i)->Nodes()[1];
        // The request names the start, the flags to include and to exclude, the goal, and an empty
        // path for the result. Two entries come back: the start and the end, joined by the
        // connection directly.
        PathLib::SPathRequest forward{start, GraphFlags::WIDE, GraphFlags::ISLAND_EXCLUDE, end, {}};
        EXPECT_TRUE(graph.Searcher().FindPath(forward));
        EXPECT_EQ(forward.path.Count(), 2u);
        PathLib::SPathRequest back{end, GraphFlags::WIDE, GraphFlags::ISLAND_EXCLUDE, start, {}};
        // The end node does not list the connection, and the floors have no other join, so the way
        // back fails.
        EXPECT_FALSE(graph.Searcher().FindPath(back));

        // An end no graph node can be reached from keeps only the connection.
        const uint32_t lonely = f.Add(kStart, {11.8f, 0, 0});
        // x 11.8 is 0.2 from the floor's edge at 12, less than the graph's radius of 0.5. The end
        // therefore has no links of its own, yet the search still arrives over the connection.
        CPathNode* far = f.Set(lonely)->Nodes()[1];
        EXPECT_TRUE(far->links.Empty());
        PathLib::SPathRequest there{f.Set(lonely)->Nodes()[0], GraphFlags::WIDE, GraphFlags::ISLAND_EXCLUDE, far, {}};
        EXPECT_TRUE(graph.Searcher().FindPath(there));
    }

    TEST(MetaConnections, HooksActOnThePathData)
    {
        CMetaFixture f;
        f.List().Apply();
        const uint32_t i = f.Add(kStart, kEnd, 12, 3);
        const uint32_t other = f.Add({-4, 1, 0}, {4, 1, 0}, 13, 3);
        PathLib::CMetaLink* link = f.Set(i)->metaLink;
        ASSERT_NE(link, nullptr);
        {
            // The agent lives in an inner block so that its destruction can be checked after the
            // closing brace.
            CRecordingPathData agent;
            agent.navigation = &f.mesh;
            // Reserving already disables the whole group, before the agent sets foot on the link,
            // so that no other path is planned over it or its group mates.
            EXPECT_TRUE(link->Reserve(&agent));
            EXPECT_EQ(agent.flags, uint32_t(PathLib::PRF_KEEP_PATH | PathLib::PRF_CUSTOM_LINK_PENDING));
            EXPECT_EQ(f.List().Record(other).disabled, 1);
            EXPECT_TRUE(f.Set(other)->metaLink->flags & GraphFlags::META_OFF);
            // Reserve is not relied on to store the id; the test sets it so that the clearing by
            // Traverse shows.
            agent.customLinkId = link->id;

            // Traverse turns the pending link into a held connection: the link id is cleared, the
            // record's index is stored, and the script runs with the action id 12. The group stays
            // disabled until Release.
            EXPECT_TRUE(link->Traverse(&agent));
            EXPECT_EQ(agent.customLinkId, CPathfindData::kNoLink);
            EXPECT_EQ(agent.metaconnectionId, int32_t(i));
            EXPECT_EQ(agent.scripts, std::vector<int>{12});
            EXPECT_EQ(f.List().Record(i).disabled, 1);

            EXPECT_TRUE(link->Release(&agent));
            EXPECT_EQ(f.List().Record(i).disabled, 0);

            // Planned again and released through the path data, with a path
            // weight on a link of the graph.
            link->Reserve(&agent);
            CWaypointGraph& graph = *f.mesh.GetGraphAt(0);
            agent.customLinkId = link->id;
            agent.pathWeight = 2.0f;
            agent.pathLinks.PushBack(0);
            // The extra cost is set by hand to the link's cost times the path weight of 2.
            // ReleasePathLinks must bring it back to exactly 0, besides emptying the list and
            // giving up the link that was reserved but not traversed.
            graph.Link(0).extraCost = graph.Link(0).cost * 2.0f;
            agent.ReleasePathLinks();
            EXPECT_EQ(f.List().Record(i).disabled, 0);
            EXPECT_EQ(graph.Link(0).extraCost, 0.0f);
            EXPECT_TRUE(agent.pathLinks.Empty());
            EXPECT_EQ(agent.customLinkId, CPathfindData::kNoLink);

            // Held when destroyed: the group is enabled again.
            link->Reserve(&agent);
            link->Traverse(&agent);
            EXPECT_EQ(f.List().Record(other).disabled, 1);
        }
        // Nothing called Release since the last Traverse; the agent's destruction alone enabled
        // the group.
        EXPECT_EQ(f.List().Record(other).disabled, 0);

        // A plain connection has no hooks: its group stays enabled.
        const uint32_t plain = f.Add({-5, 2, 0}, {5, 2, 0}, -1, 3);
        // The group key 3 is shared with the two above, but without an action id there is no
        // custom link to reserve.
        EXPECT_EQ(f.Set(plain)->metaLink, nullptr);
        EXPECT_EQ(PathLib::AsCustomLink(f.ConnectionLink(plain)), nullptr);

        // A path data that outlives the connections' records.
        CRecordingPathData late;
        // Declared after the fixture, this object is destroyed before it: the mesh still exists
        // then, but its records are gone. The index it holds is past the count by that time, and
        // its destruction must cope with that.
        late.navigation = &f.mesh;
        late.metaconnectionId = int32_t(i);
        f.mesh.Clear();
    }

    TEST(PathfindData, TheHooksMoveTheState)
    {
        CRecordingPathData data;
        EXPECT_EQ(data.state, PathLib::PATH_IDLE);
        EXPECT_EQ(data.includeMask, 4u);
        EXPECT_EQ(data.excludeMask, 0x189u);
        EXPECT_EQ(data.radius, 0.5f);
        EXPECT_EQ(data.customLinkIndex, -1);
        EXPECT_EQ(data.customLinkId, 0xFFFFu);
        EXPECT_EQ(data.metaconnectionId, -1);
        struct SStep
        {
            // A pointer to member lets one loop call the hooks in turn and check the state after
            // each.
            void (CPathfindData::*hook)();
            PathLib::EPathState state;
        };
        const SStep steps[] = {{&CPathfindData::OnPathSearchStarted, PathLib::PATH_SEARCHING},
                               {&CPathfindData::OnPathFailed, PathLib::PATH_FAILED},
                               {&CPathfindData::OnPathFound, PathLib::PATH_FOLLOWING},
                               {&CPathfindData::OnPathBlocked, PathLib::PATH_BLOCKED},
                               {&CPathfindData::OnPathHeld, PathLib::PATH_HELD},
                               {&CPathfindData::OnPathReset, PathLib::PATH_IDLE},
                               {&CPathfindData::OnOutOfNavGraph, PathLib::PATH_IDLE}};
        // One path point and a nonzero index, to see what the hooks leave: by the end of the steps
        // the index is back at 0 while the path is kept.
        data.path.PushBack({1, 2, 3});
        data.pathIndex = 4;
        for (const SStep& step : steps)
        {
            (data.*step.hook)();
            EXPECT_EQ(data.state, step.state);
        }
        EXPECT_EQ(data.pathIndex, 0u);
        EXPECT_EQ(data.path.Count(), 1u);
        // The steps end in PATH_IDLE, so the state is moved away first; otherwise the change made
        // by OnPathCompleted could not be seen. Unlike the hooks above, it also empties the path.
        data.state = PathLib::PATH_FOLLOWING;
        data.OnPathCompleted();
        EXPECT_EQ(data.state, PathLib::PATH_IDLE);
        EXPECT_TRUE(data.path.Empty());
    }
}
