/*
 * Keeps the state that the per-frame steering works on: plans paths, turns the path library's
 * notifications into state changes and script events, and answers questions about the path ahead.
 * A request runs from MoveTo or RetargetPath through SearchPath to OnPathFound or OnPathFailed,
 * which set the state that Steer branches on. moveFlags combines the flags of a task with those of
 * the script steering; the two sources are stored apart so that one can end without the other. The
 * path left to walk is the agent's position, then steerPoint, then the points after pathIndex.
 */
#include "agents/SteeringAgent.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/FiniteVec3.h"
#include "agents/HorizontalDistance.h"
#include "agents/MovementBehavior.h"
#include "core/Geometry2D.h"
#include "core/MathConstants.h"
#include "physics/PhysicsCharacter.h"
#include "script/ScriptCall.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The bits of the request flags a failed extension clears before planning
// again: substitute goal, arrive in sight, keep path, custom link pending,
// final point.
constexpr uint32_t kRetargetClearedFlags = 0xB9;

} // namespace

// The remainder keeps the sign of the angle and lies within one turn, so a single correction
// brings it into range: 3pi/2 becomes -pi/2. Non-finite input reads as 0, which keeps a bad angle
// out of the heading.
float WrapSteeringAngle(float angle)
{
    if (!std::isfinite(angle))
        return 0.0f;
    if (angle > kPi || angle < -kPi)
    {
        angle = std::fmod(angle, kTwoPi);
        if (angle > kPi)
            angle -= kTwoPi;
        else if (angle < -kPi)
            angle += kTwoPi;
    }
    return angle;
}

// acos gives the angle from +x without its side; the sign of y supplies that, and the quarter turn
// moves zero to +y. (0, 1) gives -pi/2 + pi/2 = 0, (1, 0) gives pi/2 and (-1, 0) gives 3pi/2. A
// zero vector reads as +x, and the clamp keeps rounding from pushing the ratio out of the range of
// acos.
float SteeringHeadingOf(const Vec2& d)
{
    const float length = d.Length();
    const float c = length > 0.0f ? std::clamp(d.x / length, -1.0f, 1.0f) : 1.0f;
    float a = std::acos(c);
    if (d.y > 0.0f)
        a = -a;
    return a + kPi * 0.5f;
}

void SSteeringSum::AddDirection(const Vec2& v, float w)
{
    // A running weighted mean. After (1, 0) with weight 1.5, adding (0, 1) with weight 0.5 moves
    // the mean by 0.5 / 2 of the difference to (0.75, 0.25). Wishes that disagree shorten the
    // vector, and Steer takes that length into account.
    directionWeight += w;
    if (directionWeight != 0.0f)
        direction += (v - direction) * (w / directionWeight);
}

void SSteeringSum::AddSpeed(float s, float w)
{
    // The starting speed of 1 has no weight, so the first weighted speed replaces it and 1 remains
    // when there is no wish.
    speedWeight += w;
    if (speedWeight != 0.0f)
        speed += (s - speed) * w / speedWeight;
}

// ---- Life

CSteeringAgent::CSteeringAgent(CMoveAgent& agent) : TPathfindAgent(agent.GetManager().GetPathfinder(), &agent)
{
    for (const SSteeringConstantRow& row : kSteeringDefaults)
        constants[row.index] = row.value;
}

CSteeringAgent::~CSteeringAgent() { steeringScript = CScriptObject(); }

CSteeringAgent* CSteeringAgent::Of(const CMoveAgent& agent)
{
    CMovementBehavior* behavior = agent.GetBehavior();
    if (behavior == nullptr || !IsBehaviorKind(behavior->GetType(), KIND_NPC))
        return nullptr;
    return dynamic_cast<CSteeringAgent*>(behavior->GetPathfindData());
}

bool CSteeringAgent::IsCharacterFree() const { return m_character == nullptr || m_character->suspendFlags == 0; }

float CSteeringAgent::Clock() const { return GetAgent()->GetManager().GetEnvironment().GetGameTime(); }

float CSteeringAgent::FrameStep() const { return GetAgent()->GetManager().GetEnvironment().GetFrameTime(); }

void CSteeringAgent::SendEvent(int32_t code)
{
    CScriptCall call;
    GetAgent()->BeginAgentEvent(call, code);
    call.Call();
}

// Ends the flags of the task and leaves those of the script steering, which outlives a finished or
// failed move.
void CSteeringAgent::RestoreFlags()
{
    moveFlags = steerMoveFlags;
    taskMoveFlags = 0;
}

// ---- Notifications

void CSteeringAgent::RunExternalScript(int scriptId)
{
    CScriptCall call;
    GetAgent()->BeginAgentEvent(call, kEventRunCustomAi).PushUInt(uint32_t(scriptId));
    call.Call();
}

void CSteeringAgent::OnPathCompleted()
{
    // The event goes last because the script runs inside the call: it finds the agent idle with
    // its links released, and a new move it starts there is not overwritten.
    RestoreFlags();
    state = PathLib::PATH_IDLE;
    path.Clear();
    ReleasePathLinks();
    SendEvent(kEventMoveCompleted);
}

void CSteeringAgent::OnPathBlocked()
{
    RestoreFlags();
    state = PathLib::PATH_BLOCKED;
    SendEvent(kEventMoveBlocked);
}

void CSteeringAgent::OnPathSearchStarted() { state = PathLib::PATH_SEARCHING; }

void CSteeringAgent::OnPathFound()
{
    state = PathLib::PATH_FOLLOWING;
    pathIndex = 0;
}

void CSteeringAgent::OnPathFailed()
{
    RestoreFlags();
    state = PathLib::PATH_FAILED;
    SendEvent(kEventPathFailed);
}

void CSteeringAgent::OnPathReset()
{
    RestoreFlags();
    state = PathLib::PATH_IDLE;
    SendEvent(kEventMoveCompleted);
}

void CSteeringAgent::OnPathHeld()
{
    controlFlags &= ~uint32_t(STEER_HEADING_LOCKED);
    RestoreFlags();
    state = PathLib::PATH_HELD;
}

void CSteeringAgent::OnOutOfNavGraph() { SendEvent(kEventOutOfNavgraph); }

// ---- Requests

bool CSteeringAgent::GroundedStart(Vec3& out)
{
    const Vec3 p = GetAgent()->GetPosition();
    float height = 0.0f;
    // The floor may lie up to one unit above the agent's position, and any depth below it counts.
    // out is untouched on failure.
    if (!Pathfinder().GetNavmesh().GetHeightAt(Vec2(p.x, p.y), -FLT_MAX, p.z + 1.0f, height))
        return false;
    out = Vec3(p.x, p.y, height);
    return true;
}

int32_t CSteeringAgent::MoveTo(const Vec3& target, float arrive, bool allowSubstitute, float range)
{
    if (!IsFinite(target) || !std::isfinite(arrive) || !std::isfinite(range))
        return 0;
    OnPathSearchStarted();
    if (!GroundedStart(start))
    {
        OnPathFailed();
        return 0;
    }
    goal = target;
    flags = 0;
    arriveDistance = arrive;
    if (allowSubstitute)
    {
        flags = PathLib::PRF_ALLOW_SUBSTITUTE;
        if (range > 0.0f)
        {
            substituteRange = range;
            flags |= PathLib::PRF_LIMIT_SUBSTITUTE;
        }
    }
    if (!SearchPath())
        return 0;
    // The old steer point belongs to the old path; with the refresh time at 0, UpdateSteerPoint
    // takes a new one on the next update.
    steerPoint = start;
    steerPointRefreshTime = 0.0f;
    return (flags & PathLib::PRF_SUBSTITUTE_GOAL) != 0 ? 2 : 1;
}

int32_t CSteeringAgent::RetargetPath(const Vec3& target)
{
    if (!IsFinite(target))
        return 0;
    if (!GroundedStart(start))
    {
        OnPathFailed();
        return 0;
    }
    goal = target;
    if (!Pathfinder().ExtendPath(*this))
    {
        // Extension failed, so the search starts afresh. Bits outside the mask, like
        // arriveDistance and substituteRange, carry over from the earlier request.
        flags &= ~kRetargetClearedFlags;
        OnPathSearchStarted();
        if (!SearchPath())
            return 0;
    }
    return (flags & PathLib::PRF_SUBSTITUTE_GOAL) != 0 ? 2 : 1;
}

bool CSteeringAgent::SearchPath()
{
    ReleasePathLinks();
    if (!Pathfinder().FindPath(*this))
    {
        OnPathFailed();
        return false;
    }
    OnPathFound();
    Pathfinder().ShortenPath(*this);
    return true;
}

void CSteeringAgent::SetScriptSteering(const CScriptObject& closure)
{
    controlFlags |= STEER_SCRIPTED;
    // Makes ScriptWish ask the new closure at the next update instead of serving the old one's
    // cached answer.
    nextScriptQueryTime = 0.0f;
    steeringScript = closure;
}

void CSteeringAgent::ClearScriptSteering()
{
    controlFlags &= ~uint32_t(STEER_SCRIPTED);
    steerMoveFlags = 0;
    moveFlags = taskMoveFlags;
    steeringScript = CScriptObject();
}

void CSteeringAgent::TaskSteer(const CScriptObject& closure, uint32_t flagsOfSteering)
{
    SetScriptSteering(closure);
    steerMoveFlags = flagsOfSteering;
    moveFlags = flagsOfSteering | taskMoveFlags;
}

void CSteeringAgent::SetLockedHeadingTo(const Vec3& point)
{
    const Vec3 p = GetAgent()->GetPosition();
    lockedHeading = SteeringHeadingOf(Vec2(point.x - p.x, point.y - p.y));
    controlFlags |= STEER_HEADING_LOCKED;
}

// ---- Queries

bool CSteeringAgent::IsMovingOrStuck() const
{
    return state == PathLib::PATH_FOLLOWING || (lastSum.flags & SSteeringSum::OffNavmesh) != 0;
}

bool CSteeringAgent::IsBlockedByCreature()
{
    if (state != PathLib::PATH_FOLLOWING || !IsCharacterFree())
        return false;
    Vec3 p;
    GetPathPointAhead(radius, p);
    const float r = radius * 0.5f;
    const CAgentsManager& agents = GetAgent()->GetManager();
    const TDynArray<CMoveAgent*>& moving = agents.GetMovingAgents();
    // Agents lie in ascending x, so the walk starts at the left edge and stops past the right one.
    // The 5 units of margin leave room for the other agent's radius, which is added to the reach
    // below.
    for (uint32_t i = agents.LowerBoundX(p.x - r - 5.0f); i < moving.Count(); ++i)
    {
        const CMoveAgent& other = *moving[i];
        const Vec3 q = other.GetPosition();
        if (q.x > p.x + r + 5.0f)
            break;
        if (other.GetId() == ownerId || std::fabs(q.y - p.y) > r + 5.0f || q.z < p.z - 0.5f || q.z > p.z + 2.5f)
            continue;
        const CSteeringAgent* steering = Of(other);
        if (steering == nullptr)
            continue;
        const float reach = other.GetRadius() + r;
        if (HorizontalDistance(p, q) <= reach && steering->IsCharacterFree())
            return true;
    }
    return false;
}

// With distance 2, a steer point 1 away and a next leg of length 3, 1 unit is left after the first
// leg and the answer lies a third along the second.
bool CSteeringAgent::GetPathPointAhead(float distance, Vec3& out) const
{
    const Vec3 origin = GetAgent()->GetPosition();
    // The first leg: horizontal length, interpolated in 3-D from the agent's
    // own height.
    float left = distance;
    const float first = HorizontalDistance(origin, steerPoint);
    if (first >= left)
    {
        const float t = first > 0.0f ? left / first : 0.0f;
        out = origin + (steerPoint - origin) * t;
        return false;
    }
    left -= first;
    Vec3 from = steerPoint;
    for (uint32_t i = pathIndex + 1; i < path.Count(); ++i)
    {
        const Vec3& to = path[i];
        const float length = (to - from).Length();
        if (length >= left)
        {
            const float t = length > 0.0f ? left / length : 0.0f;
            out = from + (to - from) * t;
            return false;
        }
        left -= length;
        from = to;
    }
    out = path.Count() > 0 ? path[path.Count() - 1] : from;
    return true;
}

bool CSteeringAgent::IsNearRemainingPath(const Vec2& point, float distance) const
{
    const Vec3 origin = GetAgent()->GetPosition();
    Vec2 from(origin.x, origin.y);
    Vec2 to(steerPoint.x, steerPoint.y);
    if (DistancePointToSegment2D(point, from, to) <= distance)
        return true;
    for (uint32_t i = pathIndex + 1; i < path.Count(); ++i)
    {
        from = to;
        to = Vec2(path[i].x, path[i].y);
        if (DistancePointToSegment2D(point, from, to) <= distance)
            return true;
    }
    return false;
}

float CSteeringAgent::GetTurningState() const { return WrapSteeringAngle(desiredHeading - heading); }

// ---- Script methods

void CSteeringAgent::SetConstant(int32_t index, float value)
{
    if (index < 0 || uint32_t(index) >= kSteeringConstantCount || !std::isfinite(value))
        return;
    constants[index] = value;
}

float CSteeringAgent::CheckTargetReachable(float x, float y, float z, float limit)
{
    return CPathfindData::CheckTargetReachable(GetAgent()->GetPosition(), Vec3(x, y, z), limit);
}

float CSteeringAgent::GetPathDistanceToTarget() const
{
    if (path.Count() == 0)
        return FLT_MAX;
    // Measured from the end of the path, not from the agent: it tells how far from the goal the
    // path stops.
    return HorizontalDistance(path[path.Count() - 1], goal);
}
