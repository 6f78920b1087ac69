// Path requests on the walled level: planning with its substitutes, links
// and weights, custom links of meta connections in plan -> reach -> release
// order, extension, shortening and following; node searches against a
// brute-force scan; the accessibility queries, seeded.

#include "PathfindFixtures.h"

#include "core/Random.h"

#include <cfloat>
#include <cmath>
#include <random>

using namespace navtest;
using PathLib::CPathNode;
using PathLib::CWaypointGraph;

namespace
{
    struct SRequestCase
    {
        const char* what;
        Vec3 start;
        Vec3 goal;
        uint32_t flags;
        bool found;
        bool direct;
        bool substitute;
    };

    const SRequestCase kRequests[] = {
        {"in clear sight: [start, goal]", {2, 2, 0}, {8, 5, 0}, 0, true, true, false},
        {"behind the wall: around it", {8, 2, 0}, {13, 2, 0}, 0, true, false, false},
        {"goal off the mesh, no substitute", {2, 2, 0}, {2, 30, 0}, 0, false, false, false},
        {"goal off the mesh, substitute nearby", {2, 2, 0}, {2, 12.8f, 0}, PathLib::PRF_ALLOW_SUBSTITUTE, true,
         false, true},
        {"goal on another island, no substitute", {2, 2, 0}, {20, 6, 0}, 0, false, false, false},
        {"goal on another island: the farthest point reached", {2, 2, 0}, {20, 6, 0}, PathLib::PRF_ALLOW_SUBSTITUTE,
         true, false, true},
        {"start off the mesh", {2, -5, 0}, {13, 2, 0}, 0, false, false, false},
    };
}

TEST_F(CManagerFixture, RequestsPlanAroundWallsAndSubstituteGoals)
{
    LoadWalledLevel();
    for (const SRequestCase& c : kRequests)
    {
        SCOPED_TRACE(c.what);
        CRecordingData data(manager);
        Prepare(data, c.start, c.goal);
        data.flags = c.flags;
        ASSERT_EQ(manager.FindPath(data), c.found);
        EXPECT_TRUE(data.calls.empty()) << "no hook but OnOutOfNavGraph";
        if (!c.found)
            continue;
        EXPECT_EQ(data.path[0], c.start);
        EXPECT_EQ(data.path.Count() == 2, c.direct);
        EXPECT_TRUE(data.pathLinks.Empty());
        EXPECT_EQ((data.flags & PathLib::PRF_SUBSTITUTE_GOAL) != 0, c.substitute);
        if (!c.substitute)
        {
            EXPECT_EQ(data.path.Back(), c.goal);
        }
        manager.ShortenPath(data);
        for (uint32_t i = 1; i < data.path.Count(); ++i)
        {
            EXPECT_TRUE(manager.TestLine(data.path[i - 1], data.path[i], data.radius, data.testFlags, -1)) << i;
        }
        EXPECT_EQ(data.goal, c.goal) << "the goal field keeps the request";
    }
}

TEST_F(CManagerFixture, NoStartNodeCallsOutOfNavGraph)
{
    LoadWalledLevel();
    CRecordingData data(manager);
    Prepare(data, Vec3(2, 2, 0), Vec3(13, 2, 0));
    data.includeMask = 0x8000;  // no node has it
    EXPECT_FALSE(manager.FindPath(data));
    EXPECT_EQ(data.calls, std::vector<std::string>{"out of graph"});
}

TEST_F(CManagerFixture, PathWeightsLoadTheLinksUntilReleased)
{
    LoadWalledLevel();
    CPathfindData data;
    Prepare(data, Vec3(8, 2, 0), Vec3(13, 2, 0));
    data.pathWeight = 2.0f;
    ASSERT_TRUE(manager.FindPath(data));
    ASSERT_EQ(data.pathLinks.Count(), data.path.Count() - 3);
    CWaypointGraph& graph = *manager.GetNavmesh().GetGraphAt(0);
    for (uint32_t id : data.pathLinks)
    {
        const PathLib::CPathLink* link = graph.FindLink(id);
        ASSERT_NE(link, nullptr);
        EXPECT_FLOAT_EQ(link->extraCost, 2.0f * link->cost);
    }
    const auto ids = data.pathLinks;
    data.ReleasePathLinks();
    EXPECT_TRUE(data.pathLinks.Empty());
    for (uint32_t id : ids)
    {
        EXPECT_FLOAT_EQ(graph.FindLink(id)->extraCost, 0.0f);
    }
}

TEST_F(CManagerFixture, ShorteningKeepsShortAndOverlongPathsAndPullsRandomCorridors)
{
    LoadWalledLevel();
    CPathfindData data;
    Prepare(data, Vec3(2, 2, 0), Vec3(3, 2, 0));
    data.path.PushBack(Vec3(2, 2, 0));
    data.path.PushBack(Vec3(3, 2, 0));
    manager.ShortenPath(data);
    EXPECT_EQ(data.path.Count(), 2u);
    data.path.Clear();
    for (int i = 0; i < 600; ++i)
        data.path.PushBack(Vec3(1 + 0.01f * float(i), 2, 0));
    manager.ShortenPath(data);
    EXPECT_EQ(data.path.Count(), 600u);

    // Random walks over the level: the pulled points are a subsequence of
    // the input from its first to its last point, each seeing the next.
    std::mt19937 random(59);
    std::uniform_real_distribution<float> x(0.5f, 15.5f), y(0.5f, 11.5f);
    // One draw at a time, y first: the order in which a call's arguments
    // are worked out is the compiler's, and the walks must be the same
    // whichever builds them (a walk can end in a pocket it cannot leave).
    auto draw = [&] {
        const float atY = y(random);
        const float atX = x(random);
        return Vec3(atX, atY, 0);
    };
    for (int corridor = 0; corridor < 20; ++corridor)
    {
        std::vector<Vec3> points{draw()};
        for (int tries = 0; points.size() < 40; ++tries)
        {
            ASSERT_LT(tries, 100000) << "corridor " << corridor << " is stuck at " << points.size() << " points";
            const Vec3 next = draw();
            if ((next - points.back()).Length() < 3.0f &&
                manager.TestLine(points.back(), next, data.radius, data.testFlags, -1))
                points.push_back(next);
        }
        std::vector<Vec3> out(points.size());
        const uint32_t count = manager.PullString(data, points.data(), uint32_t(points.size()), out.data());
        ASSERT_GE(count, 2u);
        EXPECT_EQ(out[0], points.front());
        EXPECT_EQ(out[count - 1], points.back());
        size_t at = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            while (at < points.size() && !(points[at] == out[i]))
                ++at;
            EXPECT_LT(at, points.size()) << "output " << i << " is an input, in order";
            if (i > 0)
            {
                EXPECT_TRUE(manager.TestLine(out[i - 1], out[i], data.radius, data.testFlags, -1)) << i;
            }
        }
    }
}

TEST_F(CManagerFixture, FollowingCompletesOnceAndReportsBlocking)
{
    LoadWalledLevel();
    CRecordingData data(manager);
    Prepare(data, Vec3(8, 2, 0), Vec3(13, 2, 0));
    ASSERT_TRUE(manager.FindPath(data));
    data.OnPathFound();
    manager.ShortenPath(data);
    // Walking the path: the target moves on until the last point.
    Vec3 position = data.start, target;
    for (int step = 0; step < 200 && data.state == PathLib::PATH_FOLLOWING; ++step)
    {
        ASSERT_TRUE(data.FollowPath(position, target));
        const Vec3 to = target - position;
        const float length = std::sqrt(to.x * to.x + to.y * to.y);
        position = length <= 0.5f ? Vec3(target.x, target.y, position.z) : position + to * (0.5f / length);
    }
    EXPECT_EQ(data.state, PathLib::PATH_IDLE);
    EXPECT_EQ(data.calls, std::vector<std::string>{"completed"});
    EXPECT_EQ(target, data.goal);
    EXPECT_FALSE(data.FollowPath(position, target)) << "no path left";

    // An agent that sees none of its points: blocked.
    CRecordingData lost(manager);
    Prepare(lost, Vec3(8, 2, 0), Vec3(13, 2, 0));
    lost.path.PushBack(Vec3(13, 2, 0));
    lost.path.PushBack(Vec3(14, 2, 0));
    lost.OnPathFound();
    lost.pathIndex = 1;
    EXPECT_FALSE(lost.FollowPath(Vec3(8, 2, 0), target));
    EXPECT_EQ(lost.calls, std::vector<std::string>{"blocked"});
    EXPECT_EQ(lost.state, PathLib::PATH_BLOCKED);
}

TEST_F(CManagerFixture, ReachabilityAndExtension)
{
    LoadWalledLevel();
    CPathfindData data;
    Prepare(data, Vec3(8, 2, 0), Vec3(13, 2, 0));
    EXPECT_FLOAT_EQ(data.CheckTargetReachable(Vec3(2, 2, 0), Vec3(6, 6, 0), -1.0f), 0.0f) << "in sight";
    EXPECT_FLOAT_EQ(data.CheckTargetReachable(Vec3(2, 2, 0), Vec3(20, 6, 0), -1.0f), -1.0f) << "other island";
    EXPECT_GE(data.CheckTargetReachable(Vec3(8, 2, 0), Vec3(13, 2, 0), 3.0f), 0.0f);

    ASSERT_TRUE(manager.FindPath(data));
    const uint32_t count = data.path.Count();
    // The goal moves a little further along: the path ends there now.
    data.goal = Vec3(14, 2.5f, 0);
    ASSERT_TRUE(manager.ExtendPath(data));
    EXPECT_EQ(data.path.Back(), data.goal);
    EXPECT_LE(data.path.Count(), count + 1);
    // In clear sight the path becomes the straight line.
    data.goal = Vec3(8, 6, 0);
    ASSERT_TRUE(manager.ExtendPath(data));
    EXPECT_EQ(data.path.Count(), 2u);
}

TEST_F(CManagerFixture, ACustomLinkIsPlannedReachedAndReleasedInOrder)
{
    WriteMesh(WalledLevel(), "level");
    ASSERT_TRUE(manager.LoadNavigation("level"));
    // A scripted shortcut across the cut onto the island.
    ASSERT_EQ(manager.SpawnMetaConnection(Vec3(14, 6, 0), Vec3(19, 6, 0), 42, PathLib::APPLY_ON_PATHFIND, 1, 1.0f, -1),
              0);
    manager.FinalizeMapLoad();
    CRecordingData data(manager);
    Prepare(data, Vec3(12, 6, 0), Vec3(21, 6, 0));
    data.EnableMetaconnections();
    ASSERT_TRUE(manager.FindPath(data));
    // Planned: reserved, the path kept, the group disabled for others.
    EXPECT_NE(data.customLinkId, CPathfindData::kNoLink);
    EXPECT_NE(data.flags & PathLib::PRF_KEEP_PATH, 0u);
    EXPECT_EQ(manager.GetNavmesh().GetMetaConnections().Record(0).disabled, 1);
    EXPECT_TRUE(data.scripts.empty());
    data.OnPathFound();
    manager.ShortenPath(data);
    // Reached: the script runs and the connection is held.
    Vec3 position = data.start, target;
    for (int step = 0; step < 100 && data.scripts.empty() && data.state == PathLib::PATH_FOLLOWING; ++step)
    {
        ASSERT_TRUE(data.FollowPath(position, target));
        position = target;
    }
    EXPECT_EQ(data.scripts, std::vector<int>{42});
    EXPECT_EQ(data.metaconnectionId, 0);
    EXPECT_EQ(data.customLinkId, CPathfindData::kNoLink);
    // Released once the script is done.
    data.OnExternalScriptCompleted();
    EXPECT_EQ(data.metaconnectionId, -1);
    EXPECT_EQ(manager.GetNavmesh().GetMetaConnections().Record(0).disabled, 0);
    EXPECT_EQ(data.GetAgent(), &data.agent);
}

// ---- Node searches

TEST_F(CManagerFixture, NodeSearchesEqualABruteForceScan)
{
    LoadWalledLevel();
    CWaypointGraph& graph = *manager.GetNavmesh().GetGraphAt(0);
    CPathfindData data;
    Prepare(data, Vec3(), Vec3());
    std::mt19937 random(103);
    std::uniform_real_distribution<float> x(-2.0f, 26.0f), y(-2.0f, 14.0f), z(-0.3f, 0.3f);
    for (int k = 0; k < 60; ++k)
    {
        const Vec3 q(x(random), y(random), z(random));
        const int16_t island = graph.Node(uint32_t(k) % graph.NodeCount()).island;
        // The brute-force answers (distances are distinct in practice).
        const CPathNode* reachable = nullptr;
        const CPathNode* ofIsland = nullptr;
        float bestReachable = 400.0f, bestIsland = FLT_MAX;
        for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        {
            const CPathNode& n = graph.Node(i);
            const float d = (n.position - q).LengthSq();
            if (d < bestReachable && (n.flags & data.excludeMask) == 0 && (n.flags & 4) == 4 &&
                manager.GetNavmesh().TestLine(q, n.position, data.radius, data.testFlags))
            {
                bestReachable = d;
                reachable = &n;
            }
            if (d < bestIsland && n.island == island)
            {
                bestIsland = d;
                ofIsland = &n;
            }
        }
        // Equal distances (nodes at one place) may pick either; the
        // distance must be the scan's.
        const CPathNode* near = manager.FindReachableNode(q, data, 0);
        ASSERT_EQ(near == nullptr, reachable == nullptr) << k;
        if (near != nullptr)
        {
            EXPECT_EQ((near->position - q).LengthSq(), bestReachable) << k;
        }
        const CPathNode* found = manager.FindIslandNode(q, data, island, -1.0f);
        ASSERT_EQ(found == nullptr, ofIsland == nullptr) << k;
        if (found != nullptr)
        {
            EXPECT_EQ(found->island, island) << k;
            EXPECT_EQ((found->position - q).LengthSq(), bestIsland) << k;
        }
    }
    // The main part's nodes within 20 units of a point on the island all
    // stand behind the cut: a search of their island finds none, the
    // plain one finds the island's own.
    const CPathNode* island = manager.FindReachableNode(Vec3(20, 6, 0), data, 0);
    ASSERT_NE(island, nullptr);
    EXPECT_GT(island->position.x, 17.0f);
    const int16_t mainPart = manager.FindReachableNode(Vec3(2, 2, 0), data, 0)->island;
    ASSERT_NE(mainPart, island->island);
    EXPECT_EQ(manager.FindReachableNode(Vec3(20, 6, 0), data, mainPart), nullptr);
    EXPECT_NE(manager.FindIslandNode(Vec3(20, 6, 0), data, mainPart, -1.0f), nullptr) << "no line test there";
    // Nothing for a request whose include mask no node carries.
    data.includeMask = 0x8000;
    EXPECT_EQ(manager.FindReachableNode(Vec3(2, 2, 0), data, 0), nullptr);
}

// ---- Accessibility queries

TEST_F(CManagerFixture, AccessibilityQueriesAnswerSeeded)
{
    LoadWalledLevel();
    CPathfindData data;
    Prepare(data, Vec3(), Vec3());
    const Vec3 agent(2, 2, 0);
    Vec3 out;
    EXPECT_TRUE(manager.IsOnNavgraph(data, agent));
    EXPECT_FALSE(manager.IsOnNavgraph(data, Vec3(2, 40, 0)));
    EXPECT_TRUE(manager.GetClosestPathPoint(data, agent, 3.0f, out));

    // Closest accessible position: on the agent's island, towards the target.
    ASSERT_TRUE(manager.GetClosestAccessiblePosition(data, agent, Vec3(20, 6, 0), -1.0f, out, false));
    EXPECT_LT(out.x, 16.0f);
    Vec3 plain = out;
    GetGlobalRandom().Seed(1);
    ASSERT_TRUE(manager.GetClosestAccessibleRandomizedPosition(data, agent, Vec3(20, 6, 0), -1.0f, 0, 0, out));
    EXPECT_EQ(out, plain) << "no jitter, no nudge";
    GetGlobalRandom().Seed(1);
    Vec3 first, second;
    ASSERT_TRUE(manager.GetClosestAccessibleRandomizedPosition(data, agent, Vec3(6, 6, 0), -1.0f, 0.5f, 1, first));
    GetGlobalRandom().Seed(1);
    ASSERT_TRUE(manager.GetClosestAccessibleRandomizedPosition(data, agent, Vec3(6, 6, 0), -1.0f, 0.5f, 1, second));
    EXPECT_EQ(first, second) << "the same seed, the same answer";

    // Random points: none for range 0; inside the disc otherwise.
    EXPECT_FALSE(manager.GetRandomAccessiblePoint(data, agent, Vec3(5, 5, 0), 0.0f, out, nullptr));
    GetGlobalRandom().Seed(7);
    for (int k = 0; k < 10; ++k)
    {
        ASSERT_TRUE(manager.GetRandomAccessiblePoint(data, agent, Vec3(5, 5, 0), 3.0f, out, nullptr));
        EXPECT_LE((out.x - 5) * (out.x - 5) + (out.y - 5) * (out.y - 5), 9.0f + 1e-4f);
    }

    // Hidden from a point left of the wall: nodes the point cannot see.
    const Vec3 watcher(8, 4, 0);
    GetGlobalRandom().Seed(3);
    ASSERT_TRUE(manager.GetRandomPointNotVisibleFrom(data, Vec3(13, 2, 0), watcher, 0.0f, 8.0f, out));
    EXPECT_FALSE(manager.GetNavmesh().TestLine(out, watcher, 0.0f, 0));
    EXPECT_LT((out - watcher).LengthSq(), 64.0f);

    // Around a perimeter: spacing equal to the radius puts the points 60
    // degrees to either side; the agent on the target takes (0, 1).
    const Vec3 target(6, 6, 0);
    GetGlobalRandom().Seed(11);
    ASSERT_TRUE(manager.GetPointAroundPerimeter(data, Vec3(6, 3, 0), 2.0f, target, 2.0f, out, -1.0f));
    const float angle = std::atan2(out.y - target.y, out.x - target.x);
    EXPECT_NEAR(std::fabs(angle + 1.5707963f), 1.0471976f, 1e-3f) << "60 degrees from straight down";
    GetGlobalRandom().Seed(11);
    ASSERT_TRUE(manager.GetPointAroundPerimeter(data, target, 2.0f, target, 2.0f, out, -1.0f));
    EXPECT_NEAR((Vec3(out.x, out.y, 0) - target).Length(), 2.0f, 1e-3f);
    EXPECT_GT(out.y, target.y);
    // A spacing below half the radius is taken as half the radius: the
    // point stands opposite the agent, at the target's height.
    ASSERT_TRUE(manager.GetPointAroundPerimeter(data, Vec3(6, 3, 0), 0.5f, target, 2.0f, out, -1.0f));
    EXPECT_NEAR(out.y, 8.0f, 1e-3f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
}

TEST_F(CManagerFixture, TheHiddenRingStopsAt512Nodes)
{
    // A long wall beside the watcher hides the whole right half of an open
    // mesh from it: far more than 512 nodes qualify, and the collection's
    // record holds 512 (an overrun would show under ASan).
    SGridLayout layout;
    layout.width = 40;
    layout.height = 40;
    layout.hole = [](int i, int j) { return i == 20 && j >= 1 && j <= 38; };
    WriteMesh(MakeGrid(layout), "open");
    ASSERT_TRUE(manager.LoadNavigation("open"));
    manager.FinalizeMapLoad();
    CPathfindData data;
    Prepare(data, Vec3(), Vec3());
    const Vec3 watcher(19.5f, 20.5f, 0);
    uint32_t hidden = 0;
    const CWaypointGraph& graph = *manager.GetNavmesh().GetGraphAt(0);
    for (uint32_t i = 0; i < graph.NodeCount(); ++i)
        hidden += graph.Node(i).position.x > 21.0f ? 1 : 0;
    ASSERT_GT(hidden, 512u);
    GetGlobalRandom().Seed(2);
    Vec3 out;
    ASSERT_TRUE(manager.GetRandomPointNotVisibleFrom(data, Vec3(38, 20.5f, 0), watcher, 0.0f, 80.0f, out));
    EXPECT_FALSE(manager.GetNavmesh().TestLine(out, watcher, 0.0f, 0));
}
