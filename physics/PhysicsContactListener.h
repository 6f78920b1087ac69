#pragma once
// CPhysicsContactListener: rolling and bouncing of subscribed bodies (a
// rolling barrel, a bouncing can), reported as agent event 25
// "EVENT_PHYSICS_ROTATION". It is never added to the world: RegisterEntity
// puts it on single bodies and asks the kit for their contacts every
// substep. Per subscribed {owner id, bone} it keeps one entry: the last
// reported speeds, place, normal and type (1 roll, 2 impact).
//
// The kit calls ContactProcess inside steps (the stepping thread); the map's
// find-or-insert is under the lock, and an entry's fields are written only
// by the callbacks of its own body. Registration and Dispatch run on the
// main thread outside the step.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Mutex.h"
#include "platform/physics/Listeners.h"

#include <cstdint>

namespace kit
{
class RigidBody;
}

// A body's subscription, held by its CPhysicsEntityInfo.
struct SContactSubscription
{
    enum EFlags : uint8_t
    {
        ROLL = 1,
        IMPACT = 2,
    };
    float minDistance = 0.0f;
    // Kept with the subscription; nothing consults it.
    float secondThreshold = 0.0f;
    float minAngularSpeed = 0.0f;
    uint8_t flags = 0;
    // 0 any, 1 X, 2 Y, 3 Z.
    uint8_t axis = 0;
};

class CPhysicsContactListener final : public kit::ContactListener
{
public:
    struct Id
    {
        int32_t owner;
        int32_t bone;
        bool operator<(const Id& o) const { return owner != o.owner ? owner < o.owner : bone < o.bone; }
    };
    struct ContactEvent
    {
        float linearSpeed = 0.0f;
        float angularSpeed = 0.0f;
        float lastPosition[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 1.0f};
        uint8_t valid = 0;
        uint8_t seenThisStep = 0;
        uint8_t pending = 0;
        int32_t type = 0;
    };

    enum EContactType : int32_t
    {
        CONTACT_NONE = 0,
        CONTACT_ROLL = 1,
        CONTACT_IMPACT = 2,
    };

    // Unsubscribes every body still subscribed.
    ~CPhysicsContactListener() override;

    // Subscribes a body whose user data is an entity info with an owner
    // that has an agent id and no subscription yet. Roll reports need a
    // shape that can roll (sphere, cylinder, capsule, multi-sphere, or a
    // list or transform shape holding one); without it only the impact flag
    // stays, and with no flag left the call fails. False on failure.
    bool RegisterEntity(kit::RigidBody& body, float minDistance, float secondThreshold, uint8_t flags,
                        float minAngularSpeed, uint8_t axis);
    void UnregisterEntity(kit::RigidBody& body);
    // Follows the owner's change of id; a new id of -1 unregisters.
    void ChangeEntityId(kit::RigidBody& body, int32_t oldId, int32_t newId);
    // Sends the entries' events and clears their step marks (main thread,
    // after the step).
    void Dispatch();

    void ContactProcess(const kit::ContactProcessEvent& event) override;

    uint32_t GetEntryCount() const { return m_contacts.Count(); }
    const ContactEvent* FindEntry(int32_t owner, int32_t bone) const;

private:
    void ProcessBody(const kit::ContactProcessEvent& event, int side);
    // Ends the body's subscription and erases its entry under ownerId.
    void Unsubscribe(kit::RigidBody& body, int32_t ownerId);

    CMutex m_lock;
    TMap<Id, ContactEvent> m_contacts;
    // The subscribed bodies (for the destructor).
    TDynArray<kit::RigidBody*> m_bodies;
};
