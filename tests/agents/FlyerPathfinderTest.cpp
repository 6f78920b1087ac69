// A flyer's route: the retry delay after a failed search, acceptor routes,
// following with look-ahead past visible route points, the waypoint on a
// partly hidden leg, arrival in the goal zone, a lost route and a goal
// zone destroyed on the way.
#include "FlyerZoneFixture.h"

#include "agents/FlyerPathfinder.h"
#include "agents/FlyerSteering.h"
#include "core/Random.h"

#include <gtest/gtest.h>

namespace
{
class FlyerPathfinder : public testing::Test, public CFlyerZoneFixture, public CFlyerPathfinder::COwner
{
protected:
    float GetGameTime() override { return time; }
    Vec3 GetAgentPosition() const override { return position; }
    CFlyerZoneGraph& GetFlyerGraph() override { return graph; }
    CFlyerZone* GetFlyerZoneById(uint32_t id) override
    {
        for (const auto& zone : zones)
            if (zone->GetId() == id)
                return zone.get();
        return nullptr;
    }
    void EnterZone(CFlyerZone& zone) override { entered.push_back(&zone); }

    // One frame of following from the zone of the frame.
    bool Follow(CFlyerZone* frameZone)
    {
        steering.Clear();
        steering.zone = frameZone;
        motion.position = position;
        CFlyerWishes wishes(steering, motion, random);
        return route.Follow(*this, wishes);
    }

    // An L of three zones: south (0..20 x 0..10), east (15..25 x 0..30)
    // and north (15..40 x 25..35); the north zone cannot be seen from the
    // south one.
    void MakeL()
    {
        south = &Zone("g", {0, 0, 20, 10});
        east = &Zone("g", {15, 0, 25, 30});
        north = &Zone("g", {15, 25, 40, 35});
        Build();
    }

    float time = 0.0f;
    Vec3 position{2, 5, 5};
    std::vector<CFlyerZone*> entered;
    CFlyerPathfinder route;
    SFlyerSteering steering;
    SFlyerMotion motion{.speed = 4.0f, .acceleration = 2.0f};
    CMersenneTwister random;
    CFlyerZone* south = nullptr;
    CFlyerZone* east = nullptr;
    CFlyerZone* north = nullptr;
};

class CAcceptZone : public ZoneAstar::CAstar::CAcceptor
{
public:
    explicit CAcceptZone(const CFlyerZone* zone) : m_zone(zone) {}
    bool Accept(ZoneAstar::CNode& node) override { return &node == m_zone; }

private:
    const CFlyerZone* m_zone;
};
} // namespace

TEST_F(FlyerPathfinder, AFailedSearchHoldsTheNextOffForASecond)
{
    MakeL();
    // Back into the start never succeeds, but it searches.
    const int32_t before = graph.GetSearchCount();
    EXPECT_FALSE(route.FindPathTo(*this, *south, *south));
    EXPECT_EQ(graph.GetSearchCount(), before + 1);
    EXPECT_EQ(route.GetPathIndex(), -1);
    time = 0.99f;
    EXPECT_FALSE(route.FindPathTo(*this, *south, *north));
    EXPECT_EQ(graph.GetSearchCount(), before + 1);
    // The acceptor search knows no delay.
    CAcceptZone acceptNorth(north);
    EXPECT_TRUE(route.FindPathToAccepted(*this, *south, acceptNorth));
    EXPECT_EQ(route.GetGoalZone(*this), north);
    time = 1.0f;
    EXPECT_TRUE(route.FindPathTo(*this, *south, *north));
    EXPECT_EQ(route.GetPath().Count(), 3u);
    EXPECT_EQ(route.GetPathIndex(), 0);
    EXPECT_EQ(route.GetGoalZone(*this), north);
}

TEST_F(FlyerPathfinder, FollowingLooksAheadAndEndsInTheGoalZone)
{
    MakeL();
    ASSERT_TRUE(route.FindPathTo(*this, *south, *north));
    // From the start the crossing into east is in sight, the one into north
    // is not: the waypoint is the farthest point of that leg in sight.
    EXPECT_TRUE(Follow(south));
    EXPECT_EQ(route.GetPathIndex(), 1);
    const Vec3 crossingEast = route.GetPath()[1].point;
    const Vec3 crossingNorth = route.GetPath()[2].point;
    const Vec3 waypoint = route.GetWaypoint();
    EXPECT_TRUE(south->IsLineInside(position, waypoint));
    EXPECT_LE((waypoint - crossingEast).Length(), (crossingNorth - crossingEast).Length());
    EXPECT_GT(steering.weight, 0.0f);
    // Not re-examined before half a second while far from the waypoint.
    position = Vec3(18, 5, 5);
    time = 0.2f;
    EXPECT_TRUE(Follow(south));
    EXPECT_EQ(route.GetPathIndex(), 1);
    // In east, with north's crossing in sight: on to the last point.
    position = Vec3(20, 20, 5);
    time = 0.8f;
    EXPECT_TRUE(Follow(east));
    EXPECT_EQ(route.GetPathIndex(), 2);
    EXPECT_EQ(route.GetWaypoint().x, crossingNorth.x);
    // Inside the goal zone at the last point: reached, entered.
    position = Vec3(22, 29, 5);
    time = 1.4f;
    EXPECT_FALSE(Follow(east));
    EXPECT_TRUE(route.IsReached());
    EXPECT_EQ(steering.zone, north);
    EXPECT_EQ(entered, std::vector<CFlyerZone*>{north});
}

TEST_F(FlyerPathfinder, ARouteToADirectNeighbourEndsOnceInside)
{
    MakeL();
    position = Vec3(17, 5, 5); // in south and already in east
    ASSERT_TRUE(route.FindPathTo(*this, *south, *east));
    EXPECT_FALSE(Follow(south));
    EXPECT_TRUE(route.IsReached());
    EXPECT_EQ(entered, std::vector<CFlyerZone*>{east});
}

TEST_F(FlyerPathfinder, LostRoutesAndVanishedGoals)
{
    MakeL();
    ASSERT_TRUE(route.FindPathTo(*this, *south, *north));
    EXPECT_TRUE(Follow(south));
    // Carried far outside: no route point is in sight any more.
    position = Vec3(-30, -30, 5);
    time = 5.0f;
    EXPECT_FALSE(Follow(south));
    EXPECT_FALSE(route.IsReached());
    EXPECT_EQ(route.GetPathIndex(), 0);

    // The goal zone destroyed on the way ends the route.
    position = Vec3(2, 5, 5);
    time = 10.0f;
    ASSERT_TRUE(route.FindPathTo(*this, *south, *north));
    Destroy(*north);
    EXPECT_EQ(route.GetGoalZone(*this), nullptr);
    EXPECT_FALSE(Follow(south));
    EXPECT_FALSE(route.IsReached());
}

TEST_F(FlyerPathfinder, ZeroSpeedFactorsGiveNoWish)
{
    MakeL();
    ASSERT_TRUE(route.FindPathTo(*this, *south, *north));
    motion.acceleration = 0.0f;
    EXPECT_TRUE(Follow(south));
    EXPECT_EQ(steering.weight, 0.0f);
}
