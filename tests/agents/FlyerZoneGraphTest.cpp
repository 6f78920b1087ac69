// The flyer-zone graph: grouping and linking, crossings and distance
// tables, components through builds, additions and removals, clearing, the
// zone look-ups, and the route search against a Dijkstra written here.
#include "FlyerZoneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <queue>
#include <random>

namespace
{
class FlyerZoneGraph : public testing::Test, public CFlyerZoneFixture
{
};

std::vector<CFlyerZone*> NeighboursOf(const CFlyerZone& zone)
{
    return std::vector<CFlyerZone*>(zone.GetNeighbours().begin(), zone.GetNeighbours().end());
}

void ExpectVec3Near(const Vec3& a, const Vec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Length of a written route: start, then straight to each crossing.
float RouteLength(const TDynArray<SZonePathPoint>& path)
{
    float length = 0.0f;
    for (uint32_t i = 1; i < path.Count(); ++i)
        length += (path[i].point - path[i - 1].point).Length();
    return length;
}

// A plain Dijkstra over the same crossings: a state is "entered node `to`
// from node `via`", reached from the start point or through the table of
// the zone left.
float DijkstraLength(CFlyerZone& from, CFlyerZone& to, const Vec3& start)
{
    using ZoneAstar::CNode;
    using State = std::pair<CNode*, CNode*>; // (to, via)
    std::map<State, float> best;
    using Item = std::pair<float, State>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (const auto& link : from.links)
    {
        const float c = (link.point - start).Length();
        best[{link.node, &from}] = c;
        open.push({c, {link.node, &from}});
    }
    while (!open.empty())
    {
        auto [cost, state] = open.top();
        open.pop();
        if (cost > best[state])
            continue;
        CNode* node = state.first;
        if (node == &to)
            return cost;
        uint32_t back = 0;
        while (node->links[back].node != state.second)
            ++back;
        for (uint32_t k = 0; k < node->links.Count(); ++k)
        {
            if (k == back)
                continue;
            const float c = cost + node->distances[CNode::DistanceIndex(back + 1, k + 1)];
            const State next{node->links[k].node, node};
            auto found = best.find(next);
            if (found == best.end() || c < found->second)
            {
                best[next] = c;
                open.push({c, next});
            }
        }
    }
    return -1.0f;
}

class CCountingAcceptor : public ZoneAstar::CAstar::CAcceptor
{
public:
    bool Accept(ZoneAstar::CNode& node) override
    {
        ++asked[&node];
        return &node == goal;
    }
    const ZoneAstar::CNode* goal = nullptr;
    std::map<const ZoneAstar::CNode*, int> asked;
};
} // namespace

TEST_F(FlyerZoneGraph, LinksOverlappingZonesOfOneGroupWithCrossingsAndDistances)
{
    // An L of three zones in "a" (the arms do not touch) and a zone of "b"
    // overlapping all of them.
    CFlyerZone& a = Zone("a", {0, 0, 10, 10});
    CFlyerZone& b = Zone("a", {8, 1, 20, 9});
    CFlyerZone& c = Zone("a", {1, 8, 6, 20});
    CFlyerZone& other = Zone("b", {-5, -5, 25, 25});
    Zone("", {0, 0, 10, 10}); // no group: stays out of the build
    EXPECT_TRUE(graph.IsPending());
    EXPECT_TRUE(graph.GetNodes().Empty()); // nothing happens before the build
    Build();

    EXPECT_EQ(graph.GetGroups().Count(), 2u);
    EXPECT_EQ(graph.GetNodes().Count(), 4u);
    EXPECT_EQ(NeighboursOf(a), (std::vector<CFlyerZone*>{&b, &c}));
    EXPECT_EQ(NeighboursOf(b), (std::vector<CFlyerZone*>{&a}));
    EXPECT_EQ(NeighboursOf(c), (std::vector<CFlyerZone*>{&a}));
    EXPECT_TRUE(other.GetNeighbours().Empty());

    // Crossings: the middle of each overlap, in z the middle of the shared
    // height range.
    ASSERT_EQ(a.links.Count(), 2u);
    EXPECT_EQ(a.links[0].node, &b);
    ExpectVec3Near(a.links[0].point, Vec3(9, 5, 5));
    ExpectVec3Near(a.links[1].point, Vec3(3.5f, 9, 5));
    EXPECT_EQ(a.links[0].stamp, -1);
    // Points: centre (5, 5, 5), crossing to b, crossing to c.
    ASSERT_EQ(a.distances.Count(), 3u);
    EXPECT_NEAR(a.distances[0], 4.0f, 1e-4f);
    EXPECT_NEAR(a.distances[1], std::sqrt(1.5f * 1.5f + 16.0f), 1e-4f);
    EXPECT_NEAR(a.distances[2], std::sqrt(5.5f * 5.5f + 16.0f), 1e-4f);
    EXPECT_EQ(a.component, b.component);
    EXPECT_EQ(a.component, c.component);
    EXPECT_NE(a.component, other.component);
    EXPECT_EQ(graph.CountComponents(), 2u);
    EXPECT_EQ(graph.CountLinks(), 4u);
}

TEST_F(FlyerZoneGraph, TheSharedHeightRangeGivesTheCrossingItsHeight)
{
    CFlyerZone& low = Zone("a", {0, 0, 10, 10, 0, 10});
    CFlyerZone& high = Zone("a", {5, 0, 15, 10, 4, 10});
    Build();
    ASSERT_EQ(low.links.Count(), 1u);
    ExpectVec3Near(low.links[0].point, Vec3(7.5f, 5, 7));
    EXPECT_NEAR(low.distances[0], std::sqrt(2.5f * 2.5f + 4.0f), 1e-4f);
    ExpectVec3Near(high.links[0].point, Vec3(7.5f, 5, 7));
}

TEST_F(FlyerZoneGraph, ComponentsFollowBridgesAndSplits)
{
    CFlyerZone& a = Zone("g", {0, 0, 10, 10});
    CFlyerZone& b = Zone("g", {8, 0, 18, 10});
    CFlyerZone& c = Zone("g", {16, 0, 26, 10});
    CFlyerZone& d = Zone("g", {40, 0, 50, 10});
    Build();
    EXPECT_EQ(a.component, c.component);
    EXPECT_NE(a.component, d.component);

    // A zone made during play bridges c and d.
    CFlyerZone& bridge = Zone("g", {24, 0, 42, 10});
    EXPECT_EQ(NeighboursOf(bridge), (std::vector<CFlyerZone*>{&c, &d}));
    EXPECT_EQ(d.component, a.component);
    EXPECT_EQ(bridge.component, a.component);
    TDynArray<SZonePathPoint> path;
    EXPECT_TRUE(graph.FindPath(a, d, Vec3(1, 1, 1), path));
    EXPECT_EQ(path.Count(), 5u);

    // Destroying it splits them again: the search fails without running.
    Destroy(bridge);
    EXPECT_NE(d.component, a.component);
    EXPECT_EQ(c.component, a.component);
    EXPECT_TRUE(c.GetNeighbours().Count() == 1 && c.links.Count() == 1);
    const int32_t searches = graph.GetSearchCount();
    path.Clear();
    EXPECT_FALSE(graph.FindPath(a, d, Vec3(1, 1, 1), path));
    EXPECT_EQ(graph.GetSearchCount(), searches);
    EXPECT_TRUE(path.Empty());

    // Removing the middle of the chain splits its ends.
    Destroy(b);
    EXPECT_NE(a.component, c.component);
    EXPECT_TRUE(a.GetNeighbours().Empty() && a.links.Empty() && a.distances.Empty());
    EXPECT_EQ(graph.GetNodes().Count(), 3u);
    EXPECT_EQ(graph.CountComponents(), 3u);
}

TEST_F(FlyerZoneGraph, RegroupingMovesAZoneBetweenGroups)
{
    CFlyerZone& a = Zone("one", {0, 0, 10, 10});
    CFlyerZone& b = Zone("one", {8, 0, 18, 10});
    CFlyerZone& c = Zone("two", {5, 5, 15, 15});
    Build();
    c.SetGroupId(String("one"));
    EXPECT_EQ(NeighboursOf(c), (std::vector<CFlyerZone*>{&a, &b}));
    EXPECT_EQ(NeighboursOf(a), (std::vector<CFlyerZone*>{&b, &c}));
    a.SetGroupId(String("two"));
    // The old group's links are gone on both sides.
    EXPECT_TRUE(a.GetNeighbours().Empty());
    EXPECT_EQ(NeighboursOf(b), (std::vector<CFlyerZone*>{&c}));
    EXPECT_EQ(graph.FindZoneContaining(Vec3(1, 1, 1), String("two")), &a);
    EXPECT_EQ(graph.FindZoneContaining(Vec3(1, 1, 1), String("one")), nullptr);
    // The empty name is a group like any other after the build.
    b.SetGroupId(String(""));
    EXPECT_EQ(graph.FindZoneContaining(Vec3(9, 1, 1), String("")), &b);
}

TEST_F(FlyerZoneGraph, ClearAndRebuildLeaveNoDuplicatesAndNoDanglingNeighbours)
{
    CFlyerZone& a = Zone("g", {0, 0, 10, 10});
    CFlyerZone* b = &Zone("g", {8, 0, 18, 10});
    Build();
    graph.Build(All()); // once per level
    EXPECT_EQ(a.GetNeighbours().Count(), 1u);

    graph.Clear();
    EXPECT_FALSE(graph.IsBuilt());
    EXPECT_TRUE(a.GetNeighbours().Empty());
    EXPECT_TRUE(graph.GetGroups().Empty());
    // Nothing registered since the clear: the build links nothing.
    Build();
    EXPECT_TRUE(graph.GetNodes().Empty());
    EXPECT_TRUE(a.GetNeighbours().Empty());

    // The next level: one zone destroyed while the graph was clear, one new.
    graph.Clear();
    Destroy(*b);
    CFlyerZone& c = Zone("g", {5, 5, 15, 15});
    Build();
    EXPECT_EQ(NeighboursOf(a), (std::vector<CFlyerZone*>{&c}));
    EXPECT_EQ(NeighboursOf(c), (std::vector<CFlyerZone*>{&a}));
    TDynArray<SZonePathPoint> path;
    EXPECT_TRUE(graph.FindPath(a, c, Vec3(1, 1, 1), path));
    EXPECT_EQ(path.Count(), 2u);
}

TEST_F(FlyerZoneGraph, ARegroupedZoneForgetsANeighbourDestroyedLater)
{
    CFlyerZone& a = Zone("one", {0, 0, 10, 10});
    CFlyerZone& b = Zone("one", {8, 0, 18, 10});
    CFlyerZone& c = Zone("two", {-5, 0, 5, 10});
    Build();
    a.SetGroupId(String("two"));
    Destroy(b);
    EXPECT_EQ(NeighboursOf(a), (std::vector<CFlyerZone*>{&c}));
    TDynArray<SZonePathPoint> path;
    EXPECT_TRUE(graph.FindPath(a, c, Vec3(1, 1, 1), path));
    ASSERT_EQ(path.Count(), 2u);
    EXPECT_EQ(path[1].zoneId, c.GetId());
    // After a clear a destroyed zone leaves no trace either.
    graph.Clear();
    Destroy(c);
    Zone("two", {50, 50, 60, 60});
    Build();
    EXPECT_TRUE(a.GetNeighbours().Empty());
    path.Clear();
    EXPECT_FALSE(graph.FindPath(a, a, Vec3(1, 1, 1), path));
}

TEST_F(FlyerZoneGraph, SearchEdgeCases)
{
    // A chain a - b - c, a zone d overlapping a and b, and a lone zone.
    CFlyerZone& a = Zone("g", {0, 0, 10, 10});
    CFlyerZone& b = Zone("g", {8, 0, 18, 10});
    CFlyerZone& c = Zone("g", {16, 0, 26, 10});
    Zone("g", {5, 5, 12, 15});
    CFlyerZone& lone = Zone("g", {100, 0, 110, 10});
    Build();
    const Vec3 start(2, 5, 5);
    struct
    {
        const char* what;
        CFlyerZone* from;
        CFlyerZone* to;
        bool found;
        std::vector<CFlyerZone*> zones; // the zone of each path point
    } cases[] = {
        {"direct neighbour", &a, &b, true, {&a, &b}},
        {"two crossings", &a, &c, true, {&a, &b, &c}},
        // The start is not a goal at once, and every neighbour's crossing
        // back into it closes as the neighbour is entered from it, so even
        // the cycle a - b - d - a does not bring the search back.
        {"back into the start", &a, &a, false, {}},
        {"start without neighbours", &lone, &lone, false, {}},
        {"other component", &a, &lone, false, {}},
    };
    for (const auto& t : cases)
    {
        TDynArray<SZonePathPoint> path;
        path.PushBack(SZonePathPoint{Vec3(9, 9, 9), 7}); // searches append
        EXPECT_EQ(graph.FindPath(*t.from, *t.to, start, path), t.found) << t.what;
        ASSERT_EQ(path.Count(), t.zones.size() + 1) << t.what;
        EXPECT_EQ(path[0].zoneId, 7u);
        for (size_t i = 0; i < t.zones.size(); ++i)
            EXPECT_EQ(path[uint32_t(i + 1)].zoneId, t.zones[i]->GetId()) << t.what << " " << i;
        if (t.found)
            ExpectVec3Near(path[1].point, start);
    }
    TDynArray<SZonePathPoint> path;
    ASSERT_TRUE(graph.FindPath(a, c, start, path));
    ExpectVec3Near(path[1].point, a.links[0].point);
    ExpectVec3Near(path[2].point, b.links[1].point);
}

TEST_F(FlyerZoneGraph, EqualRoutesResolveByTheHeapsTieRules)
{
    // Two mirror-image routes from s to g, over "top" and over "bottom".
    CFlyerZone& s = Zone("g", {-10, -4, 2, 4});
    CFlyerZone& top = Zone("g", {0, 1, 10, 9});
    CFlyerZone& bottom = Zone("g", {0, -9, 10, -1});
    CFlyerZone& g = Zone("g", {8, -4, 20, 4});
    Build();
    TDynArray<SZonePathPoint> path;
    ASSERT_TRUE(graph.FindPath(s, g, Vec3(-5, 0, 5), path));
    // Both routes cost the same to the bit ...
    const float viaTop = top.links[1].cost;
    const float viaBottom = bottom.links[1].cost;
    ASSERT_EQ(top.links[1].node, &g);
    ASSERT_EQ(viaTop, viaBottom);
    // ... and the later push of an equal cost rises above the earlier one:
    // bottom's crossing is opened first, then top's, whose way to g is
    // pushed last and taken first.
    ASSERT_EQ(path.Count(), 3u);
    EXPECT_EQ(path[1].zoneId, top.GetId());
}

TEST_F(FlyerZoneGraph, RoutesAreShortestOnRandomLayouts)
{
    for (uint32_t seed : {1u, 7u, 42u, 1234u})
    {
        zones.clear();
        graph.Clear();
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> size(10.5f, 14.0f);
        std::uniform_real_distribution<float> shift(-1.5f, 1.5f);
        std::bernoulli_distribution hole(0.15);
        std::vector<CFlyerZone*> made;
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i)
            {
                if (hole(random))
                    continue;
                const float x = i * 10.0f + shift(random);
                const float y = j * 10.0f + shift(random);
                made.push_back(&Zone("grid", {x, y, x + size(random), y + size(random), shift(random), 10}));
            }
        Build();
        std::uniform_int_distribution<size_t> pick(0, made.size() - 1);
        for (int n = 0; n < 40; ++n)
        {
            CFlyerZone& from = *made[pick(random)];
            CFlyerZone& to = *made[pick(random)];
            if (&from == &to)
                continue;
            const Vec3 start = from.GetCentroid();
            const float expected = DijkstraLength(from, to, start);
            TDynArray<SZonePathPoint> path;
            const bool found = graph.FindPath(from, to, start, path);
            EXPECT_EQ(found, expected >= 0.0f) << seed;
            if (found && expected >= 0.0f)
            {
                EXPECT_NEAR(RouteLength(path), expected, 1e-3f * expected + 1e-3f) << seed;
                EXPECT_EQ(path.Back().zoneId, to.GetId());
            }
        }
    }
}

TEST_F(FlyerZoneGraph, AcceptorSearchesAskEachZoneOnceAndStampsCarryOver)
{
    std::vector<CFlyerZone*> grid;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            grid.push_back(&Zone("g", {i * 10.0f, j * 10.0f, i * 10.0f + 12, j * 10.0f + 12}));
    Build();
    // Many searches: later ones see the fields earlier ones left.
    for (int round = 0; round < 300; ++round)
    {
        CFlyerZone& from = *grid[size_t(round * 7) % grid.size()];
        CCountingAcceptor acceptor;
        acceptor.goal = grid[size_t(round * 11 + 3) % grid.size()];
        TDynArray<SZonePathPoint> acceptedPath;
        const bool found = graph.FindPathToAccepted(from, acceptor, from.GetCentroid(), acceptedPath);
        for (const auto& [node, count] : acceptor.asked)
            EXPECT_EQ(count, 1) << round;
        EXPECT_EQ(acceptor.asked.count(&from), 0u) << "the start is never offered";
        // Its neighbours' crossings back into it close as they are entered.
        EXPECT_EQ(found, acceptor.goal != &from) << round;
        if (!found)
            continue;
        TDynArray<SZonePathPoint> fixedPath;
        ASSERT_TRUE(graph.FindPath(from, static_cast<CFlyerZone&>(*const_cast<ZoneAstar::CNode*>(acceptor.goal)),
                                   from.GetCentroid(), fixedPath));
        EXPECT_NEAR(RouteLength(acceptedPath), RouteLength(fixedPath), 1e-4f) << round;
    }
    // A refusing acceptor walks the whole component once.
    CCountingAcceptor none;
    TDynArray<SZonePathPoint> path;
    EXPECT_FALSE(graph.FindPathToAccepted(*grid[0], none, grid[0]->GetCentroid(), path));
    EXPECT_EQ(none.asked.size(), grid.size() - 1);
}

TEST_F(FlyerZoneGraph, ZoneLookUps)
{
    // List order: far, near1, inside, near2; each zone its own component.
    CFlyerZone& far = Zone("g", {100, 0, 110, 10});
    CFlyerZone& near1 = Zone("g", {20, 0, 30, 10});
    CFlyerZone& inside = Zone("g", {0, 0, 10, 10});
    CFlyerZone& near2 = Zone("g", {-30, 0, -20, 10});
    CFlyerZone& apart = Zone("h", {0, 0, 10, 10});
    (void)far;
    Build();
    struct
    {
        const char* what;
        Vec3 point;
        const char* group;
        float maxSq;
        int32_t component;
        CFlyerZone* expected;
    } cases[] = {
        {"inside: exact zero, whatever the maximum", Vec3(5, 5, 5), "g", 1.0f, -1, &inside},
        {"ties keep the first listed", Vec3(15, 5, 5), "g", 1e9f, -1, &near1},
        {"nearest", Vec3(12, 5, 5), "g", 1e9f, -1, &inside},
        {"strictly below the maximum", Vec3(13, 5, 5), "g", 9.0f, -1, nullptr},
        {"just above it", Vec3(13, 5, 5), "g", 9.0001f, -1, &inside},
        {"component filter", Vec3(12, 5, 5), "g", 1e9f, near1.component, &near1},
        {"filter skips the zone holding the point", Vec3(5, 5, 5), "g", 1e9f, near2.component, &near2},
        {"height counts", Vec3(5, 5, 13), "g", 9.0f, -1, nullptr},
        {"no such group", Vec3(5, 5, 5), "x", 1e9f, -1, nullptr},
    };
    for (const auto& t : cases)
        EXPECT_EQ(graph.FindNearestZone(t.point, String(t.group), t.maxSq, t.component), t.expected) << t.what;

    EXPECT_EQ(graph.FindZoneContaining(Vec3(10, 10, 10), String("g")), &inside); // bounds included
    EXPECT_EQ(graph.FindZoneContaining(Vec3(10, 10, 10.01f), String("g")), nullptr);
    EXPECT_EQ(graph.FindZoneContaining(Vec3(5, 5, 5), String("h")), &apart);
    EXPECT_EQ(graph.FindZoneContaining(Vec3(5, 5, 5), String("nope")), nullptr);
}
