/*
 * Keeps the point an NPC looks at and lets it trail a followed agent. Locking sets the point at
 * once; each Update then works out where the agent is, with shift and lead, and moves the point
 * part of the way there.
 */
#include "agents/OrientationLock.h"

#include "agents/AgentsManager.h"
#include "agents/MoveAgent.h"
#include "agents/MovementBehavior.h"

#include <algorithm>

namespace
{
// Null for a negative id, such as the -1 of "nobody", and for an agent that is no CMoveAgent.
CMoveAgent* FindMoveAgent(CAgentsManager& agents, int32_t id)
{
    if (id < 0)
        return nullptr;
    return dynamic_cast<CMoveAgent*>(agents.FindAgent(uint32_t(id)));
}
}

void COrientationLock::LockOrientationToPosition(float x, float y, float z)
{
    targetPoint = Vec3(x, y, z);
    locked = 1;
}

void COrientationLock::LockToAgent(CAgentsManager& agents, int32_t agentId)
{
    CMoveAgent* agent = FindMoveAgent(agents, agentId);
    if (agent == nullptr)
        return;
    locked = 1;
    targetAgent = agentId;
    // Without the shift, which Update blends in.
    targetPoint = agent->GetCenterOfMass();
    shift = defaultShift;
}

void COrientationLock::Update(CMoveAgent& owner, float step)
{
    if (targetAgent == -1)
        return;
    CMoveAgent* agent = FindMoveAgent(owner.GetManager(), targetAgent);
    if (agent == nullptr)
    {
        targetAgent = -1;
        return;
    }
    Vec3 w = agent->GetCenterOfMass() + shift;
    if (approximate != 0)
    {
        const Vec3 v = agent->GetBehavior()->GetVelocity();
        if (v.x != 0.0f || v.y != 0.0f)
        {
            // The lead is in seconds: 0.2 static plus 0.05 per unit at 10 units makes 0.7, so a
            // target at speed 3 is led by 2.1.
            float lead = approxStatic;
            if (approxDistance > 0.0f)
                lead += (w - owner.GetPosition()).Length() * approxDistance;
            w.x += v.x * lead;
            w.y += v.y * lead;
        }
    }
    if (w == targetPoint)
        return;
    // At rate 5 a step of 0.02 closes a tenth of the gap; the cap keeps a long frame from
    // overshooting.
    const float f = std::min(step * targetingRate, 1.0f);
    targetPoint += (w - targetPoint) * f;
}

Vec3 COrientationLock::GetTargetPoint(CAgentsManager& agents) const
{
    if (CMoveAgent* agent = FindMoveAgent(agents, targetAgent))
        return agent->GetCenterOfMass() + shift;
    return targetPoint;
}
