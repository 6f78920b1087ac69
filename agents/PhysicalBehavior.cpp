/*
 * Registers a behaviour in the map object grid while its agent has an entity, and keeps the
 * agent's position in line with it. Attaching makes the entry, detaching or destruction removes
 * it, and m_inGrid tells whether there is one. In between, PostPhysicsUpdate refreshes the entry
 * at intervals and passes a changed position on to the agent.
 */
#include "agents/PhysicalBehavior.h"

#include "agents/AgentsEnvironment.h"
#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "core/Random.h"
#include "world/Entity.h"

#include <algorithm>

CPhysicalBehavior::CPhysicalBehavior(CMoveAgent& agent, int32_t type) : CMovementBehavior(&agent, type) {}

// The grid was handed this object itself, so the entry must go before the object does.
CPhysicalBehavior::~CPhysicalBehavior() { LeaveGrid(); }

CMapObjectGrid& CPhysicalBehavior::Grid() const { return *m_agent->GetManager().GetMapObjectGrid(); }

void CPhysicalBehavior::LeaveGrid()
{
    if (!m_inGrid)
        return;
    Grid().Remove(*this);
    m_inGrid = false;
}

void CPhysicalBehavior::AttachToWorld(CWorld* world)
{
    // One entry at most: a second attach (a new entity) re-registers.
    LeaveGrid();
    if (GetEntity() == nullptr)
        return;
    // RandomFloat may answer 1.0; the delay stays below half a second.
    const float fraction = std::min(GetGlobalRandom().RandomFloat(), 0.99999994f);
    // The random first delay spreads the checks of objects attached together over different
    // frames.
    m_nextCheckTime = m_agent->GetManager().GetEnvironment().GetGameTime() + fraction * kCheckInterval;
    Grid().Add(*this);
    m_inGrid = true;
    m_agent->SetPositionDirect(position);
}

void CPhysicalBehavior::DetachFromWorld(CWorld* world) { LeaveGrid(); }

void CPhysicalBehavior::OnEntityControlled(CEntity* entity)
{
    // A new entity needs a new entry.
    AttachToWorld(m_agent->GetManager().GetEnvironment().GetWorld());
}

void CPhysicalBehavior::PostPhysicsUpdate()
{
    const float now = m_agent->GetManager().GetEnvironment().GetGameTime();
    if (now < m_nextCheckTime)
        return;
    m_nextCheckTime = now + kCheckInterval;
    if (!m_inGrid || !Grid().RefreshGridPosition(*this))
        return;
    m_agent->SetPositionDirect(position);
    // An agent filed for collisions has to be moved in the manager's records as well.
    if ((m_agent->GetCollisionFlags() & COLLISION_FILED) != 0)
        m_agent->GetManager().UpdateAgentPosition(*m_agent, position, true);
}

Vec3 CPhysicalBehavior::GetPosition()
{
    CEntity* entity = GetEntity();
    // Without an entity the answer is the origin, not the agent's last position.
    if (entity == nullptr)
        return Vec3(0.0f, 0.0f, 0.0f);
    // An entity out of the world has no place of its own yet.
    return entity->IsAttached() ? entity->GetCenterOfMass() : m_agent->GetPosition();
}

CEntity* CPhysicalBehavior::GetEntity() { return m_agent->GetEntity(); }
