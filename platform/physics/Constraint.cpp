#include "platform/physics/Constraint.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/ListenerList.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Memory.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"

#include <algorithm>

namespace kit
{

Constraint* Constraint::CreateBallAndSocket(RigidBody& a, RigidBody* b, const Vector4& pivot)
{
    EnsureAllocationHooks();
    btRigidBody& ba = a.GetBridge();
    const btVector3 p = ToBt(pivot);
    const btVector3 inA = ba.getWorldTransform().inverse() * p;
    btTypedConstraint* joint = nullptr;
    if (b != nullptr)
    {
        btRigidBody& bb = b->GetBridge();
        joint = new btPoint2PointConstraint(ba, bb, inA, bb.getWorldTransform().inverse() * p);
    }
    else
        joint = new btPoint2PointConstraint(ba, inA);
    return new Constraint(CONSTRAINT_BALL_AND_SOCKET, a, b, new ConstraintBridge(joint));
}

Constraint* Constraint::CreateHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis)
{
    EnsureAllocationHooks();
    btRigidBody& ba = a.GetBridge();
    const btVector3 p = ToBt(pivot);
    btVector3 n = ToBt(axis);
    if (n.length2() > 0.0f)
        n.normalize();
    else
        n = btVector3(0, 0, 1);
    const btTransform toA = ba.getWorldTransform().inverse();
    btTypedConstraint* joint = nullptr;
    if (b != nullptr)
    {
        btRigidBody& bb = b->GetBridge();
        const btTransform toB = bb.getWorldTransform().inverse();
        joint = new btHingeConstraint(ba, bb, toA * p, toB * p, toA.getBasis() * n, toB.getBasis() * n);
    }
    else
        joint = new btHingeConstraint(ba, toA * p, toA.getBasis() * n);
    return new Constraint(CONSTRAINT_HINGE, a, b, new ConstraintBridge(joint));
}

Constraint::Constraint(ConstraintType type, RigidBody& a, RigidBody* b, ConstraintBridge* bridge)
    : m_type(type), m_bodies{&a, b}, m_bridge(bridge)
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

void Constraint::SetBreakingThreshold(float force) { m_breakingThreshold = force > 0.0f ? force : 0.0f; }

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
