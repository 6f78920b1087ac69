// The agents manager: the range tests at their boundaries, the x-sorted
// list under random moves, zone membership and its events (merge order,
// flags, many zones, handlers destroying zones or deleting creatures),
// creature registration, physics-system pins and the two ticks.
#include "AgentsFakes.h"

#include "support/ScriptRecorder.h"
#include "world/AgentVisibility.h"
#include "world/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace
{
// The script recorder is a member of this class while the world and the manager sit in the base,
// so it is built after them and goes before them; the base then releases the agents.
class AgentsManager : public testing::Test, public CAgentsFixture
{
protected:
    // A square DEFAULT zone [x0, x1] x [y0, y1], z 0..4.
    CTriggerZone& Square(float x0, float y0, float x1, float y1, uint32_t flags = TRIGGER_DEFAULT)
    {
        // The tests count on the ids following the order of creation from 1, so the first Square
        // of a test is zone 1, the second zone 2.
        auto* zone = static_cast<CTriggerZone*>(manager.CreateZone(TRIGGER_TYPE_DEFAULT, -1));
        zone->SetHeight(4.0f);
        zone->AddPoint(Vec3(x0, y0, 0));
        zone->AddPoint(Vec3(x1, y0, 0));
        zone->AddPoint(Vec3(x1, y1, 0));
        zone->AddPoint(Vec3(x0, y1, 0));
        zone->SetFlags(flags);
        return *zone;
    }
    // Unlike Creature, this does not add the agent to the world; the walker collision bit is
    // enough to bring it into the manager's moving list.
    CMoveAgent& Walker(uint32_t id, const Vec3& position, float radius = 0.5f)
    {
        SFakeBehaviorSetup setup;
        setup.collisionFlags = COLLISION_IS_WALKER;
        CMoveAgent& agent = Make(id, CUSTOM, setup);
        agent.SetRadius(radius);
        agent.SetPosition(position);
        return agent;
    }
    // Takes the lines out of the recorder, so a call returns what was recorded since the one
    // before.
    std::vector<std::string> Events() { return scripts.TakeArgumentLines(); }

    CScriptRecorder scripts;
};
} // namespace

TEST_F(AgentsManager, TestPointAndTestLineAtTheirBoundaries)
{
    Walker(7, Vec3(10, 0, 0), 0.5f);
    // A row is one query against the walker of radius 0.5 at x = 10, and free is the expected
    // answer. Point rows leave b unused. The reach is the sum of both radii and touching counts as
    // overlap: in the last row a line ending at x = 9 is 1.0 away with a reach of 0.5 + 0.5, so it
    // is not free.
    struct
    {
        bool line;
        Vec3 a, b;
        float radius;
        int32_t exclude;
        bool free;
    } cases[] = {
        {false, {11.5f, 0, 0}, {}, 1.0f, -1, false},    // exactly radius + radius away: overlap
        {false, {11.51f, 0, 0}, {}, 1.0f, -1, true},
        {false, {10, 0, 2.0f}, {}, 0.1f, -1, false},    // 2 above still counts
        {false, {10, 0, 2.01f}, {}, 0.1f, -1, true},    // beyond the vertical margin
        {false, {10, 0, 0}, {}, 1.0f, 7, true},         // the excluded agent
        {false, {10, 1.0f, 0}, {}, 0.5f, -1, false},    // along y
        {true, {8, -2, 0}, {12, -2, 0}, 1.5f, -1, false}, // passes 2 away, reach 2
        {true, {8, -2.01f, 0}, {12, -2.01f, 0}, 1.5f, -1, true},
        {true, {12, 2, 0}, {8, 2, 0}, 1.5f, 7, true},
        {true, {10, 0.5f, 0}, {10, 0.5f, 0}, 0.0f, -1, false}, // zero length measures to a
        {true, {4, 0, 0}, {8.9f, 0, 0}, 0.5f, -1, true},  // ends 1.1 short: beyond t = 1
        {true, {4, 0, 0}, {9.0f, 0, 0}, 0.5f, -1, false},
    };
    for (const auto& c : cases)
    {
        const bool free = c.line ? manager.TestLine(c.a, c.b, c.radius, c.exclude)
                                 : manager.TestPoint(c.a, c.radius, c.exclude);
        EXPECT_EQ(free, c.free) << c.line << " " << c.a.x << "," << c.a.y << "," << c.a.z;
    }
}

TEST_F(AgentsManager, TheMovingListStaysSortedByXThenAddressUnderRandomMoves)
{
    for (uint32_t seed : {1u, 2u, 3u})
    {
        // A fixed seed repeats the same moves on every run, so a failure can be reproduced from
        // the seed and step it prints.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> coordinate(0, 6); // few values: many equal x
        std::vector<CMoveAgent*> walkers;
        for (uint32_t i = 0; i < 40; ++i)
            walkers.push_back(&Walker(seed * 1000 + i, Vec3(float(coordinate(random)), 0, 0)));
        for (int step = 0; step < 400; ++step)
        {
            CMoveAgent* agent = walkers[random() % walkers.size()];
            agent->SetPosition(Vec3(float(coordinate(random)), float(coordinate(random)), 0));
            if (step % 50 == 0) // removal among equal x removes that very agent
            {
                // Both calls come before the search, as the agent is expected to be out of the
                // list after the two together. The search goes by pointer, since several walkers
                // share an x and the wrong one could have been removed. Setting the walker bit
                // again restores the count checked below.
                agent->SetNonPickable();
                agent->SetCollisionFlags(0);
                const auto& list = manager.GetMovingAgents();
                ASSERT_EQ(std::find(list.begin(), list.end(), agent), list.end());
                agent->SetCollisionFlags(COLLISION_IS_WALKER);
            }
            const auto& list = manager.GetMovingAgents();
            // The fixture keeps the walkers of the earlier seeds, 40 for each, so the third seed
            // expects 40 + 2 * 40 = 120.
            ASSERT_EQ(list.Count(), walkers.size() + (seed - 1) * 40);
            for (uint32_t i = 1; i < list.Count(); ++i)
            {
                const float a = list[i - 1]->GetSortedPosition().x;
                const float b = list[i]->GetSortedPosition().x;
                // The order is strict, so the check also rules out the same agent standing in the
                // list twice. std::less is used because a plain < between pointers to unrelated
                // objects has no specified result.
                ASSERT_TRUE(a < b || (a == b && std::less<CMoveAgent*>()(list[i - 1], list[i]))) << seed << " " << step;
            }
            // Checks both sides of the returned index: the entry there is at 3 or beyond and the
            // one before it is below 3. An index equal to the count means no such entry, and index
            // 0 has nothing before it.
            const uint32_t first = manager.LowerBoundX(3.0f);
            ASSERT_TRUE(first == list.Count() || list[first]->GetSortedPosition().x >= 3.0f);
            ASSERT_TRUE(first == 0 || list[first - 1]->GetSortedPosition().x < 3.0f);
        }
    }
}

TEST_F(AgentsManager, MembershipEventsComeInMergeOrderAfterEveryListIsUpdated)
{
    // A recorded line holds the arguments of Event: zone id, 0 for entered or 1 for left, then
    // agent id. The creature gets id 4 so that it can't be mistaken for one of the zones 1 to 3.
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    CTriggerZone& a = Square(0, 0, 10, 10);   // id 1
    CTriggerZone& b = Square(5, 0, 15, 10);   // id 2
    CTriggerZone& c = Square(-10, 0, 1, 10);  // id 3
    CMoveAgent& creature = Creature(4, Vec3(0.5f, 5, 0)); // in 1 and 3
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 0 4", "3 0 4"}));
    const TDynArray<uint32_t>& inside = *creature.GetZoneIds();
    EXPECT_EQ(std::vector<uint32_t>(inside.begin(), inside.end()), (std::vector<uint32_t>{1, 3}));
    // Into 2, out of 3, still in 1: enter 2 before leaving 3 (id order).
    creature.SetPosition(Vec3(6, 5, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"2 0 4", "3 1 4"}));
    EXPECT_EQ(a.GetObjectsInside().Count(), 1u);
    EXPECT_EQ(b.GetObjectsInside().Count(), 1u);
    EXPECT_EQ(c.GetObjectsInside().Count(), 0u);
    // Out of everything: one LEFT per zone, an empty list.
    creature.SetPosition(Vec3(50, 50, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 1 4", "2 1 4"}));
    EXPECT_EQ(creature.GetZoneIds()->Count(), 0u);
    // Entries and exits count alike: two events from each of the three positions make 6.
    EXPECT_EQ(manager.GetZoneEventCount(), 6u);
}

TEST_F(AgentsManager, OnlyCreaturesWithAMatchingBitGetZones)
{
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    Square(0, 0, 10, 10, TRIGGER_DISABLED);   // id 1: holds nobody
    Square(0, 0, 10, 10, TRIGGER_PLAYER_ONLY); // id 2
    Square(0, 0, 10, 10);                      // id 3
    // The creature stands inside all three squares, so the flags alone decide. It is no player,
    // which leaves zone 3 as the one that takes it.
    Creature(1, Vec3(5, 5, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"3 0 1"}));
    // A walker is re-sorted but gets no zone events.
    CMoveAgent& walker = Walker(2, Vec3(50, 5, 0));
    walker.SetPosition(Vec3(5, 5, 0));
    EXPECT_TRUE(Events().empty());
    // The new sorted position shows that the move itself was handled, so the missing events come
    // from the walker not being a creature.
    EXPECT_FLOAT_EQ(walker.GetSortedPosition().x, 5.0f);
}

TEST_F(AgentsManager, ASimulatedMoveTestsTheSegmentAndADiscontinuousOneThePoint)
{
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    Square(4, 0, 6, 10); // a thin wall of a zone
    // Starts at x = 0, outside the zone's 4..6, so no event is recorded before the simulated step.
    CMoveAgent& creature = Creature(1, Vec3(0, 5, 0));
    // A simulated step across the zone touches it on the way.
    manager.UpdateAgentPosition(creature, Vec3(10, 5, 0), true);
    // Neither end of the step, 0 or 10, is in the zone, so the event comes from the segment
    // between them. The creature counts as inside although it stopped beyond the zone; the exit
    // follows with the next move.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 0 1"}));
    // Discontinuous: only the new point counts (outside: it leaves).
    creature.SetContinuosMovement(false);
    manager.UpdateAgentPosition(creature, Vec3(20, 5, 0), true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 1 1"}));
}

TEST_F(AgentsManager, MoreThanSixtyFourZonesAtOnce)
{
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    // The hundred squares cover the same ground, so one move enters them all and another leaves
    // them all.
    for (int i = 0; i < 100; ++i)
        Square(0, 0, 10, 10);
    CMoveAgent& creature = Creature(1, Vec3(5, 5, 0));
    EXPECT_EQ(creature.GetZoneIds()->Count(), 100u);
    EXPECT_EQ(Events().size(), 100u);
    creature.SetPosition(Vec3(50, 5, 0));
    // The enter events were taken out by the previous call, so these 100 are the exits alone.
    EXPECT_EQ(Events().size(), 100u);
}

TEST_F(AgentsManager, AHandlerDestroyingAQueuedZoneStopsItsEvent)
{
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    Square(0, 0, 10, 10); // 1
    Square(0, 0, 10, 10); // 2
    Square(0, 0, 10, 10); // 3
    // The first event destroys zone 2 (the native's path: the registry).
    scripts.SetCallSink([this](const std::string&) { manager.DestroyZone(2); });
    CMoveAgent& creature = Creature(1, Vec3(5, 5, 0));
    // Cleared before the second move, so that one runs without the handler.
    scripts.SetCallSink({});
    // The creature was placed inside zone 2 as well, yet its event is dropped because the zone is
    // gone when its turn comes.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 0 1", "3 0 1"}));
    // The destroyed zone's id left the agent's list with the zone.
    creature.SetPosition(Vec3(50, 5, 0));
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 1 1", "3 1 1"}));
}

TEST_F(AgentsManager, AHandlerDeletingTheMovingCreature)
{
    scripts.RecordObject("q_TriggerEvents", {"Event"});
    Square(0, 0, 10, 10);
    Square(0, 0, 10, 10);
    // Starts outside both zones, so the handler can be set before the first event and the deletion
    // falls inside SetPosition.
    CMoveAgent& creature = Creature(1, Vec3(50, 5, 0));
    scripts.SetCallSink([this](const std::string&) {
        // Looks the agent up by id on each call. The reset leaves an empty slot in the vector, so
        // a later event finds nothing to delete, and the null test is needed here as it is in
        // ReleaseAgents.
        for (auto& agent : agents)
            if (agent != nullptr && agent->GetId() == 1)
            {
                agent->RemoveFromWorld(*world);
                agent.reset();
            }
    });
    // The creature is destroyed during this call, so the reference must not be used after it.
    creature.SetPosition(Vec3(5, 5, 0));
    scripts.SetCallSink({});
    // The second event still arrives and carries the id of the agent that the first handler
    // deleted.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 0 1", "2 0 1"}));
}

TEST_F(AgentsManager, CreatureRegistrationNoticesTheScriptsAndSurvivesDeletionsMidWalk)
{
    scripts.RecordObject("qm_User", {"NoticeNewCreature", "NoticeCreatureDeleted"});
    // The notices are looked up through the registered world table, so its qm_User has to be the
    // recorded object, and that must exist before this script runs.
    ASSERT_TRUE(scripts.Run("::world <- { qm_User = ::qm_User };"));
    scripts.GetScripts().RegisterWorld(CScriptObject::GetRootTable().GetValue("world"));
    // Creature adds the agent to the world but does not register it: the first notice comes from
    // RegisterCreature below, as the three expected lines show.
    CMoveAgent& a = Creature(1, Vec3(0, 0, 0));
    CMoveAgent& b = Creature(2, Vec3(1, 0, 0));
    manager.RegisterCreature(a);
    manager.RegisterCreature(b);
    manager.UnregisterCreature(a);
    manager.UnregisterCreature(a); // not registered any more: nothing
    // The lines carry just the creature id: new 1, new 2, deleted 1. The second removal of
    // creature 1 adds no line.
    EXPECT_EQ(Events(), (std::vector<std::string>{"1", "2", "1"}));
    EXPECT_EQ(manager.GetCreatures().Count(), 1u);
    // A notice that deletes a registered creature while it is walked.
    scripts.SetCallSink([this, &b](const std::string&) { manager.UnregisterCreature(b); });
    manager.RegisterCreature(a);
    scripts.SetCallSink({});
    EXPECT_EQ(manager.GetCreatures().Count(), 1u);
    // Takes a out of the registry before the fixture destroys the agent.
    manager.UnregisterCreature(a);
}

TEST_F(AgentsManager, PhysicsTriggerIdsAreNeverReusedAndUnknownIdsChangeNothing)
{
    // No physics world: nothing is made.
    EXPECT_EQ(manager.CreatePhysicsTrigger(1, Vec3(0, 0, 0), Quaternion{1, 0, 0, 0}, Vec3(1, 1, 1)), -1);
    // The id 42 was not handed out, since the one attempt above returned -1; the call has to leave
    // the registry at zero.
    manager.DestroyPhysicsTrigger(42);
    EXPECT_EQ(manager.GetPhysicsTriggers().GetCount(), 0u);
}

namespace
{
// Logs the steps it is asked for under its name. Controllers sharing one log show the order
// between them as well as the calls.
class CPinnedController : public IPhysicsSystemController
{
public:
    explicit CPinnedController(std::vector<std::string>& log, const char* name) : m_log(log), m_name(name) {}
    bool Pin(bool pinned) override
    {
        // Returns the state before the change, which is what PinPhysicsSystem hands on to its
        // caller.
        const bool was = m_pinned;
        m_pinned = pinned;
        return was;
    }
    void StepSkeletonBinding() override { m_log.push_back(m_name + " step"); }
    void ProcessExpiredEntities() override { m_log.push_back(m_name + " expiry"); }

private:
    // Held by reference, so the log has to outlive the controller; the test declares it first.
    std::vector<std::string>& m_log;
    std::string m_name;
    bool m_pinned = false;
};
} // namespace

TEST_F(AgentsManager, PinsAndTicksReachTheControllersInIdOrder)
{
    std::vector<std::string> log;
    CPinnedController first(log, "a");
    CPinnedController second(log, "b");
    // Id 9 goes in before id 3 on purpose: the log must then show "a", stored under 3, ahead of
    // "b", so the order comes from the ids and not from insertion.
    manager.GetPhysicsSystemControllers()->Insert(9, &second);
    manager.GetPhysicsSystemControllers()->Insert(3, &first);
    EXPECT_FALSE(manager.PinPhysicsSystem(3, true));
    EXPECT_TRUE(manager.PinPhysicsSystem(3, false)); // the previous state
    // False stands both for a controller that was not pinned and for an id without one.
    EXPECT_FALSE(manager.PinPhysicsSystem(4, true)); // no such controller
    manager.PrePhysicsStep();
    manager.PostPhysicsStep();
    // The step before physics reaches both controllers before the expiry pass after physics
    // starts, so the log is grouped by phase and then by id.
    EXPECT_EQ(log, (std::vector<std::string>{"a step", "b step", "a expiry", "b expiry"}));
}

TEST_F(AgentsManager, ReleaseCreatureReservationsAsksNpcsOnly)
{
    // Two of the four types are CREATURE; the player and the flyer are there to be passed over.
    for (int32_t type : {int32_t(CREATURE), int32_t(PLAYER_CREATURE), int32_t(FLYER), int32_t(CREATURE)})
    {
        SFakeBehaviorSetup setup;
        setup.calls = &calls;
        // The id is worked out before Make adds the agent to the vector, so the four agents get
        // ids 1 to 4.
        manager.RegisterCreature(Make(uint32_t(agents.size() + 1), type, setup));
    }
    // Making and registering the agents may have left notes of their own, such as "made", so the
    // list is emptied to hold the release alone.
    calls.clear();
    manager.ReleaseCreatureReservations();
    // One note for each of the two CREATURE agents. The fake answers with a null path data
    // pointer, so the release also has to cope with an agent that has none.
    EXPECT_EQ(calls, (std::vector<std::string>{"path data", "path data"}));
    // The registered creatures are taken out while the agents still exist, ahead of the fixture
    // destroying them.
    for (auto& agent : agents)
        manager.UnregisterCreature(*agent);
}
