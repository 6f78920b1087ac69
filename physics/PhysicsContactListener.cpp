/*
 * Watches the contacts of subscribed rigid bodies and tells scripts when they start, change or
 * stop rolling or striking. RegisterEntity hangs a subscription on the body's entity info, creates
 * a map entry under owner id and bone, and adds this listener to the body. During a step
 * ContactProcess classifies contact points and records at most one per entry; after the step
 * Dispatch sends what was recorded and clears the marks for the next one. Because the owner's id
 * is part of the key, a change of id has to go through ChangeEntityId.
 */
#include "physics/PhysicsContactListener.h"

#include "physics/PhysicsUserData.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "script/ScriptCall.h"
#include "world/AgentEvents.h"
#include "world/Entity.h"

#include <cmath>

namespace
{

constexpr int32_t RotationEvent = 25;
// Points farther apart than this are not touching.
constexpr float TouchDistance = 0.025f;
// Relative normal speed below which a contact rolls, from which it bounces.
constexpr float ImpactSpeed = 0.05f;

// Recurses through transforms and lists, so one rolling child is enough: a list of a box and a
// sphere can roll.
bool CanRoll(const kit::Shape& shape)
{
    switch (shape.GetType())
    {
    case kit::SHAPE_SPHERE:
    case kit::SHAPE_CYLINDER:
    case kit::SHAPE_CAPSULE:
    case kit::SHAPE_MULTI_SPHERE:
        return true;
    case kit::SHAPE_TRANSFORM:
        return CanRoll(static_cast<const kit::TransformShape&>(shape).GetChild());
    case kit::SHAPE_LIST:
    {
        const auto& list = static_cast<const kit::ListShape&>(shape);
        for (uint32_t i = 0; i < list.GetChildCount(); ++i)
            if (CanRoll(list.GetChildShape(i)))
                return true;
        return false;
    }
    default:
        return false;
    }
}

// Index of the largest absolute component; the later axis wins ties.
int Dominant(const kit::Vector4& v)
{
    // Absolute values make the direction of spin irrelevant: (1, -6, 2) gives 1. A zero vector
    // gives 2, since ties go to the later axis.
    const float a[3] = {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (a[i] >= a[best])
            best = i;
    return best;
}

// A missing owner yields -1, the same value RegisterEntity refuses and ChangeEntityId treats as
// the end of a subscription.
int32_t OwnerIdOf(const CPhysicsEntityInfo& info) { return info.owner != nullptr ? info.owner->GetAgent() : -1; }

// The band is taken from the reference: for 5 it runs from 4 to 6. A reference of 0 matches only
// 0.
bool Within20Percent(float value, float reference) { return value >= 0.8f * reference && value <= 1.2f * reference; }

} // namespace

CPhysicsContactListener::~CPhysicsContactListener()
{
    // The world is going: the bodies' owners may be gone already, so the
    // subscriptions end without looking at them.
    for (kit::RigidBody* body : m_bodies)
    {
        // The body holds a pointer to this listener, so it has to be taken off before the object
        // is destroyed.
        body->RemoveContactListener(this);
        body->SetContactProcessing(false);
        if (CPhysicsEntityInfo* info = GetEntityInfo(body->GetUserData()))
        {
            delete info->contactSubscription;
            info->contactSubscription = nullptr;
        }
    }
}

bool CPhysicsContactListener::RegisterEntity(kit::RigidBody& body, float minDistance, float secondThreshold,
                                             uint8_t flags, float minAngularSpeed, uint8_t axis)
{
    CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    // A second registration fails and leaves the first subscription's settings in force. An owner
    // without an agent id is refused because the id is half of the entry's key.
    if (info == nullptr || info->contactSubscription != nullptr || OwnerIdOf(*info) == -1)
        return false;
    // For a shape that cannot roll, ROLL | IMPACT shrinks to IMPACT, while ROLL alone shrinks to
    // nothing and is refused below.
    if ((flags & SContactSubscription::ROLL) != 0 && !CanRoll(body.GetShape()))
        flags = uint8_t(flags & ~SContactSubscription::ROLL);
    if ((flags & (SContactSubscription::ROLL | SContactSubscription::IMPACT)) == 0)
        return false;
    auto* subscription = new SContactSubscription();
    subscription->minDistance = minDistance;
    subscription->secondThreshold = secondThreshold;
    subscription->minAngularSpeed = minAngularSpeed;
    subscription->flags = flags;
    subscription->axis = axis;
    info->contactSubscription = subscription;
    {
        CMutexLock lock(m_lock);
        // Insert also finds an existing entry, so the assignment resets whatever was recorded
        // earlier under this owner and bone.
        m_contacts.Insert({OwnerIdOf(*info), info->bone}).value->value = ContactEvent();
    }
    body.SetContactProcessing(true);
    body.AddContactListener(this);
    m_bodies.PushBack(&body);
    return true;
}

void CPhysicsContactListener::UnregisterEntity(kit::RigidBody& body)
{
    // The entry is erased under the owner's present id; after an id change ChangeEntityId must
    // have run first, or the old entry stays in the map.
    if (const CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData()))
        Unsubscribe(body, OwnerIdOf(*info));
}

void CPhysicsContactListener::Unsubscribe(kit::RigidBody& body, int32_t ownerId)
{
    // The body leaves the list before the early return below, so the destructor will not visit it
    // even when its subscription is already gone.
    for (uint32_t i = 0; i < m_bodies.Count(); ++i)
        if (m_bodies[i] == &body)
        {
            m_bodies.RemoveAt(i);
            break;
        }
    CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    if (info == nullptr || info->contactSubscription == nullptr)
        return;
    body.RemoveContactListener(this);
    body.SetContactProcessing(false);
    delete info->contactSubscription;
    info->contactSubscription = nullptr;
    CMutexLock lock(m_lock);
    m_contacts.Remove({ownerId, info->bone});
}

void CPhysicsContactListener::ChangeEntityId(kit::RigidBody& body, int32_t oldId, int32_t newId)
{
    CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    if (info == nullptr || info->contactSubscription == nullptr)
        return;
    if (newId == -1)
    {
        // The old id is passed along because the entry is stored under it, whatever the owner
        // reports by now.
        Unsubscribe(body, oldId);
        return;
    }
    CMutexLock lock(m_lock);
    const ContactEvent* old = FindEntry(oldId, info->bone);
    // The entry is copied by value before Remove ends the one that old points to. The last report
    // thus survives the move to the new key.
    const ContactEvent kept = old != nullptr ? *old : ContactEvent();
    m_contacts.Remove({oldId, info->bone});
    m_contacts.Insert({newId, info->bone}).value->value = kept;
}

const CPhysicsContactListener::ContactEvent* CPhysicsContactListener::FindEntry(int32_t owner, int32_t bone) const
{
    const auto* found = m_contacts.Find({owner, bone});
    return found != nullptr ? &found->value : nullptr;
}

void CPhysicsContactListener::ContactProcess(const kit::ContactProcessEvent& event)
{
    // Both bodies may be subscribed, and each has its own entry, so each side is handled
    // separately.
    for (int side = 0; side < 2; ++side)
        ProcessBody(event, side);
}

void CPhysicsContactListener::ProcessBody(const kit::ContactProcessEvent& event, int side)
{
    kit::RigidBody& body = *event.bodies[side];
    const CPhysicsEntityInfo* info = GetEntityInfo(body.GetUserData());
    // A body that is not active leaves its entry unmarked, which Dispatch then takes as the end of
    // the contact.
    if (info == nullptr || info->contactSubscription == nullptr || !body.IsActive())
        return;
    const SContactSubscription& subscription = *info->contactSubscription;
    ContactEvent* entry;
    {
        CMutexLock lock(m_lock);
        // Only the look-up is locked. The pointer is used after the lock is released, so no entry
        // may be erased while a step runs.
        auto inserted = m_contacts.Insert({OwnerIdOf(*info), info->bone});
        entry = &inserted.value->value;
    }
    // Once a point has qualified, further contacts of this entry are ignored until Dispatch clears
    // the mark.
    if (entry->seenThisStep)
        return;
    const kit::Vector4 linear = body.GetLinearVelocity();
    const kit::Vector4 angular = body.GetAngularVelocity();
    const float lin = linear.Length3();
    const float ang = angular.Length3();
    for (uint32_t i = 0; i < event.pointCount; ++i)
    {
        const kit::ContactPoint& point = event.points[i];
        if (point.distance > TouchDistance)
            continue;
        // Velocities are taken at the contact point, so spin counts too. The value is signed and
        // always body 0 relative to body 1, hence the same for either side.
        const float p = (event.bodies[0]->GetPointVelocity(point.position) -
                         event.bodies[1]->GetPointVelocity(point.position))
                            .Dot3(point.normal);
        int32_t type = CONTACT_NONE;
        bool axisMatches = true;
        if (subscription.axis >= 1 && subscription.axis <= 3)
        {
            kit::Vector4 local;
            (&local.x)[subscription.axis - 1] = 1.0f;
            // The subscribed local axis is turned into world space, and only the dominant world
            // axes are compared. An axis of (0.2, 0.9, 0.1) matches a spin of (1, -6, 2), as both
            // are largest in Y.
            axisMatches = Dominant(angular) == Dominant(body.GetRotation().Rotate(local));
        }
        // With both flags set, p = 0.01 is a roll if the spin is fast enough and about the right
        // axis; p = 0.2 is an impact. A slow contact with too little spin is neither, and the next
        // point is tried.
        if ((subscription.flags & SContactSubscription::ROLL) && p < ImpactSpeed &&
            ang >= subscription.minAngularSpeed && axisMatches)
            type = CONTACT_ROLL;
        else if ((subscription.flags & SContactSubscription::IMPACT) && p >= ImpactSpeed)
            type = CONTACT_IMPACT;
        else
            continue;

        // The mark is set even if the filters below drop the point, so that Dispatch does not
        // report a continuing contact as ended.
        entry->seenThisStep = 1;
        if (entry->type == type)
        {
            const float dx = point.position.x - entry->lastPosition[0];
            const float dy = point.position.y - entry->lastPosition[1];
            const float dz = point.position.z - entry->lastPosition[2];
            // Distance is measured from the last recorded point, not the last seen one, so small
            // moves add up: with minDistance 0.5, a point 0.3 away is dropped and one 0.6 away is
            // recorded.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < subscription.minDistance)
                continue;
            // Without a minimum distance the test above drops nothing, so speed decides: both
            // speeds must stay within the band to be dropped. From recorded speeds 10 and 5, 11
            // and 7 is reported because 7 exceeds 6.
            if (subscription.minDistance <= 0.0f && entry->valid && Within20Percent(lin, entry->linearSpeed) &&
                Within20Percent(ang, entry->angularSpeed))
                continue;
        }
        // The event has one normal for two bodies; flipping it for the second gives each entry the
        // normal as seen from its own side.
        const float sign = side == 0 ? 1.0f : -1.0f;
        entry->lastPosition[0] = point.position.x;
        entry->lastPosition[1] = point.position.y;
        entry->lastPosition[2] = point.position.z;
        entry->linearSpeed = lin;
        entry->angularSpeed = ang;
        entry->normal[0] = point.normal.x * sign;
        entry->normal[1] = point.normal.y * sign;
        entry->normal[2] = point.normal.z * sign;
        entry->type = type;
        entry->valid = 1;
        entry->pending = 1;
        return;
    }
}

void CPhysicsContactListener::Dispatch()
{
    // The map is walked without the lock, so no step may be running.
    for (auto it = m_contacts.begin(); !it.AtEnd(); ++it)
    {
        const Id id = it->key;
        ContactEvent& e = it->value;
        if (e.seenThisStep)
        {
            const float n = std::sqrt(e.normal[0] * e.normal[0] + e.normal[1] * e.normal[1] + e.normal[2] * e.normal[2]);
            // A normal that is not roughly of unit length suppresses the event; the record is
            // still consumed, because pending is cleared either way.
            if (e.pending && n > 0.9f && n < 1.1f)
            {
                CScriptCall call;
                BeginAgentEventById(call, uint32_t(id.owner), RotationEvent);
                call.PushBool(true).PushFloat(e.linearSpeed).PushFloat(e.angularSpeed);
                call.PushFloat(e.lastPosition[0]).PushFloat(e.lastPosition[1]).PushFloat(e.lastPosition[2]);
                call.PushFloat(e.normal[0]).PushFloat(e.normal[1]).PushFloat(e.normal[2]);
                call.PushInt(id.bone).PushInt(e.type);
            }
            e.pending = 0;
            e.seenThisStep = 0;
        }
        else if (e.valid)
        {
            // No point qualified in this step though a contact was reported before, so the scripts
            // get a stop event with the last recorded speeds. Clearing valid keeps it from
            // repeating each step.
            CScriptCall call;
            BeginAgentEventById(call, uint32_t(id.owner), RotationEvent);
            call.PushBool(false).PushFloat(e.linearSpeed).PushFloat(e.angularSpeed).PushInt(e.type);
            e.valid = 0;
        }
    }
}
