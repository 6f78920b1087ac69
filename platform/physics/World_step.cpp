// The world's substep and the listener calls synthesised around it.
#include "platform/physics/World.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/CompactValues.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/ConstraintMotor.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Shapes.h"

#include <LinearMath/btTransformUtil.h>

#include <algorithm>
#include <map>

namespace kit
{
namespace
{

// Marks a back-end contact point as confirmed (any non-null value does; the
// back-end keeps it while it refreshes the point and drops it with the point).
int s_confirmedMark;

// Keyframed bodies count as moving here; a caller that wants only simulated ones must exclude them
// itself.
bool IsMoving(const RigidBody& body)
{
    const MotionType type = body.GetMotionType();
    return type != MOTION_FIXED && type != MOTION_INVALID;
}

} // namespace

// Integrate and AdvanceTime take the same lock again while it is held here, so the lock must allow
// nesting.
void World::StepDeltaTime(float h)
{
    ScopedLock lock(*this);
    Integrate(h);
    AdvanceTime();
}

void World::Integrate(float h)
{
    ScopedLock lock(*this);
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!(h > 0.0f))
        return;
    // The collision object count is checked as well, because the back-end may hold objects that
    // are in neither list.
    if (m_bodies.empty() && m_constraints.empty() && m_bullet->getNumCollisionObjects() == 0)
    {
        // Nothing to move or to collide (the start screen steps an empty
        // world every frame): only the world's time goes on.
        m_integratedTime += h;
        return;
    }
    // The start of the step must be saved before MoveKeyframedBodies and the solver change any
    // transform.
    for (RigidBody* body : m_bodies)
    {
        body->m_previousTransform = FromBt(body->GetBridge().getWorldTransform());
        body->m_previousTime = m_integratedTime;
    }
    for (Constraint* constraint : m_constraints)
    {
        const float threshold = constraint->GetBreakingThreshold();
        // Friction as a motor holding zero speed with at most the torque's
        // impulse over the step.
        const float friction = constraint->GetDesc().type == CONSTRAINT_LIMITED_HINGE
                                   ? constraint->GetDesc().maxFrictionTorque
                                   : 0.0f;
        for (btTypedConstraint* link : constraint->GetBridge().Links())
        {
            // The threshold is a force, while Bullet compares impulses: 1000 over a step of 0.02
            // becomes 20. It is set anew each step because h may differ. A threshold of zero or
            // less means the link cannot break.
            link->setBreakingImpulseThreshold(threshold > 0.0f ? threshold * h : SIMD_INFINITY);
            // The torque is turned into an impulse in the same way: 5 over 0.02 gives at most 0.1
            // to hold the hinge still.
            if (friction > 0.0f && link->getConstraintType() == HINGE_CONSTRAINT_TYPE)
                static_cast<btHingeConstraint*>(link)->enableAngularMotor(true, 0.0f, friction * h);
        }
    }
    MoveKeyframedBodies(h);
    PrepareCharacters(h);
    ApplyConstraintMotors(m_constraints, h);
    // Gravity is added as a force just before the step, and forces are cleared right after it.
    // Without the clearing they would pile up from one step to the next.
    m_bullet->applyGravity();
    m_bullet->SingleStep(h);
    m_bullet->clearForces();
    // Clamping after the solver means the next step starts from speeds within the limits.
    ClampVelocities();
    // The integrated time now runs ahead of m_currentTime until AdvanceTime brings them together.
    m_integratedTime += h;
    for (RigidBody* body : m_bodies)
        body->m_currentTime = m_integratedTime;
}

// Finds contacts without moving anything. New ones are only recorded here; their listeners hear of
// them at the next AdvanceTime.
void World::Collide()
{
    ScopedLock lock(*this);
    m_bullet->performDiscreteCollisionDetection();
    OnContactsFound();
}

// The two passes that report contacts go before the two that alter friction. Those changes matter
// only to a solver run that comes after them.
void World::OnContactsFound()
{
    RecordNewContacts();
    ProcessContacts();
    ApplySurfaceVelocities();
    AdjustCharacterContacts();
}

void World::PrepareCharacters(float h)
{
    for (RigidBody* body : m_bodies)
        if (CharacterBody* character = body->GetCharacter())
        {
            // The flag is cleared after this call, so BeforeSubstep still sees what the last
            // contact pass found.
            character->BeforeSubstep(h, m_integratedTime);
            character->m_touchingDynamic = false;
        }
}

void World::AdjustCharacterContacts()
{
    btCollisionDispatcher& dispatcher = m_bullet->GetDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0)
            continue;
        // A character can be either body of a manifold, and when both are characters each gets its
        // turn.
        for (int side = 0; side < 2; ++side)
        {
            const RigidBody* self = OwnerOf(side == 0 ? manifold->getBody0() : manifold->getBody1());
            CharacterBody* character = self != nullptr ? self->GetCharacter() : nullptr;
            if (character == nullptr || self->GetMotionType() != MOTION_CHARACTER)
                continue;
            const RigidBody* other = OwnerOf(side == 0 ? manifold->getBody1() : manifold->getBody0());
            // Anything that is neither fixed nor keyframed counts as dynamic; an object without an
            // owning body does not.
            if (other != nullptr && other->GetMotionType() != MOTION_FIXED &&
                other->GetMotionType() != MOTION_KEYFRAMED)
                character->m_touchingDynamic = true;
            for (int i = 0; i < manifold->getNumContacts(); ++i)
            {
                btManifoldPoint& point = manifold->getContactPoint(i);
                // The normal on B points from B toward A; turned toward the
                // character.
                const btVector3 normal = side == 0 ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
                // Without friction, ground the character cannot walk on has no grip to hold it
                // there. The change is to the shared point, so it applies to both bodies.
                if (!character->IsWalkable(FromBt(normal)))
                    point.m_combinedFriction = 0.0f;
            }
        }
    }
}

void World::ApplySurfaceVelocities()
{
    btCollisionDispatcher& dispatcher = m_bullet->GetDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const RigidBody* bodies[2] = {OwnerOf(manifold->getBody0()), OwnerOf(manifold->getBody1())};
        const bool moving[2] = {bodies[0] != nullptr && bodies[0]->m_hasSurfaceVelocity,
                                bodies[1] != nullptr && bodies[1]->m_hasSurfaceVelocity};
        if (!moving[0] && !moving[1])
        {
            // A surface that stopped: its points go back to plain friction.
            for (int i = 0; i < manifold->getNumContacts(); ++i)
                manifold->getContactPoint(i).m_contactPointFlags &= ~BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            if (!moving[side])
                continue;
            const btVector3 velocity = ToBt(bodies[side]->m_surfaceVelocity);
            for (int i = 0; i < manifold->getNumContacts(); ++i)
            {
                btManifoldPoint& point = manifold->getContactPoint(i);
                // The surface's motion along the contact plane: the solver
                // drives the other body's sliding toward it.
                const btVector3& normal = point.m_normalWorldOnB;
                // Taking away the part along the normal leaves the sliding part: velocity (2, 1,
                // 0) on normal (0, 1, 0) gives (2, 0, 0), so the direction is (1, 0, 0) and the
                // speed 2.
                const btVector3 tangent = velocity - normal * normal.dot(velocity);
                const btScalar speed = tangent.length();
                // A surface moving straight along the normal, or hardly at all, has no sliding
                // direction, and dividing by its length would fail.
                if (speed < SIMD_EPSILON)
                    continue;
                point.m_lateralFrictionDir1 = tangent / speed;
                // The solver's relative velocity is body 0's minus body 1's.
                point.m_contactMotion1 = side == 0 ? -speed : speed;
                // The flag makes the solver use the direction and motion set here instead of
                // working out its own friction direction.
                point.m_contactPointFlags |= BT_CONTACT_FLAG_LATERAL_FRICTION_INITIALIZED;
            }
        }
    }
}

void World::AdvanceTime()
{
    ScopedLock lock(*this);
    // A substep is counted only if time has moved, so a call after Collide alone delivers contacts
    // without counting one.
    if (m_integratedTime != m_currentTime)
        ++m_substeps;
    // The time is brought up to date before any listener is called, so they see the time of the
    // finished step.
    m_currentTime = m_integratedTime;
    DeliverContacts();
    PollActivation();
    PollBrokenConstraints();
    CheckBorder();
}

// Bullet's solver does not integrate keyframed bodies, so they are carried along their set
// velocities here, before the step.
void World::MoveKeyframedBodies(float h)
{
    for (RigidBody* body : m_bodies)
    {
        if (body->GetMotionType() != MOTION_KEYFRAMED)
            continue;
        BodyBridge& b = body->GetBridge();
        if (!b.isActive())
            continue;
        btTransform moved;
        // The move covers h seconds of both velocities: at (0, 0, 3) and a step of 0.02 the body
        // goes 0.06 along z.
        btTransformUtil::integrateTransform(b.getWorldTransform(), b.getLinearVelocity(), b.getAngularVelocity(), h,
                                            moved);
        b.setWorldTransform(moved);
        // The interpolation state is set to match, so code reading it finds the same place and
        // velocities as the body has.
        b.setInterpolationWorldTransform(moved);
        b.setInterpolationLinearVelocity(b.getLinearVelocity());
        b.setInterpolationAngularVelocity(b.getAngularVelocity());
    }
}

void World::ClampVelocities()
{
    for (RigidBody* body : m_bodies)
    {
        // Keyframed bodies keep the speed they were given, whatever its size.
        if (!IsMoving(*body) || body->GetMotionType() == MOTION_KEYFRAMED)
            continue;
        BodyBridge& b = body->GetBridge();
        if (!b.isActive())
            continue;
        const float maxLinear = DecodeVelocityLimit(body->m_maxLinearVelocity);
        const float maxAngular = DecodeVelocityLimit(body->m_maxAngularVelocity);
        const btVector3 v = b.getLinearVelocity();
        // Comparing squares saves a root and keeps a zero vector out of the division. Over a limit
        // of 10, (0, -20, 0) is scaled by 0.5 to (0, -10, 0), keeping its direction.
        if (v.length2() > maxLinear * maxLinear)
            b.setLinearVelocity(v * (maxLinear / v.length()));
        const btVector3 w = b.getAngularVelocity();
        if (w.length2() > maxAngular * maxAngular)
            b.setAngularVelocity(w * (maxAngular / w.length()));
    }
}

void World::RecordNewContacts()
{
    btCollisionDispatcher& dispatcher = m_bullet->GetDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        RigidBody* a = OwnerOf(manifold->getBody0());
        RigidBody* b = OwnerOf(manifold->getBody1());
        if (a == nullptr || b == nullptr)
            continue;
        const btRigidBody& ba = a->GetBridge();
        const btRigidBody& bb = b->GetBridge();
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            btManifoldPoint& point = manifold->getContactPoint(i);
            // A marked point was recorded before. One still too far apart is left unmarked, so a
            // later pass can take it once it comes closer.
            if (point.m_userPersistentData != nullptr || point.getDistance() > ContactConfirmDistance)
                continue;
            point.m_userPersistentData = &s_confirmedMark;
            const btVector3 at = point.getPositionWorldOnB();
            // The velocity is asked for at an offset from the centre of mass, so the body's spin
            // is included.
            const btVector3 va = ba.getVelocityInLocalPoint(at - ba.getCenterOfMassPosition());
            const btVector3 vb = bb.getVelocityInLocalPoint(at - bb.getCenterOfMassPosition());
            ContactPointEvent event;
            event.bodies[0] = a;
            event.bodies[1] = b;
            event.point.position = FromBt(at);
            event.point.normal = FromBt(point.m_normalWorldOnB);
            event.point.distance = point.getDistance();
            // The normal points from B toward A, so approach is negative: A falling at (0, -2, 0)
            // onto a resting B with normal (0, 1, 0) gives -2.
            event.projectedVelocity = (va - vb).dot(point.m_normalWorldOnB);
            event.childKeys[0] = a->GetShape().GetBridge().ChildOfTopIndex(point.m_index0);
            event.childKeys[1] = b->GetShape().GetBridge().ChildOfTopIndex(point.m_index1);
            // The event holds plain pointers until it is delivered, so each body gets a reference
            // that DeliverContacts gives back.
            a->AddReference();
            b->AddReference();
            m_recorded.push_back(event);
        }
    }
}

void World::DeliverContacts()
{
    std::vector<ContactPointEvent> recorded;
    // Emptying the member first means contacts recorded during the callbacks wait for the next
    // delivery and do not disturb this loop.
    recorded.swap(m_recorded);
    for (const ContactPointEvent& event : recorded)
    {
        // Bodies removed since the contact was found are not told.
        if (event.bodies[0]->GetWorld() == this && event.bodies[1]->GetWorld() == this)
        {
            // The loop runs over a copy, so a listener may add or remove listeners during the
            // call. The world's listeners come first, then those of each body.
            for (ContactListener* listener : std::vector<ContactListener*>(m_contactListeners))
                listener->ContactPointConfirmed(event);
            for (RigidBody* body : event.bodies)
                for (ContactListener* listener : std::vector<ContactListener*>(body->m_contactListeners))
                    listener->ContactPointConfirmed(event);
        }
        // The references are released for skipped events too, or removed bodies would never be
        // freed.
        event.bodies[0]->RemoveReference();
        event.bodies[1]->RemoveReference();
    }
}

// Unlike a confirmed contact, which is told once, this reports the manifold's present points on
// each pass, if at least one of the two bodies asks for it.
void World::ProcessContacts()
{
    btCollisionDispatcher& dispatcher = m_bullet->GetDispatcher();
    std::vector<ContactPoint> points;
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        RigidBody* bodies[2] = {OwnerOf(manifold->getBody0()), OwnerOf(manifold->getBody1())};
        if (bodies[0] == nullptr || bodies[1] == nullptr || manifold->getNumContacts() == 0)
            continue;
        if (!bodies[0]->m_contactProcessing && !bodies[1]->m_contactProcessing)
            continue;
        points.clear();
        for (int i = 0; i < manifold->getNumContacts(); ++i)
        {
            const btManifoldPoint& point = manifold->getContactPoint(i);
            points.push_back({FromBt(point.getPositionWorldOnB()), FromBt(point.m_normalWorldOnB), point.getDistance()});
        }
        // The event points into the local vector, which is refilled for the next manifold, so a
        // listener must copy any points it wants to keep.
        const ContactProcessEvent event{{bodies[0], bodies[1]}, points.data(), uint32_t(points.size())};
        for (RigidBody* body : bodies)
            if (body->m_contactProcessing)
                for (ContactListener* listener : body->m_contactListeners)
                    listener->ContactProcess(event);
    }
}

void World::PollActivation()
{
    std::map<int, std::vector<RigidBody*>> woke;
    std::map<int, std::vector<RigidBody*>> slept;
    for (RigidBody* body : std::vector<RigidBody*>(m_bodies))
    {
        // A body that is fixed or has no valid motion type counts as inactive whatever the
        // back-end says.
        const bool active = IsMoving(*body) && body->GetBridge().isActive();
        // Only a change since the last poll is told; the remembered state is updated before the
        // listeners run.
        if (active == body->m_wasActive)
            continue;
        body->m_wasActive = active;
        for (BodyActivationListener* listener : std::vector<BodyActivationListener*>(body->m_activationListeners))
        {
            if (active)
                listener->BodyActivated(*body);
            else
                listener->BodyDeactivated(*body);
        }
        (active ? woke : slept)[body->GetBridge().getIslandTag()].push_back(body);
    }
    // Islands are told after all body listeners, those that fell asleep first. If bodies with tags
    // 3, 3 and 7 woke, each listener gets two calls, with counts 2 and 1.
    for (IslandActivationListener* listener : std::vector<IslandActivationListener*>(m_islandListeners))
    {
        for (const auto& [island, bodies] : slept)
            listener->IslandDeactivated(bodies.data(), uint32_t(bodies.size()));
        for (const auto& [island, bodies] : woke)
            listener->IslandActivated(bodies.data(), uint32_t(bodies.size()));
    }
}

void World::PollBrokenConstraints()
{
    for (Constraint* constraint : std::vector<Constraint*>(m_constraints))
    {
        // Constraints already reported, switched off on purpose or without a threshold are passed
        // over, so a disabled link below can only mean a break.
        if (constraint->m_broken || !constraint->m_enabled || constraint->GetBreakingThreshold() <= 0.0f)
            continue;
        if (constraint->GetBridge().Get().isEnabled())
            continue;
        // The back-end switched it off: its impulse passed the threshold.
        constraint->m_broken = true;
        for (ConstraintListener* listener : std::vector<ConstraintListener*>(m_constraintListeners))
            listener->ConstraintBreaking(*constraint);
    }
}

void World::CheckBorder()
{
    // The world is a cube centred on the origin: a size of 1000 puts its faces at -500 and 500 on
    // each axis.
    const float half = 0.5f * m_desc.broadphaseWorldSize;
    std::vector<RigidBody*> left;
    for (RigidBody* body : m_bodies)
    {
        if (!IsMoving(*body) || !body->GetBridge().isActive())
            continue;
        btVector3 min, max;
        body->GetBridge().getAabb(min, max);
        // Crossing one face with any part of the box is enough; the body need not be wholly
        // outside.
        const bool outside = min.x() < -half || min.y() < -half || min.z() < -half || max.x() > half ||
                             max.y() > half || max.z() > half;
        // Only the step from inside to outside is collected, so a body that stays out is told once
        // and again only after it has come back.
        if (outside && !body->m_outsideBroadphase)
            left.push_back(body);
        // The state is kept up even without a border, so one set later does not hear of bodies
        // already outside.
        body->m_outsideBroadphase = outside;
    }
    if (left.empty() || m_border == nullptr)
        return;
    // Sorting by serial makes the order of the calls independent of the order in m_bodies.
    std::sort(left.begin(), left.end(), [](const RigidBody* a, const RigidBody* b) { return a->GetSerial() < b->GetSerial(); });
    for (RigidBody* body : left)
    {
        // The reference keeps the body alive through the callback, even if the border drops it
        // from the world.
        body->AddReference();
        m_border->BodyLeftBroadphase(*body);
        body->RemoveReference();
    }
}

} // namespace kit
