// The sector graph: ordering, lookups with priorities, names and
// intersections, computed intersections, rebuilding, and the manager's
// camera update.
#include <gtest/gtest.h>

#include "console/definitions/VisibilityVars.h"
#include "filesystem/FileSystem.h"
#include "scene/graph/SectorGraph.h"
#include "scene/sectors/SectorManager.h"
#include "SceneFixtures.h"
#include "Boxes.h"

#include <string>
#include <vector>

namespace
{
// Appends without sorting or building intersections, so sectors keep the order of the calls until
// a test asks for more. The regular count is refreshed after each addition, which keeps it current
// for whatever the test does next.
CSectorRegular* AddRegular(CSectorGraph& graph, const char* name, const AABB& bounds, int32_t priority = 0,
                           bool noIntersections = false)
{
    auto* sector = new CSectorRegular();
    sector->m_name = String(name);
    sector->m_bounds = bounds;
    sector->m_priority = priority;
    sector->m_noIntersections = noIntersections;
    sector->SetGraph(&graph);
    graph.AddBlock(sector);
    graph.UpdateRegularCount();
    return sector;
}

std::vector<std::string> Names(const CSectorGraph& graph)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < graph.GetSectorCount(); ++i)
        names.push_back(graph.GetSector(i)->m_name.GetText());
    return names;
}

// Turns an index into a name, so that expectations do not depend on how the sort numbered the
// sectors. The index must be below GetSectorCount.
std::string NameOf(const CSectorGraph& graph, uint16_t index)
{
    return graph.GetSector(index)->m_name.GetText();
}

// Two overlapping rooms, a and b, sorted with their intersection built.
void TwoRooms(CSectorGraph& graph, int32_t priorityA = 0, int32_t priorityB = 0)
{
    AddRegular(graph, "a", Box(0, 0, 0, 10, 10, 10), priorityA);
    AddRegular(graph, "b", Box(5, 0, 0, 15, 10, 10), priorityB);
    // Sorting comes first because the order of the two rooms decides the intersection's name: "a x
    // b" normally, "b x a" when b has the higher priority.
    graph.SortRegularSectors();
    graph.BuildIntersections();
}
} // namespace

// The null sector sits at index 0 and counts as regular, yet IsRegularNonNull is false for it.
// Lookups report "no sector" in two ways: FindSector returns index 0, while the pointer lookups
// return nullptr, even when asked for the name "null".
TEST(SectorGraph, ANewGraphHoldsTheNullSectorOnly)
{
    CSectorGraph graph;
    ASSERT_EQ(graph.GetSectorCount(), 1u);
    EXPECT_EQ(graph.GetRegularCount(), 1u);
    EXPECT_STREQ(graph.GetNullSector()->m_name.GetText(), "null");
    EXPECT_EQ(graph.GetNullSector()->m_index, 0);
    EXPECT_FALSE(graph.GetNullSector()->IsRegularNonNull());
    EXPECT_EQ(graph.FindSector(Box(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f)), 0);
    EXPECT_EQ(graph.FindSectorAt(Vec3(0, 0, 0)), nullptr);
    EXPECT_EQ(graph.FindSectorByName(String("null")), nullptr);
}

// Higher priorities come first, so 5 leads and -1 trails, and names decide among equals, with "a"
// before the longer "ab". The null sector stays at 0 whatever the others hold. Bounds play no
// part, so empty boxes will do.
TEST(SectorGraph, RegularSectorsSortByPriorityThenSignedNames)
{
    CSectorGraph graph;
    AddRegular(graph, "b", AABB::Empty());
    AddRegular(graph, "a", AABB::Empty());
    AddRegular(graph, "low", AABB::Empty(), -1);
    AddRegular(graph, "high", AABB::Empty(), 5);
    AddRegular(graph, "ab", AABB::Empty());
    // 0xC3 is negative as a signed byte, so it sorts before every ASCII text.
    AddRegular(graph, "\xC3\xA9t\xC3\xA9", AABB::Empty());
    graph.SortRegularSectors();
    EXPECT_EQ(Names(graph),
              (std::vector<std::string>{"null", "high", "\xC3\xA9t\xC3\xA9", "a", "ab", "b", "low"}));
    for (uint32_t i = 0; i < graph.GetSectorCount(); ++i)
        EXPECT_EQ(graph.GetSector(i)->m_index, i);
}

// A sector owns a box only if it holds the box completely. With a at 0..10 and b at 5..15 in x,
// their intersection is 5..10: a box at 6..9 belongs to it, one at 4..6 sticks out of it and goes
// to a, and one at 9..16 leaves b as well and ends at the null sector.
TEST(SectorGraph, FindSectorPicksTheOwnerOfEachBox)
{
    struct SCase
    {
        const char* what;
        int32_t priorityA, priorityB;
        AABB box;
        const char* expected;
    };
    const SCase cases[] = {
        {"inside a only", 0, 0, Box(1, 1, 1, 2, 2, 2), "a"},
        {"inside the overlap", 0, 0, Box(6, 1, 1, 9, 2, 2), "a x b"},
        {"crossing the overlap's border inside a", 0, 0, Box(4, 1, 1, 6, 2, 2), "a"},
        {"inside b only", 0, 0, Box(12, 1, 1, 13, 2, 2), "b"},
        {"poking out of every sector", 0, 0, Box(9, 1, 1, 16, 2, 2), "null"},
        {"exactly the box of a (faces count)", 0, 0, Box(0, 0, 0, 10, 10, 10), "a"},
        {"overlap with b first by priority", 0, 1, Box(6, 1, 1, 9, 2, 2), "b x a"},
        {"b by priority crossing into a", 0, 1, Box(6, 1, 1, 12, 2, 2), "b"},
    };
    for (const SCase& c : cases)
    {
        // Each case needs a fresh graph, because the priorities take effect when TwoRooms sorts.
        CSectorGraph graph;
        TwoRooms(graph, c.priorityA, c.priorityB);
        EXPECT_EQ(NameOf(graph, graph.FindSector(c.box)), c.expected) << c.what;
    }
}

// The hint is tried first and wins as long as its sector holds the whole box, even where a plain
// FindSector would answer with the intersection. If it does not hold the box, the hint has no
// effect: a box at 1..2 lies outside b and is found in a.
TEST(SectorGraph, AHintKeepsItsSectorWhileItHoldsTheBox)
{
    CSectorGraph graph;
    TwoRooms(graph);
    // Indices are looked up by name after the sort, since sorting renumbers the sectors.
    const uint16_t a = graph.FindSectorByName(String("a"))->m_index;
    const uint16_t b = graph.FindSectorByName(String("b"))->m_index;
    // Inside the overlap, a's hint holds although the intersection fits better.
    EXPECT_EQ(graph.FindSectorFrom(Box(6, 1, 1, 9, 2, 2), a), a);
    EXPECT_EQ(graph.FindSectorFrom(Box(6, 1, 1, 9, 2, 2), b), b);
    EXPECT_EQ(NameOf(graph, graph.FindSectorFrom(Box(1, 1, 1, 2, 2, 2), b)), "a");
    // Hints beyond the sectors mean none.
    EXPECT_EQ(NameOf(graph, graph.FindSectorFrom(Box(6, 1, 1, 9, 2, 2), 0xFFFF)), "a x b");
    EXPECT_EQ(NameOf(graph, graph.FindSectorFrom(Box(6, 1, 1, 9, 2, 2), 200)), "a x b");
}

// Touching counts as overlapping: b starting at x = 10 meets a's face and gives an intersection of
// zero width, while a start at 10.5 gives none. One sector opting out is enough to prevent the
// pair's intersection.
TEST(SectorGraph, IntersectionsAreBuiltForOverlapsAndTouches)
{
    struct SCase
    {
        const char* what;
        AABB boxB;
        bool noIntersectionsB;
        uint32_t expected;
    };
    const SCase cases[] = {
        {"overlap", Box(5, 0, 0, 15, 10, 10), false, 1},
        {"touching faces make a flat intersection", Box(10, 0, 0, 20, 10, 10), false, 1},
        {"apart", Box(10.5f, 0, 0, 20, 10, 10), false, 0},
        {"noIntersections on one side", Box(5, 0, 0, 15, 10, 10), true, 0},
    };
    for (const SCase& c : cases)
    {
        CSectorGraph graph;
        CSectorRegular* a = AddRegular(graph, "a", Box(0, 0, 0, 10, 10, 10));
        CSectorRegular* b = AddRegular(graph, "b", c.boxB, 0, c.noIntersectionsB);
        a->m_editorPos = Vec2(0, 0);
        b->m_editorPos = Vec2(100, 50);
        EXPECT_EQ(graph.BuildIntersections(), c.expected) << c.what;
        // The 3 are null, a and b. An intersection is appended after the regular sectors, so it
        // gets index 3.
        EXPECT_EQ(graph.GetSectorCount(), 3 + c.expected) << c.what;
        // Without an intersection there is no sector 3 to look at.
        if (c.expected == 0)
            continue;
        const CSector* i = graph.GetSector(3);
        EXPECT_EQ(i->GetKind(), String("int"));
        EXPECT_EQ(i->m_index, 3);
        EXPECT_EQ(i->m_name, String("a x b"));
        // The midpoint of (0, 0) and (100, 50) is (50, 25), and 100 is added to its y.
        EXPECT_EQ(i->m_editorPos, Vec2(50, 125));
        // The intersection begins at the larger of the two minimums: x = 5 for the overlap and x =
        // 10 for the touching faces, where it equals the maximum checked below.
        EXPECT_EQ(i->m_bounds.min, Vec3(std::max(c.boxB.min.x, 0.0f), 0, 0)) << c.what;
        EXPECT_EQ(i->m_bounds.max.x, 10.0f);
        EXPECT_TRUE(a->IsConnectedTo(i));
        EXPECT_TRUE(b->IsConnectedTo(i));
        // One connection from each room to the intersection. They belong to the computed
        // intersection, so the user may not delete them.
        ASSERT_EQ(graph.GetConnections().Count(), 2u);
        EXPECT_FALSE(graph.GetConnections()[0]->CanDelete());
    }
}

// c spans 6..8 in x and 6..20 in y, so it overlaps a, b and also a x b. Its three intersections
// are the ones it forms with a and with b, plus the link to a x b. Opting out removes all three.
TEST(SectorGraph, ThirdSectorsOverlappingAnIntersectionAreLinkedUnlessTheyOptOut)
{
    for (bool optOut : {false, true})
    {
        CSectorGraph graph;
        AddRegular(graph, "a", Box(0, 0, 0, 10, 10, 10));
        AddRegular(graph, "b", Box(5, 0, 0, 15, 10, 10));
        CSectorRegular* c = AddRegular(graph, "c", Box(6, 6, 0, 8, 20, 10), 0, optOut);
        graph.BuildIntersections();
        // null, a, b and c take indices 0 to 3, so the first intersection, a x b, is at 4.
        const CSector* ab = graph.FindSectorByName(String("a")) ? graph.GetSector(4) : nullptr;
        ASSERT_NE(ab, nullptr);
        EXPECT_EQ(ab->m_name, String("a x b"));
        EXPECT_EQ(c->IsConnectedTo(ab), !optOut);
        EXPECT_EQ(c->m_intersections.Count(), optOut ? 0u : 3u);
    }
}

TEST(SectorGraph, DeletingAConnectionRemovesOnlyTheFirstMatchingNeighbour)
{
    CSectorGraph graph;
    CSectorRegular* a = AddRegular(graph, "a", AABB::Empty());
    CSectorRegular* b = AddRegular(graph, "b", AABB::Empty());
    CSectorRegular* c = AddRegular(graph, "c", AABB::Empty());
    // Constructing a connection already adds the neighbour: a has three neighbours below although
    // this one never goes to the graph. For the same reason the test deletes it itself.
    auto* first = new CSectorConnection(a, b);
    graph.AddConnection(new CSectorConnection(a, c));
    graph.AddConnection(new CSectorConnection(a, b));
    EXPECT_EQ(a->m_neighbours.Count(), 3u);
    delete first;
    ASSERT_EQ(a->m_neighbours.Count(), 2u);
    // The list was b, c, b. Removing the first b leaves c, b; removing the last would have left b,
    // c, and removing both only c.
    EXPECT_EQ(a->m_neighbours[0], c);
    EXPECT_EQ(a->m_neighbours[1], b);
}

TEST(SectorGraph, AddOrUpdateSectorPlacesTheLocalBoxInTheWorld)
{
    CSectorGraph graph;
    SSectorDesc desc;
    desc.name = String("turned");
    // A quarter turn about z, then moved to (100, 50, 0).
    desc.transform = Matrix44(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 100, 50, 0, 1);
    desc.box = Box(-2, -1, 0, 2, 1, 3);
    graph.AddOrUpdateSector(desc);
    ASSERT_EQ(graph.GetSectorCount(), 2u);
    const CSector* sector = graph.GetSector(1);
    EXPECT_EQ(sector->m_bounds.min, Vec3(99, 48, 0));
    EXPECT_EQ(sector->m_bounds.max, Vec3(101, 52, 3));
    // World (100, 50) times 20, with y negated.
    EXPECT_EQ(sector->m_editorPos, Vec2(2000, -1000));
    EXPECT_EQ(sector->m_index, 1);
}

// Sectors are matched to the descriptions by name, so a keeps its canvas position and the
// connection a to b survives although b has moved. Connections to a sector that is no longer
// described, or to the null sector, are gone afterwards.
TEST(SectorGraph, RebuildKeepsConnectionsAndCanvasPositions)
{
    CSectorGraph graph;
    CSectorRegular* a = AddRegular(graph, "a", Box(0, 0, 0, 10, 10, 10));
    CSectorRegular* b = AddRegular(graph, "b", Box(20, 0, 0, 30, 10, 10));
    CSectorRegular* gone = AddRegular(graph, "gone", Box(40, 0, 0, 50, 10, 10));
    a->m_editorPos = Vec2(1, 2);
    auto* ab = new CSectorConnection(a, b);
    ab->m_editorPos = Vec2(7, 8);
    graph.AddConnection(ab);
    graph.AddConnection(new CSectorConnection(b, gone));
    graph.AddConnection(new CSectorConnection(a, graph.GetNullSector()));

    // b moves onto a; a new sector c appears; "gone" is not described.
    TDynArray<SSectorDesc> descs;
    for (const auto& [name, box] : {std::pair{"a", Box(0, 0, 0, 10, 10, 10)}, std::pair{"b", Box(5, 0, 0, 15, 10, 10)},
                                    std::pair{"c", Box(100, 0, 0, 110, 10, 10)}})
    {
        SSectorDesc desc;
        desc.name = String(name);
        desc.box = box;
        descs.PushBack(desc);
    }
    graph.Rebuild(descs);
    EXPECT_EQ(Names(graph), (std::vector<std::string>{"null", "a", "b", "c", "a x b"}));
    EXPECT_EQ(graph.GetRegularCount(), 4u);
    EXPECT_EQ(graph.GetSector(1)->m_editorPos, Vec2(1, 2));
    // The kept connection a -> b, then the two made for the intersection.
    ASSERT_EQ(graph.GetConnections().Count(), 3u);
    const auto* kept = static_cast<const CSectorConnection*>(graph.GetConnections()[0]);
    EXPECT_EQ(kept->m_editorPos, Vec2(7, 8));
    // The kept connection must point at the b that is in the graph now.
    EXPECT_EQ(kept->m_to, graph.GetSector(2));
    // b and the new intersection.
    EXPECT_EQ(static_cast<CSectorRegular*>(graph.GetSector(1))->m_neighbours.Count(), 2u);
    // The null sector outlives the rebuild, so leftovers from before would show up here.
    EXPECT_EQ(graph.GetNullSector()->m_neighbours.Count(), 0u);

    // A moved intersection keeps its canvas position through the next rebuild.
    graph.GetSector(4)->m_editorPos = Vec2(-5, -5);
    // Index 4 is the intersection, which no description mentions; its position has to be carried
    // over separately. The connection count staying at 3 shows that the intersection's own links
    // are replaced and do not pile up.
    graph.Rebuild(descs);
    EXPECT_EQ(graph.GetSector(4)->m_editorPos, Vec2(-5, -5));
    EXPECT_EQ(graph.GetConnections().Count(), 3u);
}

TEST(SectorGraph, ChangingPriorityRebuildsThroughTheManager)
{
    // The root need not exist, because this test neither loads nor saves.
    CFileSystem files{String("/nonexistent-root")};
    CSectorManager manager(files);
    manager.Init();
    int reassigned = 0;
    manager.SetReassignHook([&reassigned] { ++reassigned; });
    TDynArray<SSectorDesc> descs;
    for (const char* name : {"a", "b"})
    {
        SSectorDesc desc;
        desc.name = String(name);
        desc.box = Box(0, 0, 0, 10, 10, 10);
        descs.PushBack(desc);
    }
    manager.Rebuild(descs);
    EXPECT_EQ(reassigned, 1);
    EXPECT_EQ(manager.GetCurrentSector(), nullptr);
    // null, a, b and a x b; the two boxes are equal, so they intersect.
    EXPECT_EQ(manager.GetVisibleBits().GetBitCount(), 4u);

    auto* b = static_cast<CSectorRegular*>(manager.GetGraph()->FindSectorByName(String("b")));
    b->m_priority = 3;
    // The member's address tells which property changed. A new priority triggers a rebuild, and
    // with it the hook, without fresh descriptions, and b now sorts before a.
    b->OnPropertyChanged(&b->m_priority);
    EXPECT_EQ(reassigned, 2);
    EXPECT_EQ(Names(*manager.GetGraph()), (std::vector<std::string>{"null", "b", "a", "b x a"}));
    // b is looked up again, so that no pointer from before the rebuild is used. A change of name
    // does not rebuild, so the counter stays at 2.
    b = static_cast<CSectorRegular*>(manager.GetGraph()->FindSectorByName(String("b")));
    b->OnPropertyChanged(&b->m_name);
    EXPECT_EQ(reassigned, 2);
}

// Three rooms with gaps between them, so there are no intersections and the indices are null 0, a
// 1, b 2 and c 3.
class SectorCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager.Init();
        TDynArray<SSectorDesc> descs;
        for (const auto& [name, box] : {std::pair{"a", Box(0, 0, 0, 10, 10, 10)},
                                        std::pair{"b", Box(20, 0, 0, 30, 10, 10)},
                                        std::pair{"c", Box(40, 0, 0, 50, 10, 10)}})
        {
            SSectorDesc desc;
            desc.name = String(name);
            desc.box = box;
            descs.PushBack(desc);
        }
        manager.Rebuild(descs);
        CSectorGraph& graph = *manager.GetGraph();
        // a sees b.
        graph.AddConnection(new CSectorConnection(graph.GetSector(1), graph.GetSector(2)));
    }
    // The lock is a global console variable. Resetting it here also covers a test that stops early
    // at a failed ASSERT, which would otherwise leave later tests locked.
    void TearDown() override { v_lock.SetString(String("0")); }

    // The character at position i stands for sector i, starting with the null sector: "0110" means
    // a and b.
    std::string Visible() const
    {
        std::string bits;
        for (uint32_t i = 0; i < manager.GetVisibleBits().GetBitCount(); ++i)
            bits += manager.IsSectorVisible(i) ? '1' : '0';
        return bits;
    }

    // files must be declared before manager, whose initializer uses it. Members are also destroyed
    // in reverse order, so it outlives the manager.
    CFileSystem files{String("/nonexistent-root")};
    CSectorManager manager{files};
};

// Being in no sector hides nothing: all bits are set, including the null sector's. All cases share
// one manager, so each update must also clear what the case before it set, as the step from "0110"
// to "0010" shows.
TEST_F(SectorCameraTest, TheCamerasSectorAndItsNeighboursAreVisible)
{
    struct SCase
    {
        const char* what;
        Vec3 camera;
        const char* current;  // null: in no sector
        const char* bits;
    };
    const SCase cases[] = {
        {"inside a, which sees b", Vec3(5, 5, 5), "a", "0110"},
        {"on a's face", Vec3(10, 5, 5), "a", "0110"},
        {"inside b, which sees nothing", Vec3(25, 5, 5), "b", "0010"},
        {"in no sector", Vec3(15, 5, 5), nullptr, "1111"},
    };
    for (const SCase& c : cases)
    {
        manager.UpdateCameraSector(c.camera);
        const CSector* current = manager.GetCurrentSector();
        if (c.current == nullptr)
            EXPECT_EQ(current, nullptr) << c.what;
        else
        {
            ASSERT_NE(current, nullptr) << c.what;
            EXPECT_STREQ(current->m_name.GetText(), c.current) << c.what;
            EXPECT_EQ(current->GetColor(), 0xFF7FFF7Fu) << c.what;
        }
        EXPECT_EQ(Visible(), c.bits) << c.what;
    }
    // The last case left the camera in no sector, so it goes back into a before the colours are
    // compared. b and the connection leading to it share one colour, distinct from that of the
    // current sector and from that of c, which is not seen.
    manager.UpdateCameraSector(Vec3(5, 5, 5));
    const CSectorGraph& graph = *manager.GetGraph();
    EXPECT_EQ(graph.GetSector(2)->GetColor(), 0xFF55FFF7u);
    EXPECT_EQ(graph.GetSector(3)->GetColor(), 0xFF7F7F7Fu);
    EXPECT_EQ(graph.GetConnections()[0]->GetColor(), 0xFF55FFF7u);
    // An index beyond the bits is simply not visible.
    EXPECT_FALSE(manager.IsSectorVisible(0xFFFF));
}

// While the lock is set, moving the camera into c changes neither the current sector nor the
// visible bits. Clearing the lock is not enough by itself here: the next update picks the new
// sector.
TEST_F(SectorCameraTest, VisibilityLockKeepsTheCurrentSector)
{
    manager.UpdateCameraSector(Vec3(5, 5, 5));
    v_lock.SetString(String("1"));
    manager.UpdateCameraSector(Vec3(45, 5, 5));
    ASSERT_NE(manager.GetCurrentSector(), nullptr);
    EXPECT_STREQ(manager.GetCurrentSector()->m_name.GetText(), "a");
    EXPECT_EQ(Visible(), "0110");
    v_lock.SetString(String("0"));
    manager.UpdateCameraSector(Vec3(45, 5, 5));
    EXPECT_STREQ(manager.GetCurrentSector()->m_name.GetText(), "c");
}

// After Clear only the null sector is left, so there is a single bit and it is set. Index 0 also
// serves as the answer for a box that no sector holds.
TEST_F(SectorCameraTest, AnEmptyGraphShowsEverything)
{
    manager.Clear();
    EXPECT_EQ(manager.FindSector(Box(0, 0, 0, 1, 1, 1)), 0);
    manager.UpdateCameraSector(Vec3(5, 5, 5));
    EXPECT_EQ(manager.GetCurrentSector(), nullptr);
    EXPECT_EQ(Visible(), "1");
    EXPECT_EQ(manager.ReleaseSector(0), 0xFFFF);
}
