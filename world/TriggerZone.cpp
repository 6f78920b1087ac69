/*
 * Tracks which moving agents stand in a prism-shaped zone, tells the scripts about arrivals and
 * departures, and traces lines through linked flyer zones. An update collects ids from the agents
 * manager's x-ordered list, sorts them, swaps them into m_objectsInside and compares old with new;
 * Leave and Enter then send the events and edit the agents' own zone lists. A moveable zone
 * rebuilds its world box and polygon from local data before running that same update, which reads
 * both. A flyer zone sends no events: it joins the manager's graph in PostConstruction, and its
 * line queries hop to a neighbour at each exit point.
 */
#include "world/TriggerZone.h"

#include "script/ScriptCall.h"
#include "script/ScriptSymbol.h"
#include "script/ScriptSystem.h"
#include "world/SortedIds.h"
#include "world/WorldAgent.h"

#include <cmath>

// ---- CTriggerZone

CTriggerZone::~CTriggerZone()
{
    // The set can still hold ids of agents that are gone, and an agent may have no zone list, so
    // both lookups are tested.
    for (uint32_t agentId : m_objectsInside)
        if (IWorldAgent* agent = m_agents.FindAgent(agentId))
            if (TDynArray<uint32_t>* zones = agent->GetZoneIds())
                RemoveSortedId(*zones, GetId());
}

uint32_t CTriggerZone::GetObjectInside(uint32_t index) const
{
    return index < m_objectsInside.Count() ? m_objectsInside[index] : NO_OBJECT;
}

bool CTriggerZone::Admits(uint32_t collisionFlags) const
{
    // The creature bit is required, plus at least one bit shared with m_flags: flags 3 accept an
    // agent with bit 1 or bit 2, flags 0 accept nobody.
    return (collisionFlags & COLLISION_IS_CREATURE) != 0 && (collisionFlags & m_flags) != 0;
}

void CTriggerZone::AddObjectInside(uint32_t agentId) { InsertSortedId(m_objectsInside, agentId); }

void CTriggerZone::RemoveObjectInside(uint32_t agentId) { RemoveSortedId(m_objectsInside, agentId); }

void CTriggerZone::SendZoneEvent(ETriggerEvent event, uint32_t agentId) const
{
    if (CScriptSystem::GetCurrent() == nullptr)
        return;
    // Looked up again for each event, so a table the scripts have replaced takes effect at the
    // next one.
    const CScriptObject events = CScriptObject::GetRootTable().GetValue(GetScriptSymbol(EScriptSymbol::q_TriggerEvents));
    if (events.IsNull())
        return;
    CScriptCall call;
    CScriptCall::Begin(events, call, GetScriptSymbol(EScriptSymbol::Event));
    call.PushUInt(GetId());
    call.PushInt(event);
    call.PushUInt(agentId);
    call.Call();
}

// Callers have already taken the id out of m_objectsInside; only the agent's side and the event
// remain. The event goes out even when the agent no longer exists.
void CTriggerZone::Leave(uint32_t agentId)
{
    if (IWorldAgent* agent = m_agents.FindAgent(agentId))
        if (TDynArray<uint32_t>* zones = agent->GetZoneIds())
            RemoveSortedId(*zones, GetId());
    SendZoneEvent(ZE_LEFT, agentId);
}

void CTriggerZone::Enter(uint32_t agentId)
{
    SendZoneEvent(ZE_ENTERED, agentId);
    // Find the agent only after the event, because the handler may have removed it and an earlier
    // pointer would dangle.
    if (IWorldAgent* agent = m_agents.FindAgent(agentId))
        if (TDynArray<uint32_t>* zones = agent->GetZoneIds())
            InsertSortedId(*zones, GetId());
}

void CTriggerZone::Report(const TDynArray<uint32_t>& before, const TDynArray<uint32_t>& after)
{
    // Both arrays must be sorted. Before {2, 5, 7} and after {5, 9} give Leave(2), Leave(7) and
    // Enter(9); 5 stays silent.
    MergeSortedIds(
        before, after, [this](uint32_t id) { Leave(id); }, [this](uint32_t id) { Enter(id); });
}

void CTriggerZone::SetFlags(uint32_t flags)
{
    // Agents that qualify only under the new flags are not added here; they enter at the next
    // UpdateObjectsInside.
    m_flags = flags;
    // Decide on a copy: the handlers of the events may change the set.
    const TDynArray<uint32_t> members = m_objectsInside;
    for (uint32_t agentId : members)
    {
        IWorldAgent* agent = m_agents.FindAgent(agentId);
        if (agent == nullptr || (agent->GetCollisionFlags() & m_flags) != 0)
            continue;
        // A handler run for an earlier member may already have taken this one out; skipping it
        // avoids a second ZE_LEFT.
        if (!RemoveSortedId(m_objectsInside, agentId))
            continue;
        Leave(agentId);
    }
}

void CTriggerZone::UpdateObjectsInside()
{
    TDynArray<uint32_t> inside;
    const uint32_t count = m_agents.GetSortedMovingAgentCount();
    // The list ascends in x, so the scan can stop at the first agent beyond the box: with max.x 20
    // and agents at 12, 18 and 25, the third ends it.
    for (uint32_t i = m_agents.FindFirstMovingAgentAtX(m_bounds.min.x); i < count; ++i)
    {
        IWorldAgent* agent = m_agents.GetSortedMovingAgent(i);
        const Vec3 p = agent->GetPosition();
        if (p.x > m_bounds.max.x)
            break;
        if (!Admits(agent->GetCollisionFlags()) || p.y < m_bounds.min.y || p.y > m_bounds.max.y)
            continue;
        const float bottom = p.z + agent->GetVerticalOffset();
        if (bottom < m_bounds.min.z || bottom > m_bounds.max.z || !m_bounds.ContainsPoint(p))
            continue;
        // The box tests above are a cheap filter; the polygon has the final say.
        if (ContainsPoint2D(Vec2(p.x, p.y)))
            inside.PushBack(uint32_t(agent->GetId()));
    }
    // The ids were gathered in x order, but the merge and the sorted-id helpers need id order.
    std::sort(inside.begin(), inside.end());
    // Publish the new set before the first event, so a handler that updates
    // this zone again starts from it.
    TDynArray<uint32_t> before = std::move(m_objectsInside);
    // Copied, not moved: Report still reads inside while a handler may replace m_objectsInside.
    m_objectsInside = inside;
    Report(before, inside);
}

// ---- CMoveableTriggerZone

Quaternion ReduceToHeading(const Quaternion& q)
{
    // For a unit quaternion s is the sine of the pitch and c its cosine. With w = z = 0.7071, s is
    // 0, c is 1 and atan2(1, 0) gives 90 degrees, so the same rotation comes back.
    const float s = 2.0f * (q.w * q.y - q.x * q.z);
    const float cSq = 1.0f - s * s;
    const float c = std::fabs(cSq) > 0.001f ? std::sqrt(cSq) : 0.0f;
    float heading = 0.0f;
    if (std::fabs(c) > 0.001f)
        heading = std::atan2((2.0f * q.x * q.y + 2.0f * q.w * q.z) / c, (1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z) / c);
    return Quaternion{std::cos(heading * 0.5f), 0.0f, 0.0f, std::sin(heading * 0.5f)};
}

void CMoveableTriggerZone::Init()
{
    // An empty box makes the next vertex start a new square; position and rotation are kept.
    m_localBounds = AABB::Empty();
    m_localPoints.Resize(0);
    CTriggerZone::Init();
}

void CMoveableTriggerZone::SetHeight(float h)
{
    m_localBounds.max.z = h;
    CTriggerZone::SetHeight(h);
}

void CMoveableTriggerZone::PlaceWorldBox()
{
    // Only the position is added, since the local square already allows for every heading.
    m_bounds = AABB(m_localBounds.min + m_position, m_localBounds.max + m_position);
}

void CMoveableTriggerZone::RecomputeWorldPolygon()
{
    for (uint32_t i = 0; i < m_localPoints.Count() && i < m_points.Count(); ++i)
    {
        // Always rotated from the local points, so rounding errors do not build up over many
        // moves.
        const Vec3 world = m_rotation.Rotate(Vec3(m_localPoints[i].x, m_localPoints[i].y, 0.0f));
        m_points[i] = Vec2(world.x + m_position.x, world.y + m_position.y);
    }
}

void CMoveableTriggerZone::ComputePoint(const Vec3& localPoint)
{
    const float r = std::sqrt(localPoint.x * localPoint.x + localPoint.y * localPoint.y);
    // A vertex at (3, 4) has r = 5 and makes the box -5..5 in x and y; a later one at (0, 2) has r
    // = 2 and leaves it alone.
    if (m_localBounds.max.x < r)
    {
        m_localBounds = AABB(Vec3(-r, -r, 0.0f), Vec3(r, r, m_height));
        PlaceWorldBox();
    }
    m_localBounds.AddPoint(localPoint);
    m_localPoints.PushBack(Vec2(localPoint.x, localPoint.y));
    const Vec3 world = m_rotation.Rotate(localPoint);
    m_points.PushBack(Vec2(world.x + m_position.x, world.y + m_position.y));
}

bool CMoveableTriggerZone::StoreHeading(const Quaternion& rotation)
{
    // Reduced before it is compared or stored, so pitch and roll never reach m_rotation and the
    // prism stays upright.
    const Quaternion h = ReduceToHeading(rotation);
    const Quaternion& r = m_rotation;
    const bool same = (h.w == r.w && h.x == r.x && h.y == r.y && h.z == r.z) ||
                      (h.w == -r.w && h.x == -r.x && h.y == -r.y && h.z == -r.z);
    if (same)
        return false;
    m_rotation = h;
    return true;
}

void CMoveableTriggerZone::SetPosition(const Vec3& position)
{
    if (position == m_position)
        return;
    m_position = position;
    PlaceWorldBox();
    RecomputeWorldPolygon();
    UpdateObjectsInside();
}

void CMoveableTriggerZone::SetOrientation(const Quaternion& rotation)
{
    if (!StoreHeading(rotation))
        return;
    RecomputeWorldPolygon();
    UpdateObjectsInside();
}

void CMoveableTriggerZone::SetTransformation(const Vec3& position, const Quaternion& rotation)
{
    bool changed = false;
    if (position != m_position)
    {
        m_position = position;
        PlaceWorldBox();
        changed = true;
    }
    // StoreHeading must run even after a move, so this is no short-circuit test. Position and
    // heading are both stored before the single update, and no event comes from a half-applied
    // pose.
    changed |= StoreHeading(rotation);
    if (!changed)
        return;
    RecomputeWorldPolygon();
    UpdateObjectsInside();
}

// ---- CFlyerZone

CFlyerZone::~CFlyerZone()
{
    if (m_registered)
        m_agents.UnregisterFlyerZone(*this);
}

void CFlyerZone::PostConstruction()
{
    const Vec2 mean = GetVertexMean();
    // Needs the finished polygon and bounds, and is set before registration makes the zone known
    // to the manager.
    m_centroid = Vec3(mean.x, mean.y, (m_bounds.min.z + m_bounds.max.z) * 0.5f);
    m_agents.RegisterFlyerZone(*this);
    m_registered = true;
}

void CFlyerZone::SetGroupId(const String& name)
{
    if (!m_registered)
    {
        m_groupName = name;
        return;
    }
    // Leave the graph while the old group name is still set, then join under the new one.
    m_agents.UnregisterFlyerZone(*this);
    m_groupName = name;
    m_agents.RegisterFlyerZone(*this);
}

void CFlyerZone::RemoveNeighbour(CFlyerZone* zone)
{
    for (uint32_t i = 0; i < m_neighbours.Count(); ++i)
        if (m_neighbours[i] == zone)
        {
            m_neighbours.RemoveAt(i);
            return;
        }
}

void CFlyerZone::AddMember(IFlyerZoneMember* member)
{
    member->zoneMemberIndex = uint16_t(m_members.Count());
    m_members.PushBack(member);
}

void CFlyerZone::RemoveMember(IFlyerZoneMember* member)
{
    const uint32_t index = member->zoneMemberIndex;
    // The index may be the default 0 or belong to another zone, so the slot must really hold this
    // member.
    if (index >= m_members.Count() || m_members[index] != member)
        return;
    IFlyerZoneMember* last = m_members.Back();
    // Removing A from A, B, C puts C in slot 0 with index 0. If the member is itself the last, it
    // is written onto itself and then popped.
    m_members[index] = last;
    last->zoneMemberIndex = uint16_t(index);
    m_members.PopBack();
}

Vec3 CFlyerZone::GetMembersCentroid(float gameTime)
{
    // The start value of -1 lets time 0 compute. Members added or removed at the same gameTime
    // show only at a later one.
    if (gameTime > m_membersCentroidTime)
    {
        Vec3 mean(0.0f, 0.0f, 0.0f);
        // Running mean: values 2, 4, 9 give 2, then 3, then 5. No members give the origin.
        for (uint32_t i = 0; i < m_members.Count(); ++i)
            mean = mean * (float(i) / float(i + 1)) + m_members[i]->GetAgentPosition() / float(i + 1);
        m_membersCentroid = mean;
        m_membersCentroidTime = gameTime;
    }
    return m_membersCentroid;
}

bool CFlyerZone::TraceChain(const Vec3& a, const Vec3& b, Vec3& end) const
{
    // The zones of this query, so a chain never comes back to one; kept per
    // query, so queries may nest.
    TDynArray<const CFlyerZone*> visited;
    const CFlyerZone* zone = this;
    Vec3 from = a;
    for (;;)
    {
        if (zone->TraceSegment(from, b, false, end))
            return true;
        // Overlapping zones can both contain the exit point; without this record the chain could
        // bounce between them forever.
        visited.PushBack(zone);
        const CFlyerZone* next = nullptr;
        for (CFlyerZone* candidate : zone->m_neighbours)
        {
            bool seen = false;
            for (const CFlyerZone* v : visited)
                seen |= v == candidate;
            // The first unvisited neighbour holding the exit point is taken, and the choice is not
            // revisited if that way ends early.
            if (!seen && candidate->m_bounds.ContainsPoint(end) && candidate->ContainsPoint2D(Vec2(end.x, end.y)))
            {
                next = candidate;
                break;
            }
        }
        if (next == nullptr)
            return false;
        from = end;
        zone = next;
    }
}

bool CFlyerZone::IsLineInside(const Vec3& a, const Vec3& b) const
{
    if (m_neighbours.Empty())
        return IsSegmentInside(a, b, false);
    Vec3 end;
    return TraceChain(a, b, end);
}

Vec3 CFlyerZone::TraceLineInside(const Vec3& a, const Vec3& b) const
{
    if (m_neighbours.Empty())
    {
        Vec3 end;
        return TraceSegment(a, b, false, end) ? b : end;
    }
    Vec3 end;
    return TraceChain(a, b, end) ? b : end;
}
