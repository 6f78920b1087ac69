// The physics world's life, its pending bodies and constraints, and what it
// answers the listeners.
#include "physics/PhysicsWorld.h"

#include "app/System.h"
#include "console/definitions/PhysicsVars.h"
#include "core/QNSys.h"
#include "physics/PhysicsBroadPhase.h"
#include "physics/PhysicsCollisionFilter.h"
#include "physics/PhysicsCollisionListener.h"
#include "physics/PhysicsConstraintListener.h"
#include "physics/PhysicsContactListener.h"
#include "physics/PhysicsWater.h"
#include "platform/physics/Constraint.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/World.h"
#include "world/World.h"

#include <algorithm>

namespace
{
// Not owned. The destructor clears it, so it does not outlive the world it points to.
CPhysicsWorld* s_current = nullptr;
// Handed out by GetCollisionDisplay() when the hooks name no display, so callers get a valid
// reference either way.
IPhysicsCollisionDisplay s_noDisplay;

template <typename T>
bool Contains(const TDynArray<T*>& list, const T* item)
{
    for (const T* entry : list)
        if (entry == item)
            return true;
    return false;
}

// Drops the entry's reference and moves the last entry into its place.
template <typename T>
bool TakeUnordered(TDynArray<T*>& list, T* item)
{
    for (uint32_t i = 0; i < list.Count(); ++i)
        if (list[i] == item)
        {
            list[i] = list[list.Count() - 1];
            list.RemoveAt(list.Count() - 1);
            // Released only after the entry has left the list. This may be the last reference, so
            // callers must not use the item afterwards unless something else holds one.
            item->RemoveReference();
            return true;
        }
    return false;
}
} // namespace

// Of the parts made in this file, only the water container exists from construction on; the kit
// world, filter and listeners come with Init(). Bodies can be queued and gravity set before that.
CPhysicsWorld::CPhysicsWorld(CSystem& system, CJobManager& jobs, const SWorldServices& services, bool multithreaded,
                             const SHooks& hooks)
    : m_system(system), m_jobs(jobs), m_services(services.WithDefaults()), m_hooks(hooks),
      m_multithreaded(multithreaded), m_waterVolumes(std::make_unique<CPhysicsWaterContainer>(m_services.waterSurface))
{
}

CPhysicsWorld::~CPhysicsWorld()
{
    if (IsUp())
        Shutdown();
    // Cleared only if it is this world, so destroying another one leaves the current world in
    // place.
    if (s_current == this)
        s_current = nullptr;
}

CPhysicsWorld* CPhysicsWorld::GetCurrent() { return s_current; }

void CPhysicsWorld::SetCurrent(CPhysicsWorld* world) { s_current = world; }

// ---- Life

void CPhysicsWorld::Init()
{
    if (IsUp())
        return;
    kit::WorldDesc desc;
    // z is up, so a positive magnitude pulls down. This picks up a value given to SetGravity()
    // while the world was down.
    desc.gravity = kit::Vector4(0.0f, 0.0f, -m_gravity, 0.0f);
    desc.broadphaseWorldSize = BroadphaseWorldSize;
    desc.solverIterations = 4;
    desc.simulationType = m_multithreaded ? kit::SIMULATION_MULTITHREADED : kit::SIMULATION_CONTINUOUS;
    desc.expectedMaxLinearVelocity = 200.0f;
    // At 60 frames a second this is about 0.0167. The lower bound of 1 turns a setting of 0 or
    // less into one second instead of a division by zero.
    desc.expectedMinTimeStep = 1.0f / float(std::max(1, p_fps.GetInt()));
    m_kitWorld = kit::World::Create(desc);

    m_border = std::make_unique<CPhysicsBroadPhase>(BORDER_FIX_ENTITY);
    // The kit gets plain pointers to the border and the listeners below, while the unique_ptrs
    // here own them. Shutdown() must therefore unhook each one before deleting it.
    m_kitWorld->SetBorderListener(m_border.get());
    // Counted by reference, not held in a unique_ptr. The reference from new stays with this class
    // until Shutdown() releases it.
    m_filter = new CPhysicsCollisionFilter();
    m_kitWorld->SetCollisionFilter(m_filter);

    m_collisionListener = std::make_unique<CPhysicsCollisionListener>(*this);
    m_kitWorld->AddContactListener(m_collisionListener.get());
    m_constraintListener = std::make_unique<CPhysicsConstraintListener>(*this);
    m_kitWorld->AddConstraintListener(m_constraintListener.get());
    // Not added to the kit world here, unlike the listeners above, so Shutdown() just deletes it.
    m_contactListener = std::make_unique<CPhysicsContactListener>();
    m_kitWorld->AddIslandActivationListener(this);

    m_interpolatingReader = false;
    m_totalSteps = 0;
}

void CPhysicsWorld::Shutdown()
{
    if (!IsUp())
        return;
    // Has to come first: each volume's destructor reads its phantom and removes it from the kit
    // world, which must still exist.
    m_waterVolumes->DestroyAllWaters();
    m_kitWorld->SetBorderListener(nullptr);
    m_border.reset();
    m_kitWorld->RemoveContactListener(m_collisionListener.get());
    m_collisionListener.reset();
    m_kitWorld->RemoveConstraintListener(m_constraintListener.get());
    m_constraintListener.reset();
    m_kitWorld->RemoveIslandActivationListener(this);
    m_contactListener.reset();
    m_kitWorld->SetCollisionFilter(nullptr);
    m_filter->RemoveReference();
    m_filter = nullptr;
    m_kitWorld->RemoveReference();
    m_kitWorld = nullptr;
    // Whatever is still queued never reached the world. Each queue entry holds a reference of its
    // own, which is given back here.
    for (kit::RigidBody* body : m_pendingEntities)
        body->RemoveReference();
    m_pendingEntities.Clear();
    for (kit::Constraint* constraint : m_pendingConstraints)
        constraint->RemoveReference();
    m_pendingConstraints.Clear();
    for (auto it = m_pendingConstraintStates.begin(); !it.AtEnd(); ++it)
        it->key->RemoveReference();
    m_pendingConstraintStates.Clear();
}

void CPhysicsWorld::OnAreaUnload()
{
    // The volumes exist independently of Init(), so they and the hook are dealt with even while
    // the world is down. Only the filter steps need it up.
    m_waterVolumes->DestroyAllWaters();
    if (m_hooks.areasUnloaded)
        m_hooks.areasUnloaded();
    if (m_filter == nullptr)
        return;
    m_filter->ApplyLayerMatrix();
    m_filter->SetNextSystemGroup(0);
}

IPhysicsBody* CPhysicsWorld::CreateAreaBody(const String& meshPath, CEntity& owner)
{
    // Null while the world is down or when no factory for area bodies has been set.
    return IsUp() && m_areaBodies ? m_areaBodies(*this, meshPath, owner) : nullptr;
}

// ---- Pending bodies and constraints

void CPhysicsWorld::QueueAddEntity(kit::RigidBody& body)
{
    // The queue's own reference keeps the body alive until FlushDeferred(), TakePending() or
    // Shutdown() gives it back.
    body.AddReference();
    m_pendingEntities.PushBack(&body);
}

void CPhysicsWorld::QueueAddEntities(kit::RigidBody* const* bodies, uint32_t count)
{
    const uint32_t needed = m_pendingEntities.Count() + count;
    // Grows to at least double, so many small batches do not reallocate each time. With capacity 8
    // and 6 entries, adding 3 needs 9 and reserves 16, while adding 20 reserves exactly 26.
    if (needed > m_pendingEntities.Capacity())
        m_pendingEntities.Reserve(std::max(needed, m_pendingEntities.Capacity() * 2));
    for (uint32_t i = 0; i < count; ++i)
        QueueAddEntity(*bodies[i]);
}

void CPhysicsWorld::QueueAddConstraint(kit::Constraint& constraint)
{
    constraint.AddReference();
    m_pendingConstraints.PushBack(&constraint);
}

bool CPhysicsWorld::IsEntityAdded(const kit::RigidBody& body) const
{
    // A queued body already counts as added, although the kit world does not know it until the
    // next flush.
    return body.GetWorld() != nullptr || Contains(m_pendingEntities, &body);
}

bool CPhysicsWorld::IsConstraintAdded(const kit::Constraint& constraint) const
{
    return constraint.GetWorld() != nullptr || Contains(m_pendingConstraints, &constraint);
}

// Forgets queued additions and queued enable switches for every constraint attached to the body.
// Constraints already in the world stay there.
void CPhysicsWorld::DropQueuedConstraintWork(kit::RigidBody& body)
{
    // Walks a copy, since releasing a constraint may destroy it and change the body's own list.
    for (kit::Constraint* constraint : std::vector<kit::Constraint*>(body.GetConstraints()))
    {
        // Loops until none is left, because QueueAddConstraint() does not check for duplicates and
        // each entry holds its own reference.
        while (TakeUnordered(m_pendingConstraints, constraint))
        {
        }
        if (m_pendingConstraintStates.Remove(constraint))
            constraint->RemoveReference();
    }
}

bool CPhysicsWorld::TakePending(kit::RigidBody& body) { return TakeUnordered(m_pendingEntities, &body); }

void CPhysicsWorld::RemoveEntity(kit::RigidBody& body)
{
    // Done first, while the body is certain to be alive and still lists its constraints.
    DropQueuedConstraintWork(body);
    // A queued body is not in the world yet, so taking it off the queue is the whole removal. The
    // body may be gone after this, hence the return.
    if (TakePending(body))
        return;
    if (kit::World* world = body.GetWorld())
        world->RemoveBody(body);
}

void CPhysicsWorld::RemoveEntities(kit::RigidBody* const* bodies, uint32_t count)
{
    // A separate loop ahead of the removals, because a constraint may join two bodies of the same
    // batch.
    for (uint32_t i = 0; i < count; ++i)
        DropQueuedConstraintWork(*bodies[i]);
    TDynArray<kit::RigidBody*> remaining;
    for (uint32_t i = 0; i < count; ++i)
        if (!TakePending(*bodies[i]) && bodies[i]->GetWorld() != nullptr)
            remaining.PushBack(bodies[i]);
    // A single body is removed through its own world. Several go to m_kitWorld in one call, which
    // relies on all of them being in that world.
    if (remaining.Count() == 1)
        remaining[0]->GetWorld()->RemoveBody(*remaining[0]);
    else if (remaining.Count() > 1 && m_kitWorld != nullptr)
        m_kitWorld->RemoveBodies(remaining.Data(), remaining.Count());
}

// Returns false only when the constraint is neither in a world nor queued. In that case a waiting
// enable switch is kept, whereas RemoveConstraint() drops it regardless.
bool CPhysicsWorld::TryRemoveConstraint(kit::Constraint& constraint)
{
    if (kit::World* world = constraint.GetWorld())
        world->RemoveConstraint(constraint);
    else if (!TakeUnordered(m_pendingConstraints, &constraint))
        return false;
    // The switch holds its own reference, so the constraint is still alive here if there was an
    // entry to remove.
    if (m_pendingConstraintStates.Remove(&constraint))
        constraint.RemoveReference();
    return true;
}

void CPhysicsWorld::RemoveConstraint(kit::Constraint& constraint)
{
    if (kit::World* world = constraint.GetWorld())
        world->RemoveConstraint(constraint);
    else
        TakeUnordered(m_pendingConstraints, &constraint);
    if (m_pendingConstraintStates.Remove(&constraint))
        constraint.RemoveReference();
}

void CPhysicsWorld::SetConstraintEnabledDeferred(kit::Constraint& constraint, bool enable)
{
    // One entry and one reference per constraint, however often this is called; the last value
    // wins. Enabling and then disabling before a flush leaves it disabled.
    auto entry = m_pendingConstraintStates.Insert(&constraint);
    if (!entry.existed)
        constraint.AddReference();
    entry.value->value = enable;
}

// The order matters: bodies go in before the constraints that join them, and enable switches come
// last so they act on constraints already added. Without a kit world the queued bodies and
// constraints are released without being added, but the switches are still applied.
void CPhysicsWorld::FlushDeferred()
{
    if (m_kitWorld != nullptr && m_pendingEntities.Count() == 1)
        m_kitWorld->AddBody(*m_pendingEntities[0], kit::ACTIVATE);
    else if (m_kitWorld != nullptr && m_pendingEntities.Count() > 1)
        m_kitWorld->AddBodies(m_pendingEntities.Data(), m_pendingEntities.Count(), kit::ACTIVATE);
    for (kit::RigidBody* body : m_pendingEntities)
        body->RemoveReference();
    m_pendingEntities.Clear();

    for (kit::Constraint* constraint : m_pendingConstraints)
    {
        if (m_kitWorld != nullptr)
            m_kitWorld->AddConstraint(*constraint);
        constraint->RemoveReference();
    }
    m_pendingConstraints.Clear();

    for (auto it = m_pendingConstraintStates.begin(); !it.AtEnd(); ++it)
    {
        // Applied before the release, which may destroy the constraint.
        it->key->SetEnabled(it->value);
        it->key->RemoveReference();
    }
    m_pendingConstraintStates.Clear();
}

// ---- World operations

void CPhysicsWorld::SetGravity(float magnitude)
{
    // Kept even while the world is down, for Init() to use.
    m_gravity = magnitude;
    if (m_kitWorld != nullptr)
        m_kitWorld->SetGravity(kit::Vector4(0.0f, 0.0f, -magnitude, 0.0f));
}

// ---- Host

float CPhysicsWorld::GetGameTime() { return m_stepGameTime; }

double CPhysicsWorld::GetCounterSeconds()
{
    // Both are converted before dividing to keep the fraction: 1500 ticks at 1000 per second give
    // 1.5, not 1.
    return double(QNSys::GetTimerCounter()) / double(QNSys::GetTimerFrequency());
}

CEntity* CPhysicsWorld::GetEntity(uint32_t worldIndex) { return m_world != nullptr ? m_world->GetEntity(worldIndex) : nullptr; }

IPhysicsCollisionDisplay& CPhysicsWorld::GetCollisionDisplay()
{
    return m_hooks.collisionDisplay != nullptr ? *m_hooks.collisionDisplay : s_noDisplay;
}
