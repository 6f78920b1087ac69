/*
 * Builds Bullet joints from a description in the bodies' own spaces and looks after them until the
 * constraint goes. The factories that take world-space input first convert it at the bodies'
 * current poses; the constructor then makes one joint, or one per link for a chain, and enters the
 * constraint in its bodies' lists. Because the description is kept, copies, limits-only versions
 * and body replacement can make fresh joints from it. Joints of a constraint in a world are
 * changed under that world's lock, and they act only while the constraint is enabled and not
 * broken.
 */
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
// The limit is on the squared length, so vectors shorter than about 1e-6 give the fallback instead
// of being divided by almost nothing.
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
    // Removes the part of perp that lies along the axis: with axis (1, 0, 0), a perp of (1, 1, 0)
    // becomes (0, 1, 0). If nothing is left, btPlaneSpace1 supplies a unit perpendicular and third
    // is discarded.
    perp -= axis * perp.dot(axis);
    if (perp.length2() > 1e-12f)
        perp.normalize();
    else
    {
        btVector3 third;
        btPlaneSpace1(axis, perp, third);
    }
    // setValue takes its numbers row by row, so each axis is spread over the three rows to end up
    // as a column. The cross products keep the basis right-handed, which a rotation needs.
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
        // Bullet's hinge turns about the z axis of its frames, hence column 2 for the axis.
        // Without setLimit it turns freely.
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
        // Bullet's six-degree joint, in its default rotation order, can only measure the y angle
        // within a quarter turn either way; 1.5 stays just short of pi/2.
        const float cone = std::min(d.coneAngle, 1.5f);
        // The plane range is cut to the cone: a cone of 0.5 with a plane range of -0.8 to 0.3
        // leaves -0.5 to 0.3 about z.
        joint->setAngularLowerLimit(btVector3(d.twistMin, -cone, std::max(-cone, d.planeMin)));
        joint->setAngularUpperLimit(btVector3(d.twistMax, cone, std::min(cone, d.planeMax)));
        return joint;
    }
    case CONSTRAINT_HINGE_LIMITS:
    case CONSTRAINT_RAGDOLL_LIMITS:
    {
        // The six-degree joint with its linear axes free (lower above
        // upper): only the angles are held.
        const bool hinge = d.type == CONSTRAINT_HINGE_LIMITS;
        auto* joint = new btGeneric6DofSpring2Constraint(ba, bb, Frame(d.pivotA, d.axisA, d.perpA, hinge ? 2 : 0),
                                                         Frame(d.pivotB, d.axisB, d.perpB, hinge ? 2 : 0));
        joint->setLinearLowerLimit(btVector3(1, 1, 1));
        joint->setLinearUpperLimit(btVector3(-1, -1, -1));
        if (hinge)
        {
            // A plain hinge (no range) turns freely about its axis.
            const bool limited = d.minAngle < d.maxAngle;
            // The zero ranges about x and y keep the two hinge axes aligned. About z, a lower
            // limit of 1 above an upper limit of -1 means free.
            joint->setAngularLowerLimit(btVector3(0, 0, limited ? d.minAngle : 1.0f));
            joint->setAngularUpperLimit(btVector3(0, 0, limited ? d.maxAngle : -1.0f));
        }
        else
        {
            const float cone = std::min(d.coneAngle, 1.5f);
            joint->setAngularLowerLimit(btVector3(d.twistMin, -cone, std::max(-cone, d.planeMin)));
            joint->setAngularUpperLimit(btVector3(d.twistMax, cone, std::min(cone, d.planeMax)));
        }
        return joint;
    }
    case CONSTRAINT_BALL_AND_SOCKET:
    // A type without a case of its own also becomes a ball joint, which uses the pivots and
    // ignores axes and angles.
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
    // Dotting with the rotation's columns applies the inverse rotation. Only points are shifted by
    // the translation: for an unrotated body at (5, 0, 0), the world point (7, 0, 0) becomes (2,
    // 0, 0), while a direction stays as it is.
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
    return new Constraint(desc, a, b);
}

// Reads the description, body slots and chain pivots, so these must be up to date before the call,
// both in the constructor and in ReplaceBody. The caller stores the result in m_bridge and deletes
// it later.
ConstraintBridge* Constraint::MakeBridge() const
{
    const auto bt = [](RigidBody* body) -> btRigidBody& {
        // A null body becomes Bullet's shared fixed body, which is why pivot and axis B are in
        // world space for a constraint to the world.
        return body != nullptr ? static_cast<btRigidBody&>(body->GetBridge()) : btTypedConstraint::getFixedBody();
    };
    if (m_desc.type != CONSTRAINT_BALL_SOCKET_CHAIN)
        return new ConstraintBridge({MakeJoint(m_desc, bt(m_bodies[0]), bt(m_bodies[1]))});
    const std::vector<RigidBody*> bodies = GetChainBodies();
    std::vector<btTypedConstraint*> links;
    // Three bodies and two pivot pairs give two links, 0-1 and 1-2. The size check in
    // CreateBallSocketChain keeps i + 1 in range.
    for (size_t i = 0; i < m_chainPivots.size(); ++i)
        links.push_back(new btPoint2PointConstraint(bt(bodies[i]), bt(bodies[i + 1]), ToBt(m_chainPivots[i].first),
                                                    ToBt(m_chainPivots[i].second)));
    return new ConstraintBridge(std::move(links));
}

Constraint* Constraint::CreateLimitsOnly(const Constraint& source)
{
    ConstraintDesc desc = source.m_desc;
    switch (source.GetType())
    {
    case CONSTRAINT_HINGE:
        // Equal angles are what MakeJoint reads as no range. Without this, angles left in a plain
        // hinge's description would start to limit it.
        desc.minAngle = desc.maxAngle = 0.0f;
        desc.type = CONSTRAINT_HINGE_LIMITS;
        break;
    case CONSTRAINT_LIMITED_HINGE:
        desc.type = CONSTRAINT_HINGE_LIMITS;
        break;
    case CONSTRAINT_RAGDOLL:
        desc.type = CONSTRAINT_RAGDOLL_LIMITS;
        break;
    default:
        // The cast is needed because adding a reference changes the count. The caller can then
        // release the result the same way in both cases.
        const_cast<Constraint&>(source).AddReference();
        return const_cast<Constraint*>(&source);
    }
    // The new constraint starts outside any world, enabled and unbroken, whatever the state of the
    // source.
    return Create(desc, *source.m_bodies[0], source.m_bodies[1]);
}

Constraint* Constraint::CreateBallSocketChain(const std::vector<RigidBody*>& bodies,
                                              const std::vector<std::pair<Vector4, Vector4>>& pivots)
{
    // The code below dereferences bodies[0] and reads pivots[0] without further checks, so it
    // depends on this test.
    if (bodies.size() < 2 || pivots.size() + 1 != bodies.size() ||
        std::find(bodies.begin(), bodies.end(), nullptr) != bodies.end())
        return nullptr;
    EnsureAllocationHooks();
    ConstraintDesc desc;
    desc.type = CONSTRAINT_BALL_SOCKET_CHAIN;
    // The description has room for one pivot pair, so it records the first link; the joints
    // themselves are made from the full pivot list.
    desc.pivotA = pivots[0].first;
    desc.pivotB = pivots[0].second;
    return new Constraint(desc, *bodies[0], bodies[1], std::vector<RigidBody*>(bodies.begin() + 2, bodies.end()),
                          pivots);
}

std::vector<RigidBody*> Constraint::GetChainBodies() const
{
    if (m_desc.type != CONSTRAINT_BALL_SOCKET_CHAIN)
        return {};
    std::vector<RigidBody*> bodies{m_bodies[0], m_bodies[1]};
    bodies.insert(bodies.end(), m_moreBodies.begin(), m_moreBodies.end());
    return bodies;
}

bool Constraint::HasBody(const RigidBody& body) const
{
    bool found = false;
    ForEachBody([&](RigidBody& own) { found = found || &own == &body; });
    return found;
}

bool Constraint::ReplaceBody(RigidBody& old, RigidBody& replacement)
{
    // Refusing a replacement that is already present keeps a joint from linking a body to itself.
    // It also covers old and replacement being the same body.
    if (!HasBody(old) || HasBody(replacement))
        return false;
    World* world = GetWorld();
    if (world != nullptr)
        world->Lock();
    // Out of the back-end while its joints are re-made; out of the world
    // for good when the replacement is not in it.
    const bool stays = world != nullptr && replacement.GetWorld() == world;
    if (world != nullptr && !stays)
        world->RemoveConstraintLocked(*this);
    else if (world != nullptr)
        for (btTypedConstraint* link : m_bridge->Links())
            world->m_bullet->removeConstraint(link);
    for (RigidBody*& body : m_bodies)
        if (body == &old)
            body = &replacement;
    for (RigidBody*& body : m_moreBodies)
        if (body == &old)
            body = &replacement;
    replacement.AddReference();
    replacement.m_constraints.push_back(this);
    old.m_constraints.erase(std::remove(old.m_constraints.begin(), old.m_constraints.end(), this),
                            old.m_constraints.end());
    // Bullet joints hold references to their rigid bodies and cannot be pointed at others, so new
    // ones are made once the slots are updated. The old ones were taken out of the world first,
    // since it would otherwise keep pointers to deleted joints.
    delete m_bridge;
    m_bridge = MakeBridge();
    // The pointer back to the constraint belongs to each joint and has to be set again on the new
    // ones.
    for (btTypedConstraint* link : m_bridge->Links())
        link->setUserConstraintPtr(this);
    if (stays)
    {
        for (btTypedConstraint* link : m_bridge->Links())
            world->m_bullet->addConstraint(link);
        // A new Bullet joint starts enabled, so a disabled or broken constraint must have its
        // state put back.
        ApplyEnabled();
    }
    if (world != nullptr)
        world->Unlock();
    // This may be the last reference to old, so it is given up only after everything that still
    // uses old.
    old.RemoveReference();
    return true;
}

Constraint* Constraint::CreateCopy(const Constraint& source, RigidBody& a, RigidBody* b)
{
    Constraint* copy = Create(source.m_desc, a, b);
    copy->m_motorTarget = source.m_motorTarget;
    if (source.m_motor != nullptr)
    {
        // Source and copy share one motor object. Each holds its own reference and drops it in its
        // destructor, so either can go first.
        source.m_motor->AddReference();
        copy->m_motor = source.m_motor;
    }
    return copy;
}

Constraint* Constraint::CreatePowered(const Constraint& source, PositionMotor& motor)
{
    Constraint* copy = Create(source.m_desc, *source.m_bodies[0], source.m_bodies[1]);
    // Types that cannot be powered leave here before a reference to the motor is taken.
    if (source.GetType() != CONSTRAINT_LIMITED_HINGE && source.GetType() != CONSTRAINT_RAGDOLL)
        return copy;
    motor.AddReference();
    copy->m_motor = &motor;
    const Quaternion qa = source.m_bodies[0]->GetRotation();
    const Quaternion qb = source.m_bodies[1] != nullptr ? source.m_bodies[1]->GetRotation() : Quaternion();
    // The conjugate of a unit quaternion is its inverse, so this is qB^-1 * qA. Bodies with equal
    // rotations give the identity; with the world as B the target is A's own rotation.
    copy->m_motorTarget = Quaternion(-qb.x, -qb.y, -qb.z, qb.w) * qa;
    return copy;
}

Constraint* Constraint::CreateBallAndSocket(RigidBody& a, RigidBody* b, const Vector4& pivot)
{
    // The axis is only a filler, because a ball joint is made from the pivots alone.
    return Create(DescFromWorld(CONSTRAINT_BALL_AND_SOCKET, a, b, pivot, {0, 0, 1}), a, b);
}

Constraint* Constraint::CreateHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis)
{
    return Create(DescFromWorld(CONSTRAINT_HINGE, a, b, pivot, axis), a, b);
}

Constraint* Constraint::CreateLimitedHinge(RigidBody& a, RigidBody* b, const Vector4& pivot, const Vector4& axis,
                                           float minAngle, float maxAngle, float maxFrictionTorque)
{
    ConstraintDesc desc = DescFromWorld(CONSTRAINT_LIMITED_HINGE, a, b, pivot, axis);
    desc.minAngle = minAngle;
    desc.maxAngle = maxAngle;
    desc.maxFrictionTorque = maxFrictionTorque;
    return Create(desc, a, b);
}

Constraint::Constraint(const ConstraintDesc& desc, RigidBody& a, RigidBody* b, std::vector<RigidBody*> moreBodies,
                       std::vector<std::pair<Vector4, Vector4>> chainPivots)
    : m_desc(desc), m_bodies{&a, b}, m_moreBodies(std::move(moreBodies)), m_chainPivots(std::move(chainPivots))
{
    m_bridge = MakeBridge();
    for (btTypedConstraint* link : m_bridge->Links())
        link->setUserConstraintPtr(this);
    // Each body gets one reference and one list entry, and the destructor undoes both.
    ForEachBody([this](RigidBody& body) {
        body.AddReference();
        body.m_constraints.push_back(this);
    });
}

Constraint::~Constraint()
{
    // Listeners are told first, while the bodies, joints and motor still exist. The loop runs over
    // a copy because a listener may remove itself during the call, which would invalidate
    // iterators into m_listeners.
    for (ConstraintListener* listener : std::vector<ConstraintListener*>(m_listeners))
        listener->ConstraintDeleted(*this);
    // The joints refer to the bodies' Bullet objects, so they go before the references that keep
    // those bodies alive.
    delete m_bridge;
    if (m_motor != nullptr)
        m_motor->RemoveReference();
    ForEachBody([this](RigidBody& body) {
        auto& list = body.m_constraints;
        // The entry is erased before the release, because the release may destroy the body
        // together with its list.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        body.RemoveReference();
    });
}

void Constraint::AddListener(ConstraintListener* listener)
{
    AddListenerOnce(m_listeners, listener);
}

void Constraint::RemoveListener(ConstraintListener* listener)
{
    // The kit:: prefix is needed, as the member function of the same name hides the free one.
    kit::RemoveListener(m_listeners, listener);
}

RigidBody* Constraint::GetMasterBody() const { return m_bodies[1] != nullptr ? m_bodies[1] : m_bodies[0]; }

RigidBody* Constraint::GetOtherBody() const { return GetMasterBody() == m_bodies[0] ? m_bodies[1] : m_bodies[0]; }

void Constraint::ApplyEnabled()
{
    // The two flags are kept apart so that repairing does not switch on what was disabled: after
    // SetEnabled(false), a break and a repair, the joint is still off.
    for (btTypedConstraint* link : m_bridge->Links())
        link->setEnabled(m_enabled && !m_broken);
}

void Constraint::SetEnabled(bool enabled)
{
    World* world = GetWorld();
    if (world != nullptr)
        world->Lock();
    m_enabled = enabled;
    ApplyEnabled();
    // Sleeping bodies would not respond to a joint that has just come on, so they are woken. Fixed
    // bodies do not move and are skipped.
    if (enabled)
        ForEachBody([](RigidBody& body) {
            if (body.GetMotionType() != MOTION_FIXED)
                body.GetBridge().activate(true);
        });
    if (world != nullptr)
        world->Unlock();
}

void Constraint::SetBreakingThreshold(float force)
{
    // Zero and negative forces are stored as 0, which means unbreakable. The breakable flag is
    // never cleared here, so IsBreakable stays true after a threshold is set back to 0.
    m_desc.breakingThreshold = force > 0.0f ? force : 0.0f;
    if (force > 0.0f)
        m_desc.breakable = true;
}

void Constraint::SetBroken(bool broken)
{
    World* world = GetWorld();
    if (world != nullptr)
        world->Lock();
    // Worked out before m_broken is overwritten. Only a change from broken to unbroken counts, so
    // calling SetBroken(false) on an intact constraint notifies nobody.
    const bool repaired = m_broken && !broken;
    m_broken = broken;
    ApplyEnabled();
    // Listeners are called after the joints are back on and while the world's lock is still held.
    // The copied list lets them unregister during the call.
    if (repaired && world != nullptr)
        for (ConstraintListener* listener : std::vector<ConstraintListener*>(world->m_constraintListeners))
            listener->ConstraintRepaired(*this);
    if (world != nullptr)
        world->Unlock();
}

} // namespace kit
