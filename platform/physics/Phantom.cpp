/*
 * Ties each phantom to a back-end ghost object, which collects the objects whose boxes overlap its
 * own. New pairs arrive through the bridge, which passes kit bodies on to the phantom's listener;
 * queries read the same list and sort it. A phantom holds a reference to its shape and owns its
 * bridge, and a move inside a world is made under that world's lock.
 */
#include "platform/physics/Phantom.h"

#include "platform/physics/Bullet.h"
#include "platform/physics/Memory.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Shapes.h"
#include "platform/physics/World.h"

#include <algorithm>

namespace kit
{
namespace
{
std::atomic<uint64_t> s_nextPhantomSerial{1};
}

void PhantomBridge::addOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btBroadphaseProxy* thisProxy)
{
    // The base class adds an object only when its list does not hold it yet, so a grown list marks
    // a first overlap and a repeated pair is not reported again.
    auto* other = static_cast<btCollisionObject*>(otherProxy->m_clientObject);
    const int before = m_overlappingObjects.size();
    btGhostObject::addOverlappingObjectInternal(otherProxy, thisProxy);
    if (m_overlappingObjects.size() != before && other->getInternalType() == btCollisionObject::CO_RIGID_BODY)
        if (RigidBody* body = OwnerOf(other))
            m_owner.OnOverlapAdded(*body);
}

Phantom* Phantom::CreateShape(const Shape& shape, const Transform& transform, uint32_t filterWord, PhantomType type)
{
    EnsureAllocationHooks();
    return new Phantom(shape, transform, filterWord, type);
}

Phantom* Phantom::CreateAabb(const Aabb& box, uint32_t filterWord)
{
    // A box from (0, 0, 0) to (2, 4, 6) gives half extents (1, 2, 3) and centre (1, 2, 3).
    const Vector4 half = (box.max - box.min) * 0.5f;
    BoxShape* shape = BoxShape::Create(Vector4(half.x, half.y, half.z));
    Transform transform;
    transform.translation = (box.max + box.min) * 0.5f;
    transform.translation.w = 0.0f;
    Phantom* phantom = new Phantom(*shape, transform, filterWord, PHANTOM_AABB);
    // The phantom took its own reference, so the one from Create is given back.
    shape->RemoveReference();
    return phantom;
}

Phantom::Phantom(const Shape& shape, const Transform& transform, uint32_t filterWord, PhantomType type)
    : m_shape(&shape), m_type(type), m_filterWord(filterWord),
      m_serial(s_nextPhantomSerial.fetch_add(1, std::memory_order_relaxed))
{
    shape.AddReference();
    m_bridge = new PhantomBridge(*this);
    m_bridge->setCollisionShape(shape.GetBridge().GetTop());
    m_bridge->setWorldTransform(ToBt(transform));
    // Not static: a phantom pairs with fixed bodies as well.
    m_bridge->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    m_bridge->setUserPointer(this);
}

Phantom::~Phantom()
{
    // The bridge points at the shape's collision shape, so it goes before the reference that keeps
    // that alive.
    delete m_bridge;
    m_shape->RemoveReference();
}

Transform Phantom::GetTransform() const { return FromBt(m_bridge->getWorldTransform()); }

void Phantom::SetTransform(const Transform& transform)
{
    World* world = GetWorld();
    if (world == nullptr)
    {
        m_bridge->setWorldTransform(ToBt(transform));
        return;
    }
    World::ScopedLock lock(*world);
    m_bridge->setWorldTransform(ToBt(transform));
    world->UpdatePhantomBounds(*this);
}

void Phantom::OnOverlapAdded(RigidBody& body)
{
    if (m_listener != nullptr)
        m_listener->OverlapAdded(*this, body);
}

void Phantom::GetOverlappingBodies(std::vector<RigidBody*>& out) const
{
    out.clear();
    for (int i = 0; i < m_bridge->getNumOverlappingObjects(); ++i)
    {
        btCollisionObject* object = m_bridge->getOverlappingObject(i);
        if (object->getInternalType() == btCollisionObject::CO_RIGID_BODY)
            if (RigidBody* body = OwnerOf(object))
                out.push_back(body);
    }
    // The back-end's list order depends on when pairs came and went.
    std::sort(out.begin(), out.end(), [](const RigidBody* a, const RigidBody* b) { return a->GetSerial() < b->GetSerial(); });
}

} // namespace kit
