/*
 * Follows constraints through callbacks on the constraint and its bodies, and turns their relative
 * motion into agent events. The body callbacks move a constraint in and out of the active list,
 * while the constraint callbacks keep its in-world and broken flags. Dispatch first sends the stop
 * events queued by those callbacks, then measures the active constraints. The tracking record,
 * reached through the constraint's user data, ties these parts together and lives from
 * TrackConstraint to Forget.
 */
#include "physics/PhysicsConstraintListener.h"

#include "physics/PhysicsEventHost.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"

#include <cmath>

namespace
{

constexpr int32_t ConstraintEvent = 23;
constexpr int32_t ConstraintStoppedEvent = 24;
// A turn back counts only while the master body stays this close to where
// the constraint entered the world.
constexpr float ReversalRadius = 0.1f;

// The agent id of the body's owner; -1 without an entity info or owner.
int32_t OwnerId(const kit::RigidBody* body)
{
    if (body == nullptr)
        return -1;
    const CPhysicsEntityInfo* info = GetEntityInfo(body->GetUserData());
    return info != nullptr && info->owner != nullptr ? info->owner->GetAgent() : -1;
}

bool HasEntityInfo(const kit::RigidBody* body) { return body != nullptr && GetEntityInfo(body->GetUserData()) != nullptr; }

// A missing body counts as asleep, so a constraint with one body goes to sleep with that body
// alone.
bool IsAwake(const kit::RigidBody* body) { return body != nullptr && body->IsActive(); }

kit::RigidBody* OtherBody(const kit::Constraint& constraint, const kit::RigidBody& body)
{
    // Null when the body is A and the constraint has no second body; callers must allow for that.
    return &constraint.GetBodyA() == &body ? constraint.GetBodyB() : &constraint.GetBodyA();
}

void Normalise(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A vector this short is left as it is, which avoids dividing by zero. A zero vector then
    // gives a cosine of 0, which does not count as a turn back.
    if (length > 1e-7f)
        for (int i = 0; i < 3; ++i)
            v[i] /= length;
}

} // namespace

// ---- Per-constraint listener on the bodies

void CPhysicsConstraintListener::CPhysicsConstraintActivationListener::BodyDeactivated(kit::RigidBody& body)
{
    // The constraint stays active while the other body is still awake; the body that falls asleep
    // last takes it off the list.
    if (!IsAwake(OtherBody(m_constraint, body)))
        m_owner.Deactivate(m_constraint);
}

void CPhysicsConstraintListener::CPhysicsConstraintActivationListener::BodyActivated(kit::RigidBody&)
{
    m_owner.Activate(m_constraint);
}

void CPhysicsConstraintListener::CPhysicsConstraintActivationListener::BodyAdded(kit::RigidBody&)
{
    // The body need not be awake here, since Dispatch skips an entry while both of its bodies
    // sleep.
    m_owner.Activate(m_constraint);
}

void CPhysicsConstraintListener::CPhysicsConstraintActivationListener::BodyRemoved(kit::RigidBody& body)
{
    const kit::RigidBody* other = OtherBody(m_constraint, body);
    // Leaves the list only when no body of the constraint remains in a world.
    if (other == nullptr || other->GetWorld() == nullptr)
        m_owner.Deactivate(m_constraint);
}

void CPhysicsConstraintListener::CPhysicsConstraintActivationListener::BodyDeleted(kit::RigidBody& body)
{
    // Passing the body on keeps Forget from removing listeners from a body that is being deleted.
    m_owner.Forget(m_constraint, &body);
}

// ---- The listener

CPhysicsConstraintListener::~CPhysicsConstraintListener()
{
    // The world is going: owners may be gone already, nothing is reported.
    m_closing = true;
    // Each Forget takes its constraint out of m_tracked, which is what ends this loop.
    while (m_tracked.Count() != 0)
        Forget(*m_tracked[m_tracked.Count() - 1], nullptr);
}

SConstraintTracking* CPhysicsConstraintListener::TrackingOf(const kit::Constraint& constraint)
{
    // The cast is unchecked, so the user data must be null or a tracking record. The constraint
    // callbacks that may see untracked constraints ask ListenerOf first.
    return static_cast<SConstraintTracking*>(constraint.GetUserData());
}

CPhysicsConstraintListener::CPhysicsConstraintActivationListener*
CPhysicsConstraintListener::ListenerOf(const kit::Constraint& constraint) const
{
    for (CPhysicsConstraintActivationListener* listener : m_listeners)
        if (&listener->GetConstraint() == &constraint)
            return listener;
    return nullptr;
}

void CPhysicsConstraintListener::TrackConstraint(kit::Constraint& constraint, float minInterval, float threshold,
                                                 bool compareDirections, bool useAngularVelocity)
{
    // A second record would replace the first in the user data, and the bodies would carry two
    // listeners.
    for (const kit::Constraint* tracked : m_tracked)
        if (tracked == &constraint)
            return;
    auto* tracking = new SConstraintTracking();
    tracking->minInterval = minInterval;
    tracking->threshold = threshold;
    // Set back far enough for the first motion to be reported at once: at 100 seconds with an
    // interval of 2 this gives 97, and 3 seconds have then already passed.
    tracking->lastReportTime = m_host.GetCounterSeconds() - minInterval - 1.0;
    // A constraint already in the world was added before this listener was attached, so its flag
    // and start position are set here instead of in ConstraintAdded.
    const bool inWorld = constraint.GetWorld() != nullptr;
    tracking->flags = uint8_t((inWorld ? SConstraintTracking::IN_WORLD : 0) |
                              (compareDirections ? SConstraintTracking::COMPARE_DIRECTIONS : 0) |
                              (useAngularVelocity ? SConstraintTracking::ANGULAR : 0));
    // Must be set before Activate, which does nothing for a constraint without a record.
    constraint.SetUserData(tracking);

    auto* listener = new CPhysicsConstraintActivationListener(*this, constraint);
    m_listeners.PushBack(listener);
    for (kit::RigidBody* body : {&constraint.GetBodyA(), constraint.GetBodyB()})
        if (body != nullptr)
        {
            body->AddActivationListener(listener);
            body->AddBodyListener(listener);
        }
    constraint.AddListener(this);
    if (inWorld)
    {
        const kit::Vector4 p = constraint.GetMasterBody()->GetPosition();
        tracking->startPosition[0] = p.x;
        tracking->startPosition[1] = p.y;
        tracking->startPosition[2] = p.z;
    }
    m_tracked.PushBack(&constraint);
    if (inWorld && (IsAwake(&constraint.GetBodyA()) || IsAwake(constraint.GetBodyB())))
        Activate(constraint);
}

void CPhysicsConstraintListener::Activate(kit::Constraint& constraint)
{
    SConstraintTracking* tracking = TrackingOf(constraint);
    if (tracking == nullptr)
        return;
    CMutexLock lock(m_lock);
    // An index of -1 means not in the list. This check keeps a constraint from being entered twice
    // when both of its bodies wake.
    if (tracking->activeIndex != -1)
        return;
    tracking->activeIndex = int32_t(m_active.Count());
    m_active.PushBack(&constraint);
}

void CPhysicsConstraintListener::Deactivate(kit::Constraint& constraint)
{
    SConstraintTracking* tracking = TrackingOf(constraint);
    if (tracking == nullptr)
        return;
    CMutexLock lock(m_lock);
    if (tracking->activeIndex != -1)
    {
        // The last entry fills the gap, so removal needs no search. From A, B, C, removing A puts
        // C in slot 0 with index 0 and drops slot 2. If the constraint is itself the last, its
        // index is first rewritten, so the reset to -1 must come after that.
        const uint32_t index = uint32_t(tracking->activeIndex);
        kit::Constraint* last = m_active[m_active.Count() - 1];
        m_active[index] = last;
        TrackingOf(*last)->activeIndex = int32_t(index);
        m_active.RemoveAt(m_active.Count() - 1);
        tracking->activeIndex = -1;
        // A constraint that has already left the world goes off the list without a stop event.
        if (tracking->flags & SConstraintTracking::IN_WORLD)
            QueueStopped(constraint);
    }
}

// The caller must hold m_lock, since this appends to the pending events without taking it.
void CPhysicsConstraintListener::QueueStopped(const kit::Constraint& constraint)
{
    if (m_closing)
        return;
    const kit::RigidBody* other = constraint.GetOtherBody();
    // The agent id is looked up now, so Dispatch does not need the body, which may be deleted by
    // then.
    if (HasEntityInfo(other))
        m_pendingEvents.PushBack({OwnerId(other), ConstraintStoppedEvent});
}

void CPhysicsConstraintListener::Forget(kit::Constraint& constraint, const kit::RigidBody* deleted)
{
    for (uint32_t i = 0; i < m_tracked.Count(); ++i)
        if (m_tracked[i] == &constraint)
        {
            m_tracked.RemoveAt(i);
            break;
        }
    // Must come before the record is deleted: Deactivate reads its index and flags, and may still
    // queue a stop event.
    Deactivate(constraint);
    delete TrackingOf(constraint);
    constraint.SetUserData(nullptr);
    constraint.RemoveListener(this);
    CPhysicsConstraintActivationListener* listener = ListenerOf(constraint);
    for (uint32_t i = 0; i < m_listeners.Count(); ++i)
        if (m_listeners[i] == listener)
        {
            m_listeners.RemoveAt(i);
            break;
        }
    // The surviving bodies must let go of the listener before it is deleted, or they would call
    // into freed memory.
    for (kit::RigidBody* body : {&constraint.GetBodyA(), constraint.GetBodyB()})
        if (body != nullptr && body != deleted)
        {
            body->RemoveActivationListener(listener);
            body->RemoveBodyListener(listener);
        }
    delete listener;
}

void CPhysicsConstraintListener::ConstraintAdded(kit::Constraint& constraint)
{
    SConstraintTracking* tracking = TrackingOf(constraint);
    // This object also listens to the kit world, so constraints that were never tracked can arrive
    // here; their user data is not to be used as a record.
    if (tracking == nullptr || ListenerOf(constraint) == nullptr)
        return;
    tracking->flags |= SConstraintTracking::IN_WORLD;
    // Taken afresh on each entry, so the distance test for a turn back is measured from the latest
    // one.
    const kit::Vector4 p = constraint.GetMasterBody()->GetPosition();
    tracking->startPosition[0] = p.x;
    tracking->startPosition[1] = p.y;
    tracking->startPosition[2] = p.z;
}

void CPhysicsConstraintListener::ConstraintRemoved(kit::Constraint& constraint)
{
    // Only the flag changes. The constraint may stay in the active list, where Dispatch skips it
    // until it is added again.
    if (SConstraintTracking* tracking = ListenerOf(constraint) != nullptr ? TrackingOf(constraint) : nullptr)
        tracking->flags &= uint8_t(~SConstraintTracking::IN_WORLD);
}

void CPhysicsConstraintListener::ConstraintBreaking(kit::Constraint& constraint)
{
    SConstraintTracking* tracking = ListenerOf(constraint) != nullptr ? TrackingOf(constraint) : nullptr;
    if (tracking == nullptr)
        return;
    tracking->flags |= SConstraintTracking::BROKEN;
    if (tracking->flags & SConstraintTracking::IN_WORLD)
    {
        // QueueStopped relies on its caller for the lock, and here no Deactivate has taken it.
        CMutexLock lock(m_lock);
        QueueStopped(constraint);
    }
}

void CPhysicsConstraintListener::ConstraintDeleted(kit::Constraint& constraint) { Forget(constraint, nullptr); }

void CPhysicsConstraintListener::ConstraintRepaired(kit::Constraint& constraint)
{
    if (SConstraintTracking* tracking = ListenerOf(constraint) != nullptr ? TrackingOf(constraint) : nullptr)
        tracking->flags &= uint8_t(~SConstraintTracking::BROKEN);
}

void CPhysicsConstraintListener::Dispatch()
{
    TDynArray<SPendingEvent> pending;
    {
        CMutexLock lock(m_lock);
        // Copied and cleared under the lock, so the script calls below run without holding it.
        pending = m_pendingEvents;
        m_pendingEvents.Clear();
    }
    for (const SPendingEvent& event : pending)
    {
        CScriptCall call;
        BeginAgentEventById(call, uint32_t(event.id), event.code);
    }

    const double now = m_host.GetCounterSeconds();
    // No lock is held during this walk: it depends on Dispatch running outside the step, while the
    // kit is not changing the list.
    for (uint32_t i = 0; i < m_active.Count(); ++i)
    {
        kit::Constraint& constraint = *m_active[i];
        SConstraintTracking& t = *TrackingOf(constraint);
        kit::RigidBody* master = constraint.GetMasterBody();
        kit::RigidBody* other = constraint.GetOtherBody();
        if (!constraint.IsEnabled() || (!IsAwake(master) && !IsAwake(other)) ||
            (t.flags & SConstraintTracking::IN_WORLD) == 0 || (t.flags & SConstraintTracking::BROKEN) != 0 ||
            now - t.lastReportTime < double(t.minInterval))
            continue;
        const bool angular = (t.flags & SConstraintTracking::ANGULAR) != 0;
        const auto velocityOf = [angular](const kit::RigidBody* body) {
            return body == nullptr ? kit::Vector4() : angular ? body->GetAngularVelocity() : body->GetLinearVelocity();
        };
        const kit::Vector4 relative = velocityOf(other) - velocityOf(master);
        float rel[3] = {relative.x, relative.y, relative.z};
        float previous[3] = {t.previousVelocity[0], t.previousVelocity[1], t.previousVelocity[2]};
        // Measured before the vector is normalised below, which would lose its length.
        const float previousSpeed =
            std::sqrt(previous[0] * previous[0] + previous[1] * previous[1] + previous[2] * previous[2]);
        // Stays 1 when directions are not compared, so such a constraint reports by its threshold
        // alone.
        float cosine = 1.0f;
        if (t.flags & SConstraintTracking::COMPARE_DIRECTIONS)
        {
            float a[3] = {rel[0], rel[1], rel[2]};
            Normalise(a);
            Normalise(previous);
            cosine = a[0] * previous[0] + a[1] * previous[1] + a[2] * previous[2];
        }
        const float speed = relative.Length3();
        // A turn back counts even below the threshold, provided the stored motion was fast enough.
        // From (2, 0, 0) to (-0.1, 0, 0) the cosine is -1 and the previous speed 2, so it is
        // reported.
        bool reversal = cosine < 0.0f && previousSpeed > 0.5f;
        if (speed >= t.threshold || reversal)
        {
            const int32_t id = OwnerId(other);
            if (HasEntityInfo(other) && id != -1)
            {
                const kit::Vector4 p = master->GetPosition();
                const float dx = p.x - t.startPosition[0], dy = p.y - t.startPosition[1], dz = p.z - t.startPosition[2];
                // The distance only decides the flag sent, not whether the event goes out: a turn
                // back 0.3 away from the start is still reported, with false.
                reversal = reversal && std::sqrt(dx * dx + dy * dy + dz * dz) <= ReversalRadius;
                CScriptCall call;
                BeginAgentEventById(call, uint32_t(id), ConstraintEvent);
                call.PushFloat(speed).PushBool(reversal).PushFloat(previousSpeed);
                call.PushFloat(p.x).PushFloat(p.y).PushFloat(p.z);
                t.lastReportTime = now;
            }
            // Stored only when the threshold or a turn back was reached, even if no agent could be
            // told. Slower motion in between leaves it alone, so directions are compared with the
            // last motion that counted, not with the previous frame.
            for (int k = 0; k < 3; ++k)
                t.previousVelocity[k] = rel[k];
        }
    }
}
