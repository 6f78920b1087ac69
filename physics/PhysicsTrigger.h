#pragma once
// CPhysicsTrigger: an oriented box in the physics world that reports every
// movable body whose box starts to overlap it to the agent that owns it, as
// the agent event "EVENT_PHYSICS_TRIGGER_ENTER" (28) with the trigger's id,
// the body's agent id, its entity's world index and its bone (-1 for none).
// Leaving reports nothing. CPhysicsTriggers keeps the triggers by id, as
// the scripts' "QPhysicsTrigger" creates and destroys them, and delivers
// their queued reports once a frame.
//
// Threads: the kit reports overlaps inside its steps (on the stepping
// thread); they are queued under the trigger's own lock and sent on the
// main thread by DispatchPending, which never holds the lock while a script
// runs, so a handler may create or destroy triggers, this one included.

#include "core/DynArray.h"
#include "core/Mutex.h"
#include "physics/Phantom.h"
#include "platform/physics/Math.h"
#include "platform/physics/Phantom.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace kit
{
class World;
}

constexpr int32_t EVENT_PHYSICS_TRIGGER_ENTER = 28;

class CPhysicsTrigger final : public IPhantom, private kit::PhantomListener
{
public:
    struct SPending
    {
        uint32_t id;
        uint32_t worldIndex;
        int32_t bone;
    };

    // A box of the full size at the pose on the phantom layer (19), added
    // to world at once.
    CPhysicsTrigger(kit::World& world, uint32_t id, uint32_t ownerAgentId, const kit::Vector4& position,
                    const kit::Quaternion& rotation, const kit::Vector4& size);
    // Takes the phantom out of the world; queued reports are dropped.
    ~CPhysicsTrigger() override;
    CPhysicsTrigger(const CPhysicsTrigger&) = delete;
    CPhysicsTrigger& operator=(const CPhysicsTrigger&) = delete;

    int32_t GetPhantomKind() const override { return PHANTOM_KIND_TRIGGER; }
    uint32_t GetOwnerId() const override { return m_ownerAgentId; }
    uint32_t GetId() const { return m_id; }
    const kit::Phantom& GetPhantom() const { return *m_phantom; }
    // The box: its pose in the world and half its size along its axes.
    const kit::Transform& GetPose() const { return m_pose; }
    const kit::Vector4& GetHalfExtents() const { return m_halfExtents; }

    // Queues a report for a body entering (the kit's overlap callback):
    // movable bodies of an entity (its agent, world index and bone) or of a
    // character (its agent, its entity's world index, bone -1); others are
    // ignored.
    void OnOverlap(kit::RigidBody& body);
    // Sends the queued reports in arrival order. exists: whether the
    // trigger still exists (asked after every event, since a handler may
    // destroy it); the trigger is not touched once it answers false.
    static void DispatchPending(CPhysicsTrigger* trigger, const std::function<bool()>& exists);
    uint32_t GetPendingCount();

private:
    void OverlapAdded(kit::Phantom& phantom, kit::RigidBody& body) override { OnOverlap(body); }
    // Takes the first queued report; false when none is left.
    bool TakeFirst(SPending& out);

    uint32_t m_id;
    uint32_t m_ownerAgentId;
    kit::Transform m_pose;
    kit::Vector4 m_halfExtents;
    kit::World& m_world;
    kit::Phantom* m_phantom;
    CRecursiveLock m_lock;
    TDynArray<SPending> m_pending;
};

// The triggers by id (the agents manager's registry). Ids start at 1.
class CPhysicsTriggers
{
public:
    CPhysicsTriggers() = default;
    ~CPhysicsTriggers() { Clear(); }
    CPhysicsTriggers(const CPhysicsTriggers&) = delete;
    CPhysicsTriggers& operator=(const CPhysicsTriggers&) = delete;

    // A new trigger in world; its id.
    uint32_t Create(kit::World& world, uint32_t ownerAgentId, const kit::Vector4& position,
                    const kit::Quaternion& rotation, const kit::Vector4& size);
    // Nothing for an id that is not registered.
    void Destroy(uint32_t id);
    CPhysicsTrigger* Find(uint32_t id) const;
    // Calls visit with every trigger, in id order; visit must not create or
    // destroy triggers.
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (const auto& [id, trigger] : m_triggers)
            visit(*trigger);
    }
    uint32_t GetCount() const { return uint32_t(m_triggers.size()); }
    // Every trigger's queued reports, in id order (main thread).
    void DispatchAll();
    // Destroys every trigger (before their world goes).
    void Clear() { m_triggers.clear(); }

private:
    uint32_t m_nextId = 1;
    std::map<uint32_t, std::unique_ptr<CPhysicsTrigger>> m_triggers;
};
