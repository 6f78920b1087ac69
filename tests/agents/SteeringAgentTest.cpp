// The steering agent: its defaults, the notifications as agent events,
// path requests on the walled level, the path queries, the creature-block
// check and the script methods' guards.
#include "SteeringFixtures.h"

#include "core/MathConstants.h"
#include "script/ScriptConstants.h"

#include <cfloat>
#include <cmath>
#include <map>

namespace
{
using PathLib::EPathState;
using Steering = CSteeringFixture;

// Builds the text Events() gives for a notification without a parameter: agent 4 with code 2 reads
// "4 2".
std::string Event(uint32_t id, int code) { return std::to_string(id) + " " + std::to_string(code); }
} // namespace

TEST_F(Steering, ANewAgentStartsFromTheDefaults)
{
    CSteeringAgent& s = Npc(3, Vec3(5, 5, 0));
    // The defaults are read from the table the agent is filled from, so a changed value needs no
    // change here. The two checks after the loop pin the angles in radians: half a turn per
    // second, and 3 degrees, which is about 0.0524.
    for (const SSteeringConstantRow& row : kSteeringDefaults)
        EXPECT_FLOAT_EQ(s.constants[row.index], row.value) << row.index;
    EXPECT_FLOAT_EQ(s.constants[TURNING_RATE], kPi);
    EXPECT_FLOAT_EQ(s.constants[BLENDED_TURNS_MIN_ANGLE], 3.0f * kPi / 180.0f);
    EXPECT_EQ(s.pushWeight, 1.0f);
    EXPECT_EQ(s.lastSum.speed, 1.0f);
    EXPECT_EQ(s.followTargetId, -1);
    EXPECT_EQ(s.state, PathLib::PATH_IDLE);
    EXPECT_EQ(s.ownerId, 3);
    // Looking the steering agent up from its agent must lead back to the same object.
    EXPECT_EQ(CSteeringAgent::Of(*s.GetAgent()), &s);
}

TEST_F(Steering, TheEnumIndicesAreTheScriptsConstants)
{
    // The indices are written as plain numbers because scripts pass them that way. Reordering the
    // enum would silently change which constant a script sets.
    EXPECT_EQ(int(SPEED_MULTIPLIER), 0);
    EXPECT_EQ(int(IMPORTANCE_AVOIDDEBRIS), 10);
    EXPECT_EQ(int(BLENDED_TURNS_MIN_ANGLE), 12);
}

// Every notification: the state it leaves, whether it restores the flags,
// what it does to the path and heading lock, and the event it sends.
TEST_F(Steering, NotificationsMoveTheStateAndTellTheScripts)
{
    struct SCase
    {
        const char* name;
        // A pointer to the member lets one loop drive all the notifications. An event of -1 in a
        // row means that none may be sent.
        void (CSteeringAgent::*hook)();
        EPathState state;
        bool restores;
        bool emptiesPath;
        bool unlocks;
        int event;
    };
    const SCase cases[] = {
        {"completed", &CSteeringAgent::OnPathCompleted, PathLib::PATH_IDLE, true, true, false, 2},
        {"blocked", &CSteeringAgent::OnPathBlocked, PathLib::PATH_BLOCKED, true, false, false, 3},
        {"search started", &CSteeringAgent::OnPathSearchStarted, PathLib::PATH_SEARCHING, false, false, false, -1},
        {"found", &CSteeringAgent::OnPathFound, PathLib::PATH_FOLLOWING, false, false, false, -1},
        {"failed", &CSteeringAgent::OnPathFailed, PathLib::PATH_FAILED, true, false, false, 5},
        {"reset", &CSteeringAgent::OnPathReset, PathLib::PATH_IDLE, true, false, false, 2},
        {"held", &CSteeringAgent::OnPathHeld, PathLib::PATH_HELD, true, false, true, -1},
        {"out of graph", &CSteeringAgent::OnOutOfNavGraph, PathLib::PATH_SEARCHING, false, false, false, 16},
    };
    CSteeringAgent& s = Npc(4, Vec3(5, 5, 0));
    for (const SCase& c : cases)
    {
        // Every field a hook may change is set again for each row, so no row depends on the one
        // before. The move flags start as 7, the task's 5 with the steering's 2. Restoring them
        // clears the task's part and leaves 2, while the other rows keep 7.
        s.state = PathLib::PATH_SEARCHING;
        s.taskMoveFlags = 5;
        s.steerMoveFlags = 2;
        s.moveFlags = 7;
        s.controlFlags = STEER_HEADING_LOCKED;
        s.pathIndex = 1;
        s.path.Clear();
        s.path.PushBack(Vec3(1, 1, 0));
        s.path.PushBack(Vec3(2, 2, 0));
        (s.*c.hook)();
        EXPECT_EQ(s.state, c.state) << c.name;
        EXPECT_EQ(s.moveFlags, c.restores ? 2u : 7u) << c.name;
        EXPECT_EQ(s.taskMoveFlags, c.restores ? 0u : 5u) << c.name;
        EXPECT_EQ(s.path.Count(), c.emptiesPath ? 0u : 2u) << c.name;
        EXPECT_EQ(s.controlFlags, c.unlocks ? 0u : uint32_t(STEER_HEADING_LOCKED)) << c.name;
        // A found path is followed from its start, so the index of 1 set above must be back at 0.
        // The other rows do not check it.
        if (c.hook == &CSteeringAgent::OnPathFound)
        {
            EXPECT_EQ(s.pathIndex, 0u);
        }
        const std::vector<std::string> expected =
            c.event < 0 ? std::vector<std::string>{} : std::vector<std::string>{Event(4, c.event)};
        // Reading the events also empties the record: a silent row right after one that sent an
        // event expects an empty list.
        EXPECT_EQ(Events(), expected) << c.name;
    }
    // A parameter is appended as a third number: agent 4, code 22, value 77.
    s.RunExternalScript(77);
    EXPECT_EQ(Events(), (std::vector<std::string>{"4 22 77"}));
}

TEST_F(Steering, MoveToPlansFromTheGroundedStart)
{
    // The agent stands 0.6 above the floor. The path must start on the mesh below it, so start has
    // z 0 while x and y are kept.
    CSteeringAgent& s = Npc(5, Vec3(2, 2, 0.6f));
    // The answer is 1 for a path to the goal itself, 2 for a path to a substitute and 0 for a
    // failure. After the goal come the arrive distance, whether a substitute is allowed, and its
    // range.
    EXPECT_EQ(s.MoveTo(Vec3(14, 2, 0), 0.5f, false, 0.0f), 1);
    EXPECT_EQ(s.state, PathLib::PATH_FOLLOWING);
    EXPECT_EQ(s.start, Vec3(2, 2, 0));
    EXPECT_EQ(s.steerPoint, s.start);
    EXPECT_EQ(s.steerPointRefreshTime, 0.0f);
    EXPECT_EQ(s.arriveDistance, 0.5f);
    EXPECT_EQ(s.flags, 0u);
    // A straight path has two points, the start and the goal. At least one more in between shows
    // that the path bends round the wall.
    ASSERT_GE(s.path.Count(), 3u) << "around the wall";
    EXPECT_EQ(s.path[s.path.Count() - 1], Vec3(14, 2, 0));
    EXPECT_TRUE(Events().empty()) << "success is the answer, never an event";
}

TEST_F(Steering, MoveToSetsTheSubstituteFlagsByTheRange)
{
    struct SCase
    {
        // The range counts only together with the permission: without it 2.5 is stored as 0 and no
        // flag is set. A range of 0 with permission means a substitute without a limit, so the
        // limiting flag stays off.
        bool allow;
        float range;
        uint32_t flags;
        float storedRange;
    };
    const SCase cases[] = {
        {false, 2.5f, 0u, 0.0f},
        {true, 0.0f, PathLib::PRF_ALLOW_SUBSTITUTE, 0.0f},
        {true, 2.5f, PathLib::PRF_ALLOW_SUBSTITUTE | PathLib::PRF_LIMIT_SUBSTITUTE, 2.5f},
    };
    for (const SCase& c : cases)
    {
        // The row's index gives each agent its own id, 10 to 12, and a fresh agent keeps flags of
        // an earlier request out of the check.
        CSteeringAgent& s = Npc(uint32_t(10 + (&c - cases)), Vec3(2, 2, 0));
        EXPECT_EQ(s.MoveTo(Vec3(6, 6, 0), 0.5f, c.allow, c.range), 1);
        EXPECT_EQ(s.flags, c.flags);
        EXPECT_EQ(s.substituteRange, c.storedRange);
    }
}

TEST_F(Steering, AGoalOnAnotherIslandAnswersASubstituteOrFails)
{
    CSteeringAgent& s = Npc(6, Vec3(2, 2, 0));
    // No path leads to this goal, so with permission the agent sets off towards a substitute and
    // the answer is 2. Without permission the same goal fails and the scripts get event 5.
    EXPECT_EQ(s.MoveTo(Vec3(20, 5, 0), 0.5f, true, 0.0f), 2);
    EXPECT_EQ(s.state, PathLib::PATH_FOLLOWING);
    EXPECT_NE(s.flags & PathLib::PRF_SUBSTITUTE_GOAL, 0u);
    EXPECT_TRUE(Events().empty());

    EXPECT_EQ(s.MoveTo(Vec3(20, 5, 0), 0.5f, false, 0.0f), 0);
    EXPECT_EQ(s.state, PathLib::PATH_FAILED);
    EXPECT_EQ(Events(), (std::vector<std::string>{Event(6, 5)}));
}

TEST_F(Steering, RequestsFailCleanly)
{
    // No navmesh under the agent (inside the wall).
    CSteeringAgent& inWall = Npc(7, Vec3(10.5f, 2, 0));
    // The move flags are set as a running task would leave them, to show that the failure clears
    // the task's flags and does not just report.
    inWall.taskMoveFlags = 1;
    inWall.moveFlags = 1;
    EXPECT_EQ(inWall.MoveTo(Vec3(2, 2, 0), 0.5f, false, 0.0f), 0);
    EXPECT_EQ(inWall.state, PathLib::PATH_FAILED);
    EXPECT_EQ(inWall.moveFlags, 0u);
    EXPECT_EQ(Events(), (std::vector<std::string>{Event(7, 5)}));
    // A new goal cannot help an agent that has no mesh under it. The retarget fails again and
    // sends its own event, since the earlier one was already read.
    EXPECT_EQ(inWall.RetargetPath(Vec3(2, 2, 0)), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{Event(7, 5)}));

    // No usable start node (the goal is behind the wall): the graph event
    // comes before the failure.
    CSteeringAgent& noNode = Npc(8, Vec3(2, 2, 0));
    noNode.includeMask = 0x40000000;
    EXPECT_EQ(noNode.MoveTo(Vec3(14, 2, 0), 0.5f, false, 0.0f), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{Event(8, 16), Event(8, 5)}));

    // A non-finite goal from a script: no request at all.
    CSteeringAgent& s = Npc(9, Vec3(2, 2, 0));
    // NaN and infinity are turned away before a request begins, so the state stays idle and no
    // failure event is sent. A script sees the refusal in the answer of 0 alone.
    EXPECT_EQ(s.MoveTo(Vec3(NAN, 2, 0), 0.5f, false, 0.0f), 0);
    EXPECT_EQ(s.MoveTo(Vec3(2, INFINITY, 0), 0.5f, false, 0.0f), 0);
    EXPECT_EQ(s.RetargetPath(Vec3(NAN, 0, 0)), 0);
    EXPECT_EQ(s.state, PathLib::PATH_IDLE);
    EXPECT_TRUE(Events().empty());
}

TEST_F(Steering, RetargetPathPlansAgainWhenTheGoalMovesAway)
{
    CSteeringAgent& s = Npc(12, Vec3(2, 2, 0));
    ASSERT_EQ(s.MoveTo(Vec3(6, 6, 0), 0.5f, false, 0.0f), 1);
    // These flags stand for the end of the old path. If they outlived the new plan, the agent
    // would treat the new path as nearly done.
    s.flags |= PathLib::PRF_FINAL_POINT | PathLib::PRF_ARRIVE_IN_SIGHT;
    // The new goal lies about 8.5 metres from the old one and across the wall, so the old path
    // cannot be kept and a new one must end exactly there.
    EXPECT_EQ(s.RetargetPath(Vec3(14, 3, 0)), 1);
    EXPECT_EQ(s.state, PathLib::PATH_FOLLOWING);
    EXPECT_EQ(s.flags & 0xB9u, 0u);
    EXPECT_EQ(s.goal, Vec3(14, 3, 0));
    EXPECT_EQ(s.path[s.path.Count() - 1], Vec3(14, 3, 0));
    EXPECT_TRUE(Events().empty());
}

TEST_F(Steering, MovingOrStuckByStateAndTheOffMeshFlag)
{
    CSteeringAgent& s = Npc(13, Vec3(5, 5, 0));
    const struct
    {
        // Following counts as moving with no flag at all. In the other states bit 1 of the last
        // sum decides: it makes an idle or a held agent count, while 8 alone does not.
        EPathState state;
        uint32_t sumFlags;
        bool expected;
    } cases[] = {{PathLib::PATH_FOLLOWING, 0, true},  {PathLib::PATH_IDLE, 0, false},
                 {PathLib::PATH_IDLE, 1, true},       {PathLib::PATH_BLOCKED, 8, false},
                 {PathLib::PATH_HELD, 1 | 4, true}};
    for (const auto& c : cases)
    {
        s.state = c.state;
        s.lastSum.flags = c.sumFlags;
        EXPECT_EQ(s.IsMovingOrStuck(), c.expected) << c.state << " " << c.sumFlags;
    }
}

// The point one radius (0.3) ahead of an NPC at (2, 2) walking +x is
// (2.3, 2); another NPC of radius 0.3 blocks it within 0.45 horizontally,
// between 0.5 below and 2.5 above.
TEST_F(Steering, ACreatureBlocksWhenItStandsOneRadiusAhead)
{
    CSteeringAgent& s = Npc(20, Vec3(2, 2, 0));
    ASSERT_EQ(s.MoveTo(Vec3(8, 2, 0), 0.5f, false, 0.0f), 1);
    // The steer point is set by hand so that the direction is exactly +x. The point checked ahead
    // is then (2.3, 2), whatever corners the planner chose.
    s.steerPoint = Vec3(8, 2, 0);
    const struct
    {
        // The rows sit just inside and just outside each limit: 0.44 against 0.46 sideways, 2.74 -
        // 2.3 = 0.44 straight ahead, 2.4 against 2.6 above, and 0.6 below.
        Vec3 other;
        bool blocked;
    } cases[] = {
        {Vec3(2.3f, 2.44f, 0), true}, {Vec3(2.3f, 2.46f, 0), false}, {Vec3(2.74f, 2, 0), true},
        {Vec3(2.3f, 2, 2.4f), true},  {Vec3(2.3f, 2, 2.6f), false},  {Vec3(2.3f, 2, -0.6f), false},
    };
    CSteeringAgent& other = Npc(21, Vec3(20, 20, 0));
    for (const auto& c : cases)
    {
        other.GetAgent()->SetPosition(c.other);
        EXPECT_EQ(s.IsBlockedByCreature(), c.blocked) << c.other.x << " " << c.other.y << " " << c.other.z;
    }
    other.GetAgent()->SetPosition(Vec3(2.3f, 2, 0));
    s.state = PathLib::PATH_IDLE;
    EXPECT_FALSE(s.IsBlockedByCreature()) << "only while following";

    // Something that is no NPC does not count.
    s.state = PathLib::PATH_FOLLOWING;
    other.GetAgent()->SetPosition(Vec3(20, 20, 0));
    SFakeBehaviorSetup setup;
    // The setup is static and has to be filled before Create builds the behaviour. This agent
    // carries the creature flag and stands right at the blocking point, so only its not being an
    // NPC can explain the answer.
    setup.collisionFlags = COLLISION_IS_CREATURE;
    CFakeBehavior::setup = setup;
    agents.push_back(CMoveAgent::Create(manager, 22, CUSTOM));
    agents.back()->AddToWorld(*world);
    agents.back()->SetPosition(Vec3(2.3f, 2, 0));
    EXPECT_FALSE(s.IsBlockedByCreature());
}

// A bent remaining path: agent (0, 1), steer point (3, 1), then (3, 5).
TEST_F(Steering, ThePointAheadWalksTheRemainingPath)
{
    CSteeringAgent& s = Npc(23, Vec3(0, 1, 0));
    s.steerPoint = Vec3(3, 1, 1);
    // The path is built by hand instead of planned, and index 1 makes (3, 1) the next point. The
    // point before it is already behind the agent and takes no part in the walk.
    s.path.PushBack(Vec3(0, 1, 0));
    s.path.PushBack(Vec3(3, 1, 1));
    s.path.PushBack(Vec3(3, 5, 1));
    s.pathIndex = 1;
    const struct
    {
        // Distances are measured in the plane and the height is interpolated along: 1.5 of the
        // first 3 metres gives half the climb, z 0.5. The remaining path is 3 + 4 = 7 long. At
        // exactly 7 the end is not yet reported. At 9 the answer is true and the point stays at
        // the last one.
        float distance;
        bool end;
        Vec3 point;
    } cases[] = {
        {0.0f, false, Vec3(0, 1, 0)},   {1.5f, false, Vec3(1.5f, 1, 0.5f)}, {3.0f, false, Vec3(3, 1, 1)},
        {5.0f, false, Vec3(3, 3, 1)},   {7.0f, false, Vec3(3, 5, 1)},       {9.0f, true, Vec3(3, 5, 1)},
    };
    for (const auto& c : cases)
    {
        Vec3 p;
        EXPECT_EQ(s.GetPathPointAhead(c.distance, p), c.end) << c.distance;
        EXPECT_NEAR(p.x, c.point.x, 1e-5f) << c.distance;
        EXPECT_NEAR(p.y, c.point.y, 1e-5f) << c.distance;
        EXPECT_NEAR(p.z, c.point.z, 1e-5f) << c.distance;
    }
    const struct
    {
        // The distance is taken to the nearest leg and the limit itself still counts, as with (4,
        // 3) at exactly 1.0. Beyond the ends the end point counts: (3, 5.9) is 0.9 past the goal,
        // and (-0.5, 1) is 0.5 behind the agent, too far for 0.4.
        Vec2 point;
        float distance;
        bool near;
    } nearCases[] = {
        {Vec2(1.5f, 1.5f), 0.6f, true},  {Vec2(1.5f, 1.7f), 0.6f, false}, {Vec2(4, 3), 1.0f, true},
        {Vec2(4.1f, 3), 1.0f, false},    {Vec2(3, 5.9f), 1.0f, true},     {Vec2(-0.5f, 1), 0.4f, false},
    };
    for (const auto& c : nearCases)
        EXPECT_EQ(s.IsNearRemainingPath(c.point, c.distance), c.near) << c.point.x << " " << c.point.y;
}

TEST_F(Steering, TheTurningStateTakesTheShortWayRound)
{
    CSteeringAgent& s = Npc(24, Vec3(5, 5, 0));
    const struct
    {
        // From 3 to -3 the plain difference is -6, more than half a turn. Adding a full turn gives
        // 0.283 the other way. The sign tells the direction, so the mirrored row gives -0.283.
        float heading;
        float desired;
        float turn;
    } cases[] = {{3.0f, -3.0f, 2.0f * kPi - 6.0f}, {-3.0f, 3.0f, 6.0f - 2.0f * kPi}, {0.5f, 1.5f, 1.0f}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        s.heading = c.heading;
        s.desiredHeading = c.desired;
        EXPECT_NEAR(s.GetTurningState(), c.turn, 1e-5f);
    }
}

// The locked heading lies in (-pi/2, 3pi/2] and is not wrapped.
TEST_F(Steering, TheLockedHeadingFacesThePoint)
{
    CSteeringAgent& s = Npc(25, Vec3(5, 5, 0));
    const struct
    {
        // Heading 0 looks along +y and grows towards +x. The point straight towards -x gives 1.5
        // pi and not -pi/2, the one value where the two ends of the range meet. The height of the
        // point plays no part.
        Vec3 point;
        float heading;
    } cases[] = {{Vec3(5, 9, 0), 0.0f},          {Vec3(9, 5, 3), kPi / 2},        {Vec3(5, 1, 0), kPi},
                 {Vec3(1, 5, 0), 1.5f * kPi},    {Vec3(4, 6, 0), -kPi / 4},       {Vec3(4, 4, 0), 1.25f * kPi}};
    for (const auto& c : cases)
    {
        // The lock is cleared for each row, so the flag checked below was set by this call.
        s.controlFlags = 0;
        s.SetLockedHeadingTo(c.point);
        EXPECT_NEAR(s.lockedHeading, c.heading, 1e-5f) << c.point.x << " " << c.point.y;
        EXPECT_EQ(s.controlFlags, uint32_t(STEER_HEADING_LOCKED));
    }
}

TEST_F(Steering, SetConstantIgnoresWhatIsNoConstant)
{
    CSteeringAgent& s = Npc(26, Vec3(5, 5, 0));
    // A copy of the whole table is kept, so a refused call that wrote to some other entry would be
    // noticed too.
    float before[kSteeringConstantCount];
    std::copy(std::begin(s.constants), std::end(s.constants), before);
    s.SetConstant(-1, 5.0f);
    // The highest index in use is 12, so 13 is the first one past the end. A write there would
    // land on the field behind the table, which the last check looks at.
    s.SetConstant(13, 5.0f);
    s.SetConstant(1000000, 5.0f);
    s.SetConstant(DECELERATION_DISTANCE, NAN);
    s.SetConstant(ACCELERATION, INFINITY);
    EXPECT_TRUE(std::equal(std::begin(s.constants), std::end(s.constants), before));
    // The index is given as a bare number, the way a script would pass it, and must reach the
    // constant the C++ name stands for.
    s.SetConstant(11, 0.25f);
    EXPECT_EQ(s.constants[IMPORTANCE_GIVEWAY], 0.25f);
    EXPECT_EQ(s.pushWeight, 1.0f) << "the field after the table is untouched";
}

TEST_F(Steering, PathDistanceToTargetWithAndWithoutAPath)
{
    CSteeringAgent& s = Npc(27, Vec3(2, 2, 0));
    // Without a path the distance is the largest float, so a test for being near enough fails
    // without a special case.
    EXPECT_EQ(s.GetPathDistanceToTarget(), FLT_MAX);
    ASSERT_EQ(s.MoveTo(Vec3(20, 5, 0), 0.5f, true, 0.0f), 2);
    const Vec3 end = s.path[s.path.Count() - 1];
    // What is measured is the gap in the plane between the last point of the path and the wanted
    // goal, not the length still to walk. It is above 2 here because the path ends at a substitute
    // on the agent's own island.
    EXPECT_NEAR(s.GetPathDistanceToTarget(), std::hypot(end.x - 20.0f, end.y - 5.0f), 1e-4f);
    EXPECT_GT(s.GetPathDistanceToTarget(), 2.0f);
}

TEST_F(Steering, ReachabilityFromTheAgent)
{
    CSteeringAgent& s = Npc(28, Vec3(2, 2, 0));
    // An answer of 0 means that the target itself can be reached, and -1 that it cannot, as for
    // the goal on the other island. No move is requested in either case.
    EXPECT_EQ(s.CheckTargetReachable(6, 6, 0, -1.0f), 0.0f);
    EXPECT_EQ(s.CheckTargetReachable(20, 5, 0, -1.0f), -1.0f);
}

TEST_F(Steering, ScriptSteeringFlagsLiveBesideTheTaskFlags)
{
    CSteeringAgent& s = Npc(29, Vec3(2, 2, 0));
    s.taskMoveFlags = MOVE_NO_RUN | MOVE_LINE_TEST;
    s.moveFlags = s.taskMoveFlags;
    // A later time is set first, to show that starting a script clears it and the script need not
    // wait for the old time to pass.
    s.nextScriptQueryTime = 9.0f;
    // The test does not run the closure. The root table serves as a script object that is at hand
    // and not null.
    const CScriptObject closure = CScriptObject::GetRootTable();
    s.TaskSteer(closure, MOVE_NO_SMOOTH);
    EXPECT_EQ(s.controlFlags, uint32_t(STEER_SCRIPTED));
    EXPECT_EQ(s.nextScriptQueryTime, 0.0f);
    // The script's flag is added to the flags in effect and does not replace the task's two. That
    // is why clearing the script can take its flag away again and leave the others.
    EXPECT_EQ(s.moveFlags, uint32_t(MOVE_NO_RUN | MOVE_LINE_TEST | MOVE_NO_SMOOTH));
    s.ClearScriptSteering();
    EXPECT_EQ(s.controlFlags, 0u);
    EXPECT_EQ(s.moveFlags, uint32_t(MOVE_NO_RUN | MOVE_LINE_TEST)) << "the task's flags stay in effect";
    EXPECT_TRUE(s.steeringScript.IsNull());
}

TEST_F(Steering, TheScriptsSeeTheSameConstantValues)
{
    // The constant list the script host exports holds the steering enum
    // with these names at these indices.
    struct CCollector : IExporterImpl
    {
        void ExportString(const char*, const char*) override {}
        void ExportFloat(const char*, float) override {}
        void ExportUInt(const char*, uint32_t) override {}
        void ExportInt(const char*, int32_t) override {}
        void ExportBool(const char*, bool) override {}
        void BeginEnum(const char* name) override { inEnum = std::string(name) == "ESteeringConstants"; }
        void EndEnum() override { inEnum = false; }
        void ExportEnumString(const char*, const char*) override {}
        void ExportEnumFloat(const char*, float) override {}
        // Unsigned values are passed on to the signed version, so an enum entry is collected
        // whichever of the two calls the exporter uses.
        void ExportEnumUInt(const char* name, uint32_t value) override { ExportEnumInt(name, int32_t(value)); }
        void ExportEnumInt(const char* name, int32_t value) override
        {
            // Entries are kept only between BeginEnum with the wanted name and EndEnum, so equal
            // names in other enums cannot mix in.
            if (inEnum)
                values[name] = value;
        }
        void ExportEnumBool(const char*, bool) override {}
        bool inEnum = false;
        std::map<std::string, int32_t> values;
    } collector;
    ExportScriptConstantList(collector);
    // Index 11 has no name in this list although the C++ enum has one. The maps must match
    // exactly, so an added, missing or renumbered entry fails the test.
    const std::map<std::string, int32_t> expected = {
        {"SPEED_MULTIPLIER", 0},       {"DECELERATION_DISTANCE", 1},   {"TURNING_RATE", 2},
        {"BASE_STEERING_WEIGHT", 3},   {"ACCELERATION", 4},            {"AVOID_WALLS_DIST", 5},
        {"MAX_DESIRED_MOVESPEED", 6},  {"IMPORTANCE_PATHFOLLOW", 7},   {"IMPORTANCE_AVOIDWALLS", 8},
        {"IMPORTANCE_AVOIDAGENTS", 9}, {"IMPORTANCE_AVOIDDEBRIS", 10}, {"BLENDED_TURNS_MIN_ANGLE", 12},
    };
    EXPECT_EQ(collector.values, expected);
}
