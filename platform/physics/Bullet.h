#pragma once
// Private to the kit layer: the back-end's headers and the bridges between
// the kit's objects and the back-end's. Nothing outside platform/physics
// includes this file.

#include "platform/physics/Math.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <cstdint>
#include <vector>

namespace kit
{

class ExtendedMeshShape;

inline btVector3 ToBt(const Vector4& v) { return btVector3(v.x, v.y, v.z); }
inline Vector4 FromBt(const btVector3& v) { return Vector4(v.x(), v.y(), v.z(), 0.0f); }
// Both sides keep x, y, z, w and rotate by the Hamilton product.
inline btQuaternion ToBt(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion FromBt(const btQuaternion& q) { return Quaternion(q.x(), q.y(), q.z(), q.w()); }

inline btTransform ToBt(const Transform& t)
{
    const Rotation& r = t.rotation;
    btMatrix3x3 basis(r.columns[0].x, r.columns[1].x, r.columns[2].x, r.columns[0].y, r.columns[1].y, r.columns[2].y,
                      r.columns[0].z, r.columns[1].z, r.columns[2].z);
    return btTransform(basis, ToBt(t.translation));
}

inline Transform FromBt(const btTransform& t)
{
    Transform out;
    const btMatrix3x3& b = t.getBasis();
    for (int c = 0; c < 3; ++c)
        out.rotation.columns[c] = Vector4(b[0][c], b[1][c], b[2][c], 0.0f);
    out.translation = FromBt(t.getOrigin());
    return out;
}

// The back-end form of one kit shape.
class ShapeBridge
{
public:
    // A back-end shape placed in the kit shape's frame; child is the list
    // child it stands for (-1 outside lists).
    struct Entry
    {
        btCollisionShape* shape;
        btTransform transform;
        int32_t child;
        // The child of a list inside the list child (-1: none).
        int32_t inner = -1;
        // The mesh a triangle-mesh entry reads (null for other shapes).
        const ExtendedMeshShape* mesh = nullptr;
        // What the top compound holds for the entry: the shape, or a
        // compound of it alone when another entry has the same shape, so
        // the back-end's child hooks tell the entries apart.
        btCollisionShape* unique = nullptr;
    };

    ShapeBridge() = default;
    ~ShapeBridge();
    ShapeBridge(const ShapeBridge&) = delete;
    ShapeBridge& operator=(const ShapeBridge&) = delete;

    // Takes ownership of a back-end shape made for this kit shape.
    btCollisionShape* Own(btCollisionShape* shape)
    {
        m_owned.push_back(shape);
        return shape;
    }
    // Sets the entries and makes the shape bodies use: the single entry
    // itself when it needs no transform, else a compound of the entries.
    void Finish(std::vector<Entry> entries);

    const std::vector<Entry>& GetEntries() const { return m_entries; }
    btCollisionShape* GetTop() const { return m_top; }
    // The list child of a compound child index of the top shape; -1 when
    // the top is not a compound or the entry is no list child.
    int32_t ChildOfTopIndex(int index) const;
    // The entry a compound child index of the top shape stands for; -1
    // when the top is not a compound or the index is outside it.
    int32_t EntryOfTopIndex(int index) const;
    bool IsTopCompound() const { return m_topIsCompound; }
    // Rebuilds a compound top from the entries whose list child is enabled
    // (enabled[child] true, or a child at or past its end). The compound
    // stays the same object, so bodies holding it keep it.
    void SetEnabledChildren(const std::vector<uint8_t>& enabled);

    // Set when a triangle mesh of the shape (or of a child) carries welding
    // information: bodies of it ask for the welding contact callback.
    bool IsWelded() const { return m_welded; }
    void SetWelded() { m_welded = true; }

private:
    std::vector<btCollisionShape*> m_owned;
    std::vector<Entry> m_entries;
    btCollisionShape* m_top = nullptr;
    // Compound child index to entry index (the enabled entries in order).
    std::vector<int32_t> m_compoundEntries;
    bool m_topIsCompound = false;
    bool m_welded = false;
};

// Installs the back-end's contact-added callback that turns contact normals
// on inner triangle edges of welded meshes to the surface's (two-sided).
// Called by every world's creation, before any step; idempotent.
void InstallWeldingCallback();

} // namespace kit

namespace kit
{

class RigidBody;
class World;

// The back-end body of a kit body; its user pointer is the kit body.
class BodyBridge final : public btRigidBody
{
public:
    using btRigidBody::btRigidBody;
    RigidBody& GetOwner() const { return *static_cast<RigidBody*>(getUserPointer()); }
};

// The kit body of a back-end object; null for none or a phantom.
inline RigidBody* OwnerOf(const btCollisionObject* object)
{
    return object != nullptr && object->getInternalType() == btCollisionObject::CO_RIGID_BODY
               ? static_cast<RigidBody*>(object->getUserPointer())
               : nullptr;
}

// The back-end joints of a kit constraint: one, or one per link of a chain
// (never none). Owns them.
class ConstraintBridge
{
public:
    explicit ConstraintBridge(std::vector<btTypedConstraint*> links) : m_links(std::move(links)) {}
    ~ConstraintBridge()
    {
        for (btTypedConstraint* link : m_links)
            delete link;
    }
    ConstraintBridge(const ConstraintBridge&) = delete;
    ConstraintBridge& operator=(const ConstraintBridge&) = delete;
    btTypedConstraint& Get() const { return *m_links.front(); }
    const std::vector<btTypedConstraint*>& Links() const { return m_links; }

private:
    std::vector<btTypedConstraint*> m_links;
};

class Phantom;

// The back-end object of a kit phantom; its user pointer is the phantom.
// Tells the phantom of each body that starts to overlap it.
class PhantomBridge final : public btGhostObject
{
public:
    explicit PhantomBridge(Phantom& owner) : m_owner(owner) {}
    void addOverlappingObjectInternal(btBroadphaseProxy* otherProxy, btBroadphaseProxy* thisProxy) override;

private:
    Phantom& m_owner;
};

inline Phantom* PhantomOf(const btCollisionObject* object)
{
    return object != nullptr && object->getInternalType() == btCollisionObject::CO_GHOST_OBJECT
               ? static_cast<Phantom*>(object->getUserPointer())
               : nullptr;
}

// Sets the pair (and a filter of the query's own, null: the bodies'
// world's) that the back-end's list-child hooks see during a pair test
// outside the step.
class QueryPairScope
{
public:
    QueryPairScope(const btCollisionObject* a, const btCollisionObject* b, const class GroupFilter* filter);
    ~QueryPairScope();
    QueryPairScope(const QueryPairScope&) = delete;
    QueryPairScope& operator=(const QueryPairScope&) = delete;
};

// The parts a back-end world is built from, made before it.
struct BulletParts
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostPairs;
};

// The back-end world: one substep at a time, with the kit's hook between
// finding contacts and solving them.
class BulletWorld final : private BulletParts, public btDiscreteDynamicsWorld
{
public:
    explicit BulletWorld(World& owner);
    // Bullet's whole substep (contacts, islands, solve, integrate,
    // activation) without its clock and motion-state handling.
    void SingleStep(float h) { internalSingleStepSimulation(h); }
    void solveConstraints(btContactSolverInfo& info) override;
    btCollisionDispatcher& GetDispatcher() { return dispatcher; }
    btDbvtBroadphase& GetBroadphase() { return broadphase; }

private:
    World& m_owner;
};

} // namespace kit
