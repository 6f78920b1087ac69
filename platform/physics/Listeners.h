#pragma once
// The kit's listener interfaces. The back-end has no callbacks of this kind:
// the world synthesises them itself, on the stepping thread, with the
// world's lock held (listeners may call the kit; they must not wait for
// another thread that uses it):
//
// - after the contacts of a substep are found and before they are solved,
//   at the bodies' places then and with the velocities they have then:
//   every new contact point (closer than ContactConfirmDistance) is
//   recorded as a ContactPointConfirmed; and every touching pair with a body
//   that asked for contact processing gives that body's listeners a
//   ContactProcess at once (they must only read the world there);
// - after each substep, in this order: the recorded ContactPointConfirmed
//   events, to the world's contact listeners and to those of both bodies;
//   activation changes found by comparing each body's state with the last
//   substep's (bodies' activation listeners, then the world's island
//   listeners, one call per island); broken constraints found by polling
//   (constraint listeners); bodies whose box left the broadphase volume
//   since the last substep (the border listener, in the order the bodies
//   were made).
// - added, removed and deleted calls come from the world's and bodies' own
//   operations, on the calling thread.

#include "platform/physics/Math.h"

#include <cstdint>

namespace kit
{

class Constraint;
class RigidBody;
class World;

// New points are confirmed when they lie closer than this (metres; the
// back-end keeps points up to a little apart).
constexpr float ContactConfirmDistance = 0.0f;

struct ContactPoint
{
    Vector4 position;
    // From body B towards body A.
    Vector4 normal;
    // Negative when penetrating.
    float distance;
};

struct ContactPointEvent
{
    RigidBody* bodies[2];
    ContactPoint point;
    // (velocity of A at the point - velocity of B at the point) . normal:
    // negative while the bodies approach.
    float projectedVelocity;
    // The list child touched on each side; -1 for bodies without a list.
    int32_t childKeys[2];
};

struct ContactProcessEvent
{
    RigidBody* bodies[2];
    const ContactPoint* points;
    uint32_t pointCount;
};

class ContactListener
{
public:
    virtual ~ContactListener() = default;
    virtual void ContactPointConfirmed(const ContactPointEvent& event) {}
    virtual void ContactProcess(const ContactProcessEvent& event) {}
};

class BodyActivationListener
{
public:
    virtual ~BodyActivationListener() = default;
    virtual void BodyDeactivated(RigidBody& body) {}
    virtual void BodyActivated(RigidBody& body) {}
};

class BodyListener
{
public:
    virtual ~BodyListener() = default;
    virtual void BodyAdded(RigidBody& body) {}
    virtual void BodyRemoved(RigidBody& body) {}
    virtual void MotionTypeSet(RigidBody& body) {}
    // The body is being deleted (its last reference went); it is no longer
    // in a world, and its listeners are dropped after this call.
    virtual void BodyDeleted(RigidBody& body) {}
};

class ConstraintListener
{
public:
    virtual ~ConstraintListener() = default;
    virtual void ConstraintAdded(Constraint& constraint) {}
    virtual void ConstraintRemoved(Constraint& constraint) {}
    virtual void ConstraintBreaking(Constraint& constraint) {}
    virtual void ConstraintRepaired(Constraint& constraint) {}
    // The constraint is being deleted (a constraint's own listeners only).
    virtual void ConstraintDeleted(Constraint& constraint) {}
};

// Islands: bodies connected by contacts or constraints; those of one island
// sleep and wake together.
class IslandActivationListener
{
public:
    virtual ~IslandActivationListener() = default;
    virtual void IslandActivated(RigidBody* const* bodies, uint32_t count) {}
    virtual void IslandDeactivated(RigidBody* const* bodies, uint32_t count) {}
};

// The broadphase border: told once each time a body's box leaves the
// world's broadphase volume (it is told again only after it came back).
class BorderListener
{
public:
    virtual ~BorderListener() = default;
    virtual void BodyLeftBroadphase(RigidBody& body) = 0;
};

} // namespace kit
