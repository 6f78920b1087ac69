#pragma once
// The kit's phantoms: collision objects that take part in no simulation
// but keep the list of bodies whose boxes overlap theirs, for triggers,
// water volumes and overlap queries. Three kinds as the kit has them: an
// AABB phantom (a box in world axes), a simple shape phantom (a shape at a
// transform) and a caching shape phantom (the same here; the back-end keeps
// no extra cache).
//
// A phantom carries a filter word and user data like a body; the world's
// filter decides which bodies it overlaps. Its overlap listener hears each
// body whose box starts to overlap the phantom's, when the world finds it
// (inside a step or the next query that updates the broadphase, with the
// world's lock held); leaving is not reported. GetOverlappingBodies answers
// the bodies in the order they were made (their serial numbers), so
// queries over them are deterministic.
//
// Threads: as bodies (RigidBody.h): changed under the world's lock on the
// thread that owns the world.

#include "platform/physics/Base.h"
#include "platform/physics/Math.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace kit
{

class Phantom;
class PhantomBridge;
class RigidBody;
class Shape;
class World;

enum PhantomType : int32_t
{
    PHANTOM_AABB = 0,
    PHANTOM_SIMPLE_SHAPE = 1,
    PHANTOM_CACHING_SHAPE = 2,
};

class PhantomListener
{
public:
    virtual ~PhantomListener() = default;
    // A body's box started to overlap the phantom's.
    virtual void OverlapAdded(Phantom& phantom, RigidBody& body) = 0;
};

class Phantom final : public ReferencedObject
{
public:
    // A shape phantom (one reference taken on shape).
    static Phantom* CreateShape(const Shape& shape, const Transform& transform, uint32_t filterWord,
                                PhantomType type = PHANTOM_SIMPLE_SHAPE);
    // A box phantom in world axes.
    static Phantom* CreateAabb(const Aabb& box, uint32_t filterWord);

    PhantomType GetType() const { return m_type; }
    const Shape& GetShape() const { return *m_shape; }
    World* GetWorld() const { return m_world.load(std::memory_order_acquire); }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    uint32_t GetCollisionFilterInfo() const { return m_filterWord; }
    void SetCollisionFilterInfo(uint32_t word) { m_filterWord = word; }
    uint64_t GetSerial() const { return m_serial; }

    Transform GetTransform() const;
    // Moves the phantom; in a world its overlaps follow at the next update.
    void SetTransform(const Transform& transform);

    // Not owned; null for none. Called with the world's lock held.
    void SetListener(PhantomListener* listener) { m_listener = listener; }
    // The overlapping bodies, by serial number.
    void GetOverlappingBodies(std::vector<RigidBody*>& out) const;

    PhantomBridge& GetBridge() const { return *m_bridge; }

private:
    friend class World;
    friend class PhantomBridge;
    Phantom(const Shape& shape, const Transform& transform, uint32_t filterWord, PhantomType type);
    ~Phantom() override;
    void OnOverlapAdded(RigidBody& body);

    PhantomBridge* m_bridge;
    const Shape* m_shape;
    PhantomType m_type;
    std::atomic<World*> m_world{nullptr};
    void* m_userData = nullptr;
    uint32_t m_filterWord;
    uint64_t m_serial;
    PhantomListener* m_listener = nullptr;
};

} // namespace kit
