// The flyer behaviour on scripted frames with real flyer characters and a
// recording script: zone keeping (joining, returning, no zone at all), the
// task machine, the steer-to and route events, script control, turning and
// pitching limits, the flight orientation and the environment check.
#include "CreatureFixture.h"

#include "agents/FlyerMovementBehavior.h"
#include "core/Random.h"
#include "world/AnimPath.h"
#include "world/AnimPathManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fixture that puts flyer zones and real flyer agents into the creature fixture's world, steps
// them frame by frame and reads back the script calls they caused. A test adds its zones, builds
// the flyer graph, then creates the flyer, whose first frame settles its zone. From there it
// assigns a task, clears the recorded calls, runs frames and compares state or events. The
// expected distances rest on a frame of 1/60 s: 30 frames are half a second.
class FlyerBehavior : public testing::Test, public SCreatureFixture
{
protected:
    // The corners run round a rectangle at the bottom height. Points, height and group are all set
    // before PostConstruction, so it sees the finished zone. The cast relies on TRIGGER_TYPE_FLYER
    // giving a CFlyerZone.
    CFlyerZone& FlyerZone(const char* group, float x0, float y0, float x1, float y1, float bottom, float height)
    {
        auto* zone = static_cast<CFlyerZone*>(manager.CreateZone(TRIGGER_TYPE_FLYER, -1));
        for (Vec3 p : {Vec3(x0, y0, bottom), Vec3(x1, y0, bottom), Vec3(x1, y1, bottom), Vec3(x0, y1, bottom)})
            zone->AddPoint(p);
        zone->SetHeight(height);
        zone->SetGroupId(String(group));
        zone->PostConstruction();
        return *zone;
    }
    // A flyer of the group at position with a capsule body.
    CFlyerMovementBehavior& Flyer(uint32_t id, const Vec3& position, const char* group = "air")
    {
        // The agents list keeps the agent alive, and the returned reference is to the behaviour
        // inside it, so it must not be used once that entry is reset. The first flyer of a test is
        // agents[0].
        agents.push_back(CMoveAgent::Create(manager, id, FLYER));
        CMoveAgent& agent = *agents.back();
        auto& flyer = static_cast<CFlyerMovementBehavior&>(*agent.GetBehavior());
        flyer.CreateCapsule(kCharacterBit, 0.4f, 1.0f, 0.0f, 0);
        flyer.SetMovementSpeed(4.0f, 4.0f);
        flyer.SetZoneId(String(group));
        agent.AddToWorld(*world);
        agent.SetPosition(position);
        // Spawning comes after body, speed, group, world and position are set, and the deferred
        // physics work is flushed before any frame runs.
        agent.OnSpawn();
        Physics().FlushDeferred();
        return flyer;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    // The recorded agent events with code, as their argument lines.
    std::vector<std::string> Events(int code)
    {
        std::vector<std::string> lines;
        const std::string wanted = std::to_string(code);
        for (const std::string& line : CallsOf("AgentEvent"))
        {
            // A line reads agent id, code and an optional text, such as "1 19 FlyerOutOfZone". The
            // second field is compared whole, so that code 2 does not match 26. In "1 26" no
            // second space follows: end is npos and the field runs to the end of the line.
            const size_t start = line.find(' ') + 1;
            const size_t end = line.find(' ', start);
            if (line.substr(start, end == std::string::npos ? std::string::npos : end - start) == wanted)
                lines.push_back(line);
        }
        return lines;
    }
    // Events are counted over everything recorded since the last call of this, so a test clears
    // just before the frames it wants to count.
    void Clear() { scripts.ClearCalls(); }
};
} // namespace

TEST_F(FlyerBehavior, AFlyerOutsideFliesToTheNearestZoneAndJoinsIt)
{
    CFlyerZone& zone = FlyerZone("air", 0, 0, 20, 20, 5, 5);
    FlyerZone("other", -20, -20, 0, 0, 5, 5);
    manager.BuildFlyerGraph();
    // 4 south of the "air" zone's wall at y = 0 and level with its centre in x, so the way home is
    // almost purely +y.
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(10, -4, 7));
    flyer.AssignTask_Idle(1.0f, -1.0f);
    Frame();
    EXPECT_EQ(flyer.GetCurrentTask(), FLYER_TASK_RETURN_TO_ZONE);
    EXPECT_TRUE(flyer.IsOutsideZone());
    // All bits set is the number of a flyer that has joined no zone yet.
    EXPECT_EQ(flyer.GetZoneIdNumber(), 0xFFFFFFFFu);
    EXPECT_GT(flyer.GetSteering().direction.y, 0.9f); // towards the centre
    // Two seconds at up to 4 m/s leave room to speed up and cover the 4 to the wall. The idle task
    // assigned at the start was only waiting and takes over once the flyer is inside.
    Frames(120);
    EXPECT_EQ(flyer.GetZoneIdNumber(), zone.GetId());
    EXPECT_EQ(zone.GetMembers().Count(), 1u);
    EXPECT_FALSE(flyer.IsOutsideZone());
    EXPECT_EQ(flyer.GetCurrentTask(), FLYER_TASK_IDLE);
    // Idling keeps it inside.
    Frames(300);
    const Vec3 p = agents[0]->GetPosition();
    EXPECT_TRUE(zone.GetBounds().ContainsPoint(p)) << p.x << " " << p.y << " " << p.z;
    // Being outside while the group has a zone to return to does not count here; the counter rises
    // only when there is none, as the next test shows.
    EXPECT_EQ(flyer.GetOutOfZoneCount(), 0u);
    // It leaves its zone on a new group.
    flyer.SetZoneId(String("other"));
    // No frame runs in between: changing the group must itself take the flyer off the old zone's
    // member list.
    EXPECT_EQ(zone.GetMembers().Count(), 0u);
}

TEST_F(FlyerBehavior, AGroupWithoutZonesReportsEveryUpdateAndHolds)
{
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 5), "nowhere");
    flyer.AssignTask_Idle(1.0f, -1.0f);
    Frames(3);
    EXPECT_EQ(flyer.GetOutOfZoneCount(), 3u);
    EXPECT_EQ(CallsOf("AgentEvent"), (std::vector<std::string>(3, "1 19 FlyerOutOfZone")));
    EXPECT_EQ(flyer.GetOutputVelocity(), Vec3(0, 0, 0));
}

TEST_F(FlyerBehavior, TheTaskMachine)
{
    FlyerZone("air", 0, 0, 20, 20, 5, 5);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(10, 30, 7)); // outside
    Frame();
    ASSERT_TRUE(flyer.IsOutsideZone());
    // The assigned task is what was asked for, the current one what runs now. They differ while
    // the flyer is outside and must return first (4), or while it is stopped (0).
    struct
    {
        const char* what;
        std::function<void()> assign;
        int32_t assigned;
        int32_t current;
        // In these rows the lowest bit is set for the tasks that go on outside the zones (1, 3, 9)
        // and clear for those that wait for the return.
        uint8_t flags;
    } rules[] = {
        {"in-zone steering waits for the return", [&] { flyer.AssignTask_SteerTo(1, 1, 6, 1, 0, true); }, 2, 4, 0},
        {"free steering goes on outside", [&] { flyer.AssignTask_SteerTo(1, 1, 6, 1, 0, false); }, 9, 9, 1},
        {"idle waits", [&] { flyer.AssignTask_Idle(1, -1); }, 1, 4, 0},
        {"script control ignores zones", [&] { flyer.AssignTask_ScriptControl(CScriptObject()); }, 8, 8, 3},
        {"interpolation always runs", [&] { flyer.InterpolatePosition(1, 2, 3, 0, 1); }, 5, 5, 9},
        {"stopped: none", [&] { flyer.TaskStop(1); flyer.AssignTask_SteerTo(1, 1, 6, 1, 0, false); }, 9, 0, 1},
        {"two reasons, one resumed: still none", [&] { flyer.TaskStop(2); flyer.TaskResume(1); }, 9, 0, 1},
        {"all resumed", [&] { flyer.TaskResume(2); }, 9, 9, 1},
    };
    // The rows share one flyer and build on each other, so their order matters. Stops are held per
    // reason: after stopping for 1 and 2, resuming 1 leaves 2 in force and the current task at
    // none; only resuming 2 brings back task 9.
    for (const auto& rule : rules)
    {
        // No frame runs before the checks, so assigning, stopping and resuming must each settle
        // the current task within the call.
        rule.assign();
        EXPECT_EQ(flyer.GetAssignedTask(), rule.assigned) << rule.what;
        EXPECT_EQ(flyer.GetCurrentTask(), rule.current) << rule.what;
        EXPECT_EQ(flyer.GetTaskFlags(), rule.flags) << rule.what;
    }
    // Free steering while outside keeps steering (no return).
    Frame();
    EXPECT_EQ(flyer.GetCurrentTask(), FLYER_TASK_STEER_TO_FREE);
    // From about (10, 30, 7) to (1, 1, 6) a unit direction has y near -0.95, which leaves the
    // bound ample room. A return would also head south, so the task check above is what tells the
    // two apart.
    EXPECT_LT(flyer.GetSteering().direction.y, -0.5f);
}

TEST_F(FlyerBehavior, SteerToReportsCompletionAndBlockage)
{
    FlyerZone("air", 0, 0, 20, 20, 5, 5);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(10, 10, 7));
    Frame();
    // The target lies 0.99 east of the flyer, near enough to count as reached at once.
    flyer.AssignTask_SteerTo(10.99f, 10, 7, 1.0f, 0.0f, true);
    Clear();
    Frames(3);
    // Completion is an event of every update spent at the target, not a single one on arrival.
    EXPECT_EQ(CallsOf("AgentEvent"), (std::vector<std::string>(3, "1 26")));
    EXPECT_EQ(flyer.GetSteering().weight, 0.0f);
    // A target beyond the zone's wall with a look-ahead across it.
    flyer.AssignTask_SteerTo(40, 10, 7, 1.0f, 15.0f, true);
    Clear();
    Frame();
    // From x = 10 a look-ahead of 15 reaches x = 25, past the wall at 20. The exact list also
    // rules out a completion event, and the blocked flyer still steers for its target.
    EXPECT_EQ(CallsOf("AgentEvent"), (std::vector<std::string>{"1 27"}));
    EXPECT_GT(flyer.GetSteering().direction.x, 0.9f);
}

TEST_F(FlyerBehavior, ScriptControlAndProceduralRoutes)
{
    CFlyerZone& a = FlyerZone("air", 0, 0, 20, 20, 5, 5);
    // The zones overlap between x = 18 and 20, which gives the route its way across from one to
    // the other.
    CFlyerZone& b = FlyerZone("air", 18, 0, 38, 20, 5, 5);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(10, 10, 7));
    Frame();
    ASSERT_EQ(flyer.GetZoneIdNumber(), a.GetId());

    scripts.Run("function Steer() { return { X = 0.0, Y = 0.5, Z = 0.0 } }");
    flyer.AssignTask_ScriptControl(CScriptObject::GetRootTable().GetValue("Steer"));
    Frame();
    // The table returned by the script becomes the wish as it is: its length of 0.5 is kept, not
    // scaled to 1.
    EXPECT_EQ(flyer.GetSteering().direction, Vec3(0, 0.5f, 0));

    // A route to the first zone the script accepts.
    scripts.Run("q_Asked <- []; function Accept(id) { q_Asked.append(id); return id == " +
                std::to_string(int64_t(b.GetId())) + " }");
    EXPECT_TRUE(flyer.AssignTask_PlotPathProcedural(CScriptObject::GetRootTable().GetValue("Accept")));
    EXPECT_EQ(flyer.GetAssignedTask(), FLYER_TASK_FOLLOW_PATH);
    Clear();
    // Runs until the first arrival event, at most 400 frames or about 6.7 s. The loop may also end
    // on that limit, so the check after it is what proves the arrival.
    for (int i = 0; i < 400 && Events(2).empty(); ++i)
        Frame();
    EXPECT_FALSE(Events(2).empty());
    EXPECT_EQ(flyer.GetZoneIdNumber(), b.GetId());
    // The completion repeats while the flyer stays there.
    Clear();
    Frame();
    EXPECT_EQ(Events(2).size(), 1u);
    // Nothing acceptable: task 0 and false.
    scripts.Run("function Never(id) { return false }");
    EXPECT_FALSE(flyer.AssignTask_PlotPathProcedural(CScriptObject::GetRootTable().GetValue("Never")));
    // A failed plot also drops the route task assigned before, instead of leaving the flyer on its
    // old route.
    EXPECT_EQ(flyer.GetAssignedTask(), FLYER_TASK_NONE);
}

TEST_F(FlyerBehavior, TurningAndPitchingStayWithinTheirLimits)
{
    FlyerZone("air", -50, -50, 50, 50, 0, 40);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 20));
    flyer.SetTurningRate(0.05f); // the yaw hardly follows: the turn saturates
    flyer.OverrideMaxPitch(0.3f);
    // The limit set just before must survive this call, since a NaN limit would make every later
    // comparison with it false.
    flyer.OverrideMaxPitch(NAN); // ignored
    EXPECT_FLOAT_EQ(flyer.GetMaxPitch(), 0.3f);
    // Straight behind (yaw 0 faces +y) and far below.
    flyer.AssignTask_SteerTo(0, -40, 1, 1.0f, 0.0f, true);
    // The target is 40 behind and 19 below, a slope of atan(19/40), about 0.44 rad. That is
    // steeper than the 0.3 allowed, so the pitch has to end at its limit.
    float largestTurn = 0.0f;
    for (int i = 0; i < 90; ++i)
    {
        Frame();
        largestTurn = std::max(largestTurn, std::fabs(flyer.GetTurnState()));
        ASSERT_LE(std::fabs(flyer.GetTurnState()), 1.0f);
        ASSERT_LE(std::fabs(flyer.GetPitch()), 0.3f + 1e-6f);
        // The bank follows from the turn alone: a full turn of 1 rolls by 0.698 rad, which is 40
        // degrees, to the opposite sign.
        EXPECT_FLOAT_EQ(flyer.GetRoll(), flyer.GetTurnState() * -0.69813174f);
        // The agent's orientation is roll x pitch x yaw.
        const Quaternion expected =
            CFlyerMovementBehavior::FlightOrientation(flyer.GetRoll(), flyer.GetPitch(), flyer.GetYaw());
        const Quaternion& actual = agents[0]->GetOrientation();
        EXPECT_NEAR(actual.w, expected.w, 1e-6f);
        EXPECT_NEAR(actual.z, expected.z, 1e-6f);
    }
    // Full turn, within the turn's dead band of 0.01 (never beyond 1).
    EXPECT_GT(largestTurn, 0.99f);
    // Nose down to the limit, within the pitch's dead band of 0.01.
    EXPECT_NEAR(flyer.GetPitch(), 0.3f, 0.01f);
}

TEST_F(FlyerBehavior, FlightOrientationIsRollPitchYaw)
{
    // Sine and cosine of 45 degrees, the half angle of a quarter turn. The quaternions are written
    // w first; yaw turns about z, pitch about x and roll about y.
    const float h = std::sqrt(0.5f);
    struct
    {
        float roll, pitch, yaw;
        Quaternion expected;
    } cases[] = {
        {0, 0, 1.5707964f, Quaternion(h, 0, 0, h)},
        {0, 1.5707964f, 0, Quaternion(h, h, 0, 0)},
        {1.5707964f, 0, 0, Quaternion(h, 0, h, 0)},
        // R x P x Y of quarter turns: (h, 0, h, 0)(h, h, 0, 0)(h, 0, 0, h).
        {1.5707964f, 1.5707964f, 1.5707964f, Quaternion(h, 0, h, 0) * Quaternion(h, h, 0, 0) * Quaternion(h, 0, 0, h)},
    };
    // The single-axis cases would pass in any order of multiplication; only the last one fixes it.
    // As Hamilton products, roll x pitch x yaw gives (h, h, 0, 0), while the reverse order would
    // give (0, 0, h, h).
    for (const auto& c : cases)
    {
        const Quaternion q = CFlyerMovementBehavior::FlightOrientation(c.roll, c.pitch, c.yaw);
        EXPECT_NEAR(q.w, c.expected.w, 1e-6f);
        EXPECT_NEAR(q.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(q.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(q.z, c.expected.z, 1e-6f);
    }
}

TEST_F(FlyerBehavior, ABodyInsideGeometryReportsTheHit)
{
    Slope(0.0f, {0, 0, -0.5f});
    // The zone reaches down to -2, so the flyer at -0.8 is inside it. That matters because leaving
    // the zones is reported under the same code 19 and would blur the count.
    FlyerZone("air", -10, -10, 10, 10, -2, 6);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, -0.8f));
    flyer.AssignTask_Idle(0.0f, -1.0f);
    Frame();
    EXPECT_EQ(Events(19).size(), 1u);
    EXPECT_EQ(Events(19)[0], "1 19 FlyerHitEnviroment");
    // Interpolations check nothing.
    Clear();
    flyer.InterpolatePosition(0, 0, -0.8f, 0.0f, 1.0f);
    Frame();
    EXPECT_TRUE(Events(19).empty());
    // The move takes a second, so after one frame it is still under way and the silence above
    // really comes from an interpolating flyer.
    EXPECT_TRUE(flyer.IsInterpolatingPosition());
}

// A skinned mesh whose ragdoll penetration the test sets.
class CRagdollEntity : public CTestEntity
{
public:
    explicit CRagdollEntity(CWorld& world) : CTestEntity(world, TYPE_MESH | TYPE_SKINNEDMESH) {}
    // Read through the base class, so the test can switch the answer between two frames without
    // simulating a ragdoll.
    bool IsRagdollPenetrating() override { return penetrating; }
    bool penetrating = false;
};

TEST_F(FlyerBehavior, OutOfItsZonesAPenetratingRagdollReportsTheHit)
{
    FlyerZone("air", 0, 0, 20, 20, 5, 5);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(10, -30, 7));
    auto* mesh = new CRagdollEntity(*world);
    mesh->AttachToWorld(*world);
    agents[0]->ControlEntity(mesh);
    flyer.AssignTask_Idle(1.0f, -1.0f);
    // Counts only the hit reports, because code 19 also carries the out-of-zone text. It reads the
    // recorded calls anew each time, so clearing them starts the count again.
    const auto hits = [&] {
        size_t count = 0;
        for (const std::string& line : Events(19))
            count += line.find("FlyerHitEnviroment") != std::string::npos ? 1 : 0;
        return count;
    };
    Frame();
    ASSERT_TRUE(flyer.IsOutsideZone());
    // The first frame shows that being outside the zones is not a hit in itself; only the flag
    // changes before the next one.
    EXPECT_EQ(hits(), 0u) << "a ragdoll clear of the level";
    mesh->penetrating = true;
    Clear();
    Frame();
    EXPECT_EQ(hits(), 1u);
    // Interpolations check nothing, outside the zones or not.
    Clear();
    flyer.InterpolatePosition(10, -30, 7, 0.0f, 1.0f);
    Frame();
    EXPECT_EQ(hits(), 0u);
}

TEST_F(FlyerBehavior, InterpolationReachesItsPose)
{
    FlyerZone("air", -10, -10, 10, 10, 0, 10);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 5));
    flyer.InterpolatePosition(4, 0, 5, 1.0f, 0.5f);
    Frames(15);
    EXPECT_TRUE(flyer.IsInterpolatingPosition());
    // 15 frames are 0.25 s of the 0.5 s move, so half of the 4 units.
    EXPECT_NEAR(agents[0]->GetPosition().x, 2.0f, 0.05f);
    Frames(20);
    EXPECT_FALSE(flyer.IsInterpolatingPosition());
    // 35 frames in all are past the end of the move. The comparison is exact: the flyer must land
    // on the given pose, not merely near it.
    EXPECT_EQ(agents[0]->GetPosition(), Vec3(4, 0, 5));
    EXPECT_FLOAT_EQ(flyer.GetYaw(), 1.0f);
    // The task stays current after the move is done; only IsInterpolatingPosition tells that it
    // has ended.
    EXPECT_EQ(flyer.GetCurrentTask(), FLYER_TASK_INTERPOLATE);
    EXPECT_FLOAT_EQ(flyer.GetFollowAnimpathProgress(), 1.0f);
}

TEST_F(FlyerBehavior, ScriptValuesMustBeFinite)
{
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 5));
    // A finite value goes in first, so a rejected infinity shows as the 2 that stays.
    // Maneuverability is never set to a finite value here and has to keep its initial 1.
    flyer.SetSpeedMultiplier(2.0f);
    flyer.SetSpeedMultiplier(INFINITY);
    flyer.SetManeuverability(NAN);
    flyer.SetPreferedFriendsSeparation(1.0f, NAN, 3.0f);
    EXPECT_FLOAT_EQ(flyer.GetSpeedMultiplier(), 2.0f);
    EXPECT_FLOAT_EQ(flyer.GetManeuverability(), 1.0f);
    EXPECT_EQ(flyer.GetCollisionFlags(), 309u);
}

TEST_F(FlyerBehavior, IdleWanderingDrawsFromTheGlobalGenerator)
{
    FlyerZone("air", -20, -20, 20, 20, 0, 10);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 5));
    Frame(); // made outside (until its first zone keeping): returns first
    flyer.AssignTask_Idle(0.5f, -1.0f);
    // Seeded right before the frame under test, since draws made earlier would shift the sequence.
    // The twin generator then repeats the same numbers.
    GetGlobalRandom().Seed(11);
    CMersenneTwister same;
    same.Seed(11);
    Frame();
    const float time = environment.gameTime;
    // The draws must be taken in this order: delay, heading, climb. The next wander comes 2.5 to 4
    // s later, the heading covers the full circle and the climb stays within 45 degrees up or
    // down.
    const float r = same.RandomFloat();
    const float theta = 6.2831855f * same.RandomFloat();
    const float phi = same.RandomFloat() * 1.5707964f - 0.7853982f;
    const auto& data = std::get<CFlyerMovementBehavior::SIdleData>(flyer.GetTaskData());
    EXPECT_FLOAT_EQ(data.nextWander, time + 2.5f + 1.5f * r);
    // A unit vector whose heading is measured from +y, the way a yaw of 0 faces, and grows towards
    // -x.
    EXPECT_NEAR(data.wander.x, -std::sin(theta) * std::cos(phi), 1e-6f);
    EXPECT_NEAR(data.wander.y, std::cos(theta) * std::cos(phi), 1e-6f);
    EXPECT_NEAR(data.wander.z, std::sin(phi), 1e-6f);
    EXPECT_FLOAT_EQ(data.speed, 0.5f);
    EXPECT_GT(flyer.GetSteering().weight, 0.15f);
}

TEST_F(FlyerBehavior, CirclingATargetElsewherePlansARouteToIt)
{
    // A chain of zones west to east; the target stands over the last one.
    CFlyerZone& west = FlyerZone("air", 0, 0, 20, 20, 0, 10);
    FlyerZone("air", 18, 0, 38, 20, 0, 10);
    // Neighbouring zones overlap by 2, but west and east do not touch, so the route has to pass
    // through the middle one.
    CFlyerZone& east = FlyerZone("air", 36, 0, 56, 20, 0, 10);
    manager.BuildFlyerGraph();
    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(5, 10, 5));
    Creature(2, Vec3(50, 10, 0));
    Frame();
    flyer.AssignTask_FlyAroundTarget(2, 3.0f, 5.0f, 0.3f);
    Frame();
    ASSERT_EQ(flyer.GetZoneIdNumber(), west.GetId());
    // A reference into the flyer's own task data, so the loop below sees the flag change as frames
    // run. It holds only while the fly-around task stays assigned.
    const auto& data = std::get<CFlyerMovementBehavior::SFlyAroundData>(flyer.GetTaskData());
    EXPECT_TRUE(data.following);
    EXPECT_EQ(flyer.GetPathfinder().GetPath().Back().zoneId, east.GetId());
    // It flies the route and circles once there.
    for (int i = 0; i < 900 && data.following; ++i)
        Frame();
    EXPECT_FALSE(data.following);
    EXPECT_EQ(flyer.GetZoneIdNumber(), east.GetId());
    Frames(5);
    EXPECT_LT(flyer.GetCircleDistance(), 15.0f);
    // A target that is gone gives no wish.
    agents[1]->RemoveFromWorld(*world);
    // The target was given by its id, 2, so once the agent is gone the flyer must cope with
    // finding nobody.
    agents[1].reset();
    Frame();
    EXPECT_EQ(flyer.GetSteering().weight, 0.0f);
}

TEST_F(FlyerBehavior, FollowingAnAnimationPath)
{
    manager.BuildFlyerGraph();
    scripts.RecordObject("pathOwner", {"FireEvent", "Deactivate", "OnPathStarted"});
    scripts.Run("::__settings <- { Duration = 2.0, Verts = ["
                "{ Position = { X = 0, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 0, W = 1 } },"
                "{ Position = { X = 10, Y = 0, Z = 0 }, Orientation = { X = 0, Y = 0, Z = 0, W = 1 } }] };");
    const int32_t handle = world->GetAnimPaths().CreateFromTemplate(
        CScriptObject::GetRootTable().GetValue("pathOwner"), 1, CScriptObject::GetRootTable().GetValue("__settings"));
    // Fatal if missing, as every later step follows this path by its handle.
    ASSERT_NE(world->GetAnimPaths().FindAnimPath(handle), nullptr);

    CFlyerMovementBehavior& flyer = Flyer(1, Vec3(0, 0, 5), "none");
    EXPECT_FLOAT_EQ(flyer.GetFollowAnimpathProgress(), 1.0f); // no path followed
    // The path's points lie at z = 0 and the offset adds 5, so the flyer starts exactly where it
    // was placed.
    flyer.AssignTask_FollowAnimpath(Vec3(0, 0, 5), Quaternion(), handle, false, 0.0f);
    EXPECT_EQ(flyer.GetCurrentTask(), FLYER_TASK_FOLLOW_ANIMPATH);
    EXPECT_EQ(flyer.GetTaskFlags(), 11);
    Clear();
    Frames(30);
    // 4 m/s for half a second along the path, lifted by the offset; the
    // group has no zone, yet the path ignores zones.
    const Vec3 p = agents[0]->GetPosition();
    EXPECT_NEAR(p.x, 2.0f, 0.2f);
    EXPECT_NEAR(p.z, 5.0f, 1e-3f);
    // 2 of the path's 10 units are a fifth of the way, safely over the bound.
    EXPECT_GT(flyer.GetFollowAnimpathProgress(), 0.1f);
    EXPECT_TRUE(Events(19).empty());
    // At the end it reports completion every update.
    Frames(150);
    // 180 frames are 3 s; at 4 m/s that would be 12, more than the path's length of 10.
    EXPECT_FLOAT_EQ(flyer.GetFollowAnimpathProgress(), 1.0f);
    Clear();
    Frames(2);
    EXPECT_EQ(Events(26).size(), 2u);
    flyer.AssignTask_Idle(1.0f, -1.0f);
    // The flags belong to the task: the path's 11 must not linger once idling is assigned.
    EXPECT_EQ(flyer.GetTaskFlags(), 0);
}
