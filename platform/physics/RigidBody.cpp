/*
 * Wraps one back-end rigid body and keeps beside it the kit's own record: motion type, quality,
 * mass, inertia, packed damping and limits, properties and listeners. Setters that affect the
 * simulation change the record first and then push it to the bridge through ApplyMotion,
 * ApplyDamping, ApplyGravity and ApplyQuality, so the record stays the source from which the
 * back-end state can be rebuilt. Changes of shape or motion type take the body out of the
 * back-end's world and put it back. Operations that touch simulated state hold the world's lock
 * through Guard, which does nothing for a body in no world.
 */
#include "platform/physics/RigidBody.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/CompactValues.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/ListenerList.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Memory.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace kit
{
namespace
{

// Gives bodies an order of creation that does not depend on their addresses; sorted body lists
// rely on it. Relaxed order is enough, since only the number itself must be unique.
std::atomic<uint64_t> s_nextSerial{1};

bool IsDynamic(MotionType type)
{
    return type != MOTION_KEYFRAMED && type != MOTION_FIXED && type != MOTION_INVALID;
}

// Per-second damping D as the back-end's per-second retention: velocity
// scaled by (1 - b)^dt = e^(-D dt).
float ToBulletDamping(float perSecond) { return perSecond > 0.0f ? 1.0f - std::exp(-perSecond) : 0.0f; }

} // namespace

// The lock of the body's world for the length of one operation.
class RigidBody::Guard
{
public:
    // The world is read once and remembered, so the destructor unlocks the same world that was
    // locked even if the body's world pointer changes in between.
    explicit Guard(const RigidBody& body) : m_world(body.GetWorld())
    {
        if (m_world != nullptr)
            m_world->Lock();
    }
    ~Guard()
    {
        if (m_world != nullptr)
            m_world->Unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    World* m_world;
};

RigidBody* RigidBody::Create(const BodyDesc& desc)
{
    EnsureAllocationHooks();
    return new RigidBody(desc);
}

RigidBody::RigidBody(const BodyDesc& desc)
    : m_shape(desc.shape), m_name(desc.name), m_filterWord(desc.filterWord),
      m_serial(s_nextSerial.fetch_add(1, std::memory_order_relaxed)), m_motionType(desc.motionType),
      m_qualityType(desc.qualityType), m_mass(desc.mass > 0.0f ? desc.mass : 0.0f),
      m_linearDamping(PackHalf(desc.linearDamping)), m_angularDamping(PackHalf(desc.angularDamping)),
      m_gravityFactor(PackHalf(desc.gravityFactor)), m_maxLinearVelocity(EncodeVelocityLimit(desc.maxLinearVelocity)),
      m_maxAngularVelocity(EncodeVelocityLimit(desc.maxAngularVelocity)),
      m_allowedPenetrationDepth(desc.allowedPenetrationDepth)
{
    m_shape->AddReference();
    // An all-zero tensor means "work it out from the shape". A body without mass is computed as if
    // its mass were 1, so that it has a usable tensor if it is made dynamic later.
    const bool noInertia = desc.inertia[0] == Vector4() && desc.inertia[1] == Vector4() && desc.inertia[2] == Vector4();
    if (noInertia)
    {
        const Vector4 diagonal = m_shape->ComputeInertia(m_mass > 0.0f ? m_mass : 1.0f);
        m_inertia[0] = Vector4(diagonal.x, 0, 0, 0);
        m_inertia[1] = Vector4(0, diagonal.y, 0, 0);
        m_inertia[2] = Vector4(0, 0, diagonal.z, 0);
    }
    else
        std::copy(desc.inertia, desc.inertia + 3, m_inertia);
    // After this the quality is a real one, which GetDesc hands on to copies.
    if (m_qualityType == QUALITY_INVALID)
        m_qualityType = m_motionType == MOTION_FIXED       ? QUALITY_FIXED
                        : m_motionType == MOTION_KEYFRAMED ? QUALITY_KEYFRAMED
                                                           : QUALITY_DEBRIS;

    // Built with mass 0 and no motion state; ApplyMotion below sets the real mass, inertia and
    // flags.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, m_shape->GetBridge().GetTop());
    info.m_startWorldTransform = btTransform(ToBt(desc.rotation), ToBt(desc.position));
    info.m_friction = desc.friction;
    info.m_restitution = desc.restitution;
    m_bridge = new BodyBridge(info);
    m_bridge->setUserPointer(this);
    // Without this flag the back-end overwrites a body's gravity with the world's when the body is
    // added, and the gravity factor would be lost.
    m_bridge->setFlags(m_bridge->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    m_previousTransform = FromBt(info.m_startWorldTransform);
    // Must come before the velocities are set, since ApplyMotion clears the spin of a character.
    ApplyMotion();
    ApplyDamping();
    ApplyQuality();
    if (IsDynamic(m_motionType))
    {
        m_bridge->setLinearVelocity(ToBt(desc.linearVelocity));
        m_bridge->setAngularVelocity(m_motionType == MOTION_CHARACTER ? btVector3(0, 0, 0) : ToBt(desc.angularVelocity));
    }
}

// The float's bits go in the low 32 bits and the upper half is zero: 1.0 is stored as 0x3F800000.
uint64_t PropertyFromReal(float value) { return std::bit_cast<uint32_t>(value); }

// Reads the low 32 bits only; a property stored as a plain integer comes back as whatever float
// has those bits.
float PropertyToReal(uint64_t value) { return std::bit_cast<float>(uint32_t(value)); }

// Describes the body as it is now, not as it was created: pose and velocities come from the
// bridge, and damping, gravity factor and velocity limits come back from their packed form, so
// they may differ slightly from the values set. The shape is handed out without a new reference.
BodyDesc RigidBody::GetDesc() const
{
    BodyDesc desc;
    desc.shape = m_shape;
    desc.position = GetPosition();
    desc.rotation = GetRotation();
    desc.linearVelocity = GetLinearVelocity();
    desc.angularVelocity = GetAngularVelocity();
    desc.motionType = m_motionType;
    desc.qualityType = m_qualityType;
    desc.mass = m_mass;
    // Passed on explicitly, so a copy keeps a tensor changed by SetInertiaLocal or the inertia
    // optimiser instead of computing one from the shape.
    GetInertiaLocal(desc.inertia);
    desc.friction = GetFriction();
    desc.restitution = GetRestitution();
    desc.linearDamping = GetLinearDamping();
    desc.angularDamping = GetAngularDamping();
    desc.gravityFactor = GetGravityFactor();
    desc.maxLinearVelocity = GetMaxLinearVelocity();
    desc.maxAngularVelocity = GetMaxAngularVelocity();
    desc.allowedPenetrationDepth = m_allowedPenetrationDepth;
    desc.filterWord = m_filterWord;
    desc.name = m_name;
    return desc;
}

// The copy has its own serial number and is in no world; the listeners stay with the original.
RigidBody* RigidBody::Clone() const
{
    RigidBody* copy = Create(GetDesc());
    copy->m_properties = m_properties;
    return copy;
}

// The bridge and the shape are released after the callbacks, so a listener can still read the body
// in BodyDeleted. The loop walks a copy of the list, since a listener may remove itself while it
// is called.
RigidBody::~RigidBody()
{
    // Constraints hold references to their bodies, so none is left here.
    for (BodyListener* listener : std::vector<BodyListener*>(m_bodyListeners))
        listener->BodyDeleted(*this);
    delete m_bridge;
    m_shape->RemoveReference();
}

// ---- Record

void RigidBody::SetProperty(uint32_t key, uint64_t value) { m_properties[key] = value; }

// Answers 0 for a missing key, the same as for a stored 0; HasProperty tells the two apart.
uint64_t RigidBody::GetProperty(uint32_t key) const
{
    auto it = m_properties.find(key);
    return it != m_properties.end() ? it->second : 0;
}

bool RigidBody::HasProperty(uint32_t key) const { return m_properties.count(key) != 0; }

void RigidBody::RemoveProperty(uint32_t key) { m_properties.erase(key); }

// Swaps the shape but keeps mass and inertia: the stored tensor is not worked out again for the
// new shape.
void RigidBody::SetShape(const Shape& shape)
{
    Guard guard(*this);
    // The same shape is no change here, even if its contents were edited; RefreshShape is for
    // that.
    if (&shape == m_shape)
        return;
    shape.AddReference();
    // The back-end's box, pairs and contacts were made for the old shape. Taking the body out
    // drops them, and adding it again builds them for the new one.
    World* world = GetWorld();
    if (world != nullptr)
        world->m_bullet->removeRigidBody(m_bridge);
    m_bridge->setCollisionShape(shape.GetBridge().GetTop());
    // Only now is the old shape free to go, as the bridge no longer points at it.
    m_shape->RemoveReference();
    m_shape = &shape;
    ApplyMotion();
    ApplyQuality();
    if (world != nullptr)
    {
        world->m_bullet->addRigidBody(m_bridge);
        ApplyGravity();
    }
}

void RigidBody::SetSurfaceVelocity(const Vector4& velocity)
{
    Guard guard(*this);
    m_surfaceVelocity = Vector4(velocity.x, velocity.y, velocity.z, 0.0f);
    // Records whether there is any surface velocity, so setting a zero vector turns it off.
    m_hasSurfaceVelocity = m_surfaceVelocity.Dot3(m_surfaceVelocity) > 0.0f;
}

void RigidBody::RefreshShape()
{
    // For a shape changed in place: the broadphase box is computed again at once, and the body is
    // woken because a sleeping one would go on resting on contacts with the old form.
    Guard guard(*this);
    if (World* world = GetWorld())
        world->m_bullet->updateSingleAabb(m_bridge);
    if (m_motionType != MOTION_FIXED)
        m_bridge->activate(true);
}

// ---- Motion

void RigidBody::ApplyMotion()
{
    BodyBridge& b = *m_bridge;
    // Both type bits are cleared first, so a change from fixed to keyframed does not leave the
    // body marked as both.
    int flags =
        b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    // The back-end calls the contact-added callback only for objects with this flag, and welding
    // needs that call to correct normals on inner edges.
    if (m_shape->GetBridge().IsWelded())
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (IsDynamic(m_motionType))
    {
        // The back-end takes mass 0 as static, so a dynamic body without mass is simulated with
        // mass 1 while GetDesc still answers 0.
        const float mass = m_mass > 0.0f ? m_mass : 1.0f;
        // Only the diagonal goes to the back-end; off-diagonal entries stay in the record without
        // effect.
        b.setMassProps(mass, btVector3(m_inertia[0].x, m_inertia[1].y, m_inertia[2].z));
        b.setCollisionFlags(flags);
        // A character never rotates: no angular response at all.
        const bool upright = m_motionType == MOTION_CHARACTER;
        b.setAngularFactor(upright ? 0.0f : 1.0f);
        if (upright)
            b.setAngularVelocity(btVector3(0, 0, 0));
    }
    else
    {
        // Setting mass 0 makes the back-end mark the body static. The flags are therefore written
        // afterwards, or a keyframed body would end up static as well as kinematic.
        b.setMassProps(0.0f, btVector3(0, 0, 0));
        flags |= m_motionType == MOTION_FIXED ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
        b.setCollisionFlags(flags);
        // A keyframed body keeps its velocities, since they are what moves it; a fixed one must
        // have none, or contacts would see it as moving.
        if (m_motionType == MOTION_FIXED)
        {
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    // The solver uses the inverse inertia in world axes, which has to be rebuilt from the new
    // local values and the current rotation.
    b.updateInertiaTensor();
    ApplyGravity();
}

void RigidBody::ApplyDamping()
{
    // A damping of 0.5 per second becomes 1 - e^-0.5 = 0.393, which leaves 0.607 of the velocity
    // after one second.
    m_bridge->setDamping(ToBulletDamping(UnpackHalf(m_linearDamping)), ToBulletDamping(UnpackHalf(m_angularDamping)));
}

void RigidBody::ApplyGravity()
{
    // Outside a world gravity is zero, so this has to run again once the body is in one.
    const World* world = GetWorld();
    const Vector4 g = world != nullptr ? world->GetGravity() : Vector4();
    m_bridge->setGravity(IsDynamic(m_motionType) ? ToBt(g) * UnpackHalf(m_gravityFactor) : btVector3(0, 0, 0));
}

void RigidBody::ApplyQuality()
{
    // The range test relies on the order of the QualityType values. Fixed and keyframed bodies get
    // no continuous collision whatever their quality.
    if (m_qualityType >= QUALITY_MOVING && m_qualityType <= QUALITY_BULLET && IsDynamic(m_motionType))
    {
        // With a bounding radius of 0.5, a body that moves more than 0.25 in a step is swept as a
        // sphere of radius 0.2. The lower bound of 0.01 keeps the threshold above zero, as zero
        // turns the sweep off.
        const float radius = std::max(m_shape->GetBoundingRadius(), 0.01f);
        m_bridge->setCcdMotionThreshold(radius * 0.5f);
        m_bridge->setCcdSweptSphereRadius(radius * 0.4f);
    }
    else
    {
        m_bridge->setCcdMotionThreshold(0.0f);
        m_bridge->setCcdSweptSphereRadius(0.0f);
    }
}

bool RigidBody::SetMotionType(MotionType type, Activation activation, RefilterMode mode)
{
    Guard guard(*this);
    // False means nothing was done: no listener is called and the body is not woken.
    if (type == m_motionType || type == MOTION_INVALID)
        return false;
    World* world = GetWorld();
    // The back-end sorts a body into static or moving when it is added, by its flags. The flags
    // must therefore change while the body is out of the world.
    if (world != nullptr)
        world->m_bullet->removeRigidBody(m_bridge);
    m_motionType = type;
    ApplyMotion();
    ApplyQuality();
    if (world != nullptr)
    {
        // Re-entering the back-end's world makes its pairs afresh under the
        // filter (which covers both re-filter modes).
        world->m_bullet->addRigidBody(m_bridge);
        ApplyGravity();
        (void)mode;
    }
    if (activation == ACTIVATE && type != MOTION_FIXED)
        m_bridge->activate(true);
    // Called with the world's lock still held and the new type fully in place. The copy lets a
    // listener add or remove listeners meanwhile.
    for (BodyListener* listener : std::vector<BodyListener*>(m_bodyListeners))
        listener->MotionTypeSet(*this);
    return true;
}

void RigidBody::SetQualityType(QualityType quality)
{
    Guard guard(*this);
    m_qualityType = quality;
    ApplyQuality();
}

Transform RigidBody::GetTransform() const
{
    Guard guard(*this);
    return FromBt(m_bridge->getWorldTransform());
}

Vector4 RigidBody::GetPosition() const
{
    Guard guard(*this);
    return FromBt(m_bridge->getWorldTransform().getOrigin());
}

Quaternion RigidBody::GetRotation() const
{
    Guard guard(*this);
    return FromBt(m_bridge->getWorldTransform().getRotation());
}

// A jump, not a motion: velocities are left alone, and the previous pose and time are set equal to
// the current ones, so GetInterpolatedTransform does not draw the body sliding across the gap.
void RigidBody::SetPositionAndRotation(const Vector4& position, const Quaternion& rotation)
{
    Guard guard(*this);
    const btTransform t(ToBt(rotation), ToBt(position));
    m_bridge->setWorldTransform(t);
    m_bridge->setInterpolationWorldTransform(t);
    m_previousTransform = FromBt(t);
    m_previousTime = m_currentTime;
    // Brings the broadphase box to the new place now, so queries before the next step do not look
    // at the old one.
    if (World* world = GetWorld())
        world->m_bullet->updateSingleAabb(m_bridge);
}

void RigidBody::SetPosition(const Vector4& position) { SetPositionAndRotation(position, GetRotation()); }

void RigidBody::SetRotation(const Quaternion& rotation) { SetPositionAndRotation(GetPosition(), rotation); }

Transform RigidBody::GetInterpolatedTransform(float time) const
{
    Guard guard(*this);
    const Transform current = FromBt(m_bridge->getWorldTransform());
    const float span = m_currentTime - m_previousTime;
    // True after a jump, when both times are equal, and also for a NaN span; it keeps the division
    // below from dividing by zero.
    if (!(span > 0.0f))
        return current;
    // From time 1.00 to 1.02, asking for 1.015 gives t = 0.75. Times outside the span give its
    // nearer end, so nothing is extrapolated.
    const float t = std::clamp((time - m_previousTime) / span, 0.0f, 1.0f);
    const Quaternion q = Quaternion::Slerp(m_previousTransform.rotation.ToQuaternion(), current.rotation.ToQuaternion(), t);
    const Vector4 p = m_previousTransform.translation + (current.translation - m_previousTransform.translation) * t;
    return Transform::FromQuaternion(q, p);
}

Vector4 RigidBody::GetLinearVelocity() const
{
    Guard guard(*this);
    return FromBt(m_bridge->getLinearVelocity());
}

Vector4 RigidBody::GetAngularVelocity() const
{
    Guard guard(*this);
    return FromBt(m_bridge->getAngularVelocity());
}

// Ignored for fixed bodies. A zero velocity does not wake the body, so stopping a sleeping one
// leaves it asleep.
void RigidBody::SetLinearVelocity(const Vector4& velocity)
{
    Guard guard(*this);
    if (m_motionType == MOTION_FIXED)
        return;
    m_bridge->setLinearVelocity(ToBt(velocity));
    if (velocity.Dot3(velocity) > 0.0f)
        m_bridge->activate(true);
}

void RigidBody::SetAngularVelocity(const Vector4& velocity)
{
    Guard guard(*this);
    // Characters stay upright, so they take no spin either.
    if (m_motionType == MOTION_FIXED || m_motionType == MOTION_CHARACTER)
        return;
    m_bridge->setAngularVelocity(ToBt(velocity));
    if (velocity.Dot3(velocity) > 0.0f)
        m_bridge->activate(true);
}

Vector4 RigidBody::GetPointVelocity(const Vector4& point) const
{
    Guard guard(*this);
    // Velocity of the body plus spin cross lever arm: a spin of (0, 0, 2) at an offset of (1, 0,
    // 0) adds (0, 2, 0). The point is in world space.
    const btVector3 r = ToBt(point) - m_bridge->getCenterOfMassPosition();
    return FromBt(m_bridge->getLinearVelocity() + m_bridge->getAngularVelocity().cross(r));
}

// Impulses act on dynamic bodies only. The body is woken as well, since the back-end does not move
// a sleeping one.
void RigidBody::ApplyLinearImpulse(const Vector4& impulse)
{
    Guard guard(*this);
    if (!IsDynamic(m_motionType))
        return;
    m_bridge->applyCentralImpulse(ToBt(impulse));
    m_bridge->activate(true);
}

void RigidBody::ApplyPointImpulse(const Vector4& impulse, const Vector4& point)
{
    Guard guard(*this);
    if (!IsDynamic(m_motionType))
        return;
    // The back-end wants the lever arm from the centre of mass in world axes, not the point. For a
    // character the angular factor of zero leaves only the linear part.
    m_bridge->applyImpulse(ToBt(impulse), ToBt(point) - m_bridge->getCenterOfMassPosition());
    m_bridge->activate(true);
}

void RigidBody::ApplyAngularImpulse(const Vector4& impulse)
{
    Guard guard(*this);
    if (!IsDynamic(m_motionType))
        return;
    m_bridge->applyTorqueImpulse(ToBt(impulse));
    m_bridge->activate(true);
}

// The inertia is not scaled along with the mass; callers that want both changed set both. For a
// fixed or keyframed body the value is only stored and takes effect when SetMotionType makes it
// dynamic.
void RigidBody::SetMass(float mass)
{
    Guard guard(*this);
    m_mass = mass > 0.0f ? mass : 0.0f;
    if (IsDynamic(m_motionType))
        ApplyMotion();
}

void RigidBody::GetInertiaLocal(Vector4 rows[3]) const { std::copy(m_inertia, m_inertia + 3, rows); }

void RigidBody::SetInertiaLocal(const Vector4 rows[3])
{
    Guard guard(*this);
    // All three rows are stored for GetInertiaLocal, though ApplyMotion uses only the diagonal.
    std::copy(rows, rows + 3, m_inertia);
    if (IsDynamic(m_motionType))
        ApplyMotion();
}

float RigidBody::GetLinearDamping() const { return UnpackHalf(m_linearDamping); }

void RigidBody::SetLinearDamping(float damping)
{
    Guard guard(*this);
    m_linearDamping = PackHalf(damping);
    ApplyDamping();
}

float RigidBody::GetAngularDamping() const { return UnpackHalf(m_angularDamping); }

void RigidBody::SetAngularDamping(float damping)
{
    Guard guard(*this);
    m_angularDamping = PackHalf(damping);
    ApplyDamping();
}

float RigidBody::GetGravityFactor() const { return UnpackHalf(m_gravityFactor); }

void RigidBody::SetGravityFactor(float factor)
{
    Guard guard(*this);
    m_gravityFactor = PackHalf(factor);
    ApplyGravity();
}

float RigidBody::GetMaxLinearVelocity() const { return DecodeVelocityLimit(m_maxLinearVelocity); }

// Kept in packed form in the record; no limit is passed to the bridge here.
void RigidBody::SetMaxLinearVelocity(float limit) { m_maxLinearVelocity = EncodeVelocityLimit(limit); }

float RigidBody::GetMaxAngularVelocity() const { return DecodeVelocityLimit(m_maxAngularVelocity); }

void RigidBody::SetMaxAngularVelocity(float limit) { m_maxAngularVelocity = EncodeVelocityLimit(limit); }

float RigidBody::GetFriction() const { return m_bridge->getFriction(); }

void RigidBody::SetFriction(float friction)
{
    Guard guard(*this);
    m_bridge->setFriction(friction);
}

float RigidBody::GetRestitution() const { return m_bridge->getRestitution(); }

void RigidBody::SetRestitution(float restitution)
{
    Guard guard(*this);
    m_bridge->setRestitution(restitution);
}

// ---- Activation

bool RigidBody::IsActive() const
{
    Guard guard(*this);
    // A fixed body counts as inactive whatever state the back-end holds for it.
    return m_motionType != MOTION_FIXED && m_bridge->isActive();
}

void RigidBody::Activate()
{
    Guard guard(*this);
    if (m_motionType != MOTION_FIXED)
        m_bridge->activate(true);
}

void RigidBody::RequestDeactivation()
{
    Guard guard(*this);
    // Puts the body to sleep at once instead of waiting for its rest timer. An active body in the
    // same island can keep it from staying asleep.
    if (m_motionType != MOTION_FIXED)
        m_bridge->setActivationState(ISLAND_SLEEPING);
}

// ---- Listeners

void RigidBody::AddContactListener(ContactListener* listener) { AddListenerOnce(m_contactListeners, listener); }

void RigidBody::RemoveContactListener(ContactListener* listener) { RemoveListener(m_contactListeners, listener); }

void RigidBody::SetContactProcessing(bool enabled) { m_contactProcessing = enabled; }

void RigidBody::AddActivationListener(BodyActivationListener* listener) { AddListenerOnce(m_activationListeners, listener); }

void RigidBody::RemoveActivationListener(BodyActivationListener* listener)
{
    RemoveListener(m_activationListeners, listener);
}

// The list holds plain pointers without ownership, so a listener must be removed before it is
// destroyed; SetMotionType and the destructor call those still listed.
void RigidBody::AddBodyListener(BodyListener* listener) { AddListenerOnce(m_bodyListeners, listener); }

void RigidBody::RemoveBodyListener(BodyListener* listener) { RemoveListener(m_bodyListeners, listener); }

} // namespace kit
