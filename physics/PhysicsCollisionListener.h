#pragma once
// CPhysicsCollisionListener: turns confirmed contacts between two entity
// bodies into collision reports. Each side reports when its report mask
// has a bit of the other's category, the contact is fast enough and its
// own minimum interval of game time has passed; a report is queued (under
// the listener's lock: the kit may call from the stepping thread) and sent
// after the step by Dispatch as agent event 12 "PHYSICS_COLLISION" to the
// reporting side's agent, or handed to the debug collision display while
// that is on.
//
// Made and added to the kit world by the physics world's Init; removed and
// deleted by its Shutdown.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "platform/physics/Listeners.h"

#include <cstdint>

class IPhysicsEventHost;

struct SCollisionEvent
{
    int32_t indexA;
    int32_t boneA;
    int32_t indexB;
    int32_t boneB;
    // The kit's projected velocity of the contact point.
    float speed;
    float position[3];
    // As seen from A.
    float normal[3];
};

class CPhysicsCollisionListener final : public kit::ContactListener
{
public:
    // host is not owned and must outlive the listener.
    explicit CPhysicsCollisionListener(IPhysicsEventHost& host) : m_host(host) {}

    void ContactPointConfirmed(const kit::ContactPointEvent& event) override;
    // Sends the queued reports in order and empties the queue (main thread,
    // after the step). Reports whose entities are gone, or whose first
    // entity has no agent, are dropped.
    void Dispatch();

    uint32_t GetQueuedCount() const { return m_queue.Count(); }

private:
    IPhysicsEventHost& m_host;
    TDynArray<SCollisionEvent> m_queue;
    CMutex m_lock;
};
