// The steering update: the wishes, their blend, the turn and the
// acceleration (see SteeringAgent.h).

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MovementBehavior.h"
#include "agents/SteeringAgent.h"
#include "agents/CreatureMoveBehavior.h"
#include "core/Geometry2D.h"
#include "core/MathConstants.h"
#include "core/Quaternion.h"
#include "core/Random.h"
#include "script/ScriptCall.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldAnimation.h"
#include "world/WorldEntityKinds.h"
#include "world/WorldPhysics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kTurn180Threshold = 2.3561945f;
constexpr float kTurn90Threshold = 1.2566371f;
// The weight of wishes that must win (touching a wall, getting back on the
// navmesh).
constexpr float kOverridingWeight = 128.0f;
// The blend weight index of a blended turn.
constexpr int32_t kBlendedTurnWeight = 9;
constexpr float kScriptQueryInterval = 0.05f;

Vec2 Flat(const Vec3& v) { return Vec2(v.x, v.y); }

bool IsZero(const Vec2& v) { return std::fabs(v.x) <= kGeomEpsilon && std::fabs(v.y) <= kGeomEpsilon; }

// v normalised; fallback when its length is at most 1e-7.
Vec2 NormalisedOr(const Vec2& v, const Vec2& fallback)
{
    const float length = v.Length();
    return length > kGeomEpsilon ? v / length : fallback;
}

float HorizontalDistanceSq(const Vec3& a, const Vec3& b) { return Flat(a - b).LengthSq(); }

Vec2 TurnAboutZ(const Vec2& v, float angle)
{
    const Vec3 r = Quaternion::FromAxisAngle(Vec3(0.0f, 0.0f, 1.0f), angle).Rotate(Vec3(v.x, v.y, 0.0f));
    return Vec2(r.x, r.y);
}

// The agent's forward axis in the world.
Vec2 FacingOf(const CMoveAgent& agent) { return Flat(agent.GetOrientation().Rotate(Vec3(0.0f, 1.0f, 0.0f))); }

// The moving agents around q within reach e that are other NPCs (see the
// candidate rule in the header of the update).
template <typename TVisit>
void ForEachNearbyNpc(const CMoveAgent& self, int32_t ownerId, const Vec3& q, float e, TVisit visit)
{
    // The walk over agents sorted by x starts left of the range and breaks right of it. The 5
    // units of slack cover the radius of the other agent, since reach adds that radius to e. The
    // height band runs from 0.5 below q to 2.5 above, which leaves out NPCs well above or below.
    const CAgentsManager& agents = self.GetManager();
    const TDynArray<CMoveAgent*>& moving = agents.GetMovingAgents();
    for (uint32_t i = agents.LowerBoundX(q.x - e - 5.0f); i < moving.Count(); ++i)
    {
        CMoveAgent& other = *moving[i];
        const Vec3 p = other.GetPosition();
        if (p.x > q.x + e + 5.0f)
            break;
        if (other.GetId() == ownerId || !IsBehaviorKind(other.GetBehaviorType(), KIND_NPC))
            continue;
        if (std::fabs(p.y - q.y) > e + 5.0f || p.z < q.z - 0.5f || p.z > q.z + 2.5f)
            continue;
        const float reach = other.GetRadius() + e;
        if (HorizontalDistanceSq(p, q) <= reach * reach)
            visit(other);
    }
}

// The push weight another NPC pushes with (an NPC without steering pushes
// as a new one does).
float PushWeightOf(const CMoveAgent& other)
{
    const CSteeringAgent* steering = CSteeringAgent::Of(other);
    return steering != nullptr ? steering->pushWeight : 1.0f;
}

// Another NPC's velocity in the world: its desired local velocity turned by
// its orientation.
Vec2 WorldVelocityOf(const CMoveAgent& other)
{
    const CSteeringAgent* steering = CSteeringAgent::Of(other);
    if (steering == nullptr)
        return Vec2();
    const Vec2 local = steering->localVelocity;
    return Flat(other.GetOrientation().Rotate(Vec3(local.x, local.y, 0.0f)));
}

// Scales a summed push to at most unit length, weakening the weight of a
// short one.
void AddPush(SSteeringSum& sum, Vec2 push, float weight)
{
    if (push.x == 0.0f && push.y == 0.0f)
        return;
    // A push of length 0.5 with weight 0.8 goes in as it is with weight 0.4, while one of length 4
    // becomes a unit vector with the full 0.8.
    const float length = push.Length();
    if (length <= 1.0f)
        weight *= length;
    else
        push = push / length;
    sum.AddDirection(push, weight);
}

} // namespace

// Gathers the wishes into one sum, turns the heading towards the result, then moves localVelocity
// a limited step towards the target velocity. Heading and velocity are handled separately, so an
// agent with a locked heading can walk in another direction than it faces.
void CSteeringAgent::Steer(float& outHeading, Vec3& outLocalVelocity)
{
    const float dt = FrameStep();
    SSteeringSum sum;
    bool active = false;
    float speed = 1.0f;

    if ((controlFlags & STEER_STOPPED) != 0)
    {
        // A stopped agent adds no wishes, so active stays false and it slows to a halt. Its push
        // on the other NPCs is ten times the base weight, which makes them steer around it.
        pushWeight = constants[BASE_STEERING_WEIGHT] * 10.0f;
        speed = std::min(sum.speed, constants[MAX_DESIRED_MOVESPEED]);
    }
    else
    {
        if (state == PathLib::PATH_FOLLOWING)
        {
            // The order matters: a metaconnection changes the path before it is followed,
            // AvoidWalls sets the NearWall flag that AvoidDebris reads, and CheckStep tests the
            // finished blend. FollowPathWish can end the path, so GiveWay and CheckStep look at
            // the state again.
            TryMetaconnection();
            FollowPathWish(sum);
            AvoidWalls(sum);
            AvoidAgents(sum);
            AvoidDebris(sum);
            GiveWay(sum);
            ScriptWish(sum);
            CheckStep(sum);
        }
        else if ((controlFlags & STEER_SCRIPTED) != 0)
        {
            AvoidWalls(sum);
            AvoidAgents(sum);
            AvoidDebris(sum);
            GiveWay(sum);
            ScriptWish(sum);
            CheckStep(sum);
        }
        else
        {
            // An idle agent moves for walls alone. Other agents, debris and giving way count only
            // when a wall already pushes it, so a crowd does not shift a standing NPC.
            AvoidWalls(sum);
            if (!IsZero(sum.direction))
            {
                AvoidAgents(sum);
                AvoidDebris(sum);
                GiveWay(sum);
            }
        }
        speed = std::min(sum.speed, constants[MAX_DESIRED_MOVESPEED]);
        // Off the path, direction length times speed must reach 0.25 (0.0625 is its square), so
        // weak pushes leave the agent standing. Direction length 0.5 at speed 0.5 just passes.
        active = !IsZero(sum.direction) &&
                 (state == PathLib::PATH_FOLLOWING || sum.direction.LengthSq() * speed * speed >= 0.0625f);
    }

    Vec2 target;
    constexpr uint32_t kTurnPoses = STEER_POSE_TURNS_90 | STEER_POSE_TURNS_180 | STEER_POSE_BLENDED_TURNS;
    if ((controlFlags & STEER_HEADING_LOCKED) != 0)
    {
        // TryTurnAnimation may rewrite lockedHeading from the lock points, so the turn and
        // desiredHeading read the field after that call.
        if (!((poseFlags & kTurnPoses) != 0 && TryTurnAnimation(lockedHeading)))
            TurnTowards(lockedHeading);
        desiredHeading = lockedHeading;
        target = active ? ToLocal(sum.direction, speed) : Vec2();
    }
    else if (active)
    {
        const float h = WrapSteeringAngle(SteeringHeadingOf(sum.direction));
        bool started = false;
        if ((poseFlags & kTurnPoses) != 0)
        {
            bool tryTurn = true;
            if ((controlFlags & STEER_NO_ANIMTURN_ON_MOVE) != 0 && localVelocity.LengthSq() > 0.09f)
            {
                // The desired velocity is above 0.3 here. The turn animation is allowed only if
                // the behaviour's own velocity is 0.1 or less, as when something holds the agent
                // back.
                CMovementBehavior* behavior = GetAgent()->GetBehavior();
                const Vec3 v = behavior != nullptr ? behavior->GetVelocity() : Vec3();
                tryTurn = Flat(v).LengthSq() <= 0.01f;
            }
            if (tryTurn)
                started = TryTurnAnimation(h);
        }
        if (started)
            desiredHeading = h;
        else
        {
            // Eases the wanted heading by 4 * dt of the remaining turn: with a step of 0.05 s and
            // 1 radian to go, it moves 0.2 radians. From 0.25 s on it jumps the whole way.
            if (h != desiredHeading)
                desiredHeading = WrapSteeringAngle(desiredHeading +
                                                   WrapSteeringAngle(h - desiredHeading) * std::min(1.0f, 4.0f * dt));
            if (!TurnTowards(desiredHeading))
            {
                // While the heading still lags, the agent may keep its present speed but not gain
                // more. Near the steer point or off the navmesh it aims for a stop, so that it
                // turns on the spot instead of circling the point.
                if ((sum.flags & (SSteeringSum::OffNavmesh | SSteeringSum::Decelerating)) != 0)
                    speed = 0.0f;
                else
                    speed = std::min(speed, localVelocity.Length());
            }
        }
        target = (poseFlags & STEER_POSE_STRAFE) != 0 ? ToLocal(sum.direction, speed) : Vec2(0.0f, speed);
    }
    else
    {
        desiredHeading = heading;
    }

    if (target != localVelocity)
    {
        const float step = constants[ACCELERATION] * constants[SPEED_MULTIPLIER] * dt;
        const Vec2 change = target - localVelocity;
        const float length = change.Length();
        // Limits the change per frame: with both constants at 1 and dt 0.05 the velocity moves by
        // at most 0.05, so reaching full speed from rest takes one second.
        if (length > step)
            localVelocity += change * (step / length);
        else
            localVelocity = target;
    }

    // An agent on its way back to the navmesh is left out, or the line tests could cancel the very
    // step that frees it.
    if (active && (sum.flags & SSteeringSum::OffNavmesh) == 0 && (moveFlags & MOVE_DONT_USE_NAVMESH) == 0)
        ValidateVelocity();

    lastSum = sum;
    lastSum.speed = speed;
    outHeading = heading;
    outLocalVelocity = Vec3(localVelocity.x, localVelocity.y, 0.0f);
}

bool CSteeringAgent::TurnTowards(float angle)
{
    if (angle == heading)
        return true;
    // Wrapping picks the shorter way round: from heading 3 to -3 the difference of -6 becomes
    // about 0.28, so the heading rises through pi and wraps.
    const float delta = WrapSteeringAngle(angle - heading);
    const float step = FrameStep() * constants[TURNING_RATE] * constants[SPEED_MULTIPLIER];
    if (std::fabs(delta) < step)
    {
        // The locked heading may lie beyond pi; the heading stays wrapped.
        heading = WrapSteeringAngle(angle);
        return true;
    }
    heading = WrapSteeringAngle(heading + (delta < 0.0f ? -step : step));
    return false;
}

bool CSteeringAgent::TryTurnAnimation(float angle)
{
    CMovementBehavior* behavior = GetAgent()->GetBehavior();
    CCreatureMoveBehavior* creature = behavior != nullptr ? behavior->AsCreature() : nullptr;
    IWorldAgentBlendTree* controller = creature != nullptr ? creature->GetAgentBlendTree() : nullptr;
    float a = WrapSteeringAngle(angle - heading);
    float b = std::fabs(a);
    if ((poseFlags & STEER_POSE_BLENDED_TURNS) == 0)
    {
        int32_t code = 0;
        // The larger turn is tested first, since an angle above 135 degrees passes the 90 test
        // too. A turn of -2 radians gives -90 if that pose is there.
        if ((poseFlags & STEER_POSE_TURNS_180) != 0 && b > kTurn180Threshold)
            code = 180;
        else if ((poseFlags & STEER_POSE_TURNS_90) != 0 && b > kTurn90Threshold)
            code = 90;
        else
            return false;
        if (a < 0.0f)
            code = -code;
        return controller != nullptr && controller->RaiseTurn(code);
    }

    // A blended turn towards a locked target decides on the target itself,
    // not on its smoothed follower.
    Vec3 raw;
    Vec3 smoothed;
    const bool lockedOnTarget =
        (controlFlags & STEER_HEADING_LOCKED) != 0 && m_lockPoints && m_lockPoints(raw, smoothed);
    if (lockedOnTarget)
    {
        SetLockedHeadingTo(raw);
        a = WrapSteeringAngle(lockedHeading - heading);
        b = std::fabs(a);
    }
    // Below 45 degrees a blended turn starts only when the agent is nearly still (0.1 or slower),
    // so small corrections while walking fall to TurnTowards. With the default minimum, turns of
    // up to 3 degrees do so as well.
    if ((localVelocity.LengthSq() <= 0.01f || b >= kPi * 0.25f) && b > constants[BLENDED_TURNS_MIN_ANGLE] &&
        controller != nullptr && controller->BlendedTurn(kBlendedTurnWeight, a * kDegreesPerRadian))
        return true;
    // No animation started, so the plain turn in Steer goes back to the smoothed follower; after a
    // started one lockedHeading stays on the target.
    if (lockedOnTarget)
        SetLockedHeadingTo(smoothed);
    return false;
}

Vec2 CSteeringAgent::ToLocal(const Vec2& direction, float speed) const
{
    // The length of the direction is dropped: the result has the length of speed. x comes from the
    // right axis, y follows from the unit length and takes its sign from the forward axis. With
    // heading pi/2 and direction (1, 0), x is 0 and y is 1, which is straight ahead.
    const Vec2 n = NormalisedOr(direction, Vec2(1.0f, 0.0f));
    const Vec2 right(std::cos(heading), -std::sin(heading));
    const Vec2 forward(std::sin(heading), std::cos(heading));
    const float x = std::clamp(Dot(n, right), -1.0f, 1.0f);
    float y = std::sqrt(std::max(0.0f, 1.0f - x * x));
    if (!(Dot(n, forward) > 0.0f))
        y = -y;
    return Vec2(x, y) * speed;
}

void CSteeringAgent::ValidateVelocity()
{
    const Vec3 p = GetAgent()->GetPosition();
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    const Vec3 w(localVelocity.x * c + localVelocity.y * s, localVelocity.y * c - localVelocity.x * s, 0.0f);
    // Where the agent's full width does not fit already, the lines are tested with no width; at
    // full width they would fail from the start and hold it there.
    const float e = TestLocation(p, radius) ? radius : 0.0f;
    if (TestLine(p, p + w, e, false))
        return;
    // Half speed is tried just for velocities above 0.8: a blocked 1.0 drops to 0.5 if half the
    // line is clear, a blocked 0.7 stops at once.
    if (localVelocity.Length() > 0.8f && TestLine(p, p + w * 0.5f, e, false))
        localVelocity = localVelocity / 2.0f;
    else
        localVelocity = Vec2();
}

bool CSteeringAgent::TryMetaconnection()
{
    if (metaconnectionsEnabled == 0)
        return false;
    Vec3 ahead;
    if (GetPathPointAhead(1.5f, ahead))
        return false;
    Vec3 entry;
    Vec3 exit;
    const int32_t id = Pathfinder().FindMetaconnection(ahead, 1.25f, graphIndex, entry, exit);
    // The exit must be closer to the goal than the entry and lie near the path still to walk, so
    // the shortcut does not lead back or away from the route.
    if (id == -1 || HorizontalDistanceSq(exit, goal) >= HorizontalDistanceSq(entry, goal) ||
        !IsNearRemainingPath(Flat(exit), 1.25f))
        return false;
    UseMetaconnection(id);
    return true;
}

bool CSteeringAgent::UpdateSteerPoint()
{
    const Vec3 p = GetAgent()->GetPosition();
    // An arrive distance of 0 or less turns this test off. With the arrive-in-sight flag, being
    // near is not enough: the line to the goal must be clear, so a goal behind a wall does not
    // count as reached.
    if (arriveDistance > 0.0f && (p - goal).LengthSq() <= arriveDistance * arriveDistance &&
        ((flags & PathLib::PRF_ARRIVE_IN_SIGHT) == 0 || TestLine(p, goal, 0.0f, true)))
    {
        OnPathCompleted();
        return false;
    }
    const float now = Pathfinder().GetGameTime();
    if (steerPointRefreshTime <= now || HorizontalDistanceSq(p, steerPoint) <= 0.01f ||
        !TestLine(p, steerPoint, radius, false))
    {
        if (!FollowPath(p, steerPoint))
            return false;
        steerPointRefreshTime = now + 1.0f;
    }
    return state == PathLib::PATH_FOLLOWING;
}

void CSteeringAgent::FollowPathWish(SSteeringSum& sum)
{
    const Vec3 p = GetAgent()->GetPosition();
    const float decelerationDistance = constants[DECELERATION_DISTANCE];
    if ((moveFlags & MOVE_FOLLOW) != 0)
    {
        const IWorldAgent* followed = GetAgent()->GetManager().FindAgent(uint32_t(followTargetId));
        if (followed != nullptr)
        {
            const Vec3 q = followed->GetPosition();
            if ((q.x != goal.x || q.y != goal.y) && RetargetPath(q) == 0)
                return;
            // The followed agent moves, so close to the end the point is refreshed at once rather
            // than up to a second later.
            if ((flags & PathLib::PRF_FINAL_POINT) != 0 &&
                (HorizontalDistanceSq(p, steerPoint) <= decelerationDistance * decelerationDistance ||
                 HorizontalDistanceSq(steerPoint, q) <= 10.0f))
                steerPointRefreshTime = 0.0f;
        }
    }
    if (!UpdateSteerPoint())
        return;
    float s = (moveFlags & MOVE_NO_RUN) != 0 ? 0.5f : 1.0f;
    const Vec3 d = steerPoint - p;
    if (Dot(FacingOf(*GetAgent()), Flat(d)) < 0.0f)
    {
        sum.flags |= SSteeringSum::PointBehind;
        // A point that lies behind for two updates running has probably been passed, so a new one
        // is fetched the next time.
        if ((lastSum.flags & SSteeringSum::PointBehind) != 0)
            steerPointRefreshTime = 0.0f;
    }
    if (d.LengthSq() < decelerationDistance * decelerationDistance)
    {
        sum.flags |= SSteeringSum::Decelerating;
        // Speed falls in line with distance, from s at the deceleration distance to 0.25 at the
        // point: halfway at full speed, 0.5 * 0.75 + 0.25 = 0.625. MOVE_NO_SMOOTH lifts this for
        // the last point of the path but not for the ones between.
        if ((moveFlags & MOVE_NO_SMOOTH) == 0 || pathIndex + 1 < path.Count())
            s = d.Length() / decelerationDistance * (s - 0.25f) + 0.25f;
    }
    const Vec2 v = NormalisedOr(Flat(d), Vec2(1.0f, 0.0f));
    sum.AddDirection(v, constants[IMPORTANCE_PATHFOLLOW]);
    sum.AddSpeed(s, constants[IMPORTANCE_PATHFOLLOW]);
}

void CSteeringAgent::AvoidWalls(SSteeringSum& sum)
{
    if ((moveFlags & MOVE_DONT_USE_NAVMESH) != 0)
        return;
    const Vec3 p = GetAgent()->GetPosition();
    const float r = radius;
    const float wallDistance = constants[AVOID_WALLS_DIST];
    const float q =
        (state == PathLib::PATH_FOLLOWING || (controlFlags & STEER_SCRIPTED) != 0) ? wallDistance : r;
    Vec3 border;
    const float d = GetClearance(p, q, border);
    if (d == FLT_MAX)
    {
        pushWeight = constants[BASE_STEERING_WEIGHT];
        return;
    }
    if (d == 0.0f)
    {
        Unstick(sum);
        // Zero clearance is treated as being off the navmesh; a push weight of 50 times the base
        // makes the others yield while the agent gets out.
        pushWeight = constants[BASE_STEERING_WEIGHT] * 50.0f;
        return;
    }
    Vec2 away = Flat(p - border) / d;
    Vec3 ahead;
    const float d2 = GetClearanceAhead(p, Vec3(away.x, away.y, 0.0f), q, ahead);
    float w = 0.0f;
    if (d > r)
    {
        const float k = 1.0f / (wallDistance - r);
        // 1 when the wall is at the agent's radius, 0 at the avoidance distance. With radius 0.5,
        // avoidance distance 2 and d = 1 it is about 0.67, so the default importance of 0.5 gives
        // a weight of 0.33.
        const float proximity = 1.0f - (d - r) * k;
        if (proximity <= 0.0f)
            return;
        w = constants[IMPORTANCE_AVOIDWALLS] * proximity;
        if (d2 != FLT_MAX)
        {
            // A wall on the far side pushes back by its own nearness, so in a passage the two
            // pushes offset each other and hold the agent towards the middle.
            if (d2 > 0.0f)
                away += Flat(p - ahead) * ((1.0f - (d2 - r) * k) / d2);
            if (proximity >= 0.8f)
                sum.flags |= SSteeringSum::NearWall;
        }
    }
    else
    {
        w = kOverridingWeight;
        pushWeight = constants[BASE_STEERING_WEIGHT] * 1.6f;
        if (d2 <= r && d2 > 0.0f)
            away += Flat(p - ahead) / d2;
    }
    sum.AddDirection(away, w);
    sum.AddSpeed(0.5f, w / 2.0f);
}

void CSteeringAgent::Unstick(SSteeringSum& sum)
{
    sum.flags |= SSteeringSum::OffNavmesh;
    const Vec3 p = GetAgent()->GetPosition();
    const float r = radius;
    Vec3 free;
    if (!FindFreePosition(p, r, 2.5f, free))
    {
        const float t = Clock();
        // A gap longer than a frame plus 0.1 s since the last failed check starts the 2-second
        // count anew, so separate short failures do not add up to the event.
        if (offMeshCheckTime + FrameStep() + 0.1f < t)
            offMeshSince = t;
        else if (t - offMeshSince > 2.0f)
        {
            SendEvent(kEventOutOfNavmesh);
            offMeshSince = 0.0f;
        }
        offMeshCheckTime = t;
        return;
    }
    const Vec2 d = Flat(free - p);
    Vec2 v;
    if (!IsZero(d))
        v = NormalisedOr(d, d);
    else
    {
        // The free spot is where the agent stands: look for a clear way out
        // in the last direction (or a random one), then turned 45, 90 and
        // 135 degrees either way.
        const float g = r + 2.0f;
        Vec2 out;
        if (!IsZero(lastSum.direction))
            out = NormalisedOr(lastSum.direction, Vec2(1.0f, 0.0f)) * g;
        else
        {
            const float alpha = GetGlobalRandom().RandomFloat() * 2.0f * kPi;
            out = Vec2(std::cos(alpha), std::sin(alpha)) * g;
        }
        if (TestLine(free, free + Vec3(out.x, out.y, 0.0f), r, false))
            v = out / g;
        else
        {
            // The random sign decides the side tried first; with + the order is 45, -45, 90, -90,
            // 135, -135.
            const float firstSign = (GetGlobalRandom().RandomU32() & 1u) != 0 ? 1.0f : -1.0f;
            bool found = false;
            for (int k = 1; k <= 3 && !found; ++k)
                for (const float sign : {firstSign, -firstSign})
                {
                    const Vec2 c = TurnAboutZ(out, sign * float(k) * kPi * 0.25f);
                    if (TestLine(free, free + Vec3(c.x, c.y, 0.0f), r, false))
                    {
                        v = c / g;
                        found = true;
                        break;
                    }
                }
            if (!found)
                v = d;
        }
    }
    sum.AddDirection(v, kOverridingWeight);
    sum.AddSpeed(1.0f, kOverridingWeight);
}

void CSteeringAgent::AvoidAgents(SSteeringSum& sum)
{
    const Vec3 p = GetAgent()->GetPosition();
    Vec2 push;
    ForEachNearbyNpc(*GetAgent(), ownerId, p, 4.0f, [&](const CMoveAgent& other) {
        const Vec2 d = Flat(p - other.GetPosition());
        if (d.x == 0.0f && d.y == 0.0f)
        {
            // Agents on the same spot give no direction to part in, so the push is a strong one
            // along x with a random sideways part.
            push += Vec2(10.0f, 2.0f * GetGlobalRandom().RandomFloat() - 1.0f);
            return;
        }
        const float length = d.Length();
        const float gap = length - (radius + other.GetRadius());
        // The strength falls from 2 at contact to 0.5 at a gap of 2 and would reach 0 at 4.
        // Overlapping agents stay at 2, and the other's push weight scales the result.
        const float c = gap < 0.0f ? 2.0f : 0.125f * gap * gap - gap + 2.0f;
        push += d * (c * PushWeightOf(other) / length);
    });
    AddPush(sum, push, constants[IMPORTANCE_AVOIDAGENTS]);
}

void CSteeringAgent::AvoidDebris(SSteeringSum& sum)
{
    if ((sum.flags & SSteeringSum::NearWall) != 0 || constants[IMPORTANCE_AVOIDDEBRIS] == 0.0f)
        return;
    CMapObjectGrid* grid = GetAgent()->GetManager().GetMapObjectGrid();
    CWorld* world = GetAgent()->GetManager().GetEnvironment().GetWorld();
    IWorldEntityKinds* kinds = world != nullptr ? world->GetServices().entityKinds : nullptr;
    if (grid == nullptr || kinds == nullptr)
        return;
    const Vec3 p = GetAgent()->GetPosition();
    const AABB box(p - Vec3(3.0f, 3.0f, 3.0f), p + Vec3(3.0f, 3.0f, 3.0f));
    Vec2 push;
    grid->ForEachInBox(box, [&](CEntityMapObject& mapObject) {
        const float distanceSq = (mapObject.position - p).LengthSq();
        if (distanceSq >= 9.0f)
            return;
        CEntity* entity = mapObject.GetEntity();
        constexpr uint32_t kStaticMesh = TYPE_MESH | TYPE_STATICMESH;
        if (entity == nullptr || entity->GetId() == 0xFFFFFFFFu || (entity->GetTypeFlags() & kStaticMesh) != kStaticMesh)
            return;
        IWorldStaticMesh* mesh = kinds->AsStaticMesh(*entity);
        IPhysicsBody* body = mesh != nullptr ? mesh->GetPhysicsObject() : nullptr;
        if (body == nullptr)
            return;
        Vec3 position;
        Quaternion rotation;
        body->GetWorldTransform(position, rotation);
        const Vec2 d = Flat(p - position);
        const float length = d.Length();
        if (length < kGeomEpsilon)
            return;
        // Nearer and heavier bodies push harder: mass 50 at distance 1.5 gives 0.5 * 50 * 0.02 =
        // 0.5.
        push += d * ((1.0f - std::sqrt(distanceSq) / 3.0f) * body->GetMass() * 0.02f / length);
    });
    AddPush(sum, push, constants[IMPORTANCE_AVOIDDEBRIS]);
}

void CSteeringAgent::GiveWay(SSteeringSum& sum)
{
    if (state != PathLib::PATH_FOLLOWING || (GetAgent()->GetCollisionFlags() & COLLISION_GHOST) != 0)
        return;
    const Vec3 a = GetAgent()->GetPosition();
    Vec3 e = steerPoint;
    const float length = std::sqrt(HorizontalDistanceSq(e, a));
    if (length < 1.0f)
        return;
    if (length > 5.0f)
        e = a + (e - a) * (5.0f / length);
    const Vec3 low(std::min(a.x, e.x) - 5.0f, std::min(a.y, e.y) - 5.0f, std::min(a.z, e.z));
    const Vec3 high(std::max(a.x, e.x) + 5.0f, std::max(a.y, e.y) + 5.0f, std::max(a.z, e.z) + 2.0f);
    const Vec2 segment = Flat(e - a);

    const CAgentsManager& agents = GetAgent()->GetManager();
    const TDynArray<CMoveAgent*>& moving = agents.GetMovingAgents();
    const CMoveAgent* best = nullptr;
    float bestSq = FLT_MAX;
    Vec2 bestVelocity;
    for (uint32_t i = agents.LowerBoundX(low.x); i < moving.Count(); ++i)
    {
        const CMoveAgent& other = *moving[i];
        const Vec3 q = other.GetPosition();
        if (q.x > high.x)
            break;
        if (other.GetId() == ownerId || !IsBehaviorKind(other.GetBehaviorType(), KIND_NPC))
            continue;
        const float z = q.z + other.GetVerticalOffset();
        if (q.y < low.y || q.y > high.y || z < low.z || z > high.z)
            continue;
        if (DistancePointToSegment2D(Flat(q), Flat(a), Flat(e)) >= radius + other.GetRadius())
            continue;
        const float distanceSq = (q - a).LengthSq();
        if (distanceSq >= bestSq)
            continue;
        const Vec2 velocity = WorldVelocityOf(other);
        // Agents moving the same way are skipped; one that stands still or comes towards this
        // agent can block the lane.
        if (!(velocity.x == 0.0f && velocity.y == 0.0f) && Dot(segment, velocity) >= 0.0f)
            continue;
        best = &other;
        bestSq = distanceSq;
        bestVelocity = velocity;
    }
    if (best == nullptr || bestSq >= 25.0f)
        return;
    const float gap = std::max(0.0f, std::sqrt(bestSq) - radius);
    const float w = (5.0f - gap) * 0.2f * constants[IMPORTANCE_GIVEWAY];
    const Vec2 n = NormalisedOr(segment, Vec2(1.0f, 0.0f));
    // Steps to the side opposite to the other's sideways drift. Head-on or standing there is no
    // drift, and the agent goes to its right, so two that meet head-on pass each other.
    const Vec2 v = bestVelocity.y * n.x - bestVelocity.x * n.y < 0.0f ? Vec2(-n.y, n.x) : Vec2(n.y, -n.x);
    if (w != 0.0f)
    {
        sum.AddDirection(v, w);
        sum.AddSpeed(0.5f, w);
    }
}

void CSteeringAgent::ScriptWish(SSteeringSum& sum)
{
    if ((controlFlags & STEER_SCRIPTED) == 0)
        return;
    const float now = Clock();
    // The cached answer serves the updates in between, so the same closure is not called again for
    // 0.05 s.
    if (now > nextScriptQueryTime)
    {
        CScriptObject answer;
        if (!steeringScript.IsNull())
        {
            CScriptCall call;
            CScriptCall::BeginRootCall(steeringScript, call);
            call.GetResult(answer);
        }
        // A failed call (or a missing key) reads 0: no wish until the next.
        scriptDirection = Vec2(answer.GetFloat("X"), answer.GetFloat("Y"));
        scriptSpeed = answer.GetFloat("Speed");
        scriptImportance = answer.GetFloat("Importance");
        nextScriptQueryTime = now + kScriptQueryInterval;
    }
    if (scriptImportance == 0.0f)
        return;
    // A non-finite answer drops the wish rather than poisoning the blend.
    if (!std::isfinite(scriptDirection.x) || !std::isfinite(scriptDirection.y) || !std::isfinite(scriptSpeed) ||
        !std::isfinite(scriptImportance))
        return;
    sum.AddDirection(scriptDirection, scriptImportance);
    sum.AddSpeed(scriptSpeed, scriptImportance);
}

void CSteeringAgent::CheckStep(SSteeringSum& sum)
{
    if (state != PathLib::PATH_FOLLOWING)
        return;
    const Vec3 p = GetAgent()->GetPosition();
    const Vec3 t = p + Vec3(sum.direction.x, sum.direction.y, 0.0f) * sum.speed;
    // The step is tested with the full radius but the location with none: off the navmesh the
    // blend stays, since clearing it would throw away the wish from Unstick.
    if (!TestLine(p, t, radius, false) && TestLocation(p, 0.0f))
    {
        // A blocked straight step on the navmesh: only the path counts.
        sum = SSteeringSum();
        FollowPathWish(sum);
    }
}
