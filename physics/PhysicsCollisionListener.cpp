/*
 * Filters confirmed contacts into a queue of plain records and later turns that queue into script
 * calls. ContactPointConfirmed judges the contact once for each side, so one contact can give no,
 * one or two reports. Dispatch looks the entities up again by index, because the queue holds no
 * pointers to them. The two methods share the queue, which both touch under the lock.
 */
#include "physics/PhysicsCollisionListener.h"

#include "physics/PhysicsEventHost.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"

#include <cmath>

namespace
{
constexpr int32_t PhysicsCollisionEvent = 12;

// Dispatch drops a report when either index is -1, so a body without an owner can pass the tests
// below and still send nothing.
int32_t IndexOf(const CPhysicsEntityInfo& info) { return info.owner != nullptr ? int32_t(info.owner->GetId()) : -1; }
} // namespace

void CPhysicsCollisionListener::ContactPointConfirmed(const kit::ContactPointEvent& event)
{
    CPhysicsEntityInfo* infos[2] = {GetEntityInfo(event.bodies[0]->GetUserData()),
                                    GetEntityInfo(event.bodies[1]->GetUserData())};
    if (infos[0] == nullptr || infos[1] == nullptr)
        return;
    const float speed = event.projectedVelocity;
    const float now = m_host.GetGameTime();
    for (int side = 0; side < 2; ++side)
    {
        CPhysicsEntityInfo& self = *infos[side];
        const CPhysicsEntityInfo& other = *infos[1 - side];
        // The sign of the speed is ignored. With an interval of 0.5 and a last report at 10.0, a
        // contact at 10.25 is skipped and one at 10.5 goes through.
        if ((self.reportMask & other.category) == 0 || std::fabs(speed) < self.minReportSpeed ||
            now - self.lastReportTime < self.minReportInterval)
            continue;
        // The time belongs to the reporting entity info, not to the pair: a report about one body
        // also holds back reports about others until the interval is over.
        self.lastReportTime = now;
        // The kit's normal points from B to A: A sees it as it is, B negated.
        const float sign = side == 0 ? 1.0f : -1.0f;
        const kit::ContactPoint& p = event.point;
        const SCollisionEvent queued = {IndexOf(self),
                                        self.bone,
                                        IndexOf(other),
                                        other.bone,
                                        speed,
                                        {p.position.x, p.position.y, p.position.z},
                                        {p.normal.x * sign, p.normal.y * sign, p.normal.z * sign}};
        CMutexLock lock(m_lock);
        m_queue.PushBack(queued);
    }
}

void CPhysicsCollisionListener::Dispatch()
{
    TDynArray<SCollisionEvent> queue;
    {
        CMutexLock lock(m_lock);
        // The queue is copied so that script calls run without the lock; a contact confirmed
        // meanwhile waits for the next Dispatch.
        queue = m_queue;
        m_queue.Clear();
    }
    IPhysicsCollisionDisplay& display = m_host.GetCollisionDisplay();
    for (const SCollisionEvent& e : queue)
    {
        CEntity* a = e.indexA >= 0 ? m_host.GetEntity(uint32_t(e.indexA)) : nullptr;
        CEntity* b = e.indexB >= 0 ? m_host.GetEntity(uint32_t(e.indexB)) : nullptr;
        // Only the reporting side needs an agent to receive the event; the other entity just has
        // to exist.
        if (a == nullptr || b == nullptr || a->GetAgent() == -1)
            continue;
        if (display.IsOn())
        {
            display.AddCollision(a->GetAgent(), b->GetAgent(), e.position);
            continue;
        }
        CScriptCall call;
        BeginAgentEventById(call, uint32_t(a->GetAgent()), PhysicsCollisionEvent);
        call.PushFloat(std::fabs(e.speed));
        call.PushUInt(uint32_t(e.indexB));
        call.PushFloat(e.position[0]).PushFloat(e.position[1]).PushFloat(e.position[2]);
        call.PushInt(e.boneB);
        call.PushFloat(e.normal[0]).PushFloat(e.normal[1]).PushFloat(e.normal[2]);
        call.PushUInt(uint32_t(e.indexA));
        call.PushUInt(uint32_t(b->GetAgent()));
    }
}
