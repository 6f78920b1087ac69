// Trigger zones: membership events through the recorder script, flags,
// moveable zones, nested updates from handlers, destruction, and the flyer
// zones' members and multi-zone lines.
#include "support/ScriptRecorder.h"
#include "support/WorldFakes.h"
#include "world/TriggerZone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Runs zones over a fake agents manager and compares the script events they raise, recorded as
// "zone event agent" with 0 for entering and 1 for leaving. An update compares the agents now
// inside with the zone's stored ids, reports the differences and keeps each agent's own list of
// zone ids in step. Reading the events also empties the record, so each check sees only what
// happened since the last one. The flyer tests use the same fixture for group registration, member
// centroids and lines that cross several zones.
class TriggerZones : public testing::Test
{
protected:
    TriggerZones() { scripts.RecordObject("q_TriggerEvents", {"Event"}); }

    // Tests hold on to the returned reference while adding more agents, so the manager's storage
    // must not move existing ones.
    CFakeAgent& AddAgent(int32_t id, Vec3 position, uint32_t flags = COLLISION_IS_CREATURE)
    {
        return agents.AddMovingAgent(id, position, flags);
    }
    // Builds an upright box over the rectangle from (x0, y0) to (x1, y1), with z from 0 to 5.
    template <class TZone>
    std::unique_ptr<TZone> MakeZone(uint32_t id, float x0, float y0, float x1, float y1)
    {
        auto zone = std::make_unique<TZone>(agents);
        zone->SetId(id);
        zone->SetHeight(5.0f);
        for (const Vec2& p : {Vec2(x0, y0), Vec2(x1, y0), Vec2(x1, y1), Vec2(x0, y1)})
            zone->AddPoint(Vec3(p.x, p.y, 0.0f));
        return zone;
    }
    // The recorded events as "zone event agent".
    std::vector<std::string> Events() { return scripts.TakeArgumentLines(); }

    CScriptRecorder scripts;
    CFakeAgentsManager agents;
};
} // namespace

TEST_F(TriggerZones, EventsGoOutInAscendingIdOrderAndKeepTheAgentsListsInStep)
{
    auto zone = MakeZone<CTriggerZone>(7, 0, 0, 10, 10);
    CFakeAgent& a5 = AddAgent(5, Vec3(9, 5, 1));
    CFakeAgent& a2 = AddAgent(2, Vec3(1, 5, 1));
    AddAgent(30, Vec3(5, 5, 1), 0);                     // not a creature
    CFakeAgent& low = AddAgent(4, Vec3(5, 5, -3));      // its body bottom is inside,
    low.verticalOffset = 3.0f;                          // its position not: both must be
    AddAgent(9, Vec3(5, 20, 1));                        // outside

    zone->UpdateObjectsInside();
    // Agent 5 was added before agent 2, yet 2 is reported first: the order follows the ids, not
    // the order of creation.
    EXPECT_EQ(Events(), (std::vector<std::string>{"7 0 2", "7 0 5"}));
    EXPECT_EQ(zone->GetObjectsInsideCount(), 2u);
    EXPECT_EQ(zone->GetObjectInside(1), 5u);
    EXPECT_EQ(zone->GetObjectInside(2), CAreaTrigger::NO_OBJECT);
    EXPECT_EQ(a2.zoneIds.Count(), 1u);

    // One leaves, one enters: merge order.
    a5.position = Vec3(15, 5, 1);
    AddAgent(3, Vec3(5, 5, 1)).collisionFlags = COLLISION_IS_CREATURE;
    agents.Sort();
    // The stored ids are {2, 5} and the new ones {2, 3}. Walking both in step, 2 is in both and
    // stays silent, 3 is only in the new list and enters, 5 is only in the old one and leaves.
    zone->UpdateObjectsInside();
    EXPECT_EQ(Events(), (std::vector<std::string>{"7 0 3", "7 1 5"}));
    EXPECT_EQ(a5.zoneIds.Count(), 0u);

    // The same again: nothing to report.
    zone->UpdateObjectsInside();
    EXPECT_TRUE(Events().empty());
}

TEST_F(TriggerZones, OnLeftTheZoneLeavesTheListFirstOnEnteredTheEventGoesFirst)
{
    auto zone = MakeZone<CTriggerZone>(3, 0, 0, 10, 10);
    CFakeAgent& agent = AddAgent(1, Vec3(5, 5, 1));
    std::vector<uint32_t> listDuringEvent;
    // Reads the agent's list while the handler runs. On entering, the event comes before the id is
    // added; on leaving, the id is removed before the event. Both readings are therefore 0.
    scripts.SetCallSink([&](const std::string&) { listDuringEvent.push_back(agent.zoneIds.Count()); });
    zone->UpdateObjectsInside();
    agent.position = Vec3(50, 5, 1);
    zone->UpdateObjectsInside();
    EXPECT_EQ(listDuringEvent, (std::vector<uint32_t>{0u, 0u}));
}

TEST_F(TriggerZones, SetFlagsDropsWhoNoLongerQualifies)
{
    auto zone = MakeZone<CTriggerZone>(4, 0, 0, 10, 10);
    AddAgent(1, Vec3(2, 5, 1), COLLISION_IS_CREATURE);
    AddAgent(2, Vec3(3, 5, 1), COLLISION_IS_CREATURE | COLLISION_IS_PLAYER);
    zone->UpdateObjectsInside();
    Events();
    zone->AddObjectInside(99); // an agent that no longer exists stays
    // Agent 1 lacks the player flag and is dropped at once, without waiting for an update. Id 99
    // has no agent whose flags could be tested, so it stays, and the count is 2.
    zone->SetFlags(TRIGGER_PLAYER_ONLY);
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 1 1"}));
    EXPECT_EQ(zone->GetObjectsInsideCount(), 2u);
    zone->SetFlags(TRIGGER_DISABLED);
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 1 2"}));
    // SetFlags left id 99 in place even when disabling the zone; the next full update finds it no
    // longer inside and reports it as leaving.
    zone->UpdateObjectsInside();
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 1 99"}));
}

TEST_F(TriggerZones, AMoveableZoneMovedOntoAStandingAgentReportsAtOnce)
{
    auto zone = std::make_unique<CMoveableTriggerZone>(agents);
    zone->SetId(8);
    zone->SetHeight(4.0f);
    for (const Vec3& p : {Vec3(-1, -1, 0), Vec3(3, -1, 0), Vec3(3, 1, 0), Vec3(-1, 1, 0)})
        zone->ComputePoint(p);
    // The farthest corner is (3, 1), at a distance of sqrt(9 + 1) = 3.1622777. A box of that half
    // width holds the shape at any heading, so turning does not require a new one.
    EXPECT_FLOAT_EQ(zone->GetLocalBounds().max.x, 3.1622777f); // the square around every heading
    AddAgent(1, Vec3(22, 10, 1));

    // The local x range -1 to 3 becomes 19 to 23, which takes in the agent at 22. The setter runs
    // the membership update itself.
    zone->SetPosition(Vec3(20, 10, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"8 0 1"}));
    zone->SetPosition(Vec3(20, 10, 0));
    EXPECT_TRUE(Events().empty());

    // A half turn puts the long side west of the position: the agent leaves.
    const Quaternion halfTurn{0.0f, 0.0f, 0.0f, 1.0f};
    // The x range turns into 17 to 21, so 22 falls outside. The corner (3, -1) lands at x = 20 - 3
    // = 17.
    zone->SetOrientation(halfTurn);
    EXPECT_EQ(Events(), (std::vector<std::string>{"8 1 1"}));
    EXPECT_NEAR(zone->GetPoints()[1].x, 17.0f, 1e-4f);
    zone->SetOrientation(Quaternion{0.0f, 0.0f, 0.0f, -1.0f}); // -q: the same
    EXPECT_TRUE(Events().empty());
    zone->SetTransformation(Vec3(24, 10, 0), Quaternion{1, 0, 0, 0});
    EXPECT_TRUE(Events().empty()) << "(24 - 1 .. 24 + 3) misses 22";
    // Turned round at 23, the zone spans 20 to 24 and covers the agent again. Position and heading
    // change in one call, so only the final placement is reported.
    zone->SetTransformation(Vec3(23, 10, 0), halfTurn);
    EXPECT_EQ(Events(), (std::vector<std::string>{"8 0 1"}));
}

TEST_F(TriggerZones, AHandlerMayMoveAZoneDuringAnUpdate)
{
    auto mover = std::make_unique<CMoveableTriggerZone>(agents);
    mover->SetId(2);
    mover->SetHeight(4.0f);
    for (const Vec3& p : {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(1, 1, 0), Vec3(-1, 1, 0)})
        mover->ComputePoint(p);
    auto zone = MakeZone<CTriggerZone>(1, 0, 0, 10, 10);
    AddAgent(5, Vec3(2, 2, 1));
    AddAgent(6, Vec3(8, 8, 1));
    bool moved = false;
    scripts.SetCallSink([&](const std::string&) {
        // The nested updates raise events that enter this sink again; setting the flag before the
        // move keeps it from recursing.
        if (!moved)
        {
            moved = true;
            mover->SetPosition(Vec3(8, 8, 0)); // its own update, inside zone 1's
            zone->UpdateObjectsInside();       // and zone 1 again, nested
        }
    });
    zone->UpdateObjectsInside();
    // Agent 5's event triggers the mover's report of 6 and then zone 1's own nested report of 6.
    // Agent 5 must already be stored when its handler runs, or the nested update would report it
    // twice, and the outer update must not repeat 6 when it resumes.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 0 5", "2 0 6", "1 0 6"}));
    EXPECT_EQ(zone->GetObjectsInsideCount(), 2u);
    EXPECT_EQ(mover->GetObjectsInsideCount(), 1u);
}

TEST_F(TriggerZones, ADestroyedZoneLeavesNoIdBehind)
{
    auto zone = MakeZone<CTriggerZone>(11, 0, 0, 10, 10);
    auto other = MakeZone<CTriggerZone>(12, 0, 0, 10, 10);
    CFakeAgent& agent = AddAgent(1, Vec3(5, 5, 1));
    zone->UpdateObjectsInside();
    other->UpdateObjectsInside();
    ASSERT_EQ(agent.zoneIds.Count(), 2u);
    Events();
    // The destructor takes the id out of the agent's list without calling the script; the other
    // zone's id must survive.
    zone.reset();
    EXPECT_TRUE(Events().empty()) << "no LEFT on destruction";
    ASSERT_EQ(agent.zoneIds.Count(), 1u);
    EXPECT_EQ(agent.zoneIds[0], 12u);
}

namespace
{
struct SFlyer : IFlyerZoneMember
{
    Vec3 position;
    Vec3 GetAgentPosition() const override { return position; }
};
} // namespace

TEST_F(TriggerZones, FlyerZonesJoinTheGraphAndKeepTheirMembers)
{
    auto zone = MakeZone<CFlyerZone>(0xC0000001u, 0, 0, 10, 10);
    // Before PostConstruction a group change is only stored. Afterwards it unregisters the zone
    // under the old name and registers it under the new one.
    zone->SetGroupId(String("birds"));
    EXPECT_TRUE(agents.flyerCalls.empty());
    zone->PostConstruction();
    EXPECT_EQ(zone->GetCentroid(), Vec3(5, 5, 2.5f));
    zone->SetGroupId(String("bats"));
    zone.reset();
    EXPECT_EQ(agents.flyerCalls, (std::vector<std::string>{"register 3221225473 birds", "unregister 3221225473 birds",
                                                           "register 3221225473 bats", "unregister 3221225473 bats"}));

    CFlyerZone members(agents);
    SFlyer a, b, c;
    a.position = Vec3(0, 0, 0);
    b.position = Vec3(2, 0, 0);
    c.position = Vec3(4, 3, 0);
    members.AddMember(&a);
    members.AddMember(&b);
    members.AddMember(&c);
    auto expectCentroid = [&](float time, Vec3 expected) {
        const Vec3 centroid = members.GetMembersCentroid(time);
        EXPECT_NEAR(centroid.x, expected.x, 1e-5f);
        EXPECT_NEAR(centroid.y, expected.y, 1e-5f);
    };
    expectCentroid(1.0f, Vec3(2, 1, 0));
    // The last member moves into the freed slot, so c goes to position 0 and its stored index has
    // to follow.
    members.RemoveMember(&a);
    EXPECT_EQ(members.GetMembers()[0], &c);
    EXPECT_EQ(c.zoneMemberIndex, 0);
    expectCentroid(1.0f, Vec3(2, 1, 0)); // cached for the same game time
    // A new game time forces a fresh mean of b and c: (2 + 4) / 2 = 3 and (0 + 3) / 2 = 1.5.
    expectCentroid(2.0f, Vec3(3, 1.5f, 0));
    members.RemoveMember(&b); // the last one: the array only shortens
    EXPECT_EQ(members.GetMembers().Count(), 1u);
}

TEST_F(TriggerZones, FlyerLinesContinueThroughNeighbours)
{
    auto a = MakeZone<CFlyerZone>(1, 0, 0, 10, 10);
    auto b = MakeZone<CFlyerZone>(2, 8, 0, 20, 10);
    auto c = MakeZone<CFlyerZone>(3, 18, 0, 30, 10);
    // Links go one way, so each pair is joined by two calls. The zones overlap by 2 units, so a
    // line leaving one at its wall is already inside the next.
    a->AddNeighbour(b.get());
    b->AddNeighbour(a.get());
    b->AddNeighbour(c.get());
    c->AddNeighbour(b.get());
    const Vec3 start(2, 5, 1);
    EXPECT_TRUE(a->IsLineInside(start, Vec3(25, 5, 1)));
    EXPECT_EQ(a->TraceLineInside(start, Vec3(25, 5, 1)), Vec3(25, 5, 1));
    // Beyond the chain's end: the last exit point.
    EXPECT_FALSE(a->IsLineInside(start, Vec3(40, 5, 1)));
    // The line passes through all three zones and stops at the far wall of the last, x = 30.
    const Vec3 end = a->TraceLineInside(start, Vec3(40, 5, 1));
    EXPECT_NEAR(end.x, 30.0f, 1e-3f);
    // Out through a side no neighbour covers.
    const Vec3 side = a->TraceLineInside(start, Vec3(2, 20, 1));
    EXPECT_NEAR(side.y, 10.0f, 1e-3f);
    b->RemoveNeighbour(c.get());
    EXPECT_EQ(b->GetNeighbours().Count(), 1u);
}
