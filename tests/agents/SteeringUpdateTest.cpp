// The steering update, wish by wish on the walled level: turning and
// acceleration, slowing down near the steer point, pushes between NPCs,
// walls and the way back onto the navmesh, the script's wish and its rate,
// giving way, the velocity check and the blocked straight step.
#include "SteeringFixtures.h"

#include "core/MathConstants.h"
#include "core/Random.h"
#include "world/MapObjectGrid.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
using Update = CSteeringFixture;

// The answers are Squirrel table expressions that SteeringScript hands to the recorder. The
// heading of a wish is measured from +y towards +x, so this one means heading 0, and X = 1, Y = 0
// means pi / 2.
constexpr const char* kForward = "{X = 0.0, Y = 1.0, Speed = 1.0, Importance = 1.0}";
// Importance 0 adds nothing to the summed weight, so a test using this answer reads in lastSum
// just what NPCs, walls or debris contribute.
constexpr const char* kNoWish = "{X = 0.0, Y = 0.0, Speed = 0.0, Importance = 0.0}";

// A path being followed towards point, already refreshed for a while.
void Following(CSteeringAgent& s, std::initializer_list<Vec3> points, uint32_t index, const Vec3& steerPoint)
{
    // The fields are written directly, without planning, so the points need not be a path the
    // planner would find.
    s.state = PathLib::PATH_FOLLOWING;
    s.path.Clear();
    for (const Vec3& p : points)
        s.path.PushBack(p);
    s.pathIndex = index;
    s.steerPoint = steerPoint;
    // The list must hold at least one point: Count() - 1 on an empty path would index outside it.
    s.goal = s.path[s.path.Count() - 1];
    s.steerPointRefreshTime = 100.0f;
}
} // namespace

// The defaults: pi radians a second, and full local speed one second after
// the turn is done; no speeding up while still turning.
TEST_F(Update, ANewAgentTurnsAtPiAndAcceleratesInOneSecond)
{
    CSteeringAgent& s = Npc(1, Vec3(5, 5, 0));
    s.SetScriptSteering(SteeringScript("{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 1.0}"));
    // One tick of 0.1 s, so the turn limit of pi radians a second shows as a heading of pi x 0.1,
    // about 0.314, on the way to pi / 2.
    SteerOnce(s);
    EXPECT_NEAR(s.heading, kPi * 0.1f, 1e-5f);
    EXPECT_EQ(s.localVelocity, Vec2()) << "no speed while the turn is not done";
    int moving = 0;
    // The cap of 40 updates (4 s) ends the loop if the speed never gets to 1; the expectations
    // after it then fail instead of the test hanging.
    for (int i = 0; i < 40 && s.localVelocity.y < 1.0f; ++i)
    {
        const float before = s.localVelocity.y;
        const float heading = s.heading;
        SteerOnce(s);
        // The limits are checked per update, so a jump that later evens out is caught too: at most
        // 0.314 radians of turn and 0.1 of speed in 0.1 s.
        EXPECT_LE(std::fabs(s.heading - heading), kPi * 0.1f + 1e-5f);
        EXPECT_LE(s.localVelocity.y - before, 0.1f + 1e-5f);
        if (s.localVelocity.y > 0.0f)
            ++moving;
    }
    EXPECT_NEAR(s.localVelocity.y, 1.0f, 1e-5f);
    EXPECT_EQ(moving, 10) << "ten steps of 0.1 s at acceleration 1";
    // The tolerance is wider here because the desired heading covers 0.4 of the remaining angle
    // per update. It closes in on pi / 2, leaving 0.6, 0.36, 0.216 and so on of the turn, without
    // landing on it exactly.
    EXPECT_NEAR(s.heading, kPi / 2, 0.02f);
    EXPECT_EQ(s.localVelocity.x, 0.0f) << "no strafing without the pose";
}

// 1 m from the steer point with a deceleration distance of 3.
TEST_F(Update, TheAgentSlowsDownNearItsSteerPoint)
{
    struct SCase
    {
        uint32_t moveFlags;
        uint32_t pathIndex;
        float steerY;
        float speed;
        bool decelerating;
    };
    // The slowed speeds fit 0.25 + (full - 0.25) x distance / 3, where full is 1, or 0.5 with
    // MOVE_NO_RUN. At 1 m that gives 0.5 and 0.333. MOVE_NO_SMOOTH keeps full speed towards the
    // last point (index 2) though the flag is still set, but slows down for an earlier one (index
    // 1). A steer point at y = 9 is 4 m away, beyond the deceleration distance.
    const SCase cases[] = {
        {0, 2, 6.0f, 0.5f, true},
        {MOVE_NO_RUN, 2, 6.0f, 0.25f + 0.25f / 3.0f, true},
        {MOVE_NO_SMOOTH, 2, 6.0f, 1.0f, true},
        {MOVE_NO_SMOOTH, 1, 6.0f, 0.5f, true},
        {0, 2, 9.0f, 1.0f, false},
        {MOVE_NO_RUN, 2, 9.0f, 0.5f, false},
    };
    for (const SCase& c : cases)
    {
        CSteeringAgent& s = Npc(uint32_t(10 + (&c - cases)), Vec3(5, 5, 0));
        // The steer point is given apart from the index: with pathIndex 1 it still lies at steerY,
        // not at the path's second point, so the distance stays the same between the cases.
        Following(s, {Vec3(5, 2, 0), Vec3(5, 4, 0), Vec3(5, c.steerY, 0)}, c.pathIndex, Vec3(5, c.steerY, 0));
        s.moveFlags = c.moveFlags;
        SteerOnce(s);
        EXPECT_NEAR(s.lastSum.speed, c.speed, 1e-5f) << (&c - cases);
        EXPECT_EQ((s.lastSum.flags & SSteeringSum::Decelerating) != 0, c.decelerating) << (&c - cases);
        EXPECT_NEAR(s.lastSum.direction.y, 1.0f, 1e-5f);
        // Earlier NPCs stay in the world until the fixture is destroyed, so each is moved out of
        // the next one's reach; otherwise its push would enter the next sum.
        s.GetAgent()->SetPosition(Vec3(float(20 + (&c - cases)), 20, 0));
    }
}

// With both at the same position there is no line between them to push along, so the push takes a
// fixed x of 10 and a random y between -1 and 1.
TEST_F(Update, TwoNpcsOnOneSpotPushAlongXWithARandomSlant)
{
    CSteeringAgent& a = Npc(1, Vec3(5, 5, 0));
    Npc(2, Vec3(5, 5, 0));
    a.SetScriptSteering(SteeringScript(kNoWish));
    GetGlobalRandom().Seed(42);
    // A second generator with the same seed predicts the slant. This holds only while the steering
    // update takes the slant as its first number from the global generator; another draw before it
    // breaks the expectation.
    CMersenneTwister expected;
    expected.Seed(42);
    const Vec2 push(10.0f, 2.0f * expected.RandomFloat() - 1.0f);
    SteerOnce(a);
    EXPECT_NEAR(a.lastSum.direction.x, push.x / push.Length(), 1e-5f);
    EXPECT_NEAR(a.lastSum.direction.y, push.y / push.Length(), 1e-5f);
    // The push is longer than 1, so it counts as a full one: the direction is normalised and the
    // weight stays at 0.8.
    EXPECT_NEAR(a.lastSum.directionWeight, 0.8f, 1e-6f);
}

// The push of another NPC (radius 0.3 each) along the line between them,
// by the gap: 2 when they touch, (gap - 4)^2 / 8 beyond, 0 from a gap of 4;
// a short push also weakens the wish.
TEST_F(Update, ThePushBetweenNpcsFollowsTheGap)
{
    struct SCase
    {
        float distance;
        float otherPushWeight;
        float weight;
    };
    // The gap is the distance less both radii. At 3.6 it is 3.0, so the push is (3 - 4)^2 / 8 =
    // 0.125 and the weight 0.8 x 0.125 = 0.1. At 0.5 they overlap, and the push of 2 is capped at
    // 1. At 4.6 the gap is 4 and the push ends.
    const SCase cases[] = {
        {0.5f, 1.0f, 0.8f}, {3.6f, 1.0f, 0.8f * 0.125f}, {3.6f, 2.0f, 0.8f * 0.25f}, {4.6f, 1.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        const float y = 2.0f + 3.0f * float(&c - cases);
        CSteeringAgent& a = Npc(uint32_t(10 + 2 * (&c - cases)), Vec3(3, y, 0));
        CSteeringAgent& b = Npc(uint32_t(11 + 2 * (&c - cases)), Vec3(3 + c.distance, y, 0));
        // It is the other NPC's pushWeight that scales the push on this one: 2 doubles 0.125 to
        // 0.25.
        b.pushWeight = c.otherPushWeight;
        a.SetScriptSteering(SteeringScript(kNoWish));
        // The pairs stand at y = 2, 5, 8 and 11, and the last is 1 m from the level's upper
        // border. A search distance of 0.5 keeps walls out of the sum.
        a.constants[AVOID_WALLS_DIST] = 0.5f;
        SteerOnce(a);
        EXPECT_NEAR(a.lastSum.directionWeight, c.weight, 1e-5f) << c.distance;
        // The push itself is the direction (unit at most).
        EXPECT_NEAR(a.lastSum.direction.x, -c.weight / 0.8f, 1e-5f) << c.distance;
        // Both go far outside the level and apart from each other; parked NPCs are not steered
        // again, so their new places matter just for the next pair.
        a.GetAgent()->SetPosition(Vec3(30, 30 + y, 0));
        b.GetAgent()->SetPosition(Vec3(40, 30 + y, 0));
    }
}

// With a locked heading the NPC moves sideways and backwards instead of turning. The lock is at 0,
// so local and world axes agree and the expected velocity is the normalised wish times its speed.
TEST_F(Update, WithTheHeadingLockedTheDirectionBecomesLocal)
{
    struct SCase
    {
        const char* answer;
        Vec2 local;
    };
    const SCase cases[] = {
        {"{X = -1.0, Y = 0.0, Speed = 1.0, Importance = 1.0}", Vec2(-1, 0)},
        {"{X = 0.0, Y = -1.0, Speed = 0.5, Importance = 1.0}", Vec2(0, -0.5f)},
        {"{X = 1.0, Y = 1.0, Speed = 1.0, Importance = 1.0}", Vec2(0.70710678f, 0.70710678f)},
    };
    for (const SCase& c : cases)
    {
        CSteeringAgent& s = Npc(uint32_t(10 + (&c - cases)), Vec3(5, 5, 0));
        s.controlFlags = STEER_HEADING_LOCKED;
        s.lockedHeading = 0.0f;
        // At 100 a second the speed may change by 10 in one tick of 0.1 s, so the single update
        // reaches the wanted velocity and the result shows the direction, not the acceleration.
        s.constants[ACCELERATION] = 100.0f;
        s.SetScriptSteering(SteeringScript(c.answer));
        SteerOnce(s);
        EXPECT_NEAR(s.localVelocity.x, c.local.x, 1e-5f) << c.answer;
        EXPECT_NEAR(s.localVelocity.y, c.local.y, 1e-5f) << c.answer;
        EXPECT_EQ(s.heading, 0.0f);
        s.GetAgent()->SetPosition(Vec3(30, 30, 0));
    }
}

// The level's border y = 0 at an agent of radius 0.3 searching 2 m.
TEST_F(Update, WallsPushByTheirDistance)
{
    struct SCase
    {
        Vec3 position;
        float weight;
        float pushWeight;
        uint32_t flags;
    };
    // At y = 1 the gap to the border is 1 - 0.3 = 0.7 of a usable 2 - 0.3 = 1.7, which gives 0.5 x
    // (1 - 0.7 / 1.7), about 0.294. At y = 0.2 the radius already reaches over the border, and the
    // weight jumps to 128 to outweigh other wishes. The last position is inside the wall itself.
    const SCase cases[] = {
        {Vec3(5, 5, 0), 0.0f, 1.0f, 0},
        {Vec3(5, 1, 0), 0.5f * (1.0f - 0.7f / 1.7f), 7.0f, 0},
        {Vec3(5, 0.2f, 0), 128.0f, 1.6f, 0},
        {Vec3(10.5f, 2, 0), 128.0f, 50.0f, SSteeringSum::OffNavmesh},
    };
    for (const SCase& c : cases)
    {
        CSteeringAgent& s = Npc(uint32_t(10 + (&c - cases)), c.position);
        s.SetScriptSteering(SteeringScript(kNoWish));
        // 7 is a marker that no case sets by itself, so the table also shows where the update
        // writes pushWeight: back to 1 in the open, 1.6 touching the border, 50 off the navmesh,
        // and untouched when a wall is merely near.
        s.pushWeight = 7.0f;
        SteerOnce(s);
        EXPECT_NEAR(s.lastSum.directionWeight, c.weight, 1e-4f) << (&c - cases);
        EXPECT_EQ(s.pushWeight, c.pushWeight) << (&c - cases);
        EXPECT_EQ(s.lastSum.flags & SSteeringSum::OffNavmesh, c.flags) << (&c - cases);
        if (c.weight > 0.0f && c.flags == 0)
        {
            EXPECT_GT(s.lastSum.direction.y, 0.0f) << "away from the border";
        }
        if (c.flags != 0)
        {
            // The wall is 1 m thick, so from x = 10.5 either side is 0.5 m away while its end at y
            // = 8 is 6 m away. The sign of x is left open because both sides are equally near.
            EXPECT_GT(std::fabs(s.lastSum.direction.x), 0.9f) << "out of the wall the short way";
        }
        s.GetAgent()->SetPosition(Vec3(30, 30 + float(&c - cases), 0));
    }
}

// The position is the one that gets a weight of 128 from the border in the wall test;
// MOVE_DONT_USE_NAVMESH alone takes it to 0.
TEST_F(Update, WithoutNavmeshUseTheWallsAreIgnored)
{
    CSteeringAgent& s = Npc(1, Vec3(5, 0.2f, 0));
    s.SetScriptSteering(SteeringScript(kNoWish));
    s.moveFlags = MOVE_DONT_USE_NAVMESH;
    SteerOnce(s);
    EXPECT_EQ(s.lastSum.directionWeight, 0.0f);
}

// Far off the navmesh (no free spot within 2.5): the event after more than
// two seconds, then on every update, until a gap starts a new episode.
TEST_F(Update, StuckOffTheNavmeshTellsTheScriptsAfterTwoSeconds)
{
    CSteeringAgent& s = Npc(3, Vec3(-5, 5, 0));
    s.SetScriptSteering(SteeringScript(kNoWish));
    // The frame time equals the loops' step. Quarters are exact in binary floats, so the loop ends
    // and the comparison with 12.5 need no tolerance.
    environment.frameTime = 0.25f;
    // Sets both clocks to an absolute time instead of using Tick, so that a test can leave a gap.
    // The count covers agent events alone, because Events leaves the calls of the steering script
    // out of its result.
    auto at = [&](float t) {
        environment.gameTime = t;
        pathfinder.SetGameTime(t);
        float heading = 0.0f;
        Vec3 local;
        s.Steer(heading, local);
        return Events().size();
    };
    std::vector<float> sent;
    for (float t = 10.25f; t <= 13.0f; t += 0.25f)
        if (at(t) != 0)
            sent.push_back(t);
    // The episode starts at 10.25. At 12.25 exactly two seconds have passed, which is not yet more
    // than two, so 12.5 is the first update with an event.
    EXPECT_EQ(sent, (std::vector<float>{12.5f, 12.75f, 13.0f}));
    EXPECT_NE(s.lastSum.flags & SSteeringSum::OffNavmesh, 0u);
    // With no free spot in reach there is no direction back to the navmesh, so the update reports
    // the state but adds no push.
    EXPECT_EQ(s.lastSum.directionWeight, 0.0f);
    sent.clear();
    // The last update was at 13, so 20 starts the count anew: 22 is exactly two seconds later and
    // stays silent, and 22.25 is the first one past it.
    for (float t = 20.0f; t <= 22.0f; t += 0.25f)
        if (at(t) != 0)
            sent.push_back(t);
    EXPECT_TRUE(sent.empty()) << "a gap began a new episode";
    EXPECT_EQ(at(22.25f), 1u);
}

// Updates come every 0.02 s. After the call at 0.02, the updates at 0.04 and 0.06 are 0.02 and
// 0.04 s later, too early, and 0.08 is the next to ask. The interval is therefore rounded up to
// whole frames.
TEST_F(Update, TheScriptIsAskedAtMostEveryTwentiethOfASecond)
{
    CSteeringAgent& s = Npc(4, Vec3(5, 5, 0));
    s.SetScriptSteering(SteeringScript(kForward));
    environment.frameTime = 0.02f;
    for (int i = 0; i < 10; ++i)
        SteerOnce(s);
    // Called for its side effect: it walks the record and adds the calls of the steering script to
    // otherCalls.
    Events();
    EXPECT_EQ(otherCalls, 4) << "at 0.02, 0.08, 0.14 and 0.20";
    EXPECT_EQ(s.scriptImportance, 1.0f);
    EXPECT_NEAR(s.lastSum.direction.y, 1.0f, 1e-6f);
}

// The answers cover an infinite direction, a NaN importance, a missing field, a number in place of
// a table, and null.
TEST_F(Update, AScriptAnswerThatIsNoWishIsDropped)
{
    const char* answers[] = {
        "{X = 1.0 / 0.0, Y = 0.0, Speed = 1.0, Importance = 1.0}",
        "{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 0.0 / 0.0}",
        "{X = 1.0, Y = 0.0, Speed = 1.0}",
        "5",
        "null",
    };
    for (const char* answer : answers)
    {
        CSteeringAgent& s = Npc(uint32_t(10 + (&answer - answers)), Vec3(5, 5, 0));
        s.SetScriptSteering(SteeringScript(answer));
        SteerOnce(s);
        EXPECT_EQ(s.lastSum.directionWeight, 0.0f) << answer;
        // The heading and velocity carry over from update to update, so a NaN that got in once
        // would spoil the later ones as well; checking the weight alone would not show it.
        EXPECT_TRUE(std::isfinite(s.heading) && std::isfinite(s.localVelocity.x) && std::isfinite(s.localVelocity.y));
        s.GetAgent()->SetPosition(Vec3(30, 30, 0));
    }
}

// An NPC walking +y from (5, 3) towards (5, 10) and another 2.5 ahead:
// path 1.5, the other's push 0.8 x 0.55125, and giving way
// (5 - 2.2) x 0.2 x the constant when the other stands or comes closer.
TEST_F(Update, AnNpcGivesWayToOneStandingOrComingOnItsWay)
{
    struct SCase
    {
        float otherSpeed;
        float otherFacing;
        float constant;
        bool givesWay;
    };
    // In order: standing, walking towards the NPC, walking ahead the same way, and standing with
    // the constant at 0, which switches giving way off.
    const SCase cases[] = {
        {0.0f, 0.0f, 0.9f, true},
        {1.0f, kPi, 0.9f, true},
        {1.0f, 0.0f, 0.9f, false},
        {0.0f, 0.0f, 0.0f, false},
    };
    for (const SCase& c : cases)
    {
        CSteeringAgent& a = Npc(1, Vec3(5, 3, 0));
        CSteeringAgent& b = Npc(2, Vec3(5, 5.5f, 0));
        Following(a, {Vec3(5, 3, 0), Vec3(5, 10, 0)}, 0, Vec3(5, 10, 0));
        a.constants[IMPORTANCE_GIVEWAY] = c.constant;
        b.localVelocity = Vec2(0, c.otherSpeed);
        // The velocity is local, with y forwards, so the facing decides where the other goes: at
        // pi it walks along -y towards the first NPC, at 0 it walks away from it.
        b.GetAgent()->SetOrientation(Quaternion::FromAxisAngle(Vec3(0, 0, 1), c.otherFacing));
        SteerOnce(a);
        // The gap is 2.5 - 0.6 = 1.9, hence the push (1.9 - 4)^2 / 8 = 0.55125. The sum is 1.5 +
        // 0.441 = 1.941, and 2.445 with the 0.504 for giving way.
        const float expected = 1.5f + 0.8f * 0.55125f + (c.givesWay ? (5.0f - 2.2f) * 0.2f * 0.9f : 0.0f);
        EXPECT_NEAR(a.lastSum.directionWeight, expected, 1e-4f) << (&c - cases);
        // The cases reuse ids 1 and 2, so the agents are taken out of the world and destroyed
        // instead of being parked. Leaving the world comes first, as in the fixture's destructor.
        for (auto& agent : agents)
            agent->RemoveFromWorld(*world);
        agents.clear();
    }
}

// Facing the inner wall (x = 10): the velocity is kept when the way it
// reaches in a second is clear, halved when only half of it is and the
// velocity is above 0.8, else stopped.
TEST_F(Update, TheVelocityIsCheckedAgainstTheNavmesh)
{
    struct SCase
    {
        float x;
        float speed;
        float kept;
    };
    // The radius of 0.3 stops the centre at x = 9.7. From 8.5 a second leads to 9.5, which is
    // clear. From 9 it leads to 10, but half of it to 9.5. From 9.2 at 0.7 half the way would be
    // clear, but 0.7 is not above 0.8. From 9.4 even half the way ends at 9.9.
    const SCase cases[] = {{8.5f, 1.0f, 1.0f}, {9.0f, 1.0f, 0.5f}, {9.2f, 0.7f, 0.0f}, {9.4f, 1.0f, 0.0f}};
    for (const SCase& c : cases)
    {
        CSteeringAgent& s = Npc(uint32_t(10 + (&c - cases)), Vec3(c.x, 4, 0));
        s.heading = kPi / 2;
        s.desiredHeading = kPi / 2;
        s.localVelocity = Vec2(0, c.speed);
        // Without acceleration the speed cannot change towards the wish, so a difference
        // afterwards comes from the navmesh check.
        s.constants[ACCELERATION] = 0.0f;
        // The strong wish along +x agrees with the heading set above, so the NPC keeps facing the
        // wall despite the wall's own push.
        s.SetScriptSteering(SteeringScript("{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 10.0}"));
        SteerOnce(s);
        EXPECT_NEAR(s.localVelocity.y, c.kept, 1e-6f) << c.x << " " << c.speed;
        s.GetAgent()->SetPosition(Vec3(30, 30 + c.x, 0));
    }
}

// Following +y along the inner wall while a script pulls into it: the
// blocked straight step leaves only the path's wish.
TEST_F(Update, ABlockedStepKeepsOnlyThePath)
{
    CSteeringAgent& s = Npc(5, Vec3(9.5f, 4, 0));
    Following(s, {Vec3(9.5f, 4, 0), Vec3(9.5f, 9, 0)}, 0, Vec3(9.5f, 9, 0));
    s.SetScriptSteering(SteeringScript("{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 10.0}"));
    SteerOnce(s);
    // The script's 10 is gone, and so is the push of the wall 0.5 m away; 1.5 is the path's weight
    // by itself.
    EXPECT_NEAR(s.lastSum.directionWeight, 1.5f, 1e-6f);
    EXPECT_NEAR(s.lastSum.direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(s.lastSum.direction.y, 1.0f, 1e-6f);

    // The same wishes in the open, where the step towards +x is not blocked: 1.5 for the path and
    // 10 for the script add up to 11.5.
    CSteeringAgent& free = Npc(6, Vec3(5, 4, 0));
    Following(free, {Vec3(5, 4, 0), Vec3(5, 9, 0)}, 0, Vec3(5, 9, 0));
    free.SetScriptSteering(SteeringScript("{X = 1.0, Y = 0.0, Speed = 1.0, Importance = 10.0}"));
    SteerOnce(free);
    EXPECT_NEAR(free.lastSum.directionWeight, 11.5f, 1e-5f) << "a clear step keeps every wish";
}

// Stopping overrides the path: the sum is empty although a path is being followed, and the desired
// heading is held at the current one so that the NPC does not turn. The speed falls at the
// acceleration of 1, by 0.1 in the tick, instead of dropping to 0 at once.
TEST_F(Update, AStoppedAgentPushesHardAndSlowsDown)
{
    CSteeringAgent& s = Npc(7, Vec3(5, 5, 0));
    Following(s, {Vec3(5, 5, 0), Vec3(5, 9, 0)}, 0, Vec3(5, 9, 0));
    s.controlFlags = STEER_STOPPED;
    s.localVelocity = Vec2(0, 1);
    SteerOnce(s);
    EXPECT_EQ(s.pushWeight, 10.0f);
    EXPECT_NEAR(s.localVelocity.y, 0.9f, 1e-6f);
    EXPECT_EQ(s.lastSum.directionWeight, 0.0f);
    EXPECT_EQ(s.desiredHeading, s.heading);
}

// The NPC is 0.3 m from the path's end, within its arrive distance of 0.5. The second update shows
// that completion is not reported again: the first has already cleared the path and set the state
// to idle.
TEST_F(Update, AnArrivedAgentCompletesItsPathOnce)
{
    CSteeringAgent& s = Npc(8, Vec3(5, 5, 0));
    Following(s, {Vec3(5, 2, 0), Vec3(5, 5.3f, 0)}, 1, Vec3(5, 5.3f, 0));
    s.arriveDistance = 0.5f;
    // The flag is set both as the task's and as a current one, so the zero at the end shows that
    // flags which came with the task are removed when it completes.
    s.taskMoveFlags = MOVE_NO_RUN;
    s.moveFlags = MOVE_NO_RUN;
    SteerOnce(s);
    SteerOnce(s);
    EXPECT_EQ(Events(), (std::vector<std::string>{"8 2"}));
    EXPECT_EQ(s.state, PathLib::PATH_IDLE);
    EXPECT_EQ(s.path.Count(), 0u);
    EXPECT_EQ(s.moveFlags, 0u);
}

// Turn animations by the pose flags the blend tree published: 90 and 180
// degree turns by the turn's size and sign, blended turns above the
// smallest angle and (while walking) from 45 degrees.
TEST_F(Update, TurnAnimationsStartByThePoseFlags)
{
    struct SCase
    {
        uint32_t poseFlags;
        float degrees;
        float speed;
        const char* call;
    };
    // With both sets of turns 150 degrees picks 180 and -120 picks -90, while 120 with the 180 set
    // alone picks nothing. For blended turns 2 degrees is too small even when standing, and at
    // speed 0.5 a turn of 30 is left to normal steering but -50 is not.
    const SCase cases[] = {
        {STEER_POSE_TURNS_90, 100.0f, 0.0f, "RaiseTurn 90"},
        {STEER_POSE_TURNS_90, -100.0f, 0.0f, "RaiseTurn -90"},
        {STEER_POSE_TURNS_90, 60.0f, 0.0f, nullptr},
        {STEER_POSE_TURNS_90 | STEER_POSE_TURNS_180, 150.0f, 0.0f, "RaiseTurn 180"},
        {STEER_POSE_TURNS_90 | STEER_POSE_TURNS_180, -120.0f, 0.0f, "RaiseTurn -90"},
        {STEER_POSE_TURNS_180, 120.0f, 0.0f, nullptr},
        {STEER_POSE_BLENDED_TURNS, 2.0f, 0.0f, nullptr},
        {STEER_POSE_BLENDED_TURNS, 30.0f, 0.0f, "BlendedTurn 9 30.00"},
        {STEER_POSE_BLENDED_TURNS, 30.0f, 0.5f, nullptr},
        {STEER_POSE_BLENDED_TURNS, -50.0f, 0.5f, "BlendedTurn 9 -50.00"},
    };
    for (const SCase& c : cases)
    {
        // Each case runs twice: once with the tree accepting the call and once refusing it. The
        // call is expected both times, since the steering learns of the refusal only by asking.
        for (const bool taken : {true, false})
        {
            CSteeringAgent& s = Npc(uint32_t(10 + 2 * (&c - cases) + (taken ? 1 : 0)), Vec3(5, 5, 0));
            CFakeAgentBlendTree& tree = GiveBlendTree(s);
            tree.answerAll = taken;
            s.poseFlags = c.poseFlags;
            s.localVelocity = Vec2(0, c.speed);
            const float h = c.degrees * kPi / 180.0f;
            char answer[128];
            // The wanted turn is passed as a direction, sine for X and cosine for Y, matching a
            // heading measured from +y. Seven decimals keep the rounding below the 1e-5 tolerance.
            std::snprintf(answer, sizeof(answer), "{X = %.7f, Y = %.7f, Speed = 1.0, Importance = 1.0}",
                          double(std::sin(h)), double(std::cos(h)));
            s.SetScriptSteering(SteeringScript(answer));
            SteerOnce(s);
            std::vector<std::string> turns;
            // The tree records other calls too, so just the turn requests are kept for the
            // comparison.
            for (const std::string& call : tree.calls)
                if (call.rfind("RaiseTurn", 0) == 0 || call.rfind("BlendedTurn", 0) == 0)
                    turns.push_back(call);
            const std::vector<std::string> expected =
                c.call != nullptr ? std::vector<std::string>{c.call} : std::vector<std::string>{};
            EXPECT_EQ(turns, expected) << (&c - cases);
            // When the animation is taken, the heading stays put and the desired heading jumps to
            // the full turn. Otherwise the NPC turns itself: for 30 degrees 0.4 x 0.524 = 0.209 is
            // below the limit of 0.314, while for 60 degrees 0.4 x 1.047 = 0.419 is cut to 0.314.
            const bool animated = c.call != nullptr && taken;
            if (animated)
            {
                EXPECT_EQ(s.heading, 0.0f) << "the animation turns the agent";
                EXPECT_NEAR(s.desiredHeading, h, 1e-5f);
            }
            else
            {
                // Towards the desired heading, itself moved 4 x 0.1 of the way.
                EXPECT_NEAR(std::fabs(s.heading), std::min(kPi * 0.1f, 0.4f * std::fabs(h)), 1e-5f) << (&c - cases);
            }
            s.GetAgent()->SetPosition(Vec3(30, 30, 0));
        }
    }
}

namespace
{
// A piece of debris: a static mesh's body of some mass at a place, filed in
// the map-object grid under its entity.
class CDebrisBody final : public IPhysicsBody
{
public:
    CDebrisBody(const Vec3& at, float kilograms) : position(at), mass(kilograms) {}
    float GetMass() override { return mass; }
    void GetWorldTransform(Vec3& outPosition, Quaternion& rotation) const override
    {
        outPosition = position;
        rotation = Quaternion();
    }
    Vec3 position;
    float mass;
};

// Links an entity to its physics body and owns neither, so both must outlive it. The loading and
// scene methods do nothing because the debris push needs no geometry.
class CDebrisMesh final : public IWorldStaticMesh
{
public:
    CDebrisMesh(CEntity& entity, IPhysicsBody* body) : m_entity(entity), m_body(body) {}
    CEntity& GetEntity() override { return m_entity; }
    bool LoadMesh(const String&, const String&, const String&, bool) override { return false; }
    bool LoadNow() override { return false; }
    void UnloadMesh() override {}
    void AddToScene() override {}
    void RemoveFromScene() override {}
    CGeometryRes* GetGeometry() override { return nullptr; }
    void SetPhysicsObject(IPhysicsBody*) override {}
    IPhysicsBody* GetPhysicsObject() override { return m_body; }

private:
    CEntity& m_entity;
    IPhysicsBody* m_body;
};

class CDebrisObject final : public CEntityMapObject
{
public:
    CDebrisObject(CEntity& entity, const Vec3& at) : m_entity(entity), m_at(at) {}
    Vec3 GetPosition() override { return m_at; }
    CEntity* GetEntity() override { return &m_entity; }
    // A cube of 0.6 m around the position gives the grid an extent to file the object by.
    AABB GetBoundingBox() override { return AABB(m_at - Vec3(0.3f, 0.3f, 0.3f), m_at + Vec3(0.3f, 0.3f, 0.3f)); }

private:
    CEntity& m_entity;
    Vec3 m_at;
};

// Answers the static-mesh question from a table keyed by the entity's address, with null for an
// entity that is not listed. The table does not own the meshes.
class CDebrisKinds final : public CFakeEntityKinds
{
public:
    IWorldStaticMesh* AsStaticMesh(CEntity& entity) override
    {
        const auto it = meshes.find(&entity);
        return it != meshes.end() ? it->second : nullptr;
    }
    std::map<CEntity*, IWorldStaticMesh*> meshes;
};
} // namespace

// Debris near an NPC at (5, 5) pushes it away by its mass and nearness:
// D x (1 - distance / 3) x mass x 0.02 / |D|, a short push weakening the
// wish (importance 0.75), only within 3 m, only static meshes' bodies.
TEST(SteeringDebris, DebrisPushesByMassAndNearness)
{
    struct SCase
    {
        const char* name;
        Vec3 at;
        float mass;
        uint32_t type;
        float importance;
        float pushX;
    };
    constexpr uint32_t kStatic = TYPE_MESH | TYPE_STATICMESH;
    // At 1 m, 50 kg gives (1 - 1 / 3) x 50 x 0.02 = 0.667, and 100 kg gives 1.333, cut to 1. At 2
    // m it is 1 / 3, towards +x because the debris lies to the west. On the spot the distance is 0
    // and there is no direction to push in, so the result must be 0 and not a division by zero.
    const SCase cases[] = {
        {"light, 1 m east", Vec3(6, 5, 0), 50.0f, kStatic, 0.75f, -2.0f / 3.0f},
        {"heavy, 1 m east", Vec3(6, 5, 0), 100.0f, kStatic, 0.75f, -1.0f},
        {"light, 2 m west", Vec3(3, 5, 0), 50.0f, kStatic, 0.75f, 1.0f / 3.0f},
        {"beyond 3 m", Vec3(8.5f, 5, 0), 500.0f, kStatic, 0.75f, 0.0f},
        {"no static mesh", Vec3(6, 5, 0), 50.0f, TYPE_MESH, 0.75f, 0.0f},
        {"on the spot", Vec3(5, 5, 0), 50.0f, kStatic, 0.75f, 0.0f},
        {"importance 0", Vec3(6, 5, 0), 50.0f, kStatic, 0.0f, 0.0f},
    };
    for (const SCase& c : cases)
    {
        // Declared before the fixture so that it is destroyed after it: the fixture's world is
        // given its address.
        CDebrisKinds kinds;
        // Deriving from the fixture inside a plain TEST gives each case a fresh world, manager and
        // grid, and lets the constructor take the entity kinds. The empty TestBody is needed
        // because it is pure virtual in the test base class.
        struct CFixture : CSteeringFixture
        {
            explicit CFixture(CDebrisKinds& debrisKinds)
            {
                // The world again, with the debris kinds as its entity kinds.
                for (auto& agent : agents)
                    agent->RemoveFromWorld(*world);
                agents.clear();
                SWorldServices services = worlds.Services();
                services.agents = &manager;
                services.entityKinds = &debrisKinds;
                world = std::make_unique<CWorld>(worlds.jobs, worlds.system, services);
                // The environment still points to the world that the assignment above has just
                // destroyed, so it must be redirected before an agent is created.
                environment.world = world.get();
            }
            void TestBody() override {}
        } fixture(kinds);
        CSteeringAgent& s = fixture.Npc(1, Vec3(5, 5, 0));
        s.SetScriptSteering(fixture.SteeringScript(kNoWish));
        s.constants[IMPORTANCE_AVOIDDEBRIS] = c.importance;
        CMapObjectGrid& grid = *fixture.manager.GetMapObjectGrid();
        grid.SetUp(AABB(Vec3(0, 0, -5), Vec3(24, 12, 5)));
        auto* entity = new CTestEntity(*fixture.world, c.type);
        CDebrisBody body(c.at, c.mass);
        CDebrisMesh mesh(*entity, &body);
        // The mesh is registered in every case, also where the entity lacks TYPE_STATICMESH, so
        // the "no static mesh" case depends on the type flags and not on a failed lookup.
        kinds.meshes[entity] = &mesh;
        CDebrisObject object(*entity, c.at);
        grid.Add(object);
        fixture.SteerOnce(s);
        EXPECT_NEAR(s.lastSum.direction.x, c.pushX, 1e-5f) << c.name;
        EXPECT_NEAR(s.lastSum.direction.y, 0.0f, 1e-5f) << c.name;
        // The part of a push beyond 1 does not raise the weight: 0.667 gives 0.75 x 0.667 = 0.5,
        // and the capped push gives 0.75.
        EXPECT_NEAR(s.lastSum.directionWeight, c.importance * std::min(1.0f, std::fabs(c.pushX)), 1e-5f) << c.name;
        // The object is a local of this pass while the grid belongs to the longer-lived fixture,
        // so it has to leave the grid before it goes out of scope.
        grid.Remove(object);
    }
}

// A meta connection 1.5 ahead on the path whose exit lies nearer the goal
// and by the remaining path is taken: its script runs (RUN_CUSTOM_AI with
// the connection's script id); one leading away, or with meta connections
// off, is not.
TEST_F(Update, AMetaConnectionAheadTowardsTheGoalIsTaken)
{
    const struct
    {
        const char* name;
        Vec3 from;
        Vec3 to;
        bool enabled;
        // The entry is 4.5 m from the goal at (8, 5). The exit (6, 5) is 2 m from it and on the
        // path, and (2.5, 5) is 5.5 m away. (6, 8) is about 3.6 m away, so nearer than the entry,
        // but 3 m off the path, which shows that nearness to the goal is not enough.
        bool taken;
    } cases[] = {
        {"towards the goal", Vec3(3.5f, 5, 0), Vec3(6, 5, 0), true, true},
        {"away from the goal", Vec3(3.5f, 5, 0), Vec3(2.5f, 5, 0), true, false},
        {"off the path", Vec3(3.5f, 5, 0), Vec3(6, 8, 0), true, false},
        {"switched off", Vec3(3.5f, 5, 0), Vec3(6, 5, 0), false, false},
    };
    for (const auto& c : cases)
    {
        // Applied while paths are followed (flag 2).
        const int32_t index = pathfinder.SpawnMetaConnection(c.from, c.to, 41, 2, 1, 1.0f, -1);
        // Stops the test here because -1 is also what metaconnectionId holds when no connection is
        // taken; going on with it would blur the check below.
        ASSERT_NE(index, -1) << c.name;
        CSteeringAgent& s = Npc(1, Vec3(2, 5, 0));
        Following(s, {Vec3(2, 5, 0), Vec3(8, 5, 0)}, 0, Vec3(8, 5, 0));
        if (c.enabled)
            s.EnableMetaconnections();
        else
            s.DisableMetaconnections();
        // Empties the record, so the events compared below come from the single update that
        // follows.
        Events();
        SteerOnce(s);
        const std::vector<std::string> expected =
            c.taken ? std::vector<std::string>{"1 22 41"} : std::vector<std::string>{};
        EXPECT_EQ(Events(), expected) << c.name;
        EXPECT_EQ(s.metaconnectionId, c.taken ? index : -1) << c.name;
        for (auto& agent : agents)
            agent->RemoveFromWorld(*world);
        agents.clear();
        // All cases use the same entry point, so a connection left behind could be taken in the
        // next one.
        pathfinder.DestroyMetaConnection(index);
    }
}

// Following an agent: the path is planned again to where it went; a place
// no path reaches fails the move.
TEST_F(Update, AFollowingNpcReplansToWhereItsTargetWent)
{
    CSteeringAgent& follower = Npc(1, Vec3(2, 2, 0));
    CSteeringAgent& target = Npc(2, Vec3(6, 6, 0));
    // The last argument is the id of the NPC to follow, here the target created as 2, standing at
    // the place given as the first goal.
    Behavior(follower).TaskMove(Vec3(6, 6, 0), MOVE_FOLLOW, 1.0f, 0.0f, 2);
    ASSERT_EQ(follower.state, PathLib::PATH_FOLLOWING);
    SteerOnce(follower);
    EXPECT_EQ(follower.goal, Vec3(6, 6, 0));

    // The new place is behind the inner wall, so the path has to lead round its end at y = 8; the
    // old path could not simply be extended.
    target.GetAgent()->SetPosition(Vec3(14, 3, 0));
    SteerOnce(follower);
    EXPECT_EQ(follower.goal, Vec3(14, 3, 0));
    EXPECT_EQ(follower.state, PathLib::PATH_FOLLOWING);
    EXPECT_EQ(follower.path[follower.path.Count() - 1], Vec3(14, 3, 0));
    // A successful new plan is silent: scripts hear neither of an arrival nor of a failure while
    // the target is still reachable.
    EXPECT_TRUE(Events().empty());

    target.GetAgent()->SetPosition(Vec3(20, 5, 0));
    SteerOnce(follower);
    EXPECT_EQ(follower.state, PathLib::PATH_FAILED) << "the island beyond the cut";
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 5"}));
    EXPECT_EQ(follower.moveFlags, 0u) << "the task's flags end with it";
}
