/*
 * Keeps a Bullet world and the kit's own lists of bodies, phantoms and constraints in step: adding
 * takes one reference, sets the object's world pointer and hands it to Bullet; removing undoes
 * this and drops the reference last. Public removals of these objects take the lock and check
 * membership, then call a helper that expects both done. Pairs are filtered at two levels:
 * PairFilter judges whole objects in the broadphase, and the compound hooks judge single list
 * children in the narrow phase. The hooks receive shapes only, so NearCallback or a QueryPairScope
 * must first leave the two objects in a thread-local pair.
 */
#include "platform/physics/World.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/ListenerList.h"
#include "platform/physics/Listeners.h"
#include "platform/physics/Memory.h"
#include "platform/physics/Phantom.h"
#include "platform/physics/Shapes.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>

namespace kit
{
namespace
{

bool IsStill(const btCollisionObject* o) { return o->isStaticOrKinematicObject(); }

// The filter word of a body or a phantom.
uint32_t WordOf(const btCollisionObject* o)
{
    if (const RigidBody* body = OwnerOf(o))
        return body->GetCollisionFilterInfo();
    const Phantom* phantom = PhantomOf(o);
    // An object that is neither a body nor a phantom gets word 0.
    return phantom != nullptr ? phantom->GetCollisionFilterInfo() : 0;
}

// The pair the dispatcher is colliding now, for the list children's test
// below (the back-end runs the narrow phase on one thread at a time).
thread_local const btCollisionObject* t_pair[2] = {nullptr, nullptr};
// A filter a query puts in place of the bodies' world's for that test.
thread_local const GroupFilter* t_queryFilter = nullptr;

// The filter word of the list child whose back-end shape is child, on one
// of the current pair's bodies; false when neither has it.
bool ListChildWord(const btCollisionShape* child, uint32_t& word, const GroupFilter*& filter)
{
    // Tries both objects of the pair, since the hook does not say whose child it was given. The
    // child is recognised by the address of its back-end shape, and a disabled child never
    // matches.
    for (const btCollisionObject* object : t_pair)
    {
        const RigidBody* body = OwnerOf(object);
        if (body == nullptr || body->GetShape().GetType() != SHAPE_LIST)
            continue;
        const auto& list = static_cast<const ListShape&>(body->GetShape());
        for (const ShapeBridge::Entry& entry : list.GetBridge().GetEntries())
            if (entry.unique == child && entry.child >= 0 && list.IsChildEnabled(uint32_t(entry.child)))
            {
                word = list.GetChildFilterWord(uint32_t(entry.child));
                // A query's filter wins over the world's. A body outside any world has no filter
                // unless the query brings one, and the hooks take a null filter as "collide".
                filter = t_queryFilter != nullptr       ? t_queryFilter
                         : body->GetWorld() != nullptr ? body->GetWorld()->GetCollisionFilter()
                                                       : nullptr;
                return true;
            }
    }
    return false;
}

// A list child against the other body: the group rule on the child's word
// and the other body's own.
bool ListChildAgainstBody(const btCollisionShape* other, const btCollisionShape* child)
{
    uint32_t word = 0;
    const GroupFilter* filter = nullptr;
    if (!ListChildWord(child, word, filter) || filter == nullptr)
        return true;
    // The other body is recognised by its outermost shape. When neither object has that shape the
    // pair is let through, as it is when the child has no word.
    for (const btCollisionObject* object : t_pair)
        if (object != nullptr && object->getCollisionShape() == other)
            return filter->IsCollisionEnabled(word, WordOf(object));
    return true;
}

// Two list children: the group rule on both children's words.
bool ListChildAgainstListChild(const btCollisionShape* a, const btCollisionShape* b)
{
    uint32_t wordA = 0, wordB = 0;
    const GroupFilter* filter = nullptr;
    // Each lookup writes filter, so the null test has to come after both.
    if (!ListChildWord(a, wordA, filter) || !ListChildWord(b, wordB, filter) || filter == nullptr)
        return true;
    return filter->IsCollisionEnabled(wordA, wordB);
}

// Phantoms only track overlaps: no narrow phase for their pairs.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (PhantomOf(a) != nullptr || PhantomOf(b) != nullptr)
        return;
    // Must be set before the default callback runs, because that is what reaches the compound
    // hooks. Cleared afterwards so that no later test on this thread sees a stale pair.
    t_pair[0] = a;
    t_pair[1] = b;
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    t_pair[0] = t_pair[1] = nullptr;
}

// The world's filter decides every pair; fixed and keyframed bodies never
// pair with each other.
class PairFilter final : public btOverlapFilterCallback
{
public:
    explicit PairFilter(const World& world) : m_world(world) {}
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override
    {
        const auto* oa = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* ob = static_cast<const btCollisionObject*>(b->m_clientObject);
        // Tested ahead of the filter, so two still objects are refused even in a world without
        // one.
        if (IsStill(oa) && IsStill(ob))
            return false;
        // Read from the world at each call, so SetCollisionFilter can swap the filter without
        // installing a new callback.
        const GroupFilter* filter = m_world.GetCollisionFilter();
        if (filter == nullptr)
            return true;
        return filter->IsCollisionEnabled(WordOf(oa), WordOf(ob));
    }

private:
    const World& m_world;
};

} // namespace

// A pair test outside the step: the pair and the filter the list children's
// hooks use, for its length.
QueryPairScope::QueryPairScope(const btCollisionObject* a, const btCollisionObject* b, const GroupFilter* filter)
{
    // The destructor clears these values instead of restoring earlier ones, so scopes must not be
    // nested on a thread, nor opened inside a near callback.
    t_pair[0] = a;
    t_pair[1] = b;
    t_queryFilter = filter;
}

QueryPairScope::~QueryPairScope()
{
    t_pair[0] = t_pair[1] = nullptr;
    t_queryFilter = nullptr;
}

BulletWorld::BulletWorld(World& owner)
    : btDiscreteDynamicsWorld(&dispatcher, &broadphase, &solver, &configuration), m_owner(owner)
{
    // Bullet's ghost objects learn of their overlaps through this callback; without it their
    // overlap lists stay empty.
    getPairCache()->setInternalGhostPairCallback(&ghostPairs);
    dispatcher.setNearCallback(&NearCallback);
    // The back-end's hooks for compound children are process-wide; every
    // world installs the same functions.
    gCompoundChildShapePairCallback = &ListChildAgainstBody;
    gCompoundCompoundChildShapePairCallback = &ListChildAgainstListChild;
}

void BulletWorld::solveConstraints(btContactSolverInfo& info)
{
    // Bullet calls this after collision detection and before the bodies are moved. Running the
    // contact work ahead of the base call lets its changes to contacts reach the solver in the
    // same substep.
    m_owner.OnContactsFound();
    btDiscreteDynamicsWorld::solveConstraints(info);
}

World* World::Create(const WorldDesc& desc)
{
    EnsureAllocationHooks();
    return new World(desc);
}

// m_bullet is initialised before the lock, the filter and the lists, which are declared after it.
// BulletWorld's constructor may therefore keep the reference to this world but must not use those
// members.
World::World(const WorldDesc& desc) : m_desc(desc), m_bullet(new BulletWorld(*this))
{
    InstallWeldingCallback();
    m_bullet->setGravity(ToBt(desc.gravity));
    ApplySolverIterations();
    // Points whose friction direction is set (surface velocities) keep it;
    // all others are computed afresh as before.
    m_bullet->getSolverInfo().m_solverMode |= SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    // The pair cache does not own its filter callback; the destructor deletes it.
    m_bullet->getPairCache()->setOverlapFilterCallback(new PairFilter(*this));
}

World::~World()
{
    {
        // Constraints go first, because their links refer to the bodies. Each removal erases its
        // own entry, which ends the loops. Listeners still registered are called from here too, so
        // they must be alive when the world dies.
        ScopedLock lock(*this);
        while (!m_constraints.empty())
            RemoveConstraintLocked(*m_constraints.back());
        while (!m_phantoms.empty())
            RemovePhantomLocked(*m_phantoms.back());
        while (!m_bodies.empty())
            RemoveBodyLocked(*m_bodies.back());
        // Contacts recorded but not delivered are dropped without a listener call; only their
        // references are given back.
        for (const ContactPointEvent& event : m_recorded)
        {
            event.bodies[0]->RemoveReference();
            event.bodies[1]->RemoveReference();
        }
        m_recorded.clear();
    }
    // Fetched while the cache still exists, and deleted only after the world that may call it.
    btOverlapFilterCallback* filter = m_bullet->getPairCache()->getOverlapFilterCallback();
    delete m_bullet;
    delete filter;
    if (m_filter != nullptr)
        m_filter->RemoveReference();
}

// ---- Bodies

bool World::AddBody(RigidBody& body, Activation activation)
{
    ScopedLock lock(*this);
    // Any world counts, this one included: a body is in one world at most.
    if (body.GetWorld() != nullptr)
    {
        RaiseMessage(MESSAGE_ERROR, MSG_BODY_ALREADY_IN_WORLD, "body is in a world already");
        return false;
    }
    AddBodyLocked(body, activation);
    return true;
}

void World::AddBodies(RigidBody* const* bodies, uint32_t count, Activation activation)
{
    ScopedLock lock(*this);
    m_bodies.reserve(m_bodies.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        // A body listed twice is caught here as well: {A, B, A} adds A and B, then raises one
        // message for the second A. The rest of the array is still added.
        if (bodies[i]->GetWorld() != nullptr)
        {
            RaiseMessage(MESSAGE_ERROR, MSG_BODY_ALREADY_IN_WORLD, "body is in a world already");
            continue;
        }
        AddBodyLocked(*bodies[i], activation);
    }
}

void World::AddBodyLocked(RigidBody& body, Activation activation)
{
    body.AddReference();
    body.m_world.store(this, std::memory_order_release);
    m_bodies.push_back(&body);
    BodyBridge& b = body.GetBridge();
    m_bullet->addRigidBody(&b);
    // Bullet's addRigidBody gives a dynamic body the world's gravity, so the body's own setting
    // has to be applied after it.
    body.ApplyGravity();
    // The body starts without a motion history: previous and current place agree, and both times
    // are the world's, so the span between them is zero.
    body.m_previousTransform = FromBt(b.getWorldTransform());
    body.m_previousTime = body.m_currentTime = m_currentTime;
    body.m_outsideBroadphase = false;
    if (activation == ACTIVATE && body.GetMotionType() != MOTION_FIXED)
        b.activate(true);
    else if (activation == DO_NOT_ACTIVATE && body.GetMotionType() != MOTION_FIXED)
        b.setActivationState(ISLAND_SLEEPING);
    // Read back from Bullet instead of derived from the argument, since setActivationState does
    // not override a body whose deactivation is disabled.
    body.m_wasActive = body.GetMotionType() != MOTION_FIXED && b.isActive();
    // Loops over a copy, so a listener may add or remove listeners during the call. One removed
    // meanwhile is still called, so it must not be deleted until the loop ends.
    for (BodyListener* listener : std::vector<BodyListener*>(body.m_bodyListeners))
        listener->BodyAdded(body);
}

bool World::AddPhantom(Phantom& phantom)
{
    ScopedLock lock(*this);
    if (phantom.GetWorld() != nullptr)
    {
        RaiseMessage(MESSAGE_WARNING, MSG_BODY_NOT_IN_WORLD, "phantom is in a world already");
        return false;
    }
    phantom.AddReference();
    phantom.m_world.store(this, std::memory_order_release);
    m_phantoms.push_back(&phantom);
    // With PairFilter installed, Bullet does not use this group and mask to decide pairs; the
    // phantom's filter word does.
    m_bullet->addCollisionObject(&phantom.GetBridge(), btBroadphaseProxy::SensorTrigger,
                                 btBroadphaseProxy::AllFilter);
    return true;
}

bool World::RemovePhantom(Phantom& phantom)
{
    ScopedLock lock(*this);
    if (phantom.GetWorld() != this)
    {
        RaiseMessage(MESSAGE_WARNING, MSG_BODY_NOT_IN_WORLD, "phantom is not in this world");
        return false;
    }
    RemovePhantomLocked(phantom);
    return true;
}

void World::RemovePhantomLocked(Phantom& phantom)
{
    m_bullet->removeCollisionObject(&phantom.GetBridge());
    // The result of find is used unchecked: the phantom must be in the list, which the callers
    // ensure.
    m_phantoms.erase(std::find(m_phantoms.begin(), m_phantoms.end(), &phantom));
    phantom.m_world.store(nullptr, std::memory_order_release);
    phantom.RemoveReference();
}

void World::UpdatePhantomBounds(Phantom& phantom)
{
    // Takes no lock and does not check membership; the caller must hold the lock, with the phantom
    // in this world.
    m_bullet->updateSingleAabb(&phantom.GetBridge());
    // Pairs of the moved box now, so its overlaps are current for queries.
    m_bullet->getBroadphase()->calculateOverlappingPairs(m_bullet->getDispatcher());
}

bool World::RemoveBody(RigidBody& body)
{
    ScopedLock lock(*this);
    if (body.GetWorld() != this)
    {
        RaiseMessage(MESSAGE_WARNING, MSG_BODY_NOT_IN_WORLD, "body is not in this world");
        return false;
    }
    RemoveBodyLocked(body);
    return true;
}

void World::RemoveBodies(RigidBody* const* bodies, uint32_t count)
{
    ScopedLock lock(*this);
    // Bodies that are not in this world are passed over without a message, unlike in RemoveBody.
    for (uint32_t i = 0; i < count; ++i)
        if (bodies[i]->GetWorld() == this)
            RemoveBodyLocked(*bodies[i]);
}

void World::RemoveBodyLocked(RigidBody& body)
{
    // Links must leave Bullet before the body they refer to. The copy keeps the loop valid if
    // releasing a constraint changes the body's list, and the world test skips constraints that
    // were never added.
    for (Constraint* constraint : std::vector<Constraint*>(body.m_constraints))
        if (constraint->GetWorld() == this)
            RemoveConstraintLocked(*constraint);
    m_bullet->removeRigidBody(&body.GetBridge());
    auto it = std::find(m_bodies.begin(), m_bodies.end(), &body);
    if (it != m_bodies.end())
        m_bodies.erase(it);
    // Cleared before the listeners run, so they see a body without a world. The world's reference
    // is dropped only after them, as it may be the last one.
    body.m_world.store(nullptr, std::memory_order_release);
    for (BodyListener* listener : std::vector<BodyListener*>(body.m_bodyListeners))
        listener->BodyRemoved(body);
    body.RemoveReference();
}

void World::GetActiveBodies(std::vector<RigidBody*>& out) const
{
    ScopedLock lock(*this);
    // Appends without clearing out, and takes no references for the caller.
    for (RigidBody* body : m_bodies)
        if (body->GetMotionType() != MOTION_FIXED && body->GetBridge().isActive())
            out.push_back(body);
}

// ---- Constraints

bool World::AddConstraint(Constraint& constraint)
{
    ScopedLock lock(*this);
    if (constraint.GetWorld() != nullptr)
    {
        RaiseMessage(MESSAGE_ERROR, MSG_CONSTRAINT_ALREADY_IN_WORLD, "constraint is in a world already");
        return false;
    }
    bool bodiesIn = true;
    // Every body has to be in this world, and this is settled before anything changes, so a
    // refused constraint keeps its state and reference count.
    constraint.ForEachBody([&](RigidBody& body) { bodiesIn = bodiesIn && body.GetWorld() == this; });
    if (!bodiesIn)
    {
        RaiseMessage(MESSAGE_ERROR, MSG_CONSTRAINT_BODY_NOT_IN_WORLD, "a body of the constraint is not in this world");
        return false;
    }
    constraint.AddReference();
    constraint.m_world.store(this, std::memory_order_release);
    m_constraints.push_back(&constraint);
    // One constraint may be several Bullet links. By addConstraint's default, linked bodies go on
    // colliding with each other.
    for (btTypedConstraint* link : constraint.GetBridge().Links())
        m_bullet->addConstraint(link);
    constraint.ApplyEnabled();
    if (constraint.GetType() == CONSTRAINT_BALL_SOCKET_CHAIN)
    {
        ++m_chainCount;
        ApplySolverIterations();
    }
    for (ConstraintListener* listener : std::vector<ConstraintListener*>(m_constraintListeners))
        listener->ConstraintAdded(constraint);
    return true;
}

bool World::RemoveConstraint(Constraint& constraint)
{
    ScopedLock lock(*this);
    // Fails without a message, unlike the removal of a body or phantom.
    if (constraint.GetWorld() != this)
        return false;
    RemoveConstraintLocked(constraint);
    return true;
}

void World::RemoveConstraintLocked(Constraint& constraint)
{
    // The constraint must be in this world: for a chain, a second removal would take the unsigned
    // m_chainCount below zero.
    for (btTypedConstraint* link : constraint.GetBridge().Links())
        m_bullet->removeConstraint(link);
    if (constraint.GetType() == CONSTRAINT_BALL_SOCKET_CHAIN)
    {
        // Counted down before the iterations are recomputed, so removing the last chain returns
        // the solver to the description's number.
        --m_chainCount;
        ApplySolverIterations();
    }
    auto it = std::find(m_constraints.begin(), m_constraints.end(), &constraint);
    if (it != m_constraints.end())
        m_constraints.erase(it);
    constraint.m_world.store(nullptr, std::memory_order_release);
    for (ConstraintListener* listener : std::vector<ConstraintListener*>(m_constraintListeners))
        listener->ConstraintRemoved(constraint);
    constraint.RemoveReference();
}

int32_t World::GetSolverIterations() const { return m_bullet->getSolverInfo().m_numIterations; }

void World::ApplySolverIterations()
{
    // Point-to-point links converge slowly through a long chain in a
    // sequential solver: chains get the iterations they need.
    const int32_t iterations = std::max(1, m_desc.solverIterations);
    // With 4 iterations described, a chain raises them to 16 and removing it brings back 4; with
    // 20 described, they stay 20 either way. A described 0 runs as 1.
    m_bullet->getSolverInfo().m_numIterations =
        m_chainCount > 0 ? std::max(iterations, kChainSolverIterations) : iterations;
}

// ---- Filter, gravity, listeners

void World::SetCollisionFilter(GroupFilter* filter)
{
    ScopedLock lock(*this);
    // The new reference is taken before the old one is dropped, so setting the same filter again
    // cannot destroy it. Pairs already in the cache are not tested again here.
    if (filter != nullptr)
        filter->AddReference();
    if (m_filter != nullptr)
        m_filter->RemoveReference();
    m_filter = filter;
}

void World::SetGravity(const Vector4& gravity)
{
    ScopedLock lock(*this);
    m_desc.gravity = gravity;
    m_bullet->setGravity(ToBt(gravity));
    // Bullet's setGravity skips sleeping bodies and knows nothing of the kit's per-body setting,
    // so each body is visited afterwards, asleep or not.
    for (RigidBody* body : m_bodies)
        body->ApplyGravity();
}

void World::AddContactListener(ContactListener* listener) { AddListenerOnce(m_contactListeners, listener); }

void World::RemoveContactListener(ContactListener* listener) { RemoveListener(m_contactListeners, listener); }

void World::AddConstraintListener(ConstraintListener* listener) { AddListenerOnce(m_constraintListeners, listener); }

void World::RemoveConstraintListener(ConstraintListener* listener)
{
    RemoveListener(m_constraintListeners, listener);
}

void World::AddIslandActivationListener(IslandActivationListener* listener) { AddListenerOnce(m_islandListeners, listener); }

void World::RemoveIslandActivationListener(IslandActivationListener* listener)
{
    RemoveListener(m_islandListeners, listener);
}

} // namespace kit
