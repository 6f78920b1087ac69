#pragma once
// CPhysicsConstraintListener: reports the motion of tracked constraints
// (doors, ragdoll joints) to the agent that owns the constraint's non-master
// body: event 23 "EVENT_PHYSICS_CONSTRAINT" when the bodies' relative
// velocity reaches the constraint's threshold or turns back, event 24
// "EVENT_PHYSICS_CONSTRAINT_STOPPED" when its bodies fall asleep, leave the
// world or the constraint breaks.
//
// A tracked constraint carries its SConstraintTracking as its kit user data
// and one CPhysicsConstraintActivationListener on both bodies (activation
// and body events). Tracked constraints whose bodies are awake are in the
// active list, which Dispatch walks.
//
// Made and added to the kit world by the physics world's Init; removed and
// deleted by its Shutdown. The kit calls it inside steps (the stepping
// thread); the active list and the pending events are under the lock.
// TrackConstraint and Dispatch run on the main thread outside the step.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "platform/physics/Listeners.h"

#include <cstdint>

namespace kit
{
class Constraint;
}
class IPhysicsEventHost;

struct SConstraintTracking
{
    enum EFlags : uint8_t
    {
        BROKEN = 1,
        IN_WORLD = 2,
        COMPARE_DIRECTIONS = 4,
        ANGULAR = 8,
    };
    float previousVelocity[3] = {0.0f, 0.0f, 0.0f};
    float startPosition[3] = {0.0f, 0.0f, 0.0f};
    float minInterval = 0.0f;
    float threshold = 0.0f;
    // Performance-counter seconds.
    double lastReportTime = 0.0;
    int32_t activeIndex = -1;
    uint8_t flags = 0;
};

class CPhysicsConstraintListener final : public kit::ConstraintListener
{
public:
    // One per tracked constraint, on both of its bodies.
    class CPhysicsConstraintActivationListener final : public kit::BodyActivationListener, public kit::BodyListener
    {
    public:
        CPhysicsConstraintActivationListener(CPhysicsConstraintListener& owner, kit::Constraint& constraint)
            : m_owner(owner), m_constraint(constraint)
        {
        }
        void BodyDeactivated(kit::RigidBody& body) override;
        void BodyActivated(kit::RigidBody& body) override;
        void BodyAdded(kit::RigidBody& body) override;
        void BodyRemoved(kit::RigidBody& body) override;
        void BodyDeleted(kit::RigidBody& body) override;
        kit::Constraint& GetConstraint() const { return m_constraint; }

    private:
        CPhysicsConstraintListener& m_owner;
        kit::Constraint& m_constraint;
    };

    struct SPendingEvent
    {
        int32_t id;
        int32_t code;
    };

    // host is not owned and must outlive the listener.
    explicit CPhysicsConstraintListener(IPhysicsEventHost& host) : m_host(host) {}
    // Stops tracking every constraint (their records and body listeners go).
    ~CPhysicsConstraintListener() override;

    // Starts tracking (a tracked constraint stays as it is).
    void TrackConstraint(kit::Constraint& constraint, float minInterval, float threshold, bool compareDirections,
                         bool useAngularVelocity);
    // Sends the pending events, then reports the active constraints'
    // motion; main thread, after the step.
    void Dispatch();

    void ConstraintAdded(kit::Constraint& constraint) override;
    void ConstraintRemoved(kit::Constraint& constraint) override;
    void ConstraintBreaking(kit::Constraint& constraint) override;
    void ConstraintRepaired(kit::Constraint& constraint) override;
    // A tracked constraint's own listener: tracking ends with it.
    void ConstraintDeleted(kit::Constraint& constraint) override;

    uint32_t GetTrackedCount() const { return m_tracked.Count(); }
    uint32_t GetActiveCount() const { return m_active.Count(); }
    uint32_t GetPendingCount() const { return m_pendingEvents.Count(); }

private:
    static SConstraintTracking* TrackingOf(const kit::Constraint& constraint);
    void Activate(kit::Constraint& constraint);
    void Deactivate(kit::Constraint& constraint);
    // Queues event 24 for the non-master body's owner (when it has one).
    void QueueStopped(const kit::Constraint& constraint);
    // Tracking of the constraint ends: it, or its body deleted, is being
    // deleted (deleted: that body, or null).
    void Forget(kit::Constraint& constraint, const kit::RigidBody* deleted);
    CPhysicsConstraintActivationListener* ListenerOf(const kit::Constraint& constraint) const;

    IPhysicsEventHost& m_host;
    TDynArray<kit::Constraint*> m_tracked;
    TDynArray<CPhysicsConstraintActivationListener*> m_listeners;
    TDynArray<kit::Constraint*> m_active;
    TDynArray<SPendingEvent> m_pendingEvents;
    CMutex m_lock;
    bool m_closing = false;
};
