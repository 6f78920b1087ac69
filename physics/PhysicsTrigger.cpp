/*
 * Turns overlaps found during a physics step into script events sent later. A box phantom reports
 * bodies to OnOverlap, which reduces each accepted one to plain numbers and queues them;
 * DispatchAll then goes through the triggers and DispatchPending drains each queue into script
 * calls. The queue is shared between the two sides and guarded by m_lock. Records hold ids and no
 * pointers, so a body may be gone before its event is sent.
 */
#include "physics/PhysicsTrigger.h"

#include "physics/PhysicsLayers.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"

#include <vector>

// The size is the full edge length, while the box shape takes halves: 4 by 2 by 6 becomes 2, 1, 3.
CPhysicsTrigger::CPhysicsTrigger(kit::World& world, uint32_t id, uint32_t ownerAgentId, const kit::Vector4& position,
                                 const kit::Quaternion& rotation, const kit::Vector4& size)
    : m_id(id), m_ownerAgentId(ownerAgentId), m_pose(kit::Transform::FromQuaternion(rotation, position)),
      m_halfExtents(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f), m_world(world)
{
    kit::BoxShape* box = kit::BoxShape::Create(m_halfExtents);
    m_phantom = kit::Phantom::CreateShape(*box, m_pose, g_PhantomLayer);
    // Gives up the reference from Create; from here the phantom's own reference keeps the box
    // alive.
    box->RemoveReference();
    // The cast matters because this class has two bases: readers turn the untyped pointer back
    // into an IPhantom, so exactly that address must be stored.
    m_phantom->SetUserData(static_cast<IPhantom*>(this));
    m_phantom->SetListener(this);
    // Added last, so an overlap reported during the adding already finds its listener and user
    // data.
    m_world.AddPhantom(*m_phantom);
}

CPhysicsTrigger::~CPhysicsTrigger()
{
    // The phantom leaves its world before its links are cleared and its reference dropped.
    // Clearing them means that a phantom held by someone else no longer points at this trigger.
    if (m_phantom->GetWorld() != nullptr)
        m_phantom->GetWorld()->RemovePhantom(*m_phantom);
    m_phantom->SetListener(nullptr);
    m_phantom->SetUserData(nullptr);
    m_phantom->RemoveReference();
}

void CPhysicsTrigger::OnOverlap(kit::RigidBody& body)
{
    const kit::MotionType motion = body.GetMotionType();
    // Keyframed and fixed bodies do not count as movable, and a body without user data has no one
    // to name in the event.
    if (motion == kit::MOTION_KEYFRAMED || motion == kit::MOTION_FIXED || body.GetUserData() == nullptr)
        return;
    const auto* data = static_cast<const CPhysicsUserData*>(body.GetUserData());
    SPending record{};
    if (data->kind == PUDK_ENTITY_INFO)
    {
        const auto* info = static_cast<const CPhysicsEntityInfo*>(data);
        if (info->owner == nullptr)
            return;
        record.id = uint32_t(info->owner->GetAgent());
        record.worldIndex = info->owner->GetId();
        record.bone = info->bone;
    }
    else if (data->kind == PUDK_CHARACTER)
    {
        // The character's record answers its agent and that agent's entity.
        int32_t agent = -1;
        uint32_t worldIndex = 0;
        // A record that names no agent link answers false and queues nothing.
        if (!data->GetPlayspaceOwner(agent, worldIndex))
            return;
        record.id = uint32_t(agent);
        record.worldIndex = worldIndex;
        record.bone = -1;
    }
    else
        return;
    // The record is complete by now, so the lock covers just the append.
    m_lock.Lock();
    m_pending.PushBack(record);
    m_lock.Unlock();
}

bool CPhysicsTrigger::TakeFirst(SPending& out)
{
    // The test for an entry and its removal share one lock, so the entry cannot vanish between
    // them.
    m_lock.Lock();
    const bool any = !m_pending.Empty();
    if (any)
    {
        out = m_pending[0];
        m_pending.RemoveAt(0);
    }
    m_lock.Unlock();
    return any;
}

uint32_t CPhysicsTrigger::GetPendingCount()
{
    m_lock.Lock();
    const uint32_t count = m_pending.Count();
    m_lock.Unlock();
    return count;
}

void CPhysicsTrigger::DispatchPending(CPhysicsTrigger* trigger, const std::function<bool()>& exists)
{
    SPending record{};
    // exists must come first: once it answers false, the short circuit keeps the destroyed trigger
    // from being touched. Taking one record per pass leaves the lock free while the script runs,
    // and reports queued meanwhile are sent by this same loop.
    while (exists() && trigger->TakeFirst(record))
    {
        // Read before the call, because the handler may destroy the trigger.
        const uint32_t owner = trigger->m_ownerAgentId;
        const int32_t id = int32_t(trigger->m_id);
        CScriptCall call;
        BeginAgentEventById(call, owner, EVENT_PHYSICS_TRIGGER_ENTER)
            .PushInt(id)
            .PushUInt(record.id)
            .PushUInt(record.worldIndex)
            .PushInt(record.bone);
        call.Call();
    }
}

uint32_t CPhysicsTriggers::Create(kit::World& world, uint32_t ownerAgentId, const kit::Vector4& position,
                                  const kit::Quaternion& rotation, const kit::Vector4& size)
{
    // Destroy does not give ids back, so a script's old id does not come to mean a newer trigger
    // unless the counter wraps.
    const uint32_t id = m_nextId++;
    m_triggers[id] = std::make_unique<CPhysicsTrigger>(world, id, ownerAgentId, position, rotation, size);
    return id;
}

void CPhysicsTriggers::Destroy(uint32_t id) { m_triggers.erase(id); }

CPhysicsTrigger* CPhysicsTriggers::Find(uint32_t id) const
{
    auto it = m_triggers.find(id);
    return it != m_triggers.end() ? it->second.get() : nullptr;
}

void CPhysicsTriggers::DispatchAll()
{
    // Ids first: handlers may create and destroy triggers meanwhile.
    std::vector<uint32_t> ids;
    for (const auto& entry : m_triggers)
        ids.push_back(entry.first);
    // Each id is looked up again. With ids 1, 2 and 3, if a handler of 1 destroys 2, Find gives
    // null for 2 and 3 is still served. A trigger created meanwhile is not in the list and waits
    // for the next call.
    for (uint32_t id : ids)
        if (CPhysicsTrigger* trigger = Find(id))
            CPhysicsTrigger::DispatchPending(trigger, [this, id, trigger] { return Find(id) == trigger; });
}
