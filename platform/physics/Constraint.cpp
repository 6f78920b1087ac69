#include "platform/physics/Constraint.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/ConstraintMotor.h"
#include "platform/physics/ListenerList.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Memory.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

#include <algorithm>
#include <cmath>

namespace kit
{

namespace
{
btVector3 UnitOr(const Vector4& v, const btVector3& fallback)
{
    btVector3 n = ToBt(v);
    return n.length2() > 1e-12f ? n.normalized() : fallback;
}

// A frame at pivot whose column `along` is axis and the next column perp
// made perpendicular to it (any perpendicular when perp is along axis).
btTransform Frame(const Vector4& pivot, const Vector4& axisIn, const Vector4& perpIn, int along)
{
    const btVector3 axis = UnitOr(axisIn, btVector3(1, 0, 0));
    btVector3 perp = ToBt(perpIn);
    perp -= axis * perp.dot(axis);
    if (perp.length2() > 1e-12f)
        perp.normalize();
    else
    {
        btVector3 third;
        btPlaneSpace1(axis, perp, third);
    }
    btMatrix3x3 basis;
    if (along == 0) // x axis, y perp (cone-twist)
        basis.setValue(axis.x(), perp.x(), axis.cross(perp).x(), axis.y(), perp.y(), axis.cross(perp).y(), axis.z(),
                       perp.z(), axis.cross(perp).z());
    else // z axis, x perp (hinge: angle 0 along perp)
    {
        const btVector3 y = axis.cross(perp);
        basis.setValue(perp.x(), y.x(), axis.x(), perp.y(), y.y(), axis.y(), perp.z(), y.z(), axis.z());
    }
    return btTransform(basis, ToBt(pivot));
}

btTypedConstraint* MakeJoint(const ConstraintDesc& d, btRigidBody& ba, btRigidBody& bb)
{
    switch (d.type)
    {
    case CONSTRAINT_HINGE:
    case CONSTRAINT_LIMITED_HINGE:
    {
        auto* hinge = new btHingeConstraint(ba, bb, Frame(d.pivotA, d.axisA, d.perpA, 2),
                                            Frame(d.pivotB, d.axisB, d.perpB, 2));
        if (d.type == CONSTRAINT_LIMITED_HINGE)
            hinge->setLimit(d.minAngle, d.maxAngle);
        return hinge;
    }
    case CONSTRAINT_RAGDOLL:
    {
        // Frames: x the twist axis, y the plane axis. Turning about z moves
        // the twist axis toward the plane axis (the plane range, within the
        // cone); turning about y moves it across (the cone).
        auto* joint = new btGeneric6DofSpring2Constraint(ba, bb, Frame(d.pivotA, d.axisA, d.perpA, 0),
                                                         Frame(d.pivotB, d.axisB, d.perpB, 0));
        joint->setLinearLowerLimit(btVector3(0, 0, 0));
        joint->setLinearUpperLimit(btVector3(0, 0, 0));
        const float cone = std::min(d.coneAngle, 1.5f);
        joint->setAngularLowerLimit(btVector3(d.twistMin, -cone, std::max(-cone, d.planeMin)));
        joint->setAngularUpperLimit(btVector3(d.twistMax, cone, std::min(cone, d.planeMax)));
        return joint;
    }
    case CONSTRAINT_BALL_AND_SOCKET:
    default:
        return new btPoint2PointConstraint(ba, bb, ToBt(d.pivotA), ToBt(d.pivotB));
    }
}

// The desc of a joint given in world space at the bodies' current poses.
ConstraintDesc DescFromWorld(ConstraintType type, RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis)
{
    ConstraintDesc desc;
    desc.type = type;
    const Transform ta = a.GetTransform();
    const Transform tb = b != nullptr ? b->GetTransform() : Transform();
    const auto toLocal = [](const Transform& t, const Vector4& v, bool point) {
        const Vector4 d = point ? v - t.translation : v;
        Vector4 out;
        out.x = t.rotation.columns[0].Dot3(d);
        out.y = t.rotation.columns[1].Dot3(d);
        out.z = t.rotation.columns[2].Dot3(d);
        return out;
    };
    desc.pivotA = toLocal(ta, pivot, true);
    desc.pivotB = toLocal(tb, pivot, true);
    desc.axisA = toLocal(ta, axis, false);
    desc.axisB = toLocal(tb, axis, false);
    // The same world direction for angle 0 on both sides.
    btVector3 perp, third;
    btPlaneSpace1(UnitOr(axis, btVector3(0, 0, 1)), perp, third);
    const Vector4 worldPerp(perp.x(), perp.y(), perp.z());
    desc.perpA = toLocal(ta, worldPerp, false);
    desc.perpB = toLocal(tb, worldPerp, false);
    return desc;
}
} // namespace

Constraint* Constraint::Create(const ConstraintDesc& desc, RigidBody& a, RigidBody* b)
{
    EnsureAllocationHooks();
    btRigidBody& bb = b != nullptr ? static_cast<btRigidBody&>(b->GetBridge()) : btTypedConstraint::getFixedBody();
    return new Constraint(desc, a, b, new ConstraintBridge(MakeJoint(desc, a.GetBridge(), bb)));
}

Constraint* Constraint::CreateCopy(const Constraint& source, RigidBody& a, RigidBody* b)
{
    Constraint* copy = Create(source.m_desc, a, b);
    copy->m_motorTarget = source.m_motorTarget;
    if (source.m_motor != nullptr)
    {
        source.m_motor->AddReference();
        copy->m_motor = source.m_motor;
    }
    return copy;
}

Constraint* Constraint::CreatePowered(const Constraint& source, PositionMotor& motor)
{
    Constraint* copy = Create(source.m_desc, *source.m_bodies[0], source.m_bodies[1]);
    if (source.GetType() != CONSTRAINT_LIMITED_HINGE && source.GetType() != CONSTRAINT_RAGDOLL)
        return copy;
    motor.AddReference();
    copy->m_motor = &motor;
    const Quaternion qa = source.m_bodies[0]->GetRotation();
    const Quaternion qb = source.m_bodies[1] != nullptr ? source.m_bodies[1]->GetRotation() : Quaternion();
    copy->m_motorTarget = Quaternion(-qb.x, -qb.y, -qb.z, qb.w) * qa;
    return copy;
}

Constraint* Constraint::CreateBallAndSocket(RigidBody& a, RigidBody* b, const Vector4& pivot)
{
    return Create(DescFromWorld(CONSTRAINT_BALL_AND_SOCKET, a, b, pivot, {0, 0, 1}), a, b);
}

Constraint* Constraint::CreateHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis)
{
    return Create(DescFromWorld(CONSTRAINT_HINGE, a, b, pivot, axis), a, b);
}

Constraint::Constraint(const ConstraintDesc& desc, RigidBody& a, RigidBody* b, ConstraintBridge* bridge)
    : m_desc(desc), m_bodies{&a, b}, m_bridge(bridge)
{
    m_bridge->Get().setUserConstraintPtr(this);
    for (RigidBody* body : m_bodies)
        if (body != nullptr)
        {
            body->AddReference();
            body->m_constraints.push_back(this);
        }
}

Constraint::~Constraint()
{
    for (ConstraintListener* listener : std::vector<ConstraintListener*>(m_listeners))
        listener->ConstraintDeleted(*this);
    delete m_bridge;
    if (m_motor != nullptr)
        m_motor->RemoveReference();
    for (RigidBody* body : m_bodies)
        if (body != nullptr)
        {
            auto& list = body->m_constraints;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
            body->RemoveReference();
        }
}

void Constraint::AddListener(ConstraintListener* listener)
{
    AddListenerOnce(m_listeners, listener);
}

void Constraint::RemoveListener(ConstraintListener* listener)
{
    kit::RemoveListener(m_listeners, listener);
}

RigidBody* Constraint::GetMasterBody() const { return m_bodies[1] != nullptr ? m_bodies[1] : m_bodies[0]; }

RigidBody* Constraint::GetOtherBody() const { return GetMasterBody() == m_bodies[0] ? m_bodies[1] : m_bodies[0]; }

void Constraint::ApplyEnabled() { m_bridge->Get().setEnabled(m_enabled && !m_broken); }

void Constraint::SetEnabled(bool enabled)
{
    World* world = GetWorld();
    if (world != nullptr)
        world->Lock();
    m_enabled = enabled;
    ApplyEnabled();
    if (enabled)
        for (RigidBody* body : m_bodies)
            if (body != nullptr && body->GetMotionType() != MOTION_FIXED)
                body->GetBridge().activate(true);
    if (world != nullptr)
        world->Unlock();
}

void Constraint::SetBreakingThreshold(float force)
{
    m_desc.breakingThreshold = force > 0.0f ? force : 0.0f;
    if (force > 0.0f)
        m_desc.breakable = true;
}

void Constraint::SetBroken(bool broken)
{
    World* world = GetWorld();
    if (world != nullptr)
        world->Lock();
    const bool repaired = m_broken && !broken;
    m_broken = broken;
    ApplyEnabled();
    if (repaired && world != nullptr)
        for (ConstraintListener* listener : std::vector<ConstraintListener*>(world->m_constraintListeners))
            listener->ConstraintRepaired(*this);
    if (world != nullptr)
        world->Unlock();
}

} // namespace kit
