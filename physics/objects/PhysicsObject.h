#pragma once
// The rigid-body side of a mesh entity. The entity holds one object and
// drives it through the virtual operations below; every body an object
// makes or adopts points at the object's `info` as its kit user data, so
// contact and ray queries find the owning entity.
//
// - CPhysicsObjectStatic: one fixed body over the list of a physics mesh
//   resource's trees; the same class makes the script blocker (a keyframed
//   box).
// - CPhysicsObjectStaticPremade: the static body plus the one body of a
//   kit asset's first physics system, made fixed.
// - CPhysicsObjectDynamic: a view on one part of a CPhysicsSystem; it owns
//   no body and presents the part's body in the entity's frame (the body's
//   transform times the inverse of its transform at creation).
//
// Ownership: deleting an object releases its kit and resource references
// but does not take bodies out of the world; owners remove it first
// (RemoveFromWorld). A dynamic object's destructor clears its system's
// back pointer.
//
// Threads: the thread that owns the physics world (main, or loading while
// the main thread does no world work).

#include "core/String.h"
#include "physics/PhysicsUserData.h"
#include "platform/physics/Math.h"
#include "world/WorldPhysics.h"

#include <cstdint>
#include <memory>

namespace kit
{
class PhysicsSystem;
class RigidBody;
} // namespace kit

class CHavokRes;
class CHavokResManager;
class CPhysicsCollisionFilter;
class CPhysicsContactListener;
class CPhysicsShapeRes;
class CPhysicsShapeResManager;
class CPhysicsSystem;
class CPhysicsWorld;
class CPhysicsObjectDynamic;

// Where objects take their resources and fresh system groups. Not owned;
// null members: that resource is missing (creation fails), no groups (0).
struct SPhysicsObjectResources
{
    CPhysicsShapeResManager* shapes = nullptr;
    CHavokResManager* assets = nullptr;
    CPhysicsCollisionFilter* filter = nullptr;
};

// A filter word on the lowest layer of layerBits (32 when none) with a
// fresh system group from filter (0 without one).
uint32_t NewGroupFilterInfo(uint32_t layerBits, CPhysicsCollisionFilter* filter);
// General 4x4 inverse by cofactors; a zero (or not-a-number) determinant
// gives the identity and false.
bool InvertMatrix44(kit::Matrix4& out, const kit::Matrix4& in);

// The moving surface of an object's body, like a conveyor belt: what
// touches the body is carried at the stored velocity (world space) while
// enabled. Created enabled; wakes the body on every change.
class CPhysicsSurfaceVelocity
{
public:
    CPhysicsSurfaceVelocity(kit::RigidBody& body, const kit::Vector4& velocity);
    // Stops the surface.
    ~CPhysicsSurfaceVelocity();
    CPhysicsSurfaceVelocity(const CPhysicsSurfaceVelocity&) = delete;
    CPhysicsSurfaceVelocity& operator=(const CPhysicsSurfaceVelocity&) = delete;

    // Nothing when already so; off applies zero, on the stored velocity.
    void Enable(bool enabled);
    bool IsEnabled() const { return m_enabled; }
    // What the body's surface applies now (zero while disabled).
    kit::Vector4 GetApplied() const;

private:
    kit::RigidBody& m_body;
    bool m_enabled = true;
    kit::Vector4 m_velocity;
};

class CPhysicsObject : public IPhysicsBody
{
public:
    CPhysicsObject() = default;
    // Clears info's owner and subscription.
    ~CPhysicsObject() override;
    CPhysicsObject(const CPhysicsObject&) = delete;
    CPhysicsObject& operator=(const CPhysicsObject&) = delete;

    // ---- Virtual operations

    virtual void GetTransform(kit::Vector4& position, kit::Quaternion& rotation) const = 0;
    virtual kit::Vector4 GetPosition() const = 0;
    virtual kit::Quaternion GetRotation() const = 0;
    virtual kit::Vector4 GetCenterOfMass() const { return GetPosition(); }
    // Leaves out unchanged unless the object has a movable part.
    virtual void GetLocalCenterOfMass(kit::Vector4& out) const {}
    virtual CPhysicsShapeRes* GetShapeRes() const { return nullptr; }
    // Keyframed moves over the world's simulated time (its inverse from the
    // physics world given at AddToWorld).
    virtual void MoveTo(const kit::Vector4& position, const kit::Quaternion& rotation)
    {
        SetTransform(position, rotation);
    }
    virtual void MoveToPosition(const kit::Vector4& position) { SetPosition(position); }
    virtual void MoveToRotation(const kit::Quaternion& rotation) { SetRotation(rotation); }
    virtual void SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation) {}
    virtual void SetPosition(const kit::Vector4& position) {}
    virtual void SetRotation(const kit::Quaternion& rotation) {}
    virtual void AddToWorld(CPhysicsWorld& world) {}
    virtual void RemoveFromWorld(CPhysicsWorld& world) {}
    virtual void ApplyPointImpulse(const kit::Vector4& point, const kit::Vector4& impulse) {}
    virtual void ApplyImpulse(const kit::Vector4& impulse) {}
    virtual kit::RigidBody* GetRigidBody() const { return nullptr; }
    virtual CPhysicsObjectDynamic* AsDynamic() { return nullptr; }
    virtual const CPhysicsObjectDynamic* AsDynamic() const { return nullptr; }

    // ---- IPhysicsBody (the world's view; engine values)

    void MoveTo(const Vec3& position, const Quaternion& rotation) override;
    void SetVelocity(const Vec3& velocity) override;
    void SetAngularVelocity(const Vec3& velocity) override;
    void SetAngularDamping(float damping) override;
    float GetMass() override;
    void AddToWorld(IWorldPhysics& world) override;
    void RemoveFromWorld(IWorldPhysics& world) override;
    bool IsDynamic() const override { return AsDynamic() != nullptr; }
    bool IsActiveBody() const override { return GetRigidBody() != nullptr && IsActive(); }
    bool IsFixedBody() const override { return GetRigidBody() != nullptr && IsFixed(); }
    bool IsPinnedBody() const override { return GetRigidBody() != nullptr && IsPinned(); }
    bool IsInPhysicsWorld() const override { return GetRigidBody() != nullptr && IsInWorld(); }
    // Without a body: at rest.
    bool IsAtRest() const override;
    void GetWorldTransform(Vec3& position, Quaternion& rotation) const override;
    void SetWorldTransform(const Vec3& position, const Quaternion& rotation) override;
    // False without a body.
    bool GetWorldCenterOfMass(Vec3& centre) const override;
    // GetLocalCenterOfMass; false without a body.
    bool GetBodyLocalCenterOfMass(Vec3& centre) const override;
    // Through the contact listener of the physics world the object joined.
    void FollowOwnerId(int32_t oldId, int32_t newId) override;
    void EndContactReports() override;
    bool GetWorldBounds(AABB& box) const override;
    // ApplyPointImpulse at the point.
    void ApplyImpulseAt(const Vec3& impulse, const Vec3& point) override;
    // The decal triangles (DecalTriangles.h) of every physics chunk kept
    // for render geometry chunk `chunk`; true, like the kit query, also
    // when nothing is found.
    bool CollectDecalTriangles(int32_t chunk, const Vec3& centre, const Vec3 axes[3], const Vec3& sizes,
                               TDynArray<Vec3>& out) const override;

    // ---- On the body GetRigidBody answers (the object must have one)

    bool IsActive() const;
    bool IsActiveDynamic() const { return IsActive() && IsDynamic(); }
    bool IsFixed() const;
    bool IsPinned() const;
    bool IsInWorld() const;
    // An infinite mass reads as 0.
    float GetObjectMass() const;
    void SetMass(float mass);
    float GetFriction() const;
    void SetFriction(float friction);
    float GetRestitution() const;
    void SetRestitution(float restitution);
    // Zero for a fixed body; the setters wake the body and ignore fixed ones.
    kit::Vector4 GetVelocity() const;
    void SetLinearVelocity(const kit::Vector4& velocity);
    kit::Vector4 GetAngularVelocity() const;
    void SetAngularVelocityKit(const kit::Vector4& velocity);
    kit::Vector4 GetPointVelocity(const kit::Vector4& point) const;
    // Kept as 16-bit halves: the setters scale by 257/256 and keep the
    // upper 16 bits of the float.
    float GetLinearDamping() const;
    void SetLinearDamping(float damping);
    float GetAngularDamping() const;
    void SetAngularDampingKit(float damping);
    float GetMaxVelocity() const;
    void SetMaxVelocity(float limit);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float limit);
    // Nothing on a fixed body. On: keyframed, not woken, only entity pairs
    // dropped, both velocities zeroed. Off: dynamic, woken, pairs re-checked.
    void SetKeyframed(bool keyframed);
    kit::Aabb GetBounds() const;
    void KeyframedMoveTo(const kit::Vector4& position, const kit::Quaternion& rotation, float inverseTime);

    // ---- Surface velocity

    // Called by the creator once info names the owner: for an entity owner,
    // the surface velocity of its first renderable part's material (the
    // caller reads it); a non-zero vector makes the body's surface move.
    void InitSurfaceVelocity(const kit::Vector4& materialVelocity);
    void CreateSurfaceVelocity(const kit::Vector4& velocity);
    // Nothing without a surface velocity.
    void EnableSurfaceVelocity(bool enabled);
    bool HasSurfaceVelocity() const { return m_surfaceVelocity != nullptr && m_surfaceVelocity->IsEnabled(); }
    // Callers ask only while HasSurfaceVelocity.
    kit::Vector4 GetSurfaceVelocity() const { return m_surfaceVelocity->GetApplied(); }

    CPhysicsEntityInfo info;

protected:
    // Drops the surface velocity (before the body goes).
    void ReleaseSurfaceVelocity() { m_surfaceVelocity.reset(); }

    // The physics world's inverse simulated time for keyframed moves.
    float InverseSimulatedTime() const;
    // The contact listener holding the body's subscription; null without
    // one.
    CPhysicsContactListener* SubscribedListener() const;
    CPhysicsWorld* m_world = nullptr;

private:
    std::unique_ptr<CPhysicsSurfaceVelocity> m_surfaceVelocity;
};

class CPhysicsObjectStatic : public CPhysicsObject
{
public:
    CPhysicsObjectStatic() = default;
    // Releases the body (its user data cleared) and the resource.
    ~CPhysicsObjectStatic() override;

    // A fixed body over the resource's list of physics meshes, each on the
    // layer of its physics type; false when the resource or its meshes are
    // missing (the caller deletes the object).
    bool Create(const SPhysicsObjectResources& resources, const String& path, const kit::Vector4& position,
                const kit::Quaternion& rotation);
    // A keyframed box of the full size with a fresh group on the layer of
    // layerBits; always succeeds.
    bool CreateBlocker(const kit::Vector4& size, const kit::Vector4& position, const kit::Quaternion& rotation,
                       uint32_t layerBits, CPhysicsCollisionFilter* filter);
    // Gives the blocker a new box of that size.
    void UpdateBlocker(const kit::Vector4& size);

    void GetTransform(kit::Vector4& position, kit::Quaternion& rotation) const override;
    kit::Vector4 GetPosition() const override;
    kit::Quaternion GetRotation() const override;
    CPhysicsShapeRes* GetShapeRes() const override { return m_shapeRes; }
    void MoveTo(const kit::Vector4& position, const kit::Quaternion& rotation) override;
    void MoveToPosition(const kit::Vector4& position) override;
    void MoveToRotation(const kit::Quaternion& rotation) override;
    void SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation) override;
    void SetPosition(const kit::Vector4& position) override;
    void SetRotation(const kit::Quaternion& rotation) override;
    void AddToWorld(CPhysicsWorld& world) override;
    void RemoveFromWorld(CPhysicsWorld& world) override;
    kit::RigidBody* GetRigidBody() const override { return m_body; }

protected:
    // Builds m_body over the resource's list with the given layer bits.
    bool CreateMeshBody(const SPhysicsObjectResources& resources, const String& path, uint32_t layerBits,
                        const kit::Vector4& position, const kit::Quaternion& rotation);

    kit::RigidBody* m_body = nullptr;
    CPhysicsShapeRes* m_shapeRes = nullptr;
};

class CPhysicsObjectStaticPremade final : public CPhysicsObjectStatic
{
public:
    CPhysicsObjectStaticPremade() = default;
    ~CPhysicsObjectStaticPremade() override;

    // The mesh body on layer 4 (fresh group per mesh) and the asset's one
    // body made fixed on layer 5 with a fresh group. False when the asset,
    // its system or the mesh is missing, or the system has not exactly one
    // body; the asset's references are then dropped (a mesh body already
    // made stays until deletion).
    bool Create(const SPhysicsObjectResources& resources, const String& path, const kit::Vector4& position,
                const kit::Quaternion& rotation);

    void SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation) override;
    void SetPosition(const kit::Vector4& position) override;
    void SetRotation(const kit::Quaternion& rotation) override;
    void AddToWorld(CPhysicsWorld& world) override;
    void RemoveFromWorld(CPhysicsWorld& world) override;
    kit::RigidBody* GetKitBody() const { return m_kitBody; }

private:
    void ReleaseAsset();

    kit::RigidBody* m_kitBody = nullptr;
    kit::PhysicsSystem* m_physicsSystem = nullptr;
    CHavokRes* m_havokRes = nullptr;
};

class CPhysicsObjectDynamic final : public CPhysicsObject
{
public:
    // Takes the part body's transform now as its initial transform and
    // points the body's user data at info.
    CPhysicsObjectDynamic(CPhysicsSystem& system, uint32_t partIndex);
    // Clears the system's pointer to this object.
    ~CPhysicsObjectDynamic() override;

    void GetTransform(kit::Vector4& position, kit::Quaternion& rotation) const override;
    kit::Vector4 GetPosition() const override;
    kit::Quaternion GetRotation() const override;
    kit::Vector4 GetCenterOfMass() const override;
    void GetLocalCenterOfMass(kit::Vector4& out) const override;
    CPhysicsShapeRes* GetShapeRes() const override;
    void MoveTo(const kit::Vector4& position, const kit::Quaternion& rotation) override;
    void MoveToPosition(const kit::Vector4& position) override;
    void MoveToRotation(const kit::Quaternion& rotation) override;
    void SetTransform(const kit::Vector4& position, const kit::Quaternion& rotation) override;
    void SetPosition(const kit::Vector4& position) override;
    void SetRotation(const kit::Quaternion& rotation) override;
    void AddToWorld(CPhysicsWorld& world) override;
    void RemoveFromWorld(CPhysicsWorld& world) override;
    void ApplyPointImpulse(const kit::Vector4& point, const kit::Vector4& impulse) override;
    void ApplyImpulse(const kit::Vector4& impulse) override;
    kit::RigidBody* GetRigidBody() const override;
    CPhysicsObjectDynamic* AsDynamic() override { return this; }
    const CPhysicsObjectDynamic* AsDynamic() const override { return this; }

    String GetBodyName() const;
    String GetChildBodyName(uint32_t index) const;
    uint32_t GetChildCount() const;
    bool IsInWorldOrPending() const;
    CPhysicsSystem* GetSystem() const { return m_system; }
    uint32_t GetPartIndex() const { return m_partIndex; }
    // The part body's transform when the object was made: the body's place
    // in the object's frame.
    const kit::Transform& GetInitialTransform() const { return m_initialTransform; }
    // The system going away while the object lives on (its entity owns it).
    void ForgetSystem() { m_system = nullptr; }
    // The object was handed to an entity, which deletes it from then on;
    // the system deletes the objects no entity took.
    void MarkOwnedByEntity() { m_ownedByEntity = true; }
    bool IsOwnedByEntity() const { return m_ownedByEntity; }

private:
    kit::Transform Pose() const;

    CPhysicsSystem* m_system;
    uint32_t m_partIndex;
    kit::Transform m_inverseInitialTransform;
    kit::Transform m_initialTransform;
    bool m_ownedByEntity = false;
};
