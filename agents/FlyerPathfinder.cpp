/*
 * Plans a route through the zone graph and turns it, frame by frame, into one Arrive wish. A
 * successful search fills the point list and sets the index and the goal id; Follow then has
 * Advance choose a visible waypoint, tests for arrival in the goal zone and only after that
 * steers. Without a planned route Follow simply reports an end. Time, position and zones come from
 * the owner at each call.
 */
#include "agents/FlyerPathfinder.h"

#include "agents/FlyerSteering.h"
#include "world/TriggerZone.h"

namespace
{
// The segment from a to b stays inside the zones reachable from zone
// (always true without a zone: the route then ignores the walls).
bool ClearLine(const CFlyerZone* zone, const Vec3& a, const Vec3& b)
{
    return zone == nullptr || zone->IsLineInside(a, b);
}
} // namespace

void CFlyerPathfinder::ClearRoute()
{
    // m_retryTime is left alone, so clearing a route does not shorten the wait after a failed
    // search.
    m_pathIndex = -1;
    m_nextCheck = 0.0f;
    m_goalZoneId = 0;
    m_path.Clear();
    m_reached = false;
}

CFlyerZone* CFlyerPathfinder::GetGoalZone(COwner& owner) const
{
    return m_goalZoneId != 0 ? owner.GetFlyerZoneById(m_goalZoneId) : nullptr;
}

bool CFlyerPathfinder::FindPathTo(COwner& owner, CFlyerZone& from, CFlyerZone& to)
{
    const float time = owner.GetGameTime();
    if (time < m_retryTime)
        return false;
    ClearRoute();
    const Vec3 position = owner.GetAgentPosition();
    if (!owner.GetFlyerGraph().FindPath(from, to, position, m_path))
    {
        m_retryTime = time + 1.0f;
        return false;
    }
    m_pathIndex = 0;
    m_goalZoneId = to.GetId();
    // The flyer's own position serves as a first waypoint; with the check time at 0, Advance
    // replaces it in the first frame.
    m_waypoint = position;
    return true;
}

bool CFlyerPathfinder::FindPathToAccepted(COwner& owner, CFlyerZone& from, ZoneAstar::CAstar::CAcceptor& acceptor)
{
    ClearRoute();
    const Vec3 position = owner.GetAgentPosition();
    if (!owner.GetFlyerGraph().FindPathToAccepted(from, acceptor, position, m_path))
        return false;
    m_pathIndex = 0;
    // The caller cannot know which zone was accepted, so the goal is read from the route's last
    // point.
    m_goalZoneId = m_path.Back().zoneId;
    m_waypoint = position;
    return true;
}

bool CFlyerPathfinder::Advance(COwner& owner, const CFlyerZone* zone)
{
    if (m_path.Empty() || m_pathIndex < 0)
        return false;
    const float time = owner.GetGameTime();
    const Vec3 position = owner.GetAgentPosition();
    const int32_t last = int32_t(m_path.Count()) - 1;
    // 0.25 is 0.5 squared. On the last point there is nothing further to skip to, so nearness does
    // not bring the check forward.
    if (time < m_nextCheck && (m_pathIndex == last || (m_waypoint - position).LengthSq() >= 0.25f))
        return true;
    m_nextCheck = time + 0.5f;

    if (m_pathIndex < last && ClearLine(zone, position, m_path[uint32_t(m_pathIndex + 1)].point))
    {
        ++m_pathIndex;
        // Stops at the first hidden point: from index 1 with 2 and 3 visible and 4 hidden it ends
        // at 3, even if 5 could be seen.
        while (m_pathIndex < last && ClearLine(zone, position, m_path[uint32_t(m_pathIndex + 1)].point))
            ++m_pathIndex;
    }
    else
    {
        while (!ClearLine(zone, position, m_path[uint32_t(m_pathIndex)].point))
        {
            if (m_pathIndex == 0)
                return false;
            --m_pathIndex;
        }
    }

    if (m_pathIndex == last)
    {
        m_waypoint = m_path[uint32_t(last)].point;
        return true;
    }
    // The farthest point of the leg in clear line, to within 1.
    Vec3 clear = m_path[uint32_t(m_pathIndex)].point;
    Vec3 blocked = m_path[uint32_t(m_pathIndex + 1)].point;
    // Halves the leg between a visible and a hidden point: a leg of 8 needs three rounds, to 4, 2
    // and 1. The steps above guarantee that clear starts out visible.
    while ((blocked - clear).LengthSq() > 1.0f)
    {
        const Vec3 middle = (clear + blocked) * 0.5f;
        if (ClearLine(zone, position, middle))
            clear = middle;
        else
            blocked = middle;
    }
    m_waypoint = clear;
    return true;
}

bool CFlyerPathfinder::Follow(COwner& owner, CFlyerWishes& wishes)
{
    SFlyerSteering& steering = wishes.GetSteering();
    if (!Advance(owner, steering.zone))
    {
        m_pathIndex = 0;
        return false;
    }
    CFlyerZone* goal = GetGoalZone(owner);
    if (goal == nullptr)
        return false;
    const Vec3 position = owner.GetAgentPosition();
    // The bounds add the height that the 2D outline test lacks.
    if (m_path[uint32_t(m_pathIndex)].zoneId == m_goalZoneId && goal->GetBounds().ContainsPoint(position) &&
        goal->ContainsPoint2D(Vec2(position.x, position.y)))
    {
        m_reached = true;
        steering.zone = goal;
        owner.EnterZone(*goal);
        return false;
    }
    const SFlyerMotion& motion = wishes.GetMotion();
    const float brake = motion.speedMultiplier * motion.acceleration;
    // Scripts may zero the speed factors: no braking distance, no wish.
    if (brake == 0.0f)
        return true;
    const float fast = motion.speedMultiplier * motion.speed;
    // Slows down within the braking range: a speed of 4 and an acceleration of 8 give 2. With a
    // stop radius of 0, only standing exactly on the route's last point ends it here.
    if (wishes.Arrive(1.0f, m_waypoint, 0.0f, fast * fast / brake, 0.2f) &&
        m_pathIndex == int32_t(m_path.Count()) - 1)
    {
        m_reached = true;
        return false;
    }
    return true;
}
